#pragma once
// The hand-over between the fire plan and the zone fire model: the plan's rooms (with their
// calculation points) and openings go into a TZoneMath before a run, and the critical times of
// the run come back into the plan's rooms afterwards. Rooms are numbered by their position among
// the rooms in the calculation; those numbers index the model's room and opening tables.
// Used from the GUI thread only.
#include "zone/u_Ovindra.h"

class TGraphicXQ;

// Adds every room in the calculation, in calculation order, with its calculation points that
// are in the calculation. A room on a floor without a scale is an assertion.
void RoomToOvindra(TGraphicXQ &APlan, TZoneMath &AOvindra);
// Fills the model's opening matrix (call after RoomToOvindra, which sizes it).
void DoorToOvindra(TGraphicXQ &APlan, TZoneMath &AOvindra);
// Every door, window and opening in the calculation becomes an opening of cell (r, r) (to the
// outside) for one room, or of cells (r0, r1) and (r1, r0) for two or more rooms (the first two).
// A door touching no room in the calculation is skipped.
void DoorToOvindraProems(TGraphicXQ &APlan, TProemMatrix &Proems);
// Every room's result time is reset to 0; then each model room gives its t_OFP_max to the plan
// room of the same ID. Nothing happens for nullptr.
void ZoneMathToRoom(TGraphicXQ &APlan, const TZoneMath *AZoneMath);

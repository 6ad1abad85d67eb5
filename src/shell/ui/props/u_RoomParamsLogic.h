#pragma once
// The rules of the room dialog that need no widget: the kind and type lists, the onset time,
// the name checks and keeping the kind and type of a union's rooms equal.
// GUI thread only (the lists read the reference tables).
#include <QList>
#include <QString>

class TFloorList;
class TGraphicRoom;
class TGraphicXQ;
class TRoomUnion;

// One entry of a drop-down list: the stored Id and the text shown.
struct TRoomChoice {
    int Id = 0;
    QString Text;
};
using TRoomChoices = QList<TRoomChoice>;

// The room kinds in the order of the kind list.
TRoomChoices RoomKindChoices();
// "<Не учитывать в расчете рисков>" (-1), then the room purposes in table order. A corridor or a
// stairwell (AFull false) may only be not counted or of the table's first type: the list then
// ends after the row with Id 0.
TRoomChoices RoomQualityChoices(bool AFull);
// Only the first kind (a plain room) may take every type.
inline bool QualityListIsFull(int AKindIndex)
{
    return AKindIndex <= 0;
}
// The entry with that Id, or the first entry when there is none (-1 for an empty list).
int ChoiceIndexById(const TRoomChoices &AChoices, int AId);
// A refilled list keeps the selected position, clipped to its last entry.
int ClipChoiceIndex(int AIndex, int ACount);

// The onset time as the whole-second spin shows and stores it: truncated, never negative.
int OnsetSeconds(double ATofp);

// The message for a room name another room of the plan already bears.
QString DuplicateRoomNameMessage(const QString &AName);
// What a union stores for the entered name: empty when it is the default name, so that the
// union keeps following its rooms' names.
QString UnionNameToStore(const TRoomUnion &AUnion, const QString &AEntered);

// The floors a room spans as "Этаж 1" or "Этаж 1 - Этаж 3"; empty for a count outside 1..AMax.
QString FloorSpanText(TFloorList *AFloors, int AFloor, int ACount, int AMax);

// Spreads the kind and type after a single-object save: from a room to its live union and
// then to the union's other live rooms; from an edited union to its live rooms. Each object
// that changes gets its own change inside the caller's undo group and is announced.
void SpreadKindToUnion(TGraphicXQ &AXQ, TGraphicRoom &AEdited);
// The same after a multi-object save of ASelected (all inside the caller's open change):
// unions take the kind and type of their selected rooms; then every union's live rooms follow
// it. Selected rooms are changed directly, the others each inside an undo change of their own.
void SpreadKindsThroughUnions(TGraphicXQ &AXQ, const QList<TGraphicRoom *> &ASelected);

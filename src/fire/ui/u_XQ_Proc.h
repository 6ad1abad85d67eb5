#pragma once
// The front end of the zone fire model as the commands, the floor manager and the calculation
// tasks call it: the checks before a run, the run in the foreground, the stored results and
// report, and the plan-wide edits that act on every model of a project (calculation points, room
// names, floors, floor pictures). Models and projects are borrowed. GUI thread only.
#include "fire/u_XQ_ProcCore.h"
#include "plan/u_GraphicXQ.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class TFireModel;
class TFMScenario;
class TXqReportParams;
class TZoneMath;
class Tf_progress;

// The callback of the plan's checks: shows the object concerned (switching the active model and
// floor) and the message; a warning asks whether to go on. True means "stop".
TShowMessageProc XqCheckMessageProc(TFireModel &AModel, TFMScenario &AProject);

// Checks the model and, for a scenario, runs the zone model on a worker behind the progress
// window, shows the results and keeps them when the user accepts them. AReport may be nullptr.
void XQ_Proc_Calculate(TFireModel *AModel, TFMScenario *AProject, IXqAssessmentReport *AReport);
// The checks before a background run and a prepared zone model; nullptr after the message of the
// first check that fails.
std::unique_ptr<TZoneMath> PrepareXqForCalc(TFireModel *AModel, TFMScenario *AProject);
// Runs a prepared zone model on a worker (ZoneMathJob, the program's memory budget) while the
// caller waits behind AProgress (shown for the run). True when the user stopped it; the run's error
// is raised as EQvError, EQvRunStopped when it was stopped before its turn came.
bool RunZoneMathInForeground(TZoneMath &AZoneMath, Tf_progress &AProgress);

// The stored results in the results window; False when there are none (silently) or the window
// was not closed with OK.
bool ShowXqResultFromFile(TFireModel *AModel, TFMScenario *AProject, IXqAssessmentReport *AReport);
// The report of the stored results; False when there are none.
bool ShowXqReportFromFile(TFireModel *AModel, TFMScenario *AProject, TXqReportParams *AReportParams,
                          uint16_t AVersion);
// The model options on a page (negative: the model's plan view); True when accepted.
bool EditFireModelOptions(TFireModel *AModel, int APageIndex);
// After a question, every calculation point of every room goes (one undo step).
void DeleteAllCalcPoints(TFireModel *AModel);
// Pictures of the active floor or of every floor (name + floor index before the extension), in
// the format of the chosen extension.
void SaveFloorImageAsBitmap(TFireModel *AModel, bool AAllFloors);
// After a question, the rooms are named "1", "2"... in list order (one undo step).
void RenumberRooms(TFireModel *AModel);
// A floor added through AModel; with AProject, every other model of the project follows it.
void AddFloor(TFireModel *AModel, TFMScenario *AProject = nullptr);
// Deletes a floor (negative: the base model's active floor) from the base model and the network
// of every other model, as one undo step; the only floor is refused.
void DeleteFloorInAllModels(int AFloorIndex, TFMScenario *AProject);
// Moves a floor in every model; False when nothing moved.
bool MoveFloorInAllModels(int AFloorIndex, int ATargetIndex, TFMScenario *AProject);
// The floor manager, then a redraw.
void ManageFloors(TFireModel *AModel, TFMScenario *AProject);

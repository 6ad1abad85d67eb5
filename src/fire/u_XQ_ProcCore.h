#pragma once
// The parts of the zone-model procedures that need no window: the literature of a typical fire
// load, the preparation of a run from a fire plan, and the stored result of a run. GUI thread
// only (they read the plan and the reference tables).
#include "fire/uZoneMathResultStreamSerializer.h"

#include <QString>

#include <cstdint>
#include <functional>

class TFireModel;
class TRunControl;
class TRunMemoryBudget;
class TFMScenario;
class TGraphicXQ;
class TXqReportParams;
class TZoneMath;

// What the zone-model procedures read of the fire-risk assessment project: its report version and
// its zone-model report options. Without one the version is 0 and the options are the defaults.
class IXqAssessmentReport {
public:
    virtual ~IXqAssessmentReport() = default;
    virtual uint16_t VersionReport() const = 0;
    virtual TXqReportParams *XqReportParams() = 0;
};

// The two sources of the typical fire loads, by their literature ID (1 or 2).
QString XqLiteraturaText(int ALiteraturaId);
// The literature of a typical fire load: an ID below 1 is looked up by the load's name first; a
// blank name gives "", an unknown load "", an unknown literature "Не известная литература".
QString GorNagruzkaLiteraturaText(int AGorNagruzkaId, const QString &AGorNagruzkaText);

// Fills a fresh zone model from the plan and its options: fire room, parameters, maximum fire
// area, burning-rate constants (halved with automatic extinguishing in the fire room), literature,
// rooms with their calculation points and openings. Raises EQvError ("Нет помещений для
// расчета" when no room is in the calculation).
void PrepareZoneMath(TGraphicXQ &APlan, TZoneMath &AZoneMath);

// Refuses (EQvError naming the room or calculation point, the quantity and the model time) a
// finished run that holds a value that is no finite number: such a result is never shown, stored
// or printed. Reads the model only, so the run's own thread may call it; a run asked to stop
// (FIsStopCalc) is left unchecked.
void CheckZoneResultFinite(const TZoneMath &AZoneMath);

// The job of a zone-model run on its worker, in the foreground and in the background alike. Made
// on the GUI thread, where the run joins ABudget with the most it can hold (MemoryNeed). The job
// waits for its turn, telling through its progress that it waits (xqcsWaiting, the reason as the
// text); a stop meanwhile gives up (EQvRunStopped), a run that cannot fit even alone is refused in
// words. Then it runs the model, and a run not stopped whose values are not all finite numbers
// ends as a failure; AAfterCalc then runs on the worker.
std::function<void(TRunControl &)> ZoneMathJob(TZoneMath &AZoneMath, TRunMemoryBudget &ABudget,
                                               std::function<void()> AAfterCalc = {});

// Writes the result file of a run of AModel with the plan's digest AHash and its counts to
// AFileName (its folder made when missing). The old file is replaced only by a complete new one;
// a failure raises EQvError.
void WriteZoneResultStream(TFireModel &AModel, TZoneMath &AZoneMath, const QString &AHash,
                           const QString &AFileName);
// The digest and the plan's counts a result file stores.
TXqRezultMeta ZoneResultMeta(TFireModel &AModel, const QString &AHash);
// The same file from counts taken earlier: reads neither the plan nor the tables, so any thread
// may write it while nothing else touches AZoneMath.
void WriteZoneResultStream(TZoneMath &AZoneMath, const TXqRezultMeta &AMeta, const QString &AFileName);
// Gives ATempName the name AFileName, replacing that file; the old file stays when that fails
// (EQvError).
void XqReplaceFile(const QString &ATempName, const QString &AFileName);

// The position of AModel in the project's model list: 0 the base model, the scenarios after it,
// -1 the initial data (or a model not in the project).
int FireModelIndex(TFMScenario &AProject, const TFireModel *AModel);

// A scenario model's short zone result as the assessment takes it into its scenario: the rows
// bound to the base model's rooms by ID or by in-calculation index, with the user's settings
// carried over from the previous read. A result that cannot be read is a message, never a fault.
#include "FuzzCommon.h"

#include "plan/u_GraphicXQ.h"
#include "plan/u_XqClasses.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"
#include "risk/uScenario.h"

#include <QDir>
#include <QFileInfo>
#include <QPolygon>

namespace {

// A base model of two rooms (IDs 1 and 2 as in the seeds' plans) and one scenario model whose
// zone calculation stamp moves on with every input.
struct TRiskFuzzProject {
    std::unique_ptr<TFMScenario> Project;
    TFireModel *Model = nullptr;
    int Second = 0;

    TRiskFuzzProject()
    {
        Project = std::make_unique<TFMScenario>(nullptr, qvfuzz::WorkDir());
        Project->New();
        TGraphicXQ &plan = *Project->BaseModel()->Ovindra();
        for (int i = 0; i < 2; ++i) {
            auto fresh = std::make_unique<TGraphicRoom>(0);
            fresh->Bounds = QPolygon(QRect(i * 100, 0, 100, 50));
            TGraphicRoom *room = plan.Rooms.Add(std::move(fresh));
            plan.SetupParent(room);
            room->SetID(plan.Mapping()->Add(room, 0));
        }
        Model = Project->AddNewModel(0, false, -1, -1);
        Model->SetID(Project->ModelList()->AddID(0));
        const QString runFile = Project->GetXqResultFileName(Model);
        QDir().mkpath(QFileInfo(runFile).path());
        QFile run(runFile);
        if (!run.open(QIODevice::WriteOnly) || run.write("run") != 3)
            qvfuzz::Finding("set-up", runFile);
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qvfuzz::InitApplication(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    static TRiskFuzzProject fixture;
    QFile file(fixture.Project->GetXqResultShortXmlFileName(fixture.Model));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char *>(AData), qint64(ASize)) != qint64(ASize))
        qvfuzz::Finding("set-up", file.fileName());
    file.close();
    qvfuzz::Read([&] {
        TGeneralProject report(fixture.Project.get());
        report.SyncData(true);
        for (int pass = 0; pass < 2; ++pass) {
            // Two calculations of the same result: the second carries the first's settings over.
            ++fixture.Second;
            fixture.Model->Ovindra()->XqResultInfo()->Setup(46000 + fixture.Second / 86400.0, 46000);
            report.UpdateResultCalc();
            TScenario *scenario = report.ScenarioList().GetItem(0);
            for (const auto &point : scenario->CalcPointList())
                if (point->Room() == nullptr)
                    qvfuzz::Finding("zone point without a room", point->CalcPointName());
            if (scenario->BlockXml() != nullptr) {
                (void)scenario->T0();
                (void)scenario->TModel();
                (void)scenario->GetLiteraturaText();
            }
        }
    });
    return 0;
}

// The assessment file as opening a project reads it: into a fresh assessment of a project with
// two rooms and one scenario model, then bound to the models. A damaged file is a refusal with a
// Russian text; whatever was read must save, and the saved file must read again.
#include "FuzzCommon.h"

#include "plan/u_GraphicXQ.h"
#include "plan/u_XqClasses.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"
#include "risk/uGeneralProject.h"
#include "risk/uScenario.h"

#include <QPolygon>

namespace {

// Rooms with IDs 1 and 2, as in the seeds.
struct TCmrepFuzzProject {
    std::unique_ptr<TFMScenario> Project;

    TCmrepFuzzProject()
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
        TFireModel *model = Project->AddNewModel(0, false, -1, -1);
        model->SetID(Project->ModelList()->AddID(0));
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
    static TCmrepFuzzProject fixture;
    const QString input = qvfuzz::InputFile(QStringLiteral("input.cmrep"), AData, ASize);
    bool loaded = false;
    TGeneralProject report(fixture.Project.get());
    qvfuzz::Read([&] {
        report.LoadFromFile(input);
        loaded = true;
    });
    if (!loaded)
        return 0;
    report.SyncData(true);
    const QString saved = qvfuzz::WorkFile(QStringLiteral("saved.cmrep"));
    try {
        report.SaveToFile(saved);
        TGeneralProject again(fixture.Project.get());
        again.LoadFromFile(saved);
    } catch (const std::exception &e) {
        qvfuzz::Finding("what was read does not save and read again", QString::fromUtf8(e.what()));
    }
    return 0;
}

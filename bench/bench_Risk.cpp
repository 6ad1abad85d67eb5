// Risk kernel on a large building: filling a scenario's point list, finding the most critical
// point, the building-level industrial calculation over all points, and taking the zone results
// of many scenario models into the assessment.
#include "plan/u_GraphicXQ.h"
#include "plan/u_XqClasses.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"
#include "risk/CalcPromRisks.h"
#include "risk/uGeneralProject.h"
#include "risk/uScenario.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPolygon>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Appends to the list, so the caller passes an empty one to get exactly ACount points. The values
// follow from the index alone and are the same in every run: the first time lies in 200 to 699,
// for example 200 + 518 % 500 = 218 for i = 14, and EvacTime in 50 to 349.
void Fill(TResultItemList &AList, int ACount)
{
    for (int i = 0; i < ACount; ++i) {
        auto item = std::make_unique<TResultItem>(nullptr, QString::number(i), 200 + (i * 37) % 500, false);
        item->StartEvacTime = 30 + i % 60;
        item->EvacTime = 50 + (i * 13) % 300;
        AList.Add(std::move(item));
    }
}

} // namespace

static void BM_RiskFillPointList(benchmark::State &state)
{
    for (auto _ : state) {
        // Created inside the loop, so each iteration fills an empty list, and the time includes
        // freeing it.
        TResultItemList list;
        Fill(list, static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(list.Count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RiskFillPointList)->Arg(100000)->Unit(benchmark::kMillisecond);

static void BM_RiskFindMinIndex(benchmark::State &state)
{
    TResultItemList list;
    Fill(list, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Tells the list before each search that its contents changed, so that a result kept from
        // the previous pass cannot take the place of the search.
        list.Changed();
        benchmark::DoNotOptimize(list.FindMinIndex());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RiskFindMinIndex)->Arg(100000)->Unit(benchmark::kMillisecond);

static void BM_RiskPromCalc(benchmark::State &state)
{
    TResultItemList list;
    Fill(list, static_cast<int>(state.range(0)));
    TPromZdanie z;
    // The calculation gets the address of the list, not ownership. The list is declared first and
    // so outlives z.
    z.CalcPointList = &list;
    z.FFreq = 0.05L;
    z.SetrgAps(1);
    z.SetrgSoue(1);
    for (auto _ : state) {
        z.Calc();
        benchmark::DoNotOptimize(z.FRind);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RiskPromCalc)->Arg(100000)->Unit(benchmark::kMillisecond);

static void BM_RiskSortByName(benchmark::State &state)
{
    for (auto _ : state) {
        // Filling is kept out of the time, and a new list each time means that no iteration sorts
        // the result of the one before.
        state.PauseTiming();
        TResultItemList list;
        Fill(list, static_cast<int>(state.range(0)));
        state.ResumeTiming();
        list.SortByCalcPointName();
        benchmark::DoNotOptimize(list[0]);
    }
}
BENCHMARK(BM_RiskSortByName)->Arg(10000)->Unit(benchmark::kMillisecond);

// A project of 20 scenario models over a base model of 10 rooms, each model with a zone short
// result of 200 calculation points. Every iteration is a new zone calculation of every model, so
// every scenario reads its result afresh.
namespace {

// Holds a project on disk and the assessment built on it. The result files are written once in the
// constructor; Restamp then makes them count as new by changing the stored calculation times,
// without rewriting them.
struct TRiskUpdateProject {
    static constexpr int Models = 20;
    static constexpr int Points = 200;
    static constexpr int Rooms = 10;

    QTemporaryDir Dir;
    std::unique_ptr<TFMScenario> Project;
    std::unique_ptr<TGeneralProject> Report;
    int Second = 0;

    TRiskUpdateProject()
    {
        Project = std::make_unique<TFMScenario>(nullptr, Dir.path());
        Project->New();
        // Rooms are added to the base plan alone, while WriteResult looks them up in the plan of
        // each scenario model. They must therefore exist before the first model is added.
        TGraphicXQ &plan = *Project->BaseModel()->Ovindra();
        for (int i = 0; i < Rooms; ++i) {
            auto fresh = std::make_unique<TGraphicRoom>(0);
            fresh->SetName(QStringLiteral("Помещение %1").arg(i + 1));
            fresh->Bounds = QPolygon(
                {QPoint(i * 60, 0), QPoint(i * 60 + 60, 0), QPoint(i * 60 + 60, 50), QPoint(i * 60, 50)});
            TGraphicRoom *room = plan.Rooms.Add(std::move(fresh));
            plan.SetupParent(room);
            room->SetID(plan.Mapping()->Add(room, 0));
        }
        for (int m = 0; m < Models; ++m) {
            TFireModel *model = Project->AddNewModel(0, false, -1, -1);
            // The ID is assigned before WriteResult asks the project for this model's file names.
            model->SetID(Project->ModelList()->AddID(0));
            WriteResult(model);
        }
        Report = std::make_unique<TGeneralProject>(Project.get());
        Report->SyncData(true);
    }
    // The assessment works on the raw Project pointer, so it is released while the project still
    // exists.
    ~TRiskUpdateProject() { Report.reset(); }

    void WriteResult(TFireModel *AModel)
    {
        TGraphicXQ &plan = *AModel->Ovindra();
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Root><SourceData/><TableResult>\n";
        for (int p = 0; p < Points; ++p) {
            // Points are dealt out to the rooms in turn, and CpIdx counts within a room from 1.
            // Point 37 goes to room 7 with CpIdx 4 and the name "38", with times 100, 127 and 211.
            // Only point 0 has IsOchag set.
            const int room = p % Rooms;
            xml +=
                QStringLiteral("<Item RoomID=\"%1\" RoomIndex=\"%2\" CpIdx=\"%3\" FullName=\"Точка %4\" "
                               "CalcPointName=\"%4\" IsOchag=\"%5\" IsOtherOchag=\"false\" Square=\"30\" "
                               "GetMinOFP_T=\"%6\" t_OFP_T=\"%6\" t_OFP_L=\"%7\" t_OFP_RoO2=\"0\" "
                               "t_OFP_Roi[2]=\"0\" t_OFP_Roi[1]=\"%8\" t_OFP_Roi[3]=\"0\" t_OFP_q=\"0\"/>\n")
                    .arg(plan.Rooms.GetItem(room)->ID())
                    .arg(room)
                    .arg(p / Rooms + 1)
                    .arg(p + 1)
                    .arg(p == 0 ? "true" : "false")
                    .arg(100 + p % 37)
                    .arg(90 + p % 41)
                    .arg(200 + p % 13)
                    .toUtf8();
        }
        xml += "</TableResult></Root>\n";
        const QString shortName = Project->GetXqResultShortXmlFileName(AModel);
        // The folder is created first, because opening a file for writing does not create it.
        QDir().mkpath(QFileInfo(shortName).path());
        QFile shortFile(shortName);
        shortFile.open(QIODevice::WriteOnly);
        shortFile.write(xml);
        // The file under the other result name gets a few bytes of text only; the points are all
        // in the short result.
        QFile runFile(Project->GetXqResultFileName(AModel));
        runFile.open(QIODevice::WriteOnly);
        runFile.write("run");
    }

    // A new zone calculation of every model.
    void Restamp()
    {
        // Grows with each call, so no two rounds give a model the same time. A TDateTime counts
        // days, so 1 / 86400 is one second.
        ++Second;
        // Indexes run from 1 to Models inclusive; index 0 is left alone.
        for (int m = 1; m <= Models; ++m) {
            const TDateTime at = 46000 + Second / 86400.0;
            Project->GetModel(m)->Ovindra()->XqResultInfo()->Setup(at, 46000);
        }
    }
};

} // namespace

static void BM_RiskUpdateResultCalc(benchmark::State &state)
{
    TRiskUpdateProject project;
    for (auto _ : state) {
        // Setting the new times is excluded, so the figure covers only UpdateResultCalc taking in
        // the results.
        state.PauseTiming();
        project.Restamp();
        state.ResumeTiming();
        project.Report->UpdateResultCalc();
    }
    // Checked once after the loop, outside the time: every scenario must hold all 200 points, or
    // the figure would describe less work than it claims.
    for (TScenario *s : project.Report->ScenarioList())
        if (s->CalcPointCount() != TRiskUpdateProject::Points)
            state.SkipWithError("a scenario did not take all its points");
    // One iteration counts as 20 × 200 = 4,000 points.
    state.SetItemsProcessed(state.iterations() * TRiskUpdateProject::Models * TRiskUpdateProject::Points);
}
BENCHMARK(BM_RiskUpdateResultCalc)->Unit(benchmark::kMillisecond);

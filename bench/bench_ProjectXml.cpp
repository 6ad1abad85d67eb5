// Writing and reading the project description "fireModel.xml" of a large project: 20 floors,
// 5,000 rooms, 8,000 doors and a 10,000-segment network in the base model and in each of its
// 10 scenarios (the scenarios are full copies, as the program makes them).
#include "base/u_Floors.h"
#include "base/xml/u_XmlDocument.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_YV_Hollant.h"
#include "project/u_FireModelXml.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_OvindraXml.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

#include <sys/resource.h>

namespace {

constexpr int Floors = 20;
constexpr int Rooms = 5000;
constexpr int Doors = 8000;
constexpr int Segments = 10000;
constexpr int Scenarios = 10;

void BuildPlan(TFireModel *ABase)
{
    TGraphicXQ *plan = ABase->Ovindra();
    quint32 id = 1;
    const int roomsPerFloor = Rooms / Floors;
    for (int i = 0; i < Rooms; ++i) {
        const int floor = i / roomsPerFloor;
        const int cell = i % roomsPerFloor;
        auto *room = new TGraphicRoom(floor);
        room->SetID(id++);
        room->Bounds = QPolygon(QRect((cell % 25) * 120, (cell / 25) * 90, 110, 80));
        room->Height = 3.3;
        room->StartLux = 50;
        room->hr = 1.7;
        room->KindId = cell % 3;
        if (i % 3 == 0)
            room->SetName(QStringLiteral("Помещение %1").arg(i));
        plan->Rooms.Add(room);
        if (i % 2 == 0) {
            auto *point = new TCalcPoint(floor);
            point->SetID(id++);
            point->SetParent(room);
            room->CalcPointList()->Add(point);
            point->SetPos(room->Bounds.boundingRect().center());
            point->SetHr(1.7);
        }
    }
    const int doorsPerFloor = Doors / Floors;
    for (int i = 0; i < Doors; ++i) {
        const int floor = i / doorsPerFloor;
        const int cell = i % doorsPerFloor;
        auto *door = new TGraphicDoor(cell % 10 == 0 ? ptWindow : ptDoor);
        door->SetID(id++);
        door->SetFloor(floor);
        door->Bounds = QPolygon(QRect((cell % 25) * 120 + 105, (cell / 25) * 90 + 20, 10, 30));
        door->Width = 0.9;
        door->tz = cell % 7 == 0 ? 120.5 : 0;
        plan->Doors.Add(door);
    }
    plan->SetupParent(nullptr);
}

void BuildNetwork(THollant *ANet)
{
    ANet->Node.assign(Segments + 2, TNode());
    for (int i = 1; i <= Segments + 1; ++i) {
        TNode &n = ANet->Node[size_t(i)];
        n.Init();
        n._type = i == 1 ? ntExit : (i % 4 == 0 ? ntEnter : ntNode);
        n.etag = static_cast<quint8>(1 + (i - 1) * Floors / (Segments + 1));
        n.X = 20 + (i % 100) * 25;
        n.Y = 20 + (i / 100) * 20;
        n.H = n._type == ntEnter ? 5 : 0;
        n.Plch = 0.125;
    }
    ANet->Area.assign(Segments + 1, TArea());
    for (int i = 1; i <= Segments; ++i) {
        TArea &a = ANet->Area[size_t(i)];
        a.Top1 = i + 1;
        a.Top2 = i;
        a.etag = ANet->Node[size_t(i)].etag;
        a.l = 3.5 + i % 17;
        a.Sh = 1.2;
        a._type = atHorizontal;
        ANet->MarkArea->AppendItem(ANet, i);
    }
    ANet->etag_num = Floors;
}

struct TBigProject {
    QTemporaryDir Dir;
    std::unique_ptr<TFMScenario> Project;
    QString FileName;

    TBigProject()
    {
        Project = std::make_unique<TFMScenario>(nullptr, Dir.path());
        Project->New();
        while (Project->FloorList()->Count() < Floors)
            Project->FloorList()->Add(std::make_unique<TFloor>());
        TFireModel *base = Project->FetchBaseModel();
        BuildPlan(base);
        BuildNetwork(base->Hollant());
        for (int i = 0; i < Scenarios; ++i)
            Project->AddNewModel(0, false, -1, -1)->SetID(Project->ModelList()->AddID(0));
        FileName = Dir.filePath(QStringLiteral("fireModel.xml"));
    }
};

long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

TBigProject &BigProject()
{
    static TBigProject project;
    return project;
}

void BM_ProjectXmlWrite(benchmark::State &state)
{
    TBigProject &big = BigProject();
    for (auto _ : state)
        SaveFMScenarioXml(big.Project.get(), big.FileName);
    state.counters["MB"] = double(QFileInfo(big.FileName).size()) / 1e6;
}
BENCHMARK(BM_ProjectXmlWrite)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ProjectXmlRead(benchmark::State &state)
{
    TBigProject &big = BigProject();
    SaveFMScenarioXml(big.Project.get(), big.FileName);
    TFMScenario target(nullptr, big.Dir.path());
    double first = -1;
    long firstFaults = 0;
    for (auto _ : state) {
        state.PauseTiming();
        target.Clear(false);
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        const long faults = MinorFaults();
        LoadFMScenarioXml(&target, big.FileName);
        if (first < 0) {
            first = double(timer.nsecsElapsed()) / 1e6;
            firstFaults = MinorFaults() - faults;
        }
    }
    // The first read also pays for touching fresh memory, as opening a project does: a page fault
    // per fresh page, 4 KiB or, where the heap is advised for huge pages, 2 MiB.
    state.counters["first_ms"] = first;
    state.counters["first_faults"] = double(firstFaults);
    if (target.Count() != Scenarios + 1 || target.GetModel(Scenarios)->Ovindra()->Rooms.Count() != Rooms)
        state.SkipWithError("project read back incompletely");
}
BENCHMARK(BM_ProjectXmlRead)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_XqHash(benchmark::State &state)
{
    TBigProject &big = BigProject();
    TGraphicXQ *plan = big.Project->FetchBaseModel()->Ovindra();
    for (auto _ : state)
        benchmark::DoNotOptimize(GetXqHash(plan));
}
BENCHMARK(BM_XqHash)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

void BM_ProjectXmlBuildDocument(benchmark::State &state)
{
    TBigProject &big = BigProject();
    for (auto _ : state) {
        pugi::xml_document doc;
        WriteFMScenarioDocument(big.Project.get(), doc);
    }
}
BENCHMARK(BM_ProjectXmlBuildDocument)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ProjectXmlSerialize(benchmark::State &state)
{
    TBigProject &big = BigProject();
    pugi::xml_document doc;
    WriteFMScenarioDocument(big.Project.get(), doc);
    for (auto _ : state)
        benchmark::DoNotOptimize(XmlDocumentBytes(doc, true).size());
}
BENCHMARK(BM_ProjectXmlSerialize)->Unit(benchmark::kMillisecond)->Iterations(2);

// The streamed text without the file: what the writer itself costs.
void BM_ProjectXmlStreamText(benchmark::State &state)
{
    TBigProject &big = BigProject();
    for (auto _ : state)
        benchmark::DoNotOptimize(FMScenarioXmlBytes(big.Project.get()).size());
}
BENCHMARK(BM_ProjectXmlStreamText)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

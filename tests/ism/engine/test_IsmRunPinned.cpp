// A small building run pinned person by person: three floors joined by one flight, so that many
// persons arrive on the same flight cells of the floor below and search their way on from there,
// a level whose tracks are searched at preparation and again as persons arrive, on one thread
// and on four. The figures were taken from the engine as it searched every track afresh; work
// saved on the track search must leave every one of them as it is.
#include "IsmTestGrid.h"

#include "ism/engine/IsmProject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>

namespace {

// Floors 1 and 2: a hall with a wall in the middle and a flight down on the right, entered over
// an edge. Floor 0: floor under the flight, a pillar and an exit along the left side.
const QStringList IsmPinUpperRows{
    QStringLiteral("######################"), QStringLiteral("#eeeeeeeeeeeeeeeee3fff"),
    QStringLiteral("#eeeeeeee#eeeeeeee3fff"), QStringLiteral("#eeeeeeee#eeeeeeee3fff"),
    QStringLiteral("#eeeeeeee#eeeeeeee3fff"), QStringLiteral("#eeeeeeeeeeeeeeeee3fff"),
    QStringLiteral("######################"),
};
const QStringList IsmPinLowerRows{
    QStringLiteral("######################"), QStringLiteral("seeeeeeeeeeeeeeeeeeeee"),
    QStringLiteral("seeeeeeeeeeeee##eeeeee"), QStringLiteral("seeeeeeeeeeeee##eeeeee"),
    QStringLiteral("seeeeeeeeeeeeeeeeeeeee"), QStringLiteral("seeeeeeeeeeeeeeeeeeeee"),
    QStringLiteral("######################"),
};

struct TIsmPinnedExit {
    int Step = 0;
    int Points = 0;
    QPoint Last;
    bool InEnd = false;
};

struct TIsmPinnedRun {
    bool Ok = false;
    std::map<int, TIsmPinnedExit> Exits; // by person
    std::uint64_t Hash = 14695981039346656037ull;
    QStringList Failures;
};

std::unique_ptr<TIsmProject> IsmPinLevel(int AFloor, int AThreads)
{
    auto level = std::make_unique<TIsmProject>(AFloor, 0, false);
    level->SetMap(IsmMapFromText(AFloor == 0 ? IsmPinLowerRows : IsmPinUpperRows));
    level->SetMeterCountOnCell(0.5);
    level->SetStreamLength(10);
    level->SetStreamWidth(4);
    level->SetThreadCount(AThreads);
    TIsmMap &map = level->Map();
    map.CalcClearance(true);
    const TIsmPolygon all{
        {0, 0}, {map.Width() - 1, 0}, {map.Width() - 1, map.Height() - 1}, {0, map.Height() - 1}};
    if (AFloor == 0) {
        map.PointListByClearance(SafeZone(0), all, level->EndPointList(), 1, 255);
    } else {
        level->StairList().AddStairProp(0, false, true, 1.0);
        map.PointListByClearance(StairZone(0), all, level->EndPointList(), 1, 255);
    }
    // Persons of both mobility groups in the hall, a few on floor 0 too.
    const int count = AFloor == 0 ? 4 : 9;
    for (int k = 0; k < count; ++k) {
        auto p = std::make_unique<TIsmPerson>(AFloor * 100 + k);
        p->SetName(QStringLiteral("Ч%1-%2").arg(AFloor).arg(k));
        p->SetCurrentPos(QPoint(2 + (k % 5) * 3 + 2 * (k / 5), 1 + (k % 3) + (k / 5) * 2));
        p->SetSize(1);
        p->SetMMGroup(k % 3 == 2 ? 1 : 0);
        p->SetSquareProj(0.1);
        p->SetSquareProjCell(1);
        level->AddPerson(std::move(p));
    }
    return level;
}

TIsmPinnedRun IsmPinRun(int AThreads)
{
    TIsmPinnedRun run;
    TIsmProjectList list;
    for (int f = 0; f < 3; ++f)
        list.Add(IsmPinLevel(f, AThreads));
    auto mix = [&](std::int64_t v) { run.Hash = (run.Hash ^ std::uint64_t(v)) * 1099511628211ull; };
    list.OnPersonExit = [&](TIsmProject *ASender, TIsmPerson *APerson, bool AIsVirtual) {
        mix(ASender->Floor());
        mix(APerson->XqIndex());
        for (const TIsmHistoryItem &h : APerson->History()) {
            mix(h.StepIndex);
            mix(h.PointIndex);
            mix(std::llround(h.Density * 1e6));
            mix(std::llround(h.StepStatus.StepRemain * 1e6));
        }
        for (const THPoint &pt : APerson->History().Points()) {
            mix(pt.X);
            mix(pt.Y);
            mix(std::llround(pt.T * 1e6));
        }
        if (AIsVirtual) {
            if (TIsmProject *below = ASender->NextLevel())
                if (below->AddPersonFrom(ASender, APerson) && below->Prepared())
                    below->Calculate(ASender->StepIndex());
            return;
        }
        const THPointList &pts = APerson->History().Points();
        run.Exits[APerson->XqIndex()] = TIsmPinnedExit{
            ASender->StepIndex(), int(pts.size()),
            pts.isEmpty() ? QPoint(-1, -1) : QPoint(pts.last().X, pts.last().Y), APerson->InEnd()};
    };
    list.OnLog = [&](TIsmProject *ASender, const QString &AText, int, bool &AStop) {
        if (AText.startsWith(QStringLiteral("Невозможно")) || AText.contains(QStringLiteral("не найден")))
            run.Failures << AText;
        if (ASender->StepIndex() > 600)
            AStop = true;
    };
    run.Ok = list.Calculate();
    return run;
}

} // namespace

TEST(IsmRunPinned, EveryPersonLeavesAtTheStepAndCellItDidBefore)
{
    // Person, step of leaving floor 0, path points on floor 0, last cell; everyone gets out.
    struct TPin {
        int Person, Step, Points;
        QPoint Last;
    };
    const TPin pins[] = {
        {0, 0, 2, {0, 1}},     {1, 1, 5, {0, 2}},     {2, 3, 8, {0, 3}},     {3, 3, 11, {0, 1}},
        {100, 17, 21, {0, 1}}, {101, 13, 19, {0, 2}}, {102, 13, 19, {0, 1}}, {103, 9, 19, {0, 1}},
        {104, 7, 19, {0, 1}},  {105, 13, 19, {0, 5}}, {106, 14, 19, {0, 1}}, {107, 8, 19, {0, 4}},
        {108, 9, 19, {0, 5}},  {200, 18, 19, {0, 1}}, {201, 16, 20, {0, 1}}, {202, 19, 20, {0, 1}},
        {203, 10, 19, {0, 1}}, {204, 8, 19, {0, 1}},  {205, 15, 19, {0, 4}}, {206, 15, 19, {0, 1}},
        {207, 11, 19, {0, 3}}, {208, 11, 19, {0, 4}},
    };
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        const TIsmPinnedRun run = IsmPinRun(threads);
        ASSERT_TRUE(run.Ok) << run.Failures.join('\n').toStdString();
        EXPECT_TRUE(run.Failures.isEmpty()) << run.Failures.join('\n').toStdString();
        EXPECT_EQ(run.Exits.size(), std::size(pins));
        for (const TPin &pin : pins) {
            const auto it = run.Exits.find(pin.Person);
            ASSERT_NE(it, run.Exits.end()) << pin.Person;
            EXPECT_EQ(it->second.Step, pin.Step) << pin.Person;
            EXPECT_EQ(it->second.Points, pin.Points) << pin.Person;
            EXPECT_EQ(it->second.Last, pin.Last) << pin.Person;
            EXPECT_TRUE(it->second.InEnd) << pin.Person;
        }
        // Every cell, step, density and time of every floor's history, in the order handed over.
        EXPECT_EQ(run.Hash, 1880861003977227013ull);
    }
}

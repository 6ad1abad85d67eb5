// A stored zone-model run and the plan it is shown on: room IDs are not kept in the result file,
// so they come back from the plan only while the plan is the one the run was made for.
#include "fire/uZoneMathResultStreamSerializer.h"
#include "fire/u_GraphicXQOvindra.h"
#include "plan/GraphicXQTestUtils.h"
#include "project/u_OvindraXml.h"
#include "zone/ZoneTestModel.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// One floor at 0.1 m per pixel: the fire room A with a window, the excluded store X between
// the rooms in list order, and the corridor B joined to A by a door.
struct TRunPlan : TPlanFixture {
    TGraphicRoom *A, *X, *B;

    TRunPlan()
    {
        TScale *scale = Floors.GetItem(0)->Scale();
        scale->Points = {QPoint(0, 0), QPoint(100, 0)};
        scale->SetLength(10);
        scale->Update();
        A = AddRoom(QStringLiteral("Очаг"), RectOutline(0, 0, 100, 50));
        A->Height = 3;
        A->StartLux = 50;
        A->Gd = 100;
        A->hr = 1.7;
        Plan->SetFireRoom(A);
        AddPoint(A, QStringLiteral("1"), QPoint(10, 10))->SetHr(1.7);
        X = AddRoom(QStringLiteral("Склад"), RectOutline(0, 60, 50, 50));
        X->Height = 3;
        X->StartLux = 50;
        X->SetInCalc(false);
        B = AddRoom(QStringLiteral("Коридор"), RectOutline(100, 0, 100, 50));
        B->Height = 3;
        B->StartLux = 50;
        B->hr = 1.7;
        TGraphicDoor *door = AddDoor(RectOutline(95, 20, 10, 8), 0, ptDoor);
        door->Width = 0.9;
        door->Height = 2;
        door->opened_percent = 100;
        TGraphicDoor *window = AddDoor(RectOutline(40, -3, 20, 6), 0, ptWindow);
        window->Width = 1.5;
        window->Height = 1.2;
        window->Bottom = 1;
        window->opened_percent = 100;
        for (TClonableObject *obj : std::initializer_list<TClonableObject *>{A, X, B, door, window})
            obj->SetID(Mapping.Add(obj, 0));
    }
};

// The plan's run, saved with the plan's digest at the start of the run.
QString SaveRun(TRunPlan &f, const QString &AFileName, const QString &ADigest)
{
    TZoneMath m;
    m.ModelParams = TypicalModelParams();
    m.ModelParams.Tmodel = 120;
    m.ModelParams.step = 0.5;
    RoomToOvindra(*f.Plan, m);
    DoorToOvindra(*f.Plan, m);
    m.ochag_room = f.Plan->FireRoomIdxInCalc();
    SetProtectParams(m);
    EXPECT_TRUE(m.iCalc());
    TZoneMathResultStreamSerializer s(&m);
    s.FMeta.FGraphicXqHash = ADigest;
    s.SaveToFile(AFileName);
    return AFileName;
}

} // namespace

TEST(TZoneMathResultPlan, SamePlanGetsItsRoomIdsAndTimesBack)
{
    TRunPlan f;
    QTemporaryDir dir;
    const QString file =
        SaveRun(f, dir.filePath(QStringLiteral("XqScen1.xqresult")), GetXqHash(f.Plan.get()));

    TZoneMath back;
    TZoneMathResultStreamSerializer s(&back);
    s.LoadFromFile(file, true, false);
    ASSERT_EQ(back.Room.size(), 2u);
    EXPECT_EQ(back.Room[0]->FId, 0u) << "the file keeps no IDs";
    EXPECT_TRUE(s.FMeta.FOutOfDate);

    ASSERT_TRUE(s.MatchPlan(f.Plan.get()));
    EXPECT_FALSE(s.FMeta.FOutOfDate);
    // Calculation order skips the excluded store.
    EXPECT_EQ(back.Room[0]->FId, f.A->ID());
    EXPECT_EQ(back.Room[1]->FId, f.B->ID());
    for (const auto &d : back.Room[0]->FDataList)
        EXPECT_EQ(d->FId, f.A->ID());

    f.X->SetTofp(99);
    ZoneMathToRoom(*f.Plan, &back);
    EXPECT_GT(f.A->Tofp(), 0);
    EXPECT_DOUBLE_EQ(f.A->Tofp(), back.Room[0]->FDataList[0]->t_OFP_max);
    EXPECT_DOUBLE_EQ(f.B->Tofp(), back.Room[1]->FDataList[0]->t_OFP_max);
    EXPECT_EQ(f.X->Tofp(), 0);
}

TEST(TZoneMathResultPlan, ChangedOrForeignPlanMarksTheResultsOutOfDate)
{
    TRunPlan f;
    QTemporaryDir dir;
    const QString file =
        SaveRun(f, dir.filePath(QStringLiteral("XqScen1.xqresult")), GetXqHash(f.Plan.get()));
    const QString unmarked = SaveRun(f, dir.filePath(QStringLiteral("XqScen2.xqresult")), QString());

    // Each case loads afresh: a stale run must not give the plan's rooms its times.
    const auto match = [&](const QString &AFile, TGraphicXQ *APlan) {
        TZoneMath back;
        TZoneMathResultStreamSerializer s(&back);
        s.LoadFromFile(AFile, true, false);
        const bool matched = s.MatchPlan(APlan);
        EXPECT_EQ(s.FMeta.FOutOfDate, !matched);
        if (!matched) {
            for (const auto &room : back.Room)
                EXPECT_EQ(room->FId, 0u);
        }
        return matched;
    };
    EXPECT_TRUE(match(file, f.Plan.get()));
    EXPECT_FALSE(match(file, nullptr));
    EXPECT_FALSE(match(unmarked, f.Plan.get())) << "a run without digest is never taken as current";

    // The store joins the calculation: the room order the run used no longer holds.
    f.X->SetInCalc(true);
    EXPECT_FALSE(match(file, f.Plan.get()));
    f.X->SetInCalc(false);
    EXPECT_TRUE(match(file, f.Plan.get()));
    f.B->Height = 4;
    EXPECT_FALSE(match(file, f.Plan.get()));
}

TEST(TZoneMathResultPlan, MetaOnlyReadNeverMatches)
{
    TRunPlan f;
    QTemporaryDir dir;
    const QString file =
        SaveRun(f, dir.filePath(QStringLiteral("XqScen1.xqresult")), GetXqHash(f.Plan.get()));
    TZoneMath back;
    TZoneMathResultStreamSerializer s(&back);
    s.LoadMetaFromFile(file);
    EXPECT_EQ(s.FMeta.FGraphicXqHash, GetXqHash(f.Plan.get()));
    EXPECT_FALSE(s.MatchPlan(f.Plan.get())) << "no rooms were read";
    EXPECT_TRUE(s.FMeta.FOutOfDate);
}

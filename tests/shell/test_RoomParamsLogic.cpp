// The room dialog's rules that need no widget: lists, numbers, names and the kind and type that
// the rooms of a union share.
#include "fire/u_DataModule_FireParams.h"
#include "plan/GraphicXQTestUtils.h"
#include "shell/ui/props/u_RoomParamsLogic.h"

#include <gtest/gtest.h>

TEST(TRoomParamsLogic, CorridorsAndStairwellsOfferOnlyNotCountedAndTheFirstType)
{
    const TRoomChoices kinds = RoomKindChoices();
    ASSERT_EQ(kinds.size(), 3);
    EXPECT_EQ(kinds[1].Id, 1);
    EXPECT_EQ(kinds[1].Text, QStringLiteral("Коридор"));
    EXPECT_EQ(kinds[2].Text, QStringLiteral("Лестничная клетка"));

    const TRoomChoices full = RoomQualityChoices(true);
    const TFireTable &table = TDataModule_FireParams::Instance().cdsRoomQuality();
    ASSERT_EQ(full.size(), table.RowCount() + 1);
    EXPECT_EQ(full[0].Id, -1);
    EXPECT_EQ(full[0].Text, QStringLiteral("<Не учитывать в расчете рисков>"));
    EXPECT_EQ(full[1].Id, 0);
    EXPECT_EQ(full[2].Text, table.Text(1, QStringLiteral("NameQ")));
    EXPECT_TRUE(full[2].Text.contains(QStringLiteral(", Q = ")));

    const TRoomChoices shortList = RoomQualityChoices(false);
    ASSERT_EQ(shortList.size(), 2);
    EXPECT_EQ(shortList[1].Id, 0);

    // Loading selects in the full list, then the refill for the kind clips the position.
    const struct {
        int KindIndex, QualityId, Stored;
    } cases[] = {
        {0, 5, 5}, {1, 5, 0}, {2, 3, 0}, {1, -1, -1}, {2, 0, 0}, {0, 12345, -1},
    };
    for (const auto &c : cases) {
        const TRoomChoices list = RoomQualityChoices(QualityListIsFull(c.KindIndex));
        const int index = ClipChoiceIndex(ChoiceIndexById(full, c.QualityId), list.size());
        EXPECT_EQ(list[index].Id, c.Stored) << c.KindIndex << " " << c.QualityId;
    }
}

TEST(TRoomParamsLogic, OnsetTimesAndNames)
{
    const struct {
        double Tofp;
        int Seconds;
    } onsets[] = {{12.7, 12}, {12.0, 12}, {0.99, 0}, {0, 0}, {-3.5, 0}, {1e12, 2147483647}};
    for (const auto &o : onsets)
        EXPECT_EQ(OnsetSeconds(o.Tofp), o.Seconds) << o.Tofp;

    EXPECT_EQ(DuplicateRoomNameMessage(QStringLiteral("a")),
              QStringLiteral("Комната с названием \"a\" уже существует!"));
}

namespace {

// Two rooms in a union plus a third one, all of kind 0 and type 0.
struct TUnionFixture : TPlanFixture {
    TGraphicRoom *A, *B, *C, *Outside;
    TRoomUnion *U;
    TUnionFixture()
    {
        A = AddRoom(QStringLiteral("A"), RectOutline(0, 0, 100, 100));
        B = AddRoom(QStringLiteral("B"), RectOutline(100, 0, 100, 100));
        C = AddRoom(QStringLiteral("C"), RectOutline(200, 0, 100, 100));
        Outside = AddRoom(QStringLiteral("D"), RectOutline(300, 0, 100, 100));
        Plan->UnionRooms({A, B, C});
        U = A->UnionRoom();
        Changes.clear();
        UnDo.Log.clear();
        UnDo.Started.clear();
    }
};

} // namespace

TEST(TRoomParamsLogic, AKindChangedInOneRoomReachesItsUnionAndTheOtherLiveRooms)
{
    TUnionFixture f;
    ASSERT_NE(f.U, nullptr);
    EXPECT_EQ(f.U->DefaultName(), QStringLiteral("A, B, C"));
    EXPECT_EQ(UnionNameToStore(*f.U, QStringLiteral("A, B, C")), QString());
    EXPECT_EQ(UnionNameToStore(*f.U, QStringLiteral("Зал")), QStringLiteral("Зал"));

    f.C->SetDeleted(true);
    f.A->KindId = 1;
    f.A->QualityId = -1;
    SpreadKindToUnion(*f.Plan, *f.A);
    EXPECT_EQ(f.U->KindId, 1);
    EXPECT_EQ(f.B->QualityId, -1);
    EXPECT_EQ(f.C->KindId, 0) << "a deleted room is left alone";
    EXPECT_EQ(f.Outside->KindId, 0);
    EXPECT_EQ(f.Changes, QList<TChange>({{ct_Change, it_XQUnion, f.U}, {ct_Change, it_XQRoom, f.B}}));
    EXPECT_EQ(f.UnDo.Log, QStringList({"Start", "End", "Start", "End"}));
    EXPECT_EQ(f.UnDo.Started, QList<TClonableObject *>({f.U, f.B}));

    // Nothing differs any more: nothing is recorded.
    f.Changes.clear();
    f.UnDo.Log.clear();
    SpreadKindToUnion(*f.Plan, *f.B);
    EXPECT_TRUE(f.Changes.isEmpty());
    EXPECT_TRUE(f.UnDo.Log.isEmpty());

    // A union edited on its own takes its rooms along.
    f.U->KindId = 2;
    SpreadKindToUnion(*f.Plan, *f.U);
    EXPECT_EQ(f.A->KindId, 2);
    EXPECT_EQ(f.B->KindId, 2);
    EXPECT_EQ(f.Changes, QList<TChange>({{ct_Change, it_XQRoom, f.A}, {ct_Change, it_XQRoom, f.B}}));
}

TEST(TRoomParamsLogic, SelectedRoomsChangeDirectlyTheOthersUnderTheirOwnUndo)
{
    TUnionFixture f;
    // Selected A and B disagree (their type row was not applied): the union takes A's, then B's
    // type, and A, already inside the caller's change, follows without a step of its own.
    f.A->QualityId = 3;
    f.B->QualityId = 4;
    f.Outside->QualityId = 5;
    SpreadKindsThroughUnions(*f.Plan, {f.A, f.B, f.Outside});
    EXPECT_EQ(f.U->QualityId, 4);
    EXPECT_EQ(f.A->QualityId, 4);
    EXPECT_EQ(f.C->QualityId, 4);
    EXPECT_EQ(f.UnDo.Started, QList<TClonableObject *>({f.U, f.U, f.C}));
    EXPECT_EQ(f.Changes, QList<TChange>({{ct_Change, it_XQUnion, f.U},
                                         {ct_Change, it_XQUnion, f.U},
                                         {ct_Change, it_XQRoom, f.A},
                                         {ct_Change, it_XQRoom, f.C}}));
}

// Two flows that merge in front of a narrow segment, worked out by hand: the intensity sum is
// rounded member by member, and where mobility groups mix, each group's delay counts the whole
// crowd that queues in front of the segment.
#include "FlowTestInput.h"

#include <gtest/gtest.h>

namespace {

constexpr double kMergeTol = 1e-9;

// Two entrances of 37 persons at 0.1 m2, each on a corridor 10 m x 1.2345 m to node M, then a
// segment 3 m x 1 m to the exit. On each corridor D = R(3.7 / 12.345) = R(0.29972) = 0.3, so
// q = 14.1 (the table's row; the same for groups 0 and 1) and q x width = 17.40645, a value with
// more places than the scheme keeps.
struct TMergeInput : TFlowTestInput {
    int A, B, M, Out;
    TMergeInput(int AGroupA, int AGroupB)
    {
        A = Entrance(37, 0.1, AGroupA);
        B = Entrance(37, 0.1, AGroupB);
        M = Junction();
        Out = Exit();
        Area(A, M, 10, 1.2345);
        Area(B, M, 10, 1.2345);
        Area(M, Out, 3, 1);
        In.VrSk = true;
    }
};

const TFlowRow *RowInto(const TFlowResult &AResult, int AOut, int AMM)
{
    for (const TFlowRow &row : AResult.Rows)
        if (row.OutpIndex == AOut && row.MM == AMM)
            return &row;
    return nullptr;
}

// Hand figures shared by both cases.
// Intensity sum, rounded after each member: R(0 + 17.40645) = 17.406, R(17.406 + 17.40645) =
// R(34.81245) = 34.812; summed first and rounded once it would be R(34.8129) = 34.813.
constexpr double kMergedQ = 34.812;
// 34.812 m/min exceeds what a path of 1 m carries: the flow moves at maximum density, q = 13.5,
// and waits tz = R((1 / 13.5 - 1 / 34.812) x 74 x 0.1) = R(0.335578) = 0.336 for all 74 persons;
// the congestion time R(74 x 0.1 / 13.5) = R(0.548148) = 0.548.
constexpr double kMergedTz = 0.336;
constexpr double kMergedTsk = 0.548;

} // namespace

TEST(CalcFlowMerging, IntensitySumIsRoundedMemberByMember)
{
    const TMergeInput n(0, 0);
    const TFlowResult r = CalcFlow(n.In);
    // Corridors: v = 47 at D 0.3, t = R(10 / 47) = 0.213.
    const TFlowRow *merged = RowInto(r, n.Out, 1);
    ASSERT_NE(merged, nullptr);
    EXPECT_TRUE(merged->first);
    EXPECT_EQ(merged->Lud, 74);
    EXPECT_NEAR(merged->Plch, 0.1, kMergeTol);
    EXPECT_NEAR(merged->qbuf, kMergedQ, kMergeTol);
    EXPECT_NEAR(merged->q, 13.5, kMergeTol);
    EXPECT_NEAR(merged->v, 15, kMergeTol);
    EXPECT_NEAR(merged->tz, kMergedTz, kMergeTol);
    EXPECT_NEAR(merged->tsk, kMergedTsk, kMergeTol);
    EXPECT_NEAR(merged->t, 0.536, kMergeTol);   // R(3 / 15 + 0.336)
    EXPECT_NEAR(merged->tob, 0.749, kMergeTol); // R(0.213 + 0.536)
    EXPECT_NEAR(r.Total, 0.749, kMergeTol);
}

TEST(CalcFlowMerging, MixedGroupsRoundTheSumAndDelayEachGroupByTheWholeCrowd)
{
    const TMergeInput n(0, 1);
    const TFlowResult r = CalcFlow(n.In);
    // Corridors: group 0 at v = 47, t = 0.213; group 1 at v = 37.6, t = R(10 / 37.6) = 0.266.
    // One class (arrival times are not compared); each group keeps its own record, 37 persons,
    // and moves at its own maximum-density speed (15 and 12 m/min) in the crowd of 74.
    const struct {
        int MM;
        double t, tob;
    } expected[] = {
        {1, 0.536, 0.802}, // R(3 / 15 + 0.336); 0.266 + 0.536
        {2, 0.586, 0.852}, // R(3 / 12 + 0.336); 0.266 + 0.586
    };
    for (const auto &e : expected) {
        SCOPED_TRACE(e.MM);
        const TFlowRow *row = RowInto(r, n.Out, e.MM);
        ASSERT_NE(row, nullptr);
        EXPECT_FALSE(row->first);
        EXPECT_EQ(row->Lud, 37);
        EXPECT_NEAR(row->qbuf, kMergedQ, kMergeTol);
        EXPECT_NEAR(row->q, 13.5, kMergeTol);
        EXPECT_NEAR(row->tz, kMergedTz, kMergeTol) << "a group alone (37 persons) would wait 0.168";
        EXPECT_NEAR(row->tsk, kMergedTsk, kMergeTol);
        EXPECT_NEAR(row->t, e.t, kMergeTol);
        EXPECT_NEAR(row->tob, e.tob, kMergeTol);
    }
    EXPECT_NEAR(r.Total, 0.852, kMergeTol);
}

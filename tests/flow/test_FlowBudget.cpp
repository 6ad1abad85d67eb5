// The flow records live only where a calculation made them. A node's slot count read from a file
// allocates nothing and is no result; a run sizes the records itself, within its budget, and a
// run beyond the budget is refused with a message.
#include "FlowTestNet.h"

#include "base/u_Errors.h"
#include "flow/u_YV_FlowBridge.h"

#include <gtest/gtest.h>

namespace {

// Two entrances whose flows reach the exit path apart: two records at the junction and two at
// the exit, the exit rows listing both arriving flows.
struct TTwoFlowNet : TFlowTestNet {
    int A, B, M, E;
    TTwoFlowNet()
    {
        Sets.raz_vr = true;
        A = Entrance(20);
        B = Entrance(20);
        M = Junction();
        E = Exit();
        Area(A, M, 5, 1);
        Area(B, M, 40, 1);
        Area(M, E, 10, 2);
    }
};

} // namespace

TEST(FlowBudget, StoredSlotCountsAreNoResultsAndARunSizesItsOwnRecords)
{
    TTwoFlowNet stored;
    for (int i = 1; i <= stored.Net.GetNodeSize(); ++i)
        stored.Net.Node[i].StoreSize(100000);
    EXPECT_EQ(LastTotalEvacTime(stored.Net), 0);
    EXPECT_EQ(ExitFlowTimes(stored.Net), QList<double>{0});

    TTwoFlowNet plain;
    EXPECT_DOUBLE_EQ(CalcPipeLineEvacTime(stored.Net), CalcPipeLineEvacTime(plain.Net));
    EXPECT_DOUBLE_EQ(LastTotalEvacTime(stored.Net), 0.5);
    EXPECT_EQ(ExitFlowTimes(stored.Net), ExitFlowTimes(plain.Net));
    ASSERT_EQ(stored.Net.GetReportSize(), plain.Net.GetReportSize());
    const int expected[] = {0, 0, 0, 2, 2}; // records per node
    for (int i = 1; i <= stored.Net.GetNodeSize(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(stored.Net.Node[i].Size, expected[i]);
        EXPECT_EQ(stored.Net.Node[i].FlowCount(), expected[i]);
        EXPECT_EQ(stored.Net.Node[i].Params.size(), size_t(expected[i]) + 1);
    }
}

TEST(FlowBudget, ARunBeyondItsBudgetIsRefusedWithAMessage)
{
    // The run makes 4 records and lists 4 arriving flows (2 on each exit row).
    const struct {
        int Records;
        qint64 Inputs;
        qint64 Refused; // the budget named, 0: the run goes through
    } cases[] = {
        {3, MaxFlowInputs, 3},
        {4, MaxFlowInputs, 0},
        {MaxFlowRecords, 3, 3},
        {MaxFlowRecords, 4, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Records << " " << c.Inputs);
        TTwoFlowNet n;
        TFlowInput input = BuildFlowInput(n.Net);
        EXPECT_EQ(input.MaxRecords, MaxFlowRecords);
        EXPECT_EQ(input.MaxInputs, MaxFlowInputs);
        input.MaxRecords = c.Records;
        input.MaxInputs = c.Inputs;
        if (c.Refused == 0) {
            EXPECT_DOUBLE_EQ(CalcFlow(input).Total, 0.5);
            continue;
        }
        try {
            CalcFlow(input);
            ADD_FAILURE() << "no error";
        } catch (const EQvAssertion &) {
            ADD_FAILURE() << "an internal error instead of a message";
        } catch (const EQvError &error) {
            EXPECT_EQ(
                error.message(),
                QStringLiteral("Ошибка: сеть путей эвакуации слишком велика для расчета (более %1 записей о "
                               "потоках)")
                    .arg(c.Refused));
        }
    }
}

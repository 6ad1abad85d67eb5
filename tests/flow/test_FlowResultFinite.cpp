// A flow result holding a value that is no finite number is never written into the network: the
// run stops naming the segment, and the network is left without results.
#include "FlowTestNet.h"

#include "base/u_Errors.h"
#include "flow/u_YV_FlowBridge.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

TEST(FlowResultFinite, AResultWithAValueThatIsNoFiniteNumberIsRefusedNamingTheSegment)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char *What;
        std::function<void(TFlowResult &)> Break;
    } cases[] = {
        {"endless time of a segment", [inf](TFlowResult &r) { r.AreaTob[1] = inf; }},
        {"congestion time no number", [](TFlowResult &r) { r.AreaCongestionTime[1] = std::nan(""); }},
        {"endless density of a row", [inf](TFlowResult &r) { r.Rows.front().D = inf; }},
        {"speed of a flow record no number", [](TFlowResult &r) { r.Records.front().v = std::nan(""); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        TFlowTestNet n;
        const int enter = n.Entrance(50);
        n.Area(enter, n.Exit(), 10, 1.2);
        const TFlowInput input = BuildFlowInput(n.Net);
        TFlowResult sound = CalcFlow(input);
        EXPECT_NO_THROW(CheckFlowResultFinite(input, sound));
        TFlowResult broken = sound;
        c.Break(broken);
        try {
            WriteFlowResult(n.Net, input, std::move(broken));
            ADD_FAILURE() << "written";
        } catch (const EQvError &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral(
                "Расчет времени эвакуации остановлен: на участке №1-2 получено значение, которое не является "
                "конечным числом")))
                << e.message().toStdString();
        }
        // Nothing of the run reached the network.
        EXPECT_EQ(n.Net.GetReportSize(), 0);
        EXPECT_EQ(n.Net.Area[1].Tob, 0);
    }
}

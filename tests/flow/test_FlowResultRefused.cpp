// What a flow run hands back is refused before it reaches the network when a value is no finite
// number: an endless total evacuation time, and a flow record of any node of a chain of segments,
// which the message names by its segment, never by the node that keeps it.
#include "FlowTestNet.h"

#include "base/u_Errors.h"
#include "flow/u_YV_FlowBridge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string FlowRefusal(const TFlowInput &AInput, const TFlowResult &AResult)
{
    try {
        CheckFlowResultFinite(AInput, AResult);
    } catch (const EQvError &e) {
        return e.message().toStdString();
    }
    return std::string();
}

std::string SegmentRefusalText(const QString &ASegment)
{
    return QStringLiteral("Расчет времени эвакуации остановлен: на участке №%1 получено значение, которое не "
                          "является конечным числом. Проверьте длину и ширину участка и параметры входов, "
                          "людей которых он ведет.")
        .arg(ASegment)
        .toStdString();
}

} // namespace

TEST(FlowResultRefused, AnEndlessTotalTimeIsRefused)
{
    TFlowTestNet n;
    n.Area(n.Entrance(50), n.Exit(), 10, 1.2);
    const TFlowInput input = BuildFlowInput(n.Net);
    const TFlowResult sound = CalcFlow(input);
    ASSERT_TRUE(std::isfinite(sound.Total));
    EXPECT_EQ(FlowRefusal(input, sound), "");
    for (const double total :
         {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), std::nan("")}) {
        SCOPED_TRACE(total);
        TFlowResult broken = sound;
        broken.Total = total;
        EXPECT_EQ(FlowRefusal(input, broken),
                  QStringLiteral("Расчет времени эвакуации остановлен: общее время эвакуации не является "
                                 "конечным числом.")
                      .toStdString());
        EXPECT_THROW(WriteFlowResult(n.Net, input, std::move(broken)), EQvError);
        EXPECT_EQ(n.Net.GetReportSize(), 0);
    }
}

// A record is kept at the node where its segment ends on the way out: the message names that
// segment, whichever way and in whichever order the segments were drawn, and at a junction the
// one the record came along.
TEST(FlowResultRefused, ARecordIsNamedByTheSegmentItCameAlong)
{
    const struct {
        const char *Case;
        std::vector<std::pair<int, int>> Segments;      // as drawn, by the nodes' numbers
        std::vector<std::pair<int, QStringList>> Named; // a node and the segments of its records
    } cases[] = {
        {"drawn from the entrance", {{1, 2}, {2, 3}, {3, 4}}, {{2, {"1-2"}}, {3, {"2-3"}}, {4, {"3-4"}}}},
        {"drawn from the exit", {{3, 4}, {2, 3}, {1, 2}}, {{2, {"1-2"}}, {3, {"2-3"}}, {4, {"3-4"}}}},
        {"each drawn backwards", {{4, 3}, {3, 2}, {2, 1}}, {{2, {"2-1"}}, {3, {"3-2"}}, {4, {"4-3"}}}},
        // Entrances 1 and 2 join at 3.
        {"a junction", {{3, 4}, {2, 3}, {1, 3}}, {{3, {"1-3", "2-3"}}, {4, {"3-4"}}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        const bool junction = c.Named.size() == 2;
        TFlowTestNet n;
        n.Entrance(50);
        if (junction)
            n.Entrance(30);
        else
            n.Junction();
        n.Junction();
        n.Exit();
        for (const auto &[from, to] : c.Segments)
            n.Area(from, to, 10, 1.2);
        const TFlowInput input = BuildFlowInput(n.Net);
        const TFlowResult sound = CalcFlow(input);
        ASSERT_EQ(FlowRefusal(input, sound), "");
        for (const auto &[node, segments] : c.Named) {
            SCOPED_TRACE(node);
            ASSERT_EQ(sound.FlowCount(node), segments.size());
            QStringList named;
            for (int k = 0; k < sound.FlowCount(node); ++k) {
                TFlowResult broken = sound;
                broken.Records[std::size_t(broken.NodeStart[std::size_t(node)] + k)].tob =
                    std::numeric_limits<double>::infinity();
                const std::string said = FlowRefusal(input, broken);
                for (const QString &segment : segments)
                    if (said == SegmentRefusalText(segment))
                        named << segment;
                EXPECT_EQ(named.size(), k + 1) << said;
            }
            named.sort();
            EXPECT_EQ(named, segments);
        }
    }
}

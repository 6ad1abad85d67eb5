// Scheme validation: every fault as one Russian line with its locator, in the checker's order.
#include "FlowTestNet.h"

#include "flow/u_YV_FlowBridge.h"
#include "flow/u_YV_PipeLineErrorChecker.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

// Small evacuation networks are built by hand with TFlowTestNet and handed to
// TPipeLineErrorChecker, and the resulting Russian text is compared word for word. CheckLines runs
// the check into a list, and a table of builder functions gives each fault its own fresh network
// and its complete expected output, so a missing, extra or reordered line fails. Node numbers in
// the expected text follow the order in which a builder creates its nodes, which makes that order
// part of each case. The remaining tests cover the single-string form, a very long chain, sizes
// out of range, and the notes that accompany a scheme without errors.
QStringList Lines(std::initializer_list<const char *> ALines)
{
    QStringList result;
    for (const char *line : ALines)
        result.append(QString::fromUtf8(line));
    return result;
}

QStringList CheckLines(TPipeLine &ANet)
{
    // The list starts with a stale entry because Check has to replace its contents. If it only
    // appended, this entry would stay in front, and both the isEmpty expectations and the exact
    // comparisons would fail.
    QStringList lines{QStringLiteral("left over")};
    TPipeLineErrorChecker::Check(ANet, lines);
    return lines;
}

} // namespace

TEST(TPipeLineErrorChecker, SoundSchemeGivesNothing)
{
    TFlowTestNet n;
    const int enter = n.Entrance(10);
    const int exit = n.Exit();
    const int middle = n.Junction();
    n.Area(enter, middle, 5, 1);
    n.Area(middle, exit, 0, 1, atDoorway); // a doorway may have no length
    EXPECT_TRUE(CheckLines(n.Net).isEmpty());
    // The overload that returns one string must agree with the list form and give an empty text,
    // not a lone line break.
    EXPECT_TRUE(TPipeLineErrorChecker::Check(n.Net).isEmpty());
}

TEST(TPipeLineErrorChecker, ReportsEveryFaultWithItsLocator)
{
    // A case pairs a builder with the whole output it must cause. The builder receives an empty
    // network, so no case can see nodes or segments left by another.
    struct Case {
        const char *name;
        std::function<void(TFlowTestNet &)> build;
        QStringList lines;
    };
    const Case cases[] = {
        {"empty network", [](TFlowTestNet &) {}, Lines({"Ошибка: не найдено ни одного участка;"})},
        {"stair of no width at an entrance",
         [](TFlowTestNet &n) {
             // The entrance is created in its own statement so that it is node 1 before Exit()
             // makes node 2. With both calls inside the argument list their order would be
             // unspecified, and the expected "1-2" could become "2-1".
             const int enter = n.Entrance(10);
             n.Area(enter, n.Exit(), 5, 0, atStairDown);
         },
         Lines({"Ошибка: Участок №1-2 должен иметь тип \"горизонтальный путь\" [участок 1-2, Этаж № 1];",
                "Ошибка: ширина на участке №1-2 должна быть больше нуля [участок 1-2, Этаж № 1];"})},
        {"path of no length",
         [](TFlowTestNet &n) {
             // The width of 1 is valid, so the zero length is the single fault and exactly one
             // line is expected.
             const int enter = n.Entrance(10);
             n.Area(enter, n.Exit(), 0, 1);
         },
         Lines({"Ошибка: длина на участке №1-2 должна быть больше нуля [участок 1-2, Этаж № 1];"})},
        {"doorway of negative length",
         [](TFlowTestNet &n) {
             const int enter = n.Entrance(10);
             const int exit = n.Exit();
             // The junction is created after the exit and so becomes node 3, which is why the
             // doorway is reported as 3-2. Its message differs from the one for a path because a
             // doorway may be zero long, but not negative.
             const int middle = n.Junction();
             n.Area(enter, middle, 5, 1);
             n.Area(middle, exit, -0.1, 1, atDoorway);
         },
         Lines(
             {"Ошибка: длина на участке №3-2 должна быть больше или равна (если это дверной проем <0.7) нулю "
              "[участок 3-2, Этаж № 1];"})},
        {"segment between floors",
         [](TFlowTestNet &n) {
             const int enter = n.Entrance(10);
             // The zero length is only there to provoke a line. The point is the locator, which
             // names both floors when the ends of a segment lie on different ones.
             n.Area(enter, n.Exit(2), 0, 1);
         },
         Lines({"Ошибка: длина на участке №1-2 должна быть больше нуля [участок 1-2, между этажами Этаж № 1 "
                "и Этаж № 2];"})},
        {"entrance with two segments, nobody and no projection area",
         [](TFlowTestNet &n) {
             const int enter = n.Entrance(0, 0);
             n.Area(enter, n.Exit(), 5, 1);
             // A second entrance, node 3, feeds into the first, so node 1 has two segments. Node 3
             // has people and a single segment and adds no line, so all three lines belong to node
             // 1: segment count first, then projection area, then people.
             n.Area(n.Entrance(10), enter, 5, 1);
         },
         Lines(
             {"Ошибка: Вход №1 содержит несколько участков [узел 1, Этаж № 1];",
              "Ошибка: средняя площадь горизонтальной проекции человека на входе №1 должна быть больше нуля "
              "[узел 1, Этаж № 1];",
              "Ошибка: количество людей на входе №1 должно быть больше нуля [узел 1, Этаж № 1];"})},
        {"second segment between the same nodes",
         [](TFlowTestNet &n) {
             const int enter = n.Entrance(10);
             const int exit = n.Exit();
             const int middle = n.Junction();
             n.Area(enter, middle, 5, 1);
             n.Area(middle, exit, 5, 1);
             // Together with the segment before it this closes a ring of two, 3-2 and 2-3. The
             // ring is reported once, at node 3, where the way from the entrance meets it.
             n.Area(exit, middle, 5, 1);
         },
         Lines({"Ошибка: обнаружено зацикливание потока [узел 3, Этаж № 1];"})},
        {"triangle",
         [](TFlowTestNet &n) {
             const int enter = n.Entrance(10);
             const int exit = n.Exit();
             // The corners become nodes 3, 4 and 5. The entrance joins the ring at node 3, and
             // that is the node named, although the exit branches off at node 4.
             const int a = n.Junction();
             const int b = n.Junction();
             const int c = n.Junction();
             n.Area(enter, a, 5, 1);
             n.Area(a, b, 5, 1);
             n.Area(b, c, 5, 1);
             n.Area(c, a, 5, 1);
             n.Area(b, exit, 5, 1);
         },
         Lines({"Ошибка: обнаружено зацикливание потока [узел 3, Этаж № 1];"})},
        {"two exits in one flow",
         [](TFlowTestNet &n) {
             const int enter = n.Entrance(10);
             const int exit1 = n.Exit();
             const int middle = n.Junction();
             // This exit is node 4 because the junction took number 3. The fault is reported at
             // the second exit, not at the junction where the flow splits or at the first exit,
             // node 2.
             const int exit2 = n.Exit();
             n.Area(enter, middle, 5, 1);
             n.Area(middle, exit1, 5, 1);
             n.Area(middle, exit2, 5, 1);
         },
         Lines({"Ошибка: в одном потоке не допускается наличие двух выходов [узел 4, Этаж № 1];"})},
        {"isolated node walked last",
         [](TFlowTestNet &n) {
             const int enter = n.Entrance(10);
             n.Area(enter, n.Exit(), 5, 1);
             // The junction has no segments and forms a flow of its own. It yields three lines:
             // the break at the node, the flow without an exit, and a closing line without a
             // locator. The sound flow 1-2 adds nothing.
             n.Junction();
         },
         Lines({"Ошибка: поток не может прерываться узлом [узел 3, Этаж № 1];",
                "Ошибка: на схеме найден поток, который не имеет ни одного выхода (только входы) [узел 3, "
                "Этаж № 1];",
                "Ошибка: на схеме найден поток, который не имеет ни одного выхода;"})},
        {"unconnected entrance and exit",
         [](TFlowTestNet &n) {
             const int enter = n.Entrance(10);
             n.Area(enter, n.Exit(), 5, 1);
             // The lone entrance, node 3, is reported both as unconnected and as a flow without an
             // exit, while the lone exit, node 4, gets one line. The closing line without a
             // locator, seen for the isolated junction, is not expected here.
             n.Entrance(10);
             n.Exit();
         },
         Lines({"Ошибка: \"вход\" не соединен ни с одним участком [узел 3, Этаж № 1];",
                "Ошибка: на схеме найден поток, который не имеет ни одного выхода (только входы) [узел 3, "
                "Этаж № 1];",
                "Ошибка: \"выход\" не соединен ни с одним участком [узел 4, Этаж № 1];"})},
        {"dead end after a named node",
         [](TFlowTestNet &n) {
             const int enter = n.Entrance(10);
             const int middle = n.Junction();
             // A node with a name is located by that name instead of its index. The flow without
             // an exit is still reported at the unnamed entrance, so that line shows the plain
             // number 1.
             n.Net.Node[middle].number = QStringLiteral("Холл");
             n.Area(enter, middle, 5, 1);
         },
         Lines({"Ошибка: поток не может прерываться узлом [узел Холл, Этаж № 1];",
                "Ошибка: на схеме найден поток, который не имеет ни одного выхода (только входы) [узел 1, "
                "Этаж № 1];",
                "Ошибка: на схеме найден поток, который не имеет ни одного выхода;"})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Two floors are needed by the case whose segment joins floor 1 to floor 2. The other
        // cases stay on the first one.
        TFlowTestNet n(2);
        c.build(n);
        EXPECT_EQ(CheckLines(n.Net), c.lines);
    }
}

TEST(TPipeLineErrorChecker, TextEndsEveryLineWithABreak)
{
    TFlowTestNet n;
    const int enter = n.Entrance(0);
    n.Area(enter, n.Exit(), 0, 1);
    // The last line ends with a break too, so the text is not simply the lines joined by
    // separators. The segment fault comes before the entrance fault, as in the list form.
    EXPECT_EQ(
        TPipeLineErrorChecker::Check(n.Net),
        QStringLiteral("Ошибка: длина на участке №1-2 должна быть больше нуля [участок 1-2, Этаж № 1];\n"
                       "Ошибка: количество людей на входе №1 должно быть больше нуля [узел 1, Этаж № 1];\n"));
}

TEST(TPipeLineErrorChecker, LongChainDoesNotExhaustTheStack)
{
    // Records appended directly: the editor's per-segment labels would only slow the set-up.
    constexpr int kLength = 100000;
    TFlowTestNet n;
    n.Entrance(10);
    for (int i = 0; i < kLength; ++i) {
        TNode node;
        // The last pass, i = 99999, creates the exit, and all earlier passes create plain nodes.
        // With the entrance as node 1 the chain ends at node 100001.
        node._type = i + 1 < kLength ? ntNode : ntExit;
        node.etag = 1;
        n.Net.Node.push_back(node);
        TArea area;
        // Nodes are referred to from 1. For i = 0 the segment leads from the entrance, node 1, to
        // the node just appended, node 2.
        area.Top1 = i + 1;
        area.Top2 = i + 2;
        area.etag = 1;
        area._type = atHorizontal;
        area.l = 1;
        area.Sh = 1;
        n.Net.Area.push_back(area);
    }
    EXPECT_TRUE(CheckLines(n.Net).isEmpty());
    // The calculation has to follow the same chain, so it is run here as well. One nested call per
    // node would mean about 100000 stack frames in either of them.
    EXPECT_GT(CalcPipeLineEvacTime(n.Net), 0);
}

TEST(TPipeLineErrorChecker, SizesFromAFileBeyondTheSegmentDialogAreNamedWithTheirRange)
{
    // One value is finite but far too large and the other is infinite. Both are greater than zero,
    // so a check for positive sizes alone would let them through.
    const struct {
        const char *Name;
        double Length, Width;
        const char *Line;
    } cases[] = {
        {"huge length", 1e308, 1,
         "Ошибка: значение поля «Длина, м» на участке №1-2 (1E308) вне допустимого диапазона, введите число "
         "от 0 до 1000 [участок 1-2, Этаж № 1];"},
        {"endless width", 5, std::numeric_limits<double>::infinity(),
         "Ошибка: значение поля «Ширина, м» на участке №1-2 (INF) вне допустимого диапазона, введите число "
         "от 0 до 1000 [участок 1-2, Этаж № 1];"},
    };
    for (const auto &c : cases) {
        TFlowTestNet n;
        const int enter = n.Entrance(10);
        n.Area(enter, n.Exit(), c.Length, c.Width);
        EXPECT_EQ(CheckLines(n.Net), Lines({c.Line})) << c.Name;
    }
    // The largest size the dialog takes is sound.
    TFlowTestNet n;
    // The two nested calls may run in either order, so the node numbers are not fixed. That does
    // not matter here, because no line is expected.
    n.Area(n.Entrance(10), n.Exit(), 1000, 1000);
    EXPECT_TRUE(CheckLines(n.Net).isEmpty());
}

// A sound scheme runs, but the check names the entrances whose people leave through no calculation
// point, with their floor, in the words the risk window uses; a scheme without any point is a
// plain evacuation time and gets no such note.
TEST(TPipeLineErrorChecker, NamesEntrancesWhosePeopleLeaveThroughNoCalculationPoint)
{
    // The flags choose which segments carry a calculation point, and Unseen holds the labels of
    // the entrances that the note must name.
    const struct {
        const char *Name;
        bool LowerPoint, LastPoint;
        QStringList Unseen;
    } cases[] = {
        {"a point only on the lower floor's way", true, false, {QStringLiteral("Узел 2 (Этаж № 2)")}},
        {"a point on the way both share", false, true, {}},
        {"no point at all", false, false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TFlowTestNet n(2);
        const int lower = n.Entrance(30);
        // Only this entrance is on floor 2. Its way goes over the landing and the stair and meets
        // the other one at the join, so a point on the first segment misses its 40 people, while a
        // point on the last segment covers both entrances.
        const int upper = n.Entrance(40, 0.1, 0, 2);
        const int landing = n.Junction(2);
        const int join = n.Junction();
        const int exit = n.Exit();
        const int first = n.Area(lower, join, 5, 1);
        n.Area(upper, landing, 4, 1, atHorizontal, 2);
        n.Area(landing, join, 6, 1, atStairDown, 2);
        const int last = n.Area(join, exit, 3, 1);
        n.Net.Node[lower].number = QStringLiteral("1");
        n.Net.Node[upper].number = QStringLiteral("2");
        if (c.LowerPoint)
            n.Net.Area[first].CalcPoint = QStringLiteral("1");
        if (c.LastPoint)
            n.Net.Area[last].CalcPoint = QStringLiteral("3");
        // The unseen entrances must not turn up among the errors, since the scheme can still be
        // calculated. They are reported by Notes alone.
        ASSERT_TRUE(CheckLines(n.Net).isEmpty());
        QStringList expected;
        // Without unseen entrances the expected list stays empty. Otherwise there is a single note
        // with all labels joined by commas, not one note per entrance.
        if (!c.Unseen.isEmpty())
            expected << QStringLiteral(
                            "Люди входов %1 выходят из здания, не проходя ни одной расчетной точки: "
                            "их время эвакуации в риске не учтено. Задайте расчетную точку на "
                            "участке их пути к выходу.")
                            .arg(c.Unseen.join(QStringLiteral(", ")));
        EXPECT_EQ(TPipeLineErrorChecker::Notes(n.Net), expected);
    }
}

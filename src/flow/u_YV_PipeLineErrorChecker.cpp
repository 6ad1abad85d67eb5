/*
 * Examines a network before calculation and collects Russian messages that name the segment or
 * node at fault. Sizes, segment types and entrance data are checked first, which also establishes
 * that segment ends are valid node indexes. Then the segments are filed under both their ends and
 * the network is walked, ignoring direction, one connected flow at a time, to find loops, dead
 * ends and a wrong number of exits. The marks of visited nodes and segments last through all the
 * walks, while the exit counters restart with each flow. Notes that are not errors are produced
 * only when this check finds nothing.
 */
#include "flow/u_YV_PipeLineErrorChecker.h"

#include "base/FloatUtils.h"
#include "base/u_Errors.h"
#include "flow/u_YV_Helper.h"
#include "plan/u_InputRanges.h"
#include "plan/u_YV_PipeLine.h"

#include <cmath>
#include <utility>

namespace {

// "Ошибка: значение поля «<caption>» <where> (<value>) вне допустимого диапазона, <request>".
QString OutOfRangeText(const TInputField &AField, const QString &AWhere, double AValue)
{
    // The request loses its last character because the message goes on: the place and a semicolon
    // are appended to it later.
    QString request = AField.Range.Request();
    request.chop(1);
    return QStringLiteral("Ошибка: значение поля «%1» %2 (%3) вне допустимого диапазона, %4")
        .arg(AField.Name(), AWhere, NumberCheckValue(AValue), request);
}

} // namespace

TPipeLineErrorChecker::TPipeLineErrorChecker(TPipeLine &APipeLine, QStringList &AErrorList)
    : FPipeLine(APipeLine), FErrorList(AErrorList)
{
}

// The caller's list is emptied first, so messages gathered in it earlier are lost.
void TPipeLineErrorChecker::Check(TPipeLine &APipeLine, QStringList &AErrorList)
{
    AErrorList.clear();
    TPipeLineErrorChecker(APipeLine, AErrorList).Execute();
}

// One message per line, each ended by a line feed; an empty text means that no error was found.
QString TPipeLineErrorChecker::Check(TPipeLine &APipeLine)
{
    QStringList lines;
    Check(APipeLine, lines);
    QString text;
    for (const QString &line : lines)
        text += line + QLatin1Char('\n');
    return text;
}

QStringList TPipeLineErrorChecker::Notes(TPipeLine &APipeLine)
{
    QStringList errors;
    Check(APipeLine, errors);
    if (!errors.isEmpty())
        return {};
    bool anyPoint = false;
    for (int a = 1; a <= APipeLine.GetAreaSize() && !anyPoint; ++a)
        anyPoint = APipeLine.Area[a].HasCalcPoint();
    // A scheme without points is a plain evacuation time; the risk says so on its own.
    if (!anyPoint)
        return {};
    const QString unseen = EntrancesWithoutCalcPointText(APipeLine);
    return unseen.isEmpty() ? QStringList() : QStringList{unseen};
}

// Reads the floors of both end nodes, so the segment's ends must be valid. With the segment and
// both nodes on floor 1 the message names that floor; with nodes on floors 1 and 2 it names both.
void TPipeLineErrorChecker::AddAreaError(const QString &AText, int AArea)
{
    const TArea &area = FPipeLine.Area[AArea];
    const int floor1 = FPipeLine.Node[area.Top1].etag;
    const int floor2 = FPipeLine.Node[area.Top2].etag;
    const QString label = FPipeLine.GetAreaNumString(AArea);
    if (floor1 == area.etag && floor2 == area.etag)
        FErrorList.append(
            AText + QStringLiteral(" [участок %1, %2];").arg(label, FPipeLine.GetEtagCaption(area.etag)));
    else
        FErrorList.append(
            AText + QStringLiteral(" [участок %1, между этажами %2 и %3];")
                        .arg(label, FPipeLine.GetEtagCaption(floor1), FPipeLine.GetEtagCaption(floor2)));
}

// A node of -1 marks a message about the network as a whole, which has no place to name.
void TPipeLineErrorChecker::AddNodeError(const QString &AText, int ANode)
{
    if (ANode == -1) {
        FErrorList.append(AText + QLatin1Char(';'));
        return;
    }
    FErrorList.append(AText + QStringLiteral(" [узел %1, %2];")
                                  .arg(FPipeLine.GetNodeNumString(ANode),
                                       FPipeLine.GetEtagCaption(FPipeLine.Node[ANode].etag)));
}

void TPipeLineErrorChecker::Execute()
{
    // Runs ahead of the test for an empty network, so entrance data is checked even when there are
    // no segments.
    CheckAreasAndEntrances();
    const int areaCount = FPipeLine.GetAreaSize();
    if (areaCount == 0) {
        AddNodeError(QStringLiteral("Ошибка: не найдено ни одного участка"), -1);
        return;
    }

    const int nodeCount = FPipeLine.GetNodeSize();
    // Filed under both ends, a segment can be walked against its direction. One that joins a node
    // to itself is filed there twice.
    FNodeEnds.assign(nodeCount + 1, {});
    for (int a = 1; a <= areaCount; ++a) {
        const TArea &area = FPipeLine.Area[a];
        if (area.Top1 >= 1 && area.Top1 <= nodeCount)
            FNodeEnds[area.Top1].push_back({a, area.Top2});
        if (area.Top2 >= 1 && area.Top2 <= nodeCount)
            FNodeEnds[area.Top2].push_back({a, area.Top1});
    }

    // Set up once for all the walks: a node marked by an earlier walk belongs to a flow already
    // checked and starts no new one.
    node_buf.assign(nodeCount + 1, false);
    FAreaWalked.assign(areaCount + 1, false);
    for (int i = 1; i <= nodeCount; ++i) {
        if (node_buf[i])
            continue;
        out_count = 0;
        FWalkExits = 0;
        WalkFlow(i);
        if (FWalkExits == 0)
            AddNodeError(
                QStringLiteral(
                    "Ошибка: на схеме найден поток, который не имеет ни одного выхода (только входы)"),
                i);
    }
    if (out_count < 1)
        AddNodeError(QStringLiteral("Ошибка: на схеме найден поток, который не имеет ни одного выхода"), -1);
}

void TPipeLineErrorChecker::CheckAreasAndEntrances()
{
    const int nodeCount = FPipeLine.GetNodeSize();
    // Counts segment ends at each entrance, so a segment with both ends at the same entrance
    // counts twice.
    std::vector<int> entranceAreas(nodeCount + 1, 0);
    const int areaCount = FPipeLine.GetAreaSize();
    for (int a = 1; a <= areaCount; ++a) {
        const TArea &area = FPipeLine.Area[a];
        QV_CHECK(area.Top1 >= 1 && area.Top1 <= nodeCount && area.Top2 >= 1 && area.Top2 <= nodeCount);
        const QString label = FPipeLine.GetAreaNumString(a);
        // The flow model divides by both sizes. A size is taken at the segment dialog's decimals
        // (what rounds to 0 there is no size); a value from a file that is no finite number or
        // lies beyond what the dialog takes never reaches the model.
        const QString where = QStringLiteral("на участке №%1").arg(label);
        // A NaN would slip through the comparison with the maximum, hence the finite test first.
        // The chain gives at most one length message per segment: a length of 0 is accepted for a
        // doorway and refused for other types.
        if (!std::isfinite(area.l) || area.l > TSegmentInputs::Length.Range.Max)
            AddAreaError(OutOfRangeText(TSegmentInputs::Length, where, area.l), a);
        else if (area._type != atDoorway && !TSegmentInputs::Positive(area.l))
            AddAreaError(QStringLiteral("Ошибка: длина на участке №%1 должна быть больше нуля").arg(label),
                         a);
        else if (area._type == atDoorway && !(area.l >= 0))
            AddAreaError(QStringLiteral("Ошибка: длина на участке №%1 должна быть больше или равна "
                                        "(если это дверной проем <0.7) нулю")
                             .arg(label),
                         a);
        if (!std::isfinite(area.Sh) || area.Sh > TSegmentInputs::Width.Range.Max)
            AddAreaError(OutOfRangeText(TSegmentInputs::Width, where, area.Sh), a);
        const bool atEntrance =
            FPipeLine.Node[area.Top1]._type == ntEnter || FPipeLine.Node[area.Top2]._type == ntEnter;
        if (area._type != atHorizontal && atEntrance)
            AddAreaError(
                QStringLiteral("Ошибка: Участок №%1 должен иметь тип \"горизонтальный путь\"").arg(label), a);
        // The finite test keeps a width that is no number from getting a second message after the
        // range one above.
        if (std::isfinite(area.Sh) && !TSegmentInputs::Positive(area.Sh))
            AddAreaError(QStringLiteral("Ошибка: ширина на участке №%1 должна быть больше нуля").arg(label),
                         a);
        for (int end : {area.Top1, area.Top2})
            if (FPipeLine.Node[end]._type == ntEnter)
                ++entranceAreas[end];
    }
    // An entrance with no segment passes here; WalkFlow reports it.
    for (int i = 1; i <= nodeCount; ++i)
        if (entranceAreas[i] > 1)
            AddNodeError(QStringLiteral("Ошибка: Вход №%1 содержит несколько участков")
                             .arg(FPipeLine.GetNodeNumString(i)),
                         i);
    for (int i = 1; i <= nodeCount; ++i) {
        const TNode &node = FPipeLine.Node[i];
        if (node._type != ntEnter)
            continue;
        const QString label = FPipeLine.GetNodeNumString(i);
        const QString where = QStringLiteral("на входе №%1").arg(label);
        // Zero and negative areas get the plainer message; a value that is not finite is left to
        // the range check.
        if (std::isfinite(node.Plch) && node.Plch <= 0)
            AddNodeError(
                QStringLiteral("Ошибка: средняя площадь горизонтальной проекции человека на входе №%1 "
                               "должна быть больше нуля")
                    .arg(label),
                i);
        else if (!TEntranceInputs::Plch.Range.Holds(node.Plch))
            AddNodeError(OutOfRangeText(TEntranceInputs::Plch, where, node.Plch), i);
        if (node.H < 1)
            AddNodeError(
                QStringLiteral("Ошибка: количество людей на входе №%1 должно быть больше нуля").arg(label),
                i);
        else if (!TEntranceInputs::Persons.Range.Holds(node.H))
            AddNodeError(OutOfRangeText(TEntranceInputs::Persons, where, node.H), i);
    }
}

// Depth first from ANode, the segments of each node in index order. Every segment is walked once,
// from whichever end the walk meets first, so a loop is reported once, at the node reached the
// second time, and two segments between the same nodes count as a loop too. An explicit stack
// keeps long chains off the thread's stack.
void TPipeLineErrorChecker::WalkFlow(int ANode)
{
    struct TFrame {
        int Node;
        size_t Next;
    };
    std::vector<TFrame> stack;
    // Marks the node on entry, while its own segments are still pending. With segments 1-2, 2-3
    // and 3-1 the walk from node 1 returns to it through the third and reports the loop there; the
    // mark also stops the node from being stacked again.
    auto enter = [&](int AIndex) {
        if (node_buf[AIndex]) {
            AddNodeError(QStringLiteral("Ошибка: обнаружено зацикливание потока"), AIndex);
            return;
        }
        node_buf[AIndex] = true;
        if (FPipeLine.Node[AIndex]._type == ntExit)
            ++FWalkExits;
        stack.push_back({AIndex, 0});
    };
    enter(ANode);
    while (!stack.empty()) {
        TFrame &frame = stack.back();
        const auto &ends = FNodeEnds[frame.Node];
        if (frame.Next < ends.size()) {
            // Copies the pair and advances the position before the stack can grow.
            const auto [area, other] = ends[frame.Next++];
            if (!FAreaWalked[area]) {
                // Marked before the neighbour is entered; otherwise the neighbour would walk the
                // same segment back and report a loop that does not exist.
                FAreaWalked[area] = true;
                enter(other); // may grow the stack: frame is not used after this
            }
            continue;
        }
        // The frame's node is copied out because the pop ends the frame. A node is judged here,
        // once its segments are used up, so messages from the far end of a chain come first.
        const int p = frame.Node;
        const int type = FPipeLine.Node[p]._type;
        const size_t count = ends.size();
        stack.pop_back();
        if (type == ntExit) {
            ++out_count;
            // The first exit to be finished is accepted and each later one is reported: three
            // exits in a flow give two messages.
            if (out_count > 1) {
                AddNodeError(QStringLiteral("Ошибка: в одном потоке не допускается наличие двух выходов"), p);
                continue;
            }
        }
        // An intermediate node needs at least two segment ends; with one the flow stops there,
        // with none it stands alone.
        if (type == ntNode && count < 2)
            AddNodeError(QStringLiteral("Ошибка: поток не может прерываться узлом"), p);
        // Such an entrance is a whole flow by itself, so Execute also reports it as a flow without
        // an exit.
        if (type == ntEnter && count == 0)
            AddNodeError(QStringLiteral("Ошибка: \"вход\" не соединен ни с одним участком"), p);
        // A lone exit gets only this message, since its flow does count an exit.
        if (type == ntExit && count == 0)
            AddNodeError(QStringLiteral("Ошибка: \"выход\" не соединен ни с одним участком"), p);
    }
}

/*
 * Writes the evacuation network as XML and rebuilds it from there. The records refer to one
 * another by 1-based number: a segment names two nodes, a label names one segment. Loading
 * therefore takes nodes, segments and labels in that order and checks each reference against what
 * was loaded before. Slot 0 of the Node and Area arrays is a filler, so that a number serves
 * directly as an index. Dropping a segment shifts the numbers after it, which the loader follows
 * with a table from old to new numbers.
 */
#include "project/u_HollantXml.h"

#include "base/u_Errors.h"
#include "plan/u_YV_Hollant.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {
constexpr int IntMax = std::numeric_limits<int>::max();

// Floor numbers are 1-based; with a known floor count they stay within it.
quint8 ReadEtag(pugi::xml_node ANode, int ADefault, const TXmlReadContext &AContext)
{
    // With a count of 3, floor 7 becomes 3 and floor 0 becomes 1; a count of 0 means it is unknown
    // and only MaxEtag limits the number.
    const int top =
        AContext.FloorCount > 0 ? std::min(AContext.FloorCount, int(TPipeLine::MaxEtag)) : TPipeLine::MaxEtag;
    // Limited as a 64-bit number before it is narrowed: 300 cast straight to quint8 would wrap to
    // 44.
    const qint64 value = XmlReadInt(ANode, "etag", ADefault);
    return static_cast<quint8>(std::clamp<qint64>(value, 1, top));
}

} // namespace

void SaveHollantXml(THollant *ANetwork, TXmlOut AParent)
{
    // Has to come before the counts and records are written, since the segments name their end
    // nodes by position in the list written below.
    ANetwork->DeleteIncorrectNodes();
    TXmlOut root = AParent.append_child("Hollant");
    TXmlOut info = root.append_child("ModelInfo");
    XmlWriteInt(info, "WSpaceG", ANetwork->WSpaceG);
    XmlWriteInt(info, "WSpaceV", ANetwork->WSpaceV);
    XmlWriteReal(info, "DefLineWidth", ANetwork->DefaultLineWidth);

    TXmlOut nodes = root.append_child("Nodes");
    XmlTallyObjects(xmlobjects::Nodes, ANetwork->GetNodeSize());
    for (int i = 1; i <= ANetwork->GetNodeSize(); ++i) {
        const TNode &n = ANetwork->Node[size_t(i)];
        TXmlOut node = nodes.append_child("Node");
        XmlWriteListIndex(node, i);
        XmlWriteInt(node, "_type", n._type);
        XmlWriteInt(node, "etag", n.etag);
        XmlWriteInt(node, "H", n.H);
        XmlWriteInt(node, "Size", n.Size);
        XmlWriteReal(node, "Plch", n.Plch);
        XmlWriteInt(node, "PosX", n.X);
        XmlWriteInt(node, "PosY", n.Y);
        XmlWriteText(node, "number", n.number);
        XmlWriteInt(node, "MM", n.MM);
    }

    TXmlOut areas = root.append_child("Areas");
    XmlTallyObjects(xmlobjects::Segments, ANetwork->GetAreaSize());
    for (int i = 1; i <= ANetwork->GetAreaSize(); ++i) {
        const TArea &a = ANetwork->Area[size_t(i)];
        TXmlOut node = areas.append_child("Area");
        XmlWriteListIndex(node, i);
        XmlWriteInt(node, "Top1", a.Top1);
        XmlWriteInt(node, "Top2", a.Top2);
        XmlWriteInt(node, "etag", a.etag);
        XmlWriteReal(node, "l", a.l);
        XmlWriteReal(node, "Sh", a.Sh);
        XmlWriteInt(node, "_type", a._type);
        XmlWriteBool(node, "IsWidthChecked", a.IsWidthChecked);
        XmlWriteText(node, "CalcPoint", a.CalcPoint);
    }

    TXmlOut marks = root.append_child("MarkRooms");
    TMarkAreaList &labels = *ANetwork->MarkArea;
    // One pass over the labels (each a separate object): the count goes in behind them, in the
    // place it would have had.
    int filled = 0;
    for (int k = 0; k < labels.Count(); ++k) {
        TMarkArea *label = labels.Item(k);
        if (!label->IsFill())
            continue;
        ++filled;
        TXmlOut node = marks.append_child("MarkRoom");
        // The index is the place in the whole label list and can have gaps: with the middle one of
        // three labels unfilled, the indices are 0 and 2 and FillCount is 2. Loading goes by
        // SubIndex and reads neither.
        XmlWriteListIndex(node, k);
        XmlWriteInt(node, "SubIndex", label->SubIndex());
        XmlWritePoint(node, "Point", label->Point());
    }
    XmlWriteInt(marks, "FillCount", filled);

    TYvResultInfo *stamp = ANetwork->ResultInfo();
    TXmlOut stampNode = XmlWriteResultInfo(root, "YvResultInfo", stamp);
    // These two values are added by hand to the element XmlWriteResultInfo returned, and
    // LoadHollantXml reads them by hand in the same way.
    stampNode.append_child("raz_vr").SetText(stamp->raz_vr ? "true" : "false");
    char total[40];
    XmlRealToChars(stamp->TotalEvacTimeMinutes, total);
    stampNode.append_child("TotalEvacTimeMinutes").SetText(total);
}

void LoadHollantXml(THollant *ANetwork, pugi::xml_node AParent, TXmlReadContext &AContext)
{
    const pugi::xml_node root = XmlChild(AParent, "Hollant");
    if (!root)
        return;
    if (const pugi::xml_node info = XmlChild(root, "ModelInfo")) {
        // The current values serve as defaults, so a missing entry leaves the network's own
        // setting in place.
        ANetwork->WSpaceG = XmlReadInt32(info, "WSpaceG", ANetwork->WSpaceG);
        ANetwork->WSpaceV = XmlReadInt32(info, "WSpaceV", ANetwork->WSpaceV);
        ANetwork->DefaultLineWidth = XmlReadReal(info, "DefLineWidth", ANetwork->DefaultLineWidth);
    }

    if (const pugi::xml_node nodes = XmlChild(root, "Nodes")) {
        const TXmlObjects objects(nodes, xmlobjects::Nodes, AContext);
        // One more than the count, for the filler in slot 0. Without "Nodes" the former nodes
        // stay, and the segments are checked against those.
        ANetwork->Node.assign(size_t(objects.Count()) + 1, TNode());
        size_t i = 1;
        objects.ForEach([&](pugi::xml_node ANode) {
            const size_t index = i++;
            TNode &n = ANetwork->Node[index];
            // Sets the values that the reads below fall back on when an entry is missing.
            n.Init();
            n._type = static_cast<quint8>(XmlReadIntRange(ANode, "_type", n._type, ntEnter, ntNode));
            n.etag = ReadEtag(ANode, n.etag, AContext);
            n.H = XmlReadIntRange(ANode, "H", n.H, 0, IntMax);
            // Only the count is kept (and written back); no node of a real network asks for more
            // flow records than a whole calculation may make.
            const qint64 size = XmlReadInt(ANode, "Size", 0);
            // Too large a number stops the load with an error, while a negative one is taken as 0
            // below.
            if (size > TNode::MaxFlowSlots)
                throw EQvError(
                    QStringLiteral("Сеть путей эвакуации в описании проекта повреждена: неверное число "
                                   "потоков узла %1 (%2)")
                        .arg(index)
                        .arg(size));
            n.StoreSize(static_cast<int>(std::max<qint64>(size, 0)));
            n.Plch = XmlReadReal(ANode, "Plch", n.Plch);
            n.X = XmlReadInt32(ANode, "PosX", n.X);
            n.Y = XmlReadInt32(ANode, "PosY", n.Y);
            n.number = XmlReadText(ANode, "number", n.number);
            n.MM = static_cast<quint8>(XmlReadIntRange(ANode, "MM", n.MM, 0, 10));
            // The old position is not in the document, so it starts equal to the one just read.
            n.OldX = n.X;
            n.OldY = n.Y;
        });
    }

    // Segment numbers of the document (1-based, in order) -> numbers kept (0 for a dropped one),
    // for the labels.
    const pugi::xml_node areas = XmlChild(root, "Areas");
    const TXmlObjects segments(areas, xmlobjects::Segments, AContext);
    const int areaCount = segments.Count();
    // Say there are five nodes and three segments, the second ending at node 9: kept becomes 0, 1,
    // 0, 2. A label for segment 3 then goes to segment 2, and a label for segment 2 is passed
    // over.
    std::vector<int> kept(size_t(areaCount) + 1, 0);
    const int nodeCount = ANetwork->GetNodeSize();
    // Done even when "Areas" is missing, so unlike the nodes the former segments never stay.
    ANetwork->Area.assign(1, TArea());
    ANetwork->Area.reserve(size_t(areaCount) + 1);
    int dropped = 0;
    int number = 0;
    segments.ForEach([&](pugi::xml_node ANode) {
        // Counts dropped segments as well, to stay in step with the numbers the labels use.
        ++number;
        TArea a;
        a.Init();
        a.Top1 = XmlReadInt32(ANode, "Top1", 1);
        a.Top2 = XmlReadInt32(ANode, "Top2", 1);
        // A missing end reads as 1, which passes as soon as there is one node; in a network
        // without nodes every segment is dropped.
        if (a.Top1 < 1 || a.Top1 > nodeCount || a.Top2 < 1 || a.Top2 > nodeCount) {
            ++dropped;
            return;
        }
        a.etag = ReadEtag(ANode, 1, AContext);
        a.l = XmlReadReal(ANode, "l", a.l);
        a.Sh = XmlReadReal(ANode, "Sh", a.Sh);
        a._type = static_cast<quint8>(XmlReadIntRange(ANode, "_type", a._type, atHorizontal, atRampUp));
        a.IsWidthChecked = XmlReadBool(ANode, "IsWidthChecked", a.IsWidthChecked);
        a.CalcPoint = XmlReadText(ANode, "CalcPoint");
        // A text of "0" is loaded as empty, and the next save writes it back empty.
        if (a.CalcPoint == QLatin1String("0"))
            a.CalcPoint.clear();
        ANetwork->Area.push_back(a);
        // The size after the append, filler not counted, is the number the segment has just
        // received.
        kept[size_t(number)] = ANetwork->GetAreaSize();
    });
    if (dropped > 0)
        AContext.Warn(QStringLiteral("Участки пути с несуществующими узлами пропущены: %1.").arg(dropped));

    // One label per segment, in segment order.
    TMarkAreaList &labels = *ANetwork->MarkArea;
    // Labels are made only now, when the final segment numbers are known. A segment without a
    // "MarkRoom" record keeps its label as AppendItem made it.
    labels.Clear();
    std::vector<TMarkArea *> bySegment(size_t(ANetwork->GetAreaSize()) + 1, nullptr);
    for (int i = 1; i <= ANetwork->GetAreaSize(); ++i)
        bySegment[size_t(i)] = labels.AppendItem(ANetwork, i);
    if (const pugi::xml_node marks = XmlChild(root, "MarkRooms")) {
        XmlForEachElement(marks, [&](pugi::xml_node ANode) {
            if (!XmlNameIs(ANode, "MarkRoom"))
                return;
            const int subIndex = XmlReadInt32(ANode, "SubIndex", 0);
            // The range test comes first because the number indexes kept; 0 covers both a number
            // outside the document and a dropped segment. If two records name one segment, the
            // later one sets the point.
            const int segment = subIndex >= 1 && subIndex <= areaCount ? kept[size_t(subIndex)] : 0;
            if (segment <= 0)
                return;
            QPoint point(0, 0);
            XmlReadPoint(ANode, "Point", point);
            bySegment[size_t(segment)]->SetPoint(point);
        });
    }

    if (const pugi::xml_node stampNode = XmlChild(root, "YvResultInfo")) {
        TYvResultInfo *stamp = ANetwork->ResultInfo();
        XmlReadResultInfo(root, "YvResultInfo", stamp);
        if (const pugi::xml_node raz = XmlChild(stampNode, "raz_vr")) {
            // Starts from the present value and is stored only when the text can be read, so a
            // damaged entry changes nothing; the total time below works the same way.
            bool value = stamp->raz_vr;
            if (XmlTextToBool(raz.child_value(), value))
                stamp->raz_vr = value;
        }
        if (const pugi::xml_node total = XmlChild(stampNode, "TotalEvacTimeMinutes")) {
            double value = stamp->TotalEvacTimeMinutes;
            if (XmlTextToReal(total.child_value(), value))
                stamp->TotalEvacTimeMinutes = value;
        }
    }
    // Comes last so that it works on the nodes, segments and labels just loaded; when "Hollant" is
    // absent it is not reached.
    ANetwork->SetupCorrectSizeWithMargins();
}

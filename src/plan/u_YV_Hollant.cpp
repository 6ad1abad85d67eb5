// The network of a model variant and its clipboard exchange; also the copy and paste of the
// network's buffer, which the clipboard text carries.
#include "plan/u_YV_Hollant.h"

#include "base/FloatUtils.h"
#include "base/u_ModelTypes.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHash>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>

// ---- Copy buffer of the network -------------------------------------------------------------------

void TPipeLine::CopySelect()
{
    CopyPos = MouseXY;
    // Index 0 is a placeholder in the buffer arrays, as records count from 1; a size of 1
    // therefore means an empty buffer.
    NodeCopy.assign(1, TNode());
    AreaCopy.assign(1, TArea());
    for (int i = 1; i <= GetAreaSize(); ++i) {
        if (!Area[i].select)
            continue;
        TArea copy = Area[i];
        // The index in the network is kept because the mark lookup below needs it once the copy
        // has its own place in AreaCopy.
        copy.numinarray = i;
        AreaCopy.push_back(copy);
        // Selecting the ends here makes the node loop further down copy them, so this loop has to
        // run first. It changes the selection in the network itself, not just in the buffer.
        if (IsValidNode(Area[i].Top1))
            Node[Area[i].Top1].select = true;
        if (IsValidNode(Area[i].Top2))
            Node[Area[i].Top2].select = true;
    }
    // One position per copied segment, in the same order, so a paste finds it by index.
    QHash<int, TMarkArea *> marks;
    // Walking backwards lets the first mark in the list win when several share a sub-index,
    // because insert replaces the earlier entry.
    for (int k = MarkArea->Count() - 1; k >= 0; --k) {
        TMarkArea *mark = MarkArea->Item(k);
        if (mark->Owner() == this)
            marks.insert(mark->SubIndex(), mark);
    }
    MarkCopy.clear();
    MarkCopy.append(QPoint());
    for (size_t k = 1; k < AreaCopy.size(); ++k) {
        const TMarkArea *mark = marks.value(AreaCopy[k].numinarray, nullptr);
        // A segment without a mark still gets an entry, otherwise the positions after it would
        // move to the wrong segments.
        MarkCopy.append(mark != nullptr ? mark->Point() : QPoint(TMark::NoPosition, 0));
    }
    QHash<int, QString> keys;
    for (int j = 1; j <= GetNodeSize(); ++j) {
        if (!Node[j].select)
            continue;
        TNode copy;
        copy = Node[j];
        // Route and EnterSet are not carried in the buffer; PasteSelect creates new ones for each
        // pasted node.
        copy.Route.Reset();
        copy.EnterSet.Reset();
        copy.numinarray = j;
        // A fresh key joins copied segments to copied nodes without using indexes. If nodes 3 and
        // 7 are selected they become NodeCopy[1] and NodeCopy[2], and a segment with Top1 = 3 gets
        // the Id of NodeCopy[1] as its Top1Id.
        copy.Id = NewGuidString();
        keys.insert(j, copy.Id);
        NodeCopy.push_back(std::move(copy));
    }
    for (size_t k = 1; k < AreaCopy.size(); ++k) {
        // An end that is no valid node has no key and stays empty, and PasteSelect then leaves the
        // segment out.
        AreaCopy[k].Top1Id = keys.value(AreaCopy[k].Top1);
        AreaCopy[k].Top2Id = keys.value(AreaCopy[k].Top2);
    }
}

void TPipeLine::PasteSelect()
{
    // Nothing but the placeholder means there is nothing to paste, and the network is left
    // untouched.
    if (NodeCopy.size() <= 1)
        return;
    // Positions and the shift are taken wide: a buffer filled from outside may hold any 32-bit
    // position, and the shift between two of them does not fit 32 bits.
    qint64 minX = NodeCopy[1].X, maxX = NodeCopy[1].X, minY = NodeCopy[1].Y, maxY = NodeCopy[1].Y;
    for (size_t k = 2; k < NodeCopy.size(); ++k) {
        minX = std::min<qint64>(minX, NodeCopy[k].X);
        maxX = std::max<qint64>(maxX, NodeCopy[k].X);
        minY = std::min<qint64>(minY, NodeCopy[k].Y);
        maxY = std::max<qint64>(maxY, NodeCopy[k].Y);
    }
    // Keys left from an earlier paste are wiped before the new ones come in, as a key only has
    // meaning within one buffer.
    for (int i = 1; i <= GetNodeSize(); ++i)
        Node[i].Id.clear();
    for (int i = 1; i <= GetAreaSize(); ++i) {
        Area[i].Top1Id.clear();
        Area[i].Top2Id.clear();
    }
    SetNeedSave(true);

    const QRect plan = GetMaxBitmapRect();
    // The top left corner of the group's bounding box goes to the mouse. With nodes from X 100 to
    // 300 and the mouse at 50, dx is -50 and the group lands on 50 to 250.
    qint64 dx = qint64(MouseXY.x()) - minX;
    qint64 dy = qint64(MouseXY.y()) - minY;
    // With the mouse left of zero the group starts at 0; the same holds for Y below.
    if (MouseXY.x() < 0)
        dx = -minX;
    if (MouseXY.y() < 0)
        dy = -minY;
    // Comes after the mouse rules so that the right and bottom edges have the last word: the group
    // is pulled back until its farthest node lies on the edge. A group wider than the plan then
    // sticks out at the left, which shifted catches.
    if (maxX + dx > plan.right())
        dx = plan.right() - maxX;
    if (maxY + dy > plan.bottom())
        dy = plan.bottom() - maxY;
    // A group that fits the plan area lands inside it unchanged; the nodes of one that does not
    // (only a damaged buffer holds such) are kept on its edge.
    const auto shifted = [](qint64 AValue, qint64 AShift, int ALow, int AHigh) {
        return static_cast<int>(std::clamp<qint64>(AValue + AShift, ALow, AHigh));
    };

    QHash<QString, int> byKey;
    for (size_t k = 1; k < NodeCopy.size(); ++k) {
        const TNode &copy = NodeCopy[k];
        TNode node;
        node.Init();
        node._type = copy._type;
        node.H = copy.H;
        node.Plch = copy.Plch;
        node.MM = copy.MM;
        node.StoreSize(copy.Size);
        node.Id = copy.Id;
        // Number and floor are not taken from the buffer: the node gets a default number and lands
        // on the active floor, whichever floor it was copied from.
        node.number = DefaultNodeNumber();
        node.etag = activ_etag;
        node.X = shifted(copy.X, dx, plan.left(), plan.right());
        node.Y = shifted(copy.Y, dy, plan.top(), plan.bottom());
        // The old position is set to the new one, so the node does not keep coordinates from the
        // place it was copied from.
        node.OldX = node.X;
        node.OldY = node.Y;
        node.activ = false;
        node.select = true;
        node.Route.Create();
        node.EnterSet.Create();
        Node.push_back(std::move(node));
        // The node has just been appended, so the size is its index. When a key occurs twice, the
        // first node with it wins.
        if (!copy.Id.isEmpty() && !byKey.contains(copy.Id))
            byKey.insert(copy.Id, GetNodeSize());
        DoObjectChange(ct_Add, it_YVNode);
    }

    for (size_t k = 1; k < AreaCopy.size(); ++k) {
        const TArea &copy = AreaCopy[k];
        // A segment whose ends are not among the pasted nodes is left out rather than joined
        // to a node that does not exist.
        const int top1 = copy.Top1Id.isEmpty() ? 0 : byKey.value(copy.Top1Id, 0);
        const int top2 = copy.Top2Id.isEmpty() ? 0 : byKey.value(copy.Top2Id, 0);
        // 0 can stand for "not found" because node indexes start at 1.
        if (top1 == 0 || top2 == 0)
            continue;
        TArea area;
        area.Top1 = top1;
        area.Top2 = top2;
        area.l = copy.l;
        area.Sh = copy.Sh;
        area._type = copy._type;
        area.activ = false;
        area.select = true;
        area.etag = activ_etag;
        // The width is copied but counts as unchecked in its new place.
        area.IsWidthChecked = false;
        Area.push_back(std::move(area));
        // The segment must already be in Area, since the size read here is its index and becomes
        // the mark's sub-index.
        TMarkArea *mark = MarkArea->AppendItem(this, GetAreaSize());
        // A buffer with fewer positions than segments leaves the remaining marks as AppendItem
        // made them.
        if (static_cast<qsizetype>(k) < MarkCopy.size()) {
            mark->SetPoint(MarkCopy[static_cast<qsizetype>(k)]);
            if (mark->IsFill()) {
                // A mark drawn outside the plan area goes back to its default place; its text
                // starts at its position, so a position outside needs no text size.
                const qint64 x = qint64(mark->Point().x()) + dx;
                const qint64 y = qint64(mark->Point().y()) + dy;
                if (x < plan.left() || x > plan.right() || y < plan.top() || y > plan.bottom()) {
                    mark->Clear();
                } else {
                    // The position is set before the test because the next line asks the mark for
                    // its rectangle: the whole text has to fit in the plan area, not just its
                    // starting point.
                    mark->SetPoint(QPoint(static_cast<int>(x), static_cast<int>(y)));
                    if (!plan.contains(mark->ClipRect()))
                        mark->Clear();
                }
            }
        }
        // Sent once the mark exists and has its position, so a handler finds the segment complete.
        DoObjectChange(ct_Add, it_YVArea);
    }
    // A paste uses up the buffer; another one needs CopySelect or BufferFromText to fill it again.
    AreaCopy.assign(1, TArea());
    NodeCopy.assign(1, TNode());
}

// ---- THollant -----------------------------------------------------------------------------------

const QString &THollant::ClipboardRoot()
{
    static const QString root = QStringLiteral("SelectedPipeLineClipboardCopy");
    return root;
}

THollant::THollant(TYV_DrawingSets *ADrawingSets, TFloorList *AFloorList)
    : TPipeLine(ADrawingSets, AFloorList)
{
}

THollant::~THollant()
{
    // The qualified call states what happens here anyway: inside this destructor no override of a
    // derived class can be reached.
    THollant::Clear();
}

std::unique_ptr<TClonableObject> THollant::CreateEmptyObject() const
{
    return std::make_unique<THollant>(DrawingSets, FloorList());
}

void THollant::Clear()
{
    TPipeLine::Clear();
}

void THollant::SetActiveFloor(int AIndex)
{
    // List indexes start at 0 and floors at 1, so index 0 gives floor 1. An index of -1 also gives
    // 1, and a too large one stops at MaxEtag.
    activ_etag = static_cast<quint8>(std::clamp(AIndex + 1, 1, MaxEtag));
}

bool THollant::AllowPoint(const QPoint &APoint)
{
    return GetMaxBitmapRect().contains(APoint);
}

void THollant::DeleteIncorrectNodes()
{
    // Silences the change event during the clean-up and puts the handler back on leaving the
    // scope, also when DeleteNode throws.
    struct TRestore {
        THollant *Self;
        TObjectChangeEvent Saved;
        ~TRestore() { Self->OnObjectChange = std::move(Saved); }
    } restore{this, std::move(OnObjectChange)};
    // Cleared explicitly, as the state of a handler that has been moved from is not to be relied
    // on.
    OnObjectChange = nullptr;
    int i = 1;
    // The loop counts on DeleteNode closing the gap: the next node then stands at i, so i only
    // advances past a node that stays. The size is read anew on each turn for the same reason.
    while (i <= GetNodeSize()) {
        if (!AllowPoint(QPoint(Node[i].X, Node[i].Y)))
            DeleteNode(i);
        else
            ++i;
    }
}

bool THollant::HaveSelected() const
{
    for (int i = 1; i <= GetAreaSize(); ++i)
        if (Area[i].select || Area[i].activ)
            return true;
    for (int i = 1; i <= GetNodeSize(); ++i)
        if (Node[i].select || Node[i].activ)
            return true;
    return false;
}

bool THollant::IsClipboardText(const QString &AText)
{
    // A plain text search without parsing, so a match only says that the name occurs somewhere.
    // BufferFromText decides by the root element itself.
    return AText.contains(ClipboardRoot(), Qt::CaseInsensitive);
}

bool THollant::HaveCopyed()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard != nullptr && IsClipboardText(clipboard->text());
}

void THollant::MoveAll(int aEtag, int dX, int dY)
{
    // Moved nodes are not held to the plan area here; DeleteIncorrectNodes is what removes those
    // that end up outside.
    for (int i = 1; i <= GetNodeSize(); ++i) {
        TNode &node = Node[i];
        if (node.etag != aEtag)
            continue;
        node.X += dX;
        node.Y += dY;
        node.OldX = node.X;
        node.OldY = node.Y;
    }
}

// ---- Clipboard text -------------------------------------------------------------------------------

namespace {

QString BoolText(bool AValue)
{
    return AValue ? QStringLiteral("True") : QStringLiteral("False");
}

QString RealText(double AValue)
{
    // Six significant digits with a dot, whatever the locale: 1234.567 becomes "1234.57", so
    // longer values come back from the clipboard rounded.
    return QString::number(AValue, 'g', 6);
}

void WriteValue(QXmlStreamWriter &AXml, const QString &AName, const QString &AValue)
{
    AXml.writeTextElement(AName, AValue);
}

// Element name -> text of the direct children of the current element; leaves the reader on
// its end tag.
QHash<QString, QString> ReadFields(QXmlStreamReader &AXml)
{
    // Fields are found by name, so their order does not matter; when a name occurs twice, the
    // later one wins.
    QHash<QString, QString> fields;
    while (AXml.readNextStartElement())
        fields.insert(AXml.name().toString(), AXml.readElementText(QXmlStreamReader::SkipChildElements));
    return fields;
}

int IntField(const QHash<QString, QString> &AFields, const char *AName, int ADefault = 0)
{
    // Missing text, "12.5" and numbers beyond 32 bits all fail the conversion and give the
    // default.
    bool ok = false;
    const int value = AFields.value(QLatin1String(AName)).trimmed().toInt(&ok);
    return ok ? value : ADefault;
}

double RealField(const QHash<QString, QString> &AFields, const char *AName)
{
    const double value = StrToFloatDefDotComma(AFields.value(QLatin1String(AName)), 0);
    // Infinite and not-a-number values become 0, because callers clamp the result and cast it to
    // int, which is undefined for such values.
    return std::isfinite(value) ? value : 0;
}

bool BoolField(const QHash<QString, QString> &AFields, const char *AName)
{
    // Anything but "True", in whatever case, reads as false, including a missing field.
    return AFields.value(QLatin1String(AName))
               .trimmed()
               .compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString THollant::BufferToText() const
{
    QString text;
    QXmlStreamWriter xml(&text);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(ClipboardRoot());

    xml.writeStartElement(QStringLiteral("AreaList"));
    // The count includes the placeholder, so two segments give 3, and an array that was never
    // filled still gives 1. BufferFromText goes by the elements and does not read the count.
    xml.writeAttribute(QStringLiteral("Count"), QString::number(std::max<size_t>(AreaCopy.size(), 1)));
    for (size_t k = 1; k < AreaCopy.size(); ++k) {
        const TArea &a = AreaCopy[k];
        xml.writeStartElement(QStringLiteral("TArea"));
        // These indexes belong to the network copied from; the paste joins segments by the two
        // keys that follow.
        WriteValue(xml, QStringLiteral("Top1"), QString::number(a.Top1));
        WriteValue(xml, QStringLiteral("Top2"), QString::number(a.Top2));
        WriteValue(xml, QStringLiteral("Top1Id"), a.Top1Id);
        WriteValue(xml, QStringLiteral("Top2Id"), a.Top2Id);
        WriteValue(xml, QStringLiteral("l"), RealText(a.l));
        WriteValue(xml, QStringLiteral("Sh"), RealText(a.Sh));
        WriteValue(xml, QStringLiteral("_type"), QString::number(a._type));
        WriteValue(xml, QStringLiteral("activ"), BoolText(a.activ));
        WriteValue(xml, QStringLiteral("select"), BoolText(a.select));
        WriteValue(xml, QStringLiteral("etag"), QString::number(a.etag));
        WriteValue(xml, QStringLiteral("numinarray"), QString::number(a.numinarray));
        xml.writeEndElement();
    }
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("MarkAreaList"));
    xml.writeAttribute(QStringLiteral("Count"), QString::number(std::max<qsizetype>(MarkCopy.size(), 1)));
    // A mark names no segment. PasteSelect matches it by its place in the list, so the order has
    // to be that of AreaCopy.
    for (qsizetype k = 1; k < MarkCopy.size(); ++k) {
        xml.writeStartElement(QStringLiteral("TMarkArea"));
        WriteValue(xml, QStringLiteral("X"), QString::number(MarkCopy[k].x()));
        WriteValue(xml, QStringLiteral("Y"), QString::number(MarkCopy[k].y()));
        xml.writeEndElement();
    }
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("NodeList"));
    xml.writeAttribute(QStringLiteral("Count"), QString::number(std::max<size_t>(NodeCopy.size(), 1)));
    for (size_t k = 1; k < NodeCopy.size(); ++k) {
        const TNode &n = NodeCopy[k];
        xml.writeStartElement(QStringLiteral("TNode"));
        WriteValue(xml, QStringLiteral("_type"), QString::number(n._type));
        WriteValue(xml, QStringLiteral("H"), QString::number(n.H));
        WriteValue(xml, QStringLiteral("MM"), QString::number(n.MM));
        WriteValue(xml, QStringLiteral("Plch"), RealText(n.Plch));
        WriteValue(xml, QStringLiteral("Size"), RealText(n.Size));
        WriteValue(xml, QStringLiteral("number"), n.number);
        WriteValue(xml, QStringLiteral("etag"), QString::number(n.etag));
        WriteValue(xml, QStringLiteral("X"), QString::number(n.X));
        WriteValue(xml, QStringLiteral("Y"), QString::number(n.Y));
        WriteValue(xml, QStringLiteral("OldX"), QString::number(n.OldX));
        WriteValue(xml, QStringLiteral("OldY"), QString::number(n.OldY));
        WriteValue(xml, QStringLiteral("activ"), BoolText(n.activ));
        WriteValue(xml, QStringLiteral("select"), BoolText(n.select));
        WriteValue(xml, QStringLiteral("numinarray"), QString::number(n.numinarray));
        WriteValue(xml, QStringLiteral("Id"), n.Id);
        xml.writeEndElement();
    }
    xml.writeEndElement();

    WriteValue(xml, QStringLiteral("CopyPosX"), QString::number(CopyPos.x()));
    WriteValue(xml, QStringLiteral("CopyPosY"), QString::number(CopyPos.y()));
    xml.writeEndElement();
    xml.writeEndDocument();
    return text;
}

void THollant::BufferFromText(const QString &AText)
{
    // Everything is read into local arrays and moved into the buffer at the end. They start with
    // the placeholder at index 0, as CopySelect leaves them.
    TNodeArray nodes(1);
    TAreaArray areas(1);
    QList<QPoint> marks{QPoint()};
    QPoint copyPos;
    bool isOurs = false;

    QXmlStreamReader xml(AText);
    // The root name must match exactly, including case.
    if (xml.readNextStartElement() && xml.name() == ClipboardRoot()) {
        isOurs = true;
        while (xml.readNextStartElement()) {
            const QString section = xml.name().toString();
            if (section == QLatin1String("AreaList") || section == QLatin1String("MarkAreaList") ||
                section == QLatin1String("NodeList")) {
                while (xml.readNextStartElement()) {
                    const QString kind = xml.name().toString();
                    // The record is read before the limit is tested, so that a dropped one is
                    // still consumed. Otherwise the loop would step into its fields and take them
                    // for records.
                    const QHash<QString, QString> f = ReadFields(xml);
                    // The limit covers the three lists together with their placeholders, so at
                    // most MaxClipboardRecords - 2 records are taken.
                    if (nodes.size() + areas.size() + size_t(marks.size()) > size_t(MaxClipboardRecords))
                        continue;
                    if (section == QLatin1String("AreaList") && kind == QLatin1String("TArea")) {
                        TArea a;
                        a.Top1 = IntField(f, "Top1");
                        a.Top2 = IntField(f, "Top2");
                        a.Top1Id = f.value(QStringLiteral("Top1Id"));
                        a.Top2Id = f.value(QStringLiteral("Top2Id"));
                        a.l = RealField(f, "l");
                        a.Sh = RealField(f, "Sh");
                        // Kept as int for the range test below: 257 cast to a byte first would
                        // wrap to 1 and could pass for a known kind.
                        const int type = IntField(f, "_type");
                        a._type = static_cast<quint8>(std::clamp(type, 0, 255));
                        a.activ = BoolField(f, "activ");
                        a.select = BoolField(f, "select");
                        a.etag = static_cast<quint8>(std::clamp(IntField(f, "etag"), 0, MaxEtag));
                        a.numinarray = IntField(f, "numinarray");
                        // Kinds outside the known ones cannot be calculated or drawn.
                        if (type < atHorizontal || type > atRampUp)
                            continue;
                        areas.push_back(std::move(a));
                    } else if (section == QLatin1String("MarkAreaList") &&
                               kind == QLatin1String("TMarkArea")) {
                        // A missing coordinate reads as -1, so that it is not mistaken for
                        // position 0.
                        marks.append(QPoint(IntField(f, "X", -1), IntField(f, "Y", -1)));
                    } else if (section == QLatin1String("NodeList") && kind == QLatin1String("TNode")) {
                        TNode n;
                        n.Init();
                        const int type = IntField(f, "_type");
                        if (type < ntEnter || type > ntNode)
                            continue;
                        n._type = static_cast<quint8>(type);
                        n.H = std::max(0, IntField(f, "H"));
                        n.MM = static_cast<quint8>(std::clamp(IntField(f, "MM"), 0, 10));
                        n.Plch = RealField(f, "Plch");
                        const double size = RealField(f, "Size");
                        // Clamped as a double before the cast, since a value such as 1e12 does not
                        // fit an int. The fraction is cut off: 2.7 becomes 2.
                        n.Size = static_cast<int>(std::clamp(size, 0.0, double(MaxNodeSize)));
                        n.number = f.value(QStringLiteral("number"));
                        n.etag = static_cast<quint8>(std::clamp(IntField(f, "etag"), 0, MaxEtag));
                        n.X = IntField(f, "X");
                        n.Y = IntField(f, "Y");
                        // Nodes outside the plan area are removed before a network is stored; a
                        // paste would only carry them over its edge.
                        if (!AllowPoint(QPoint(n.X, n.Y)))
                            continue;
                        n.OldX = IntField(f, "OldX");
                        n.OldY = IntField(f, "OldY");
                        n.activ = BoolField(f, "activ");
                        n.select = BoolField(f, "select");
                        n.numinarray = IntField(f, "numinarray");
                        // A segment that names the key of a node skipped above finds no match in
                        // PasteSelect and is left out with it.
                        n.Id = f.value(QStringLiteral("Id"));
                        nodes.push_back(std::move(n));
                    }
                }
            } else if (section == QLatin1String("CopyPosX")) {
                // Unreadable text gives 0 here.
                copyPos.setX(xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed().toInt());
            } else if (section == QLatin1String("CopyPosY")) {
                copyPos.setY(xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed().toInt());
            } else {
                // Unknown sections are passed over whole, so additional content does not stop the
                // reading.
                xml.skipCurrentElement();
            }
        }
    }
    // Foreign text empties the segment and node buffers instead of leaving the previous copy, so a
    // following PasteSelect does nothing.
    if (!isOurs) {
        AreaCopy.assign(1, TArea());
        NodeCopy.assign(1, TNode());
        return;
    }
    // A damaged text is taken as far as it could be read; every record in it was checked.
    AreaCopy = std::move(areas);
    NodeCopy = std::move(nodes);
    MarkCopy = std::move(marks);
    CopyPos = copyPos;
}

void THollant::CopyToClipboard() const
{
    // Sends the buffer as it stands; CopySelect has to fill it first.
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(BufferToText());
}

void THollant::PasteFromClipboard()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    // This only fills the buffer. PasteSelect has to follow to bring the records into the network.
    BufferFromText(clipboard != nullptr ? clipboard->text() : QString());
}

// The main story: the body read as text, kept in step with the XML block by block and, in a
// body table, row by row.
#include "report/WordRtfImpl.h"

#include "base/u_Errors.h"

#include <QString>

#include <algorithm>
#include <cstring>
#include <utility>

using namespace wordml;

namespace wordml {

const TXmlLimits &PartLimits()
{
    // One text or value: a paragraph's run is a few kilobytes; a picture kept inside the part as
    // text (older documents) may be as large as the part.
    static constexpr const char *LongValues[] = {"w:binData"};
    static const TXmlLimits limits{64 * 1024 * 1024, 1'000'000,  256,
                                   4 * 1024 * 1024,  LongValues, 64 * 1024 * 1024};
    return limits;
}

qint64 Utf16Length(const char *AData, qint64 ASize)
{
    qint64 units = 0;
    for (qint64 i = 0; i < ASize; ++i) {
        const auto b = static_cast<unsigned char>(AData[i]);
        // A lead byte starts a character; one of four bytes is a pair of units.
        units += ((b & 0xC0) != 0x80) + (b >= 0xF0);
    }
    return units;
}

qint64 StoryCharsOf(pugi::xml_node ANode)
{
    // Depth first without recursion; a w:t's text is summed whole, whatever it holds.
    const auto next = [](pugi::xml_node AAt, pugi::xml_node ATop, bool ADescend) {
        if (ADescend && AAt.first_child())
            return AAt.first_child();
        while (AAt && AAt != ATop && !AAt.next_sibling())
            AAt = AAt.parent();
        return AAt && AAt != ATop ? AAt.next_sibling() : pugi::xml_node();
    };
    qint64 chars = 0;
    for (pugi::xml_node n = ANode.first_child(); n;) {
        bool descend = false;
        if (n.type() == pugi::node_element) {
            // The name read once: every name that counts is "w:" and one to three letters.
            const char *name = n.name();
            const char *local = name[0] == 'w' && name[1] == ':' ? name + 2 : nullptr;
            if (local && std::strcmp(local, "t") == 0) {
                for (pugi::xml_node t = n.first_child(); t; t = next(t, n, true))
                    if (t.type() == pugi::node_pcdata || t.type() == pugi::node_cdata)
                        chars += Utf16Length(t.value(), qint64(std::strlen(t.value())));
            } else {
                descend = true;
                chars += local && (std::strcmp(local, "p") == 0 || std::strcmp(local, "tc") == 0 ||
                                   std::strcmp(local, "tr") == 0 || std::strcmp(local, "tab") == 0 ||
                                   std::strcmp(local, "br") == 0 || std::strcmp(local, "cr") == 0);
            }
        }
        n = next(n, ANode, descend);
    }
    return chars;
}

QString StoryTooLongText(bool AJoined)
{
    return AJoined
               ? QStringLiteral("вместе с текстом, в который он вставляется, больше допустимых %1 знаков")
                     .arg(TWordReport::MaxStoryChars)
               : QStringLiteral("в ней больше допустимых %1 знаков текста").arg(TWordReport::MaxStoryChars);
}

QString ParsePart(pugi::xml_document &ADoc, const QByteArray &ABytes)
{
    return XmlParseWithin(ADoc, ABytes.constData(), size_t(ABytes.size()), XmlParseFlags, PartLimits());
}

QString ParsePartInPlace(pugi::xml_document &ADoc, QByteArray &ABytes)
{
    // A part of tens of megabytes is not copied: its tree points into the bytes.
    return XmlParseInPlaceWithin(ADoc, ABytes.data(), size_t(ABytes.size()), XmlParseFlags, PartLimits());
}

namespace {

// The bytes a node writes, counted.
struct TCountingWriter final : pugi::xml_writer {
    qint64 Bytes = 0;
    void write(const void *, size_t ASize) override { Bytes += qint64(ASize); }
};

// The nodes of one node as a part's reader counts them: an element with its attributes, any
// other piece one (the document itself none).
qint64 OwnNodes(pugi::xml_node ANode)
{
    if (ANode.type() == pugi::node_document || ANode.type() == pugi::node_null)
        return 0;
    qint64 count = 1;
    if (ANode.type() == pugi::node_element)
        for (pugi::xml_attribute a = ANode.first_attribute(); a; a = a.next_attribute())
            ++count;
    return count;
}

} // namespace

qint64 XmlNodeCount(pugi::xml_node ANode)
{
    struct TCount final : pugi::xml_tree_walker {
        qint64 Count = 0;
        bool for_each(pugi::xml_node &ANode) override
        {
            Count += OwnNodes(ANode);
            return true;
        }
    } walker;
    ANode.traverse(walker); // without recursion
    return OwnNodes(ANode) + walker.Count;
}

TXmlSize XmlSizeOf(const pugi::xml_document &ADoc)
{
    // As XmlBytes writes it.
    TCountingWriter writer;
    ADoc.save(writer, "", pugi::format_raw);
    return {writer.Bytes, XmlNodeCount(ADoc)};
}

TXmlSize XmlSizeOf(pugi::xml_node ANode)
{
    TCountingWriter writer;
    ANode.print(writer, "", pugi::format_raw);
    return {writer.Bytes, XmlNodeCount(ANode)};
}

QString PartOverLimitsText(const char *APart, const TXmlSize &ASize)
{
    const TXmlLimits &limits = PartLimits();
    if (ASize.Bytes > limits.MaxBytes)
        return QStringLiteral("часть отчета «%1» заняла бы больше допустимых %2 МБ")
            .arg(QLatin1String(APart))
            .arg(limits.MaxBytes >> 20);
    if (ASize.Nodes > limits.MaxNodes)
        return QStringLiteral("в части отчета «%1» было бы больше %2 узлов XML")
            .arg(QLatin1String(APart))
            .arg(limits.MaxNodes);
    return QString();
}

int ElementDepth(pugi::xml_node ANode)
{
    struct TDeepest final : pugi::xml_tree_walker {
        int Max = 0;
        bool for_each(pugi::xml_node &ANode) override
        {
            if (ANode.type() == pugi::node_element)
                Max = std::max(Max, depth() + 1);
            return true;
        }
    } walker;
    ANode.traverse(walker);
    return walker.Max + 1;
}

std::pair<int, qint64> ElementDepthAndNodes(pugi::xml_node ANode)
{
    // ElementDepth and XmlNodeCount in one walk.
    struct TWalker final : pugi::xml_tree_walker {
        int Max = 0;
        qint64 Count = 0;
        bool for_each(pugi::xml_node &ANode) override
        {
            if (ANode.type() == pugi::node_element)
                Max = std::max(Max, depth() + 1);
            Count += OwnNodes(ANode);
            return true;
        }
    } walker;
    ANode.traverse(walker);
    return {walker.Max + 1, OwnNodes(ANode) + walker.Count};
}

thread_local int TWalkLevel::Level = 0;

TWalkLevel::TWalkLevel()
{
    if (++Level > MaxLevels) {
        --Level;
        throw EQvError(QStringLiteral("Вложенность таблиц и блоков документа глубже допустимых %1 уровней")
                           .arg(MaxLevels));
    }
}

// All the text of a "w:t", not just its first piece: a template may hold elements inside one
// ("<w:t>a<w:tab/>b</w:t>"), and text the story leaves out would come back on save.
QString NodeText(pugi::xml_node Node)
{
    QByteArray text;
    for (pugi::xml_node c = Node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            text += c.value();
    return QString::fromUtf8(text);
}

// Replaces everything inside the node, so that it holds exactly what NodeText gave the story.
void SetNodeText(pugi::xml_node Node, const QString &Text)
{
    while (Node.first_child())
        Node.remove_child(Node.first_child());
    Node.text().set(Text.toUtf8().constData());
    if (!Node.attribute("xml:space"))
        Node.append_attribute("xml:space") = "preserve";
}

// Characters XML 1.0 does not allow are dropped.
QString XmlSafe(const QString &Text)
{
    QString out;
    out.reserve(Text.size());
    for (QChar c : Text)
        if (c.unicode() >= 0x20 || c == u'\t' || c == u'\n')
            out += c;
    return out;
}

bool IsName(pugi::xml_node Node, const char *Name)
{
    return std::strcmp(Node.name(), Name) == 0;
}

// Whether a paragraph child shows anything: text, a tab or break, a picture or an object.
bool HasContent(pugi::xml_node Node)
{
    const TWalkLevel level;
    if (IsName(Node, "w:t"))
        return *Node.child_value() != 0;
    if (IsName(Node, "w:tab") || IsName(Node, "w:br") || IsName(Node, "w:drawing") ||
        IsName(Node, "w:pict") || IsName(Node, "w:object") || IsName(Node, "w:fldChar"))
        return true;
    for (pugi::xml_node c : Node.children())
        if (c.type() == pugi::node_element && HasContent(c))
            return true;
    return false;
}

} // namespace wordml

void TWordReport::TImpl::Push(TStoryBlock &B, TPosKind Kind, pugi::xml_node Node, pugi::xml_node Para,
                              QString &Text, QChar C)
{
    B.Segs.push_back({Kind, B.Length, 1, 0, Node, Para});
    ++B.Length;
    Text += C;
}

void TWordReport::TImpl::WalkParagraph(pugi::xml_node P, pugi::xml_node Node, TStoryBlock &B, QString &Text)
{
    const TWalkLevel level;
    for (pugi::xml_node c = Node.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        if (IsName(c, "w:r")) {
            for (pugi::xml_node e = c.first_child(); e; e = e.next_sibling()) {
                if (IsName(e, "w:t")) {
                    const QString t = NodeText(e);
                    if (t.isEmpty())
                        continue;
                    B.Segs.push_back({TPosKind::Char, B.Length, int(t.size()), 0, e, P});
                    B.Length += int(t.size());
                    Text += t;
                } else if (IsName(e, "w:tab") || IsName(e, "w:br") || IsName(e, "w:cr")) {
                    const bool page =
                        IsName(e, "w:br") && std::strcmp(e.attribute("w:type").value(), "page") == 0;
                    Push(B, TPosKind::Tab, e, P, Text, IsName(e, "w:tab") ? u'\t' : page ? u'\f' : u'\v');
                }
            }
        } else if (IsName(c, "w:hyperlink") || IsName(c, "w:smartTag") || IsName(c, "w:ins") ||
                   IsName(c, "w:fldSimple") || IsName(c, "w:customXml") || IsName(c, "w:sdt") ||
                   IsName(c, "w:sdtContent")) {
            WalkParagraph(P, c, B, Text);
        }
    }
}

bool TWordReport::TImpl::IsStoryBlock(pugi::xml_node C)
{
    return IsName(C, "w:p") || IsName(C, "w:tbl") || IsName(C, "w:sdt") || IsName(C, "w:sdtContent") ||
           IsName(C, "w:customXml");
}

void TWordReport::TImpl::WalkNode(pugi::xml_node C, TStoryBlock &B, QString &Text)
{
    const TWalkLevel level;
    if (IsName(C, "w:p")) {
        WalkParagraph(C, C, B, Text);
        Push(B, TPosKind::ParaEnd, C, C, Text, u'\r');
    } else if (IsName(C, "w:tbl")) {
        const int tableStart = B.Length;
        for (pugi::xml_node tr : C.children("w:tr"))
            WalkRow(tr, B, Text);
        B.Ranges.Set(C.internal_object(), {tableStart, B.Length});
    } else if (IsName(C, "w:sdt") || IsName(C, "w:sdtContent") || IsName(C, "w:customXml")) {
        for (pugi::xml_node c : C.children())
            if (IsStoryBlock(c))
                WalkNode(c, B, Text);
    }
}

void TWordReport::TImpl::WalkRow(pugi::xml_node Tr, TStoryBlock &B, QString &Text)
{
    const TWalkLevel level;
    const int rowStart = B.Length;
    for (pugi::xml_node tc : Tr.children("w:tc")) {
        const int cellStart = B.Length;
        // The cell's last paragraph mark is the cell end, as in the word processor.
        for (pugi::xml_node c : tc.children())
            if (IsStoryBlock(c))
                WalkNode(c, B, Text);
        pugi::xml_node last;
        if (!B.Segs.empty() && B.Segs.back().Kind == TPosKind::ParaEnd && B.Segs.back().Node.parent() == tc) {
            last = B.Segs.back().Para;
            B.Segs.pop_back();
            --B.Length;
            Text.chop(1);
        }
        B.Ranges.Set(tc.internal_object(), {cellStart, B.Length});
        Push(B, TPosKind::CellEnd, tc, last, Text, u'\a');
    }
    B.Ranges.Set(Tr.internal_object(), {rowStart, B.Length});
    Push(B, TPosKind::CellEnd, Tr, {}, Text, u'\a');
}

// The rows of the table from From up to (without) To, each walked from its own start; Length
// grows by theirs and each row starts where Length stood.
void TWordReport::TImpl::WalkRows(pugi::xml_node From, pugi::xml_node To, std::vector<TStoryRow> &Rows,
                                  int &Length, QString &Text)
{
    for (pugi::xml_node c = From; c && c != To; c = c.next_sibling()) {
        if (!IsName(c, "w:tr"))
            continue;
        TStoryBlock row;
        WalkRow(c, row, Text);
        row.Ranges.Erase(c.internal_object()); // the row's own range is its start and length
        Rows.push_back({c.internal_object(), Length, row.Length, std::move(row.Segs), std::move(row.Ranges)});
        Length += row.Length;
    }
}

// The story blocks of the body's children from From up to (without) To.
void TWordReport::TImpl::WalkTop(pugi::xml_node From, pugi::xml_node To, std::vector<TStoryBlock> &Out,
                                 QString &Text)
{
    for (pugi::xml_node c = From; c && c != To; c = c.next_sibling()) {
        if (!IsStoryBlock(c))
            continue;
        TStoryBlock b;
        b.Node = c;
        if (IsName(c, "w:tbl")) {
            WalkRows(c.first_child(), {}, b.Rows, b.Length, Text);
            b.IndexRows(0, b.Rows.size());
        } else {
            WalkNode(c, b, Text);
        }
        if (b.Length > 0)
            Out.push_back(std::move(b));
    }
}

// Whether the body's children from From up to (without) To hold no story; false also when To is
// not found among them.
bool TWordReport::TImpl::NoStoryBetween(pugi::xml_node From, pugi::xml_node To)
{
    pugi::xml_node c = From;
    for (; c && c != To; c = c.next_sibling()) {
        if (!IsStoryBlock(c))
            continue;
        TStoryBlock b;
        QString text;
        WalkNode(c, b, text);
        if (b.Length > 0)
            return false;
    }
    return c == To;
}

// The block of the body holding the node, or -1. Edits come in runs on one block (a table
// filled cell by cell), so the last block found is tried first.
int TWordReport::TImpl::BlockOfNode(pugi::xml_node Node)
{
    const pugi::xml_node body = Body();
    while (Node && Node.parent() != body)
        Node = Node.parent();
    if (!Node)
        return -1;
    if (LastBlock < Story.Blocks.size() && Story.Blocks[LastBlock].Node == Node)
        return int(LastBlock);
    for (size_t i = 0; i < Story.Blocks.size(); ++i)
        if (Story.Blocks[i].Node == Node) {
            LastBlock = i;
            return int(i);
        }
    return -1;
}

// The blocks of the story next to body nodes that have none yet: the last block before AFirst and
// the first after ALast (the first and the last block where there is none on that side).
std::optional<std::pair<int, int>> TWordReport::TImpl::BlocksAround(pugi::xml_node AFirst,
                                                                    pugi::xml_node ALast)
{
    const pugi::xml_node body = Body();
    const auto top = [&body](pugi::xml_node Node) {
        while (Node && Node.parent() != body)
            Node = Node.parent();
        return Node;
    };
    const pugi::xml_node first = top(AFirst), last = top(ALast);
    if (!first || !last || Story.Blocks.empty())
        return std::nullopt;
    int before = -1, after = -1;
    for (pugi::xml_node n = first.previous_sibling(); n && before < 0; n = n.previous_sibling())
        if (IsStoryBlock(n))
            before = BlockOfNode(n);
    for (pugi::xml_node n = last.next_sibling(); n && after < 0; n = n.next_sibling())
        if (IsStoryBlock(n))
            after = BlockOfNode(n);
    if (before < 0 && after < 0)
        return std::nullopt;
    return std::make_pair(std::max(before, 0), after >= 0 ? after : int(Story.Blocks.size()) - 1);
}

// The story range of a cell, row ([first, end mark]) or table ([first, last + 1)).
std::pair<int, int> TWordReport::TImpl::RangeOf(pugi::xml_node Node)
{
    const int b = BlockOfNode(Node);
    if (b >= 0) {
        const TStoryBlock &block = Story.Blocks[size_t(b)];
        if (!block.IsTable()) {
            if (const auto *range = block.Ranges.Find(Node.internal_object()))
                return {block.Start + range->first, block.Start + range->second};
        } else if (Node == block.Node) {
            return {block.Start, block.Start + block.Length};
        } else if (const std::optional<size_t> r = block.RowOf(Node)) {
            const TStoryRow &row = block.Rows[*r];
            const int start = block.Start + block.RowStart(*r);
            if (Node.internal_object() == row.Node)
                return {start, start + row.Length - 1};
            if (const auto *range = row.Ranges.Find(Node.internal_object()))
                return {start + range->first, start + range->second};
        }
    }
    throw EQvError(QStringLiteral("Ячейка таблицы отчета не найдена"));
}

// Where a paragraph's text starts, or its mark stands (-1 for the last paragraph of a cell).
int TWordReport::TImpl::ParaPos(pugi::xml_node Para, bool AMark)
{
    const int b = BlockOfNode(Para);
    if (b < 0)
        return -1;
    const TStoryBlock &block = Story.Blocks[size_t(b)];
    const std::vector<TStorySeg> *segs = &block.Segs;
    int start = block.Start;
    if (block.IsTable()) {
        const std::optional<size_t> r = block.RowOf(Para);
        if (!r)
            return -1;
        segs = &block.Rows[*r].Segs;
        start += block.RowStart(*r);
    }
    for (const TStorySeg &s : *segs) {
        if (!AMark && s.Para == Para)
            return start + s.Start;
        if (AMark && s.Kind == TPosKind::ParaEnd && s.Node == Para)
            return start + s.Start;
    }
    return -1;
}

// The run holding a story position, or empty.
pugi::xml_node TWordReport::TImpl::RunAt(int Pos) const
{
    if (Pos < 0 || Pos >= int(Story.size()))
        return {};
    const TStoryPos &p = Story[size_t(Pos)];
    if (p.Kind == TPosKind::Char || p.Kind == TPosKind::Tab)
        return p.Node.parent();
    return {};
}

TWordReport::TImpl::TXmlSize TWordReport::TImpl::SplitCost(int Pos) const
{
    TXmlSize cost;
    if (const pugi::xml_node run = RunAt(Pos)) {
        cost = XmlSizeOf(run);
        cost += TXmlSize{44, 2}; // each half's text may be marked to keep its spaces
    }
    return cost;
}

// Splits the run at the position so that new runs can go right before it: returns the node
// before which to insert inside the position's paragraph (empty: append to the paragraph).
pugi::xml_node TWordReport::TImpl::InsertionPoint(int Pos, bool *ASplit)
{
    const TStoryPos &p = Story[size_t(Pos)];
    if (p.Kind == TPosKind::ParaEnd || p.Kind == TPosKind::CellEnd)
        return {};
    pugi::xml_node run = p.Node.parent();
    if (p.Kind == TPosKind::Char && p.Offset > 0) {
        pugi::xml_node copy = run.parent().insert_copy_after(run, run);
        // Index of the w:t in the run, to find its twin in the copy.
        int index = 0;
        for (pugi::xml_node c = run.first_child(); c != p.Node; c = c.next_sibling())
            ++index;
        pugi::xml_node twin = copy.first_child();
        for (int i = 0; i < index; ++i)
            twin = twin.next_sibling();
        const QString text = NodeText(p.Node);
        SetNodeText(p.Node, text.left(p.Offset));
        while (p.Node.next_sibling())
            run.remove_child(p.Node.next_sibling());
        SetNodeText(twin, text.mid(p.Offset));
        while (twin.previous_sibling() && !IsName(twin.previous_sibling(), "w:rPr"))
            copy.remove_child(twin.previous_sibling());
        if (ASplit)
            *ASplit = true;
        return copy;
    }
    if (p.Kind == TPosKind::Char || p.Kind == TPosKind::Tab) {
        // Before the w:t or w:tab: split off what precedes it in the run.
        if (p.Node.previous_sibling() && !IsName(p.Node.previous_sibling(), "w:rPr")) {
            pugi::xml_node copy = run.parent().insert_copy_after(run, run);
            int index = 0;
            for (pugi::xml_node c = run.first_child(); c != p.Node; c = c.next_sibling())
                ++index;
            pugi::xml_node twin = copy.first_child();
            for (int i = 0; i < index; ++i)
                twin = twin.next_sibling();
            while (p.Node.next_sibling())
                run.remove_child(p.Node.next_sibling());
            run.remove_child(p.Node);
            while (twin.previous_sibling() && !IsName(twin.previous_sibling(), "w:rPr"))
                copy.remove_child(twin.previous_sibling());
            if (ASplit)
                *ASplit = true;
            return copy;
        }
        // The run may sit inside a hyperlink or a field wrapper: insert before the run itself.
        return run;
    }
    return {};
}

void TWordReport::Rebuild()
{
    D->Story.Blocks.clear();
    FText.clear();
    // Room made once: grown by doubling, a long story would take twice its size at the end. The
    // text has at most a character for each byte of the part; room never written takes no memory.
    size_t blocks = 0;
    for (pugi::xml_node c = D->Body().first_child(); c; c = c.next_sibling())
        blocks += TImpl::IsStoryBlock(c) ? 1 : 0;
    D->Story.Blocks.reserve(blocks);
    FText.reserve(qsizetype(std::max<qint64>(D->DocumentText.size(), D->DocumentSize.Bytes)));
    TImpl::WalkTop(D->Body().first_child(), {}, D->Story.Blocks, FText);
    int start = 0;
    for (TStoryBlock &b : D->Story.Blocks) {
        b.Start = start;
        start += b.Length;
    }
    D->Story.Size = start;
    FSelStart = std::clamp(FSelStart, 0, int(FText.size()));
    FSelEnd = std::clamp(FSelEnd, FSelStart, int(FText.size()));
}

void TWordReport::RebuildBlocks(int AFirst, int ALast, qint64 AGrowth)
{
    std::vector<TStoryBlock> &blocks = D->Story.Blocks;
    const int count = int(blocks.size());
    if (count == 0 || AFirst > ALast) {
        Rebuild();
        return;
    }
    // One block more on each side: an edit may join a paragraph with the next one or add siblings
    // next to the one it changed. The blocks outside stay untouched and bound the walk.
    const int first = std::clamp(AFirst - 1, 0, count - 1);
    const int last = std::clamp(ALast + 1, first, count - 1);
    const pugi::xml_node from =
        first > 0 ? blocks[size_t(first - 1)].Node.next_sibling() : D->Body().first_child();
    const pugi::xml_node to = last + 1 < count ? blocks[size_t(last + 1)].Node : pugi::xml_node();
    const int oldStart = blocks[size_t(first)].Start;
    const int oldLength = blocks[size_t(last)].Start + blocks[size_t(last)].Length - oldStart;
    size_t walked = 0;
    for (pugi::xml_node c = from; c && c != to; c = c.next_sibling())
        walked += TImpl::IsStoryBlock(c) ? 1 : 0;
    const qsizetype restStart = oldStart + oldLength;
    int delta = 0;
    if (std::max<qint64>(AGrowth, oldLength) > FText.size() - restStart) {
        // More to walk than follows it (a document put in, a long paragraph joined): the walk goes
        // straight into the story, what follows set aside meanwhile, so that the new text and
        // blocks are never held twice.
        QString rest = FText.mid(restStart);
        FText.truncate(oldStart);
        // At most a character for each byte of what is walked.
        FText.reserve(qsizetype(oldStart + std::max<qint64>(AGrowth, oldLength) + rest.size()));
        std::vector<TStoryBlock> after(std::make_move_iterator(blocks.begin() + last + 1),
                                       std::make_move_iterator(blocks.end()));
        blocks.erase(blocks.begin() + first, blocks.end());
        blocks.reserve(blocks.size() + walked + after.size());
        const size_t at = blocks.size();
        TImpl::WalkTop(from, to, blocks, FText);
        int start = oldStart;
        for (size_t i = at; i < blocks.size(); ++i) {
            blocks[i].Start = start;
            start += blocks[i].Length;
        }
        delta = int(FText.size()) - oldStart - oldLength;
        for (TStoryBlock &b : after) {
            b.Start += delta;
            blocks.push_back(std::move(b));
        }
        FText += rest;
    } else {
        QString text;
        std::vector<TStoryBlock> fresh;
        fresh.reserve(walked);
        TImpl::WalkTop(from, to, fresh, text);
        int start = oldStart;
        for (TStoryBlock &b : fresh) {
            b.Start = start;
            start += b.Length;
        }
        delta = int(text.size()) - oldLength;
        blocks.erase(blocks.begin() + first, blocks.begin() + last + 1);
        const size_t after = size_t(first) + fresh.size();
        blocks.insert(blocks.begin() + first, std::make_move_iterator(fresh.begin()),
                      std::make_move_iterator(fresh.end()));
        if (delta != 0)
            for (size_t i = after; i < blocks.size(); ++i)
                blocks[i].Start += delta;
        FText.replace(oldStart, oldLength, text);
    }
    D->Story.Size += delta;
    FSelStart = std::clamp(FSelStart, 0, int(FText.size()));
    FSelEnd = std::clamp(FSelEnd, FSelStart, int(FText.size()));
}

bool TWordReport::RebuildRows(int ABlock, int AFrom, int ATo)
{
    std::vector<TStoryBlock> &blocks = D->Story.Blocks;
    TStoryBlock &B = blocks[size_t(ABlock)];
    if (!B.IsTable() || !IsName(B.Node, "w:tbl"))
        return false;
    const pugi::xml_node tbl = B.Node;
    const pugi::xml_node body = D->Body();
    if (tbl.parent() != body)
        return false;
    // Anything the edit put next to the table needs the walk of whole blocks.
    const pugi::xml_node before =
        ABlock > 0 ? blocks[size_t(ABlock - 1)].Node.next_sibling() : body.first_child();
    const pugi::xml_node next =
        ABlock + 1 < int(blocks.size()) ? blocks[size_t(ABlock + 1)].Node : pugi::xml_node();
    if (!TImpl::NoStoryBetween(before, tbl) || !TImpl::NoStoryBetween(tbl.next_sibling(), next))
        return false;

    std::vector<TStoryRow> &rows = B.Rows;
    const size_t n = rows.size();
    // Cells are never joined across rows, so an edit changes the rows holding its positions and
    // may add or remove rows between them and the rows on each side; those stay untouched, still in
    // the table, and bound the walk.
    const size_t first = B.RowAt(std::min(AFrom, ATo));
    const size_t last = std::min(B.RowAt(std::max(AFrom, ATo)), n - 1);
    const pugi::xml_node above = first > 0 ? pugi::xml_node(rows[first - 1].Node) : pugi::xml_node();
    if (above && above.parent() != tbl)
        return false;
    const pugi::xml_node from = above ? above.next_sibling() : tbl.first_child();
    const pugi::xml_node to = last + 1 < n ? pugi::xml_node(rows[last + 1].Node) : pugi::xml_node();
    if (to && to.parent() != tbl)
        return false;
    std::vector<TStoryRow> fresh;
    int freshLength = 0;
    QString text;
    TImpl::WalkRows(from, to, fresh, freshLength, text);
    if (fresh.empty() && first == 0 && last == n - 1)
        return false;

    B.SettleRows(last + 1);
    const int oldStart = rows[first].Start;
    const int oldLength = rows[last].Start + rows[last].Length - oldStart;
    const int delta = freshLength - oldLength;
    for (TStoryRow &r : fresh)
        r.Start += oldStart;
    for (size_t i = first; i <= last; ++i)
        B.RowIndex.erase(rows[i].Node);
    const size_t count = last + 1 - first;
    if (fresh.size() == count) {
        // The usual edit: as many rows as before, the rows after keep their places.
        std::move(fresh.begin(), fresh.end(), rows.begin() + qsizetype(first));
        B.IndexRows(first, last + 1);
    } else {
        rows.erase(rows.begin() + qsizetype(first), rows.begin() + qsizetype(last + 1));
        rows.insert(rows.begin() + qsizetype(first), std::make_move_iterator(fresh.begin()),
                    std::make_move_iterator(fresh.end()));
        if (B.ShiftBy != 0) // settled up to last: the pending rows all come after the new ones
            B.ShiftFrom = B.ShiftFrom - count + fresh.size();
        B.IndexRows(first, rows.size());
    }
    B.ShiftRows(first + fresh.size(), delta);
    B.Length += delta;

    if (delta != 0)
        for (size_t i = size_t(ABlock) + 1; i < blocks.size(); ++i)
            blocks[i].Start += delta;
    FText.replace(B.Start + oldStart, oldLength, text);
    D->Story.Size += delta;
    FSelStart = std::clamp(FSelStart, 0, int(FText.size()));
    FSelEnd = std::clamp(FSelEnd, FSelStart, int(FText.size()));
    return true;
}

void TWordReport::RebuildRange(int AFrom, int ATo, qint64 AGrowth)
{
    if (D->Story.empty()) {
        Rebuild();
        return;
    }
    const int last = int(D->Story.size()) - 1;
    const int from = std::clamp(AFrom, 0, last), to = std::clamp(ATo, 0, last);
    const int b0 = D->Story.BlockAt(from), b1 = D->Story.BlockAt(to);
    if (b0 == b1) {
        const int start = D->Story.Blocks[size_t(b0)].Start;
        if (RebuildRows(b0, from - start, to - start))
            return;
    }
    RebuildBlocks(b0, b1, AGrowth);
}

void TWordReport::RebuildNode(pugi::xml_node ANode)
{
    RebuildNodes(ANode, ANode);
}

void TWordReport::RebuildNodes(pugi::xml_node AFirst, pugi::xml_node ALast)
{
    const int b = D->BlockOfNode(AFirst);
    if (b < 0) {
        // New nodes of the body (a table just added): the blocks around them.
        if (const auto around = D->BlocksAround(AFirst, ALast))
            RebuildBlocks(around->first, around->second);
        else
            Rebuild();
        return;
    }
    // Nodes inside a body table: the rows holding them.
    const TStoryBlock &block = D->Story.Blocks[size_t(b)];
    if (IsName(block.Node, "w:tbl") && AFirst != block.Node && ALast != block.Node) {
        const auto rowPos = [&](pugi::xml_node Node) {
            const std::optional<size_t> r = block.RowOf(Node);
            return r ? block.RowStart(*r) : -1;
        };
        const int from = rowPos(AFirst), to = rowPos(ALast);
        if (from >= 0 && to >= 0 && RebuildRows(b, from, to))
            return;
    }
    const int e = D->BlockOfNode(ALast);
    RebuildBlocks(b, std::max(b, e));
}

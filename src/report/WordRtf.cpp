#include "report/WordRtf.h"

#include "base/FileUtils.h"
#include "base/UtoRTF.h"
#include "base/u_Errors.h"
#include "base/u_GlobalState.h"
#include "base/u_ReportOpener.h"
#include "report/RichTextDocx.h"
#include "report/RtfReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QUrl>

#include <zip.h>

#include <pugixml.hpp>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <unordered_map>

namespace {

const char *const DocumentPart = "word/document.xml";
const char *const ContentTypesPart = "[Content_Types].xml";
const char *const DocumentRelsPart = "word/_rels/document.xml.rels";
const char *const SettingsPart = "word/settings.xml";
const unsigned XmlParseFlags = pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata;

enum class TPosKind { Char, Tab, ParaEnd, CellEnd };

// One character of the main story and where it lives.
struct TStoryPos {
    TPosKind Kind = TPosKind::Char;
    pugi::xml_node Node; // w:t of a character, w:tab/w:br, w:p of a paragraph mark, w:tc of a cell end
    int Offset = 0;      // in the w:t text
    pugi::xml_node Para; // the paragraph; empty for a cell end
};

// A run of story positions of one kind: the characters of one w:t, or a single tab, break or mark.
struct TStorySeg {
    TPosKind Kind = TPosKind::Char;
    int Start = 0; // in its block
    int Length = 1;
    int Offset = 0; // of the first character in the w:t text
    pugi::xml_node Node;
    pugi::xml_node Para;
    bool operator==(const TStorySeg &) const = default;
};

// The story of one child of the body (a paragraph or a table). An edit walks again only the blocks
// it touched, so the story follows a long document at the cost of the edit, not of the document.
struct TStoryBlock {
    pugi::xml_node Node;
    int Start = 0; // in the story
    int Length = 0;
    std::vector<TStorySeg> Segs;
    // Cells, rows ([first, end mark]) and tables ([first, last + 1)) in the block, from its start.
    std::unordered_map<pugi::xml_node_struct *, std::pair<int, int>> Ranges;
    // A table block's rows in order ([first, end mark] from the block's start), so that an edit in a
    // row walks that row again instead of the whole table. Nested: a cell holds a table.
    struct TRow {
        int Start = 0;
        int End = 0;
        pugi::xml_node_struct *Node = nullptr;
        bool operator==(const TRow &) const = default;
    };
    std::vector<TRow> Rows;
    bool Nested = false;
};

// The main story, addressed by position like a flat array.
struct TStory {
    std::vector<TStoryBlock> Blocks; // no empty ones
    int Size = 0;

    size_t size() const { return size_t(Size); }
    bool empty() const { return Size == 0; }
    int BlockAt(int Pos) const
    {
        const auto b = std::upper_bound(Blocks.begin(), Blocks.end(), Pos,
                                        [](int V, const TStoryBlock &B) { return V < B.Start; });
        return std::max(0, int(b - Blocks.begin()) - 1);
    }
    TStoryPos operator[](size_t Pos) const
    {
        const TStoryBlock &b = Blocks[size_t(BlockAt(int(Pos)))];
        const int rel = int(Pos) - b.Start;
        const auto s = std::upper_bound(b.Segs.begin(), b.Segs.end(), rel,
                                        [](int V, const TStorySeg &S) { return V < S.Start; }) -
                       1;
        return {s->Kind, s->Node, s->Offset + rel - s->Start, s->Para};
    }
};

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

QByteArray XmlBytes(const pugi::xml_document &Doc)
{
    std::ostringstream out;
    Doc.save(out, "", pugi::format_raw);
    const std::string s = out.str();
    return QByteArray(s.data(), qsizetype(s.size()));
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

} // namespace

struct TWordReport::TImpl {
    std::vector<std::pair<QString, QByteArray>> Parts; // in package order
    pugi::xml_document Document;
    pugi::xml_document ContentTypes;
    pugi::xml_document Rels;
    bool ContentTypesChanged = false;
    bool RelsChanged = false;
    bool UpdateFields = false;
    TStory Story;
    QString OpenFailure; // why Open refused the package, when it can say
    int NextMedia = 1;
    int NextDrawingId = 1000;

    QByteArray *Part(const QString &Name)
    {
        for (auto &p : Parts)
            if (p.first == Name)
                return &p.second;
        return nullptr;
    }
    void SetPart(const QString &Name, const QByteArray &Bytes)
    {
        if (QByteArray *p = Part(Name))
            *p = Bytes;
        else
            Parts.emplace_back(Name, Bytes);
    }
    pugi::xml_node Body() { return Document.document_element().child("w:body"); }
    // A relationship of the main document part; Type is the last word of the relationship's URI.
    void AddRelationship(const QString &Id, const char *Type, const QString &Target)
    {
        pugi::xml_node rel = Rels.document_element().append_child("Relationship");
        rel.append_attribute("Id") = Id.toUtf8().constData();
        rel.append_attribute("Type") =
            (QByteArrayLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/") + Type)
                .constData();
        rel.append_attribute("Target") = Target.toUtf8().constData();
        RelsChanged = true;
    }
    void AddContentType(const QString &PartName, const QString &ContentType)
    {
        pugi::xml_node o = ContentTypes.document_element().append_child("Override");
        o.append_attribute("PartName") = PartName.toUtf8().constData();
        o.append_attribute("ContentType") = ContentType.toUtf8().constData();
        ContentTypesChanged = true;
    }

    static void Push(TStoryBlock &B, TPosKind Kind, pugi::xml_node Node, pugi::xml_node Para, QString &Text,
                     QChar C)
    {
        B.Segs.push_back({Kind, B.Length, 1, 0, Node, Para});
        ++B.Length;
        Text += C;
    }

    static void WalkParagraph(pugi::xml_node P, pugi::xml_node Node, TStoryBlock &B, QString &Text)
    {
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

    static bool IsStoryBlock(pugi::xml_node C)
    {
        return IsName(C, "w:p") || IsName(C, "w:tbl") || IsName(C, "w:sdt") || IsName(C, "w:sdtContent") ||
               IsName(C, "w:customXml");
    }

    static void WalkNode(pugi::xml_node C, TStoryBlock &B, QString &Text)
    {
        if (IsName(C, "w:p")) {
            WalkParagraph(C, C, B, Text);
            Push(B, TPosKind::ParaEnd, C, C, Text, u'\r');
        } else if (IsName(C, "w:tbl")) {
            const int tableStart = B.Length;
            for (pugi::xml_node tr : C.children("w:tr"))
                WalkRow(tr, B, Text);
            B.Ranges[C.internal_object()] = {tableStart, B.Length};
        } else if (IsName(C, "w:sdt") || IsName(C, "w:sdtContent") || IsName(C, "w:customXml")) {
            for (pugi::xml_node c : C.children())
                if (IsStoryBlock(c))
                    WalkNode(c, B, Text);
        }
    }

    static void WalkRow(pugi::xml_node Tr, TStoryBlock &B, QString &Text)
    {
        const int rowStart = B.Length;
        for (pugi::xml_node tc : Tr.children("w:tc")) {
            const int cellStart = B.Length;
            // The cell's last paragraph mark is the cell end, as in the word processor.
            for (pugi::xml_node c : tc.children())
                if (IsStoryBlock(c))
                    WalkNode(c, B, Text);
            pugi::xml_node last;
            if (!B.Segs.empty() && B.Segs.back().Kind == TPosKind::ParaEnd &&
                B.Segs.back().Node.parent() == tc) {
                last = B.Segs.back().Para;
                B.Segs.pop_back();
                --B.Length;
                Text.chop(1);
            }
            B.Ranges[tc.internal_object()] = {cellStart, B.Length};
            Push(B, TPosKind::CellEnd, tc, last, Text, u'\a');
        }
        B.Ranges[Tr.internal_object()] = {rowStart, B.Length};
        Push(B, TPosKind::CellEnd, Tr, {}, Text, u'\a');
    }

    // The rows of the table from From up to (without) To walked into B, listed in B.Rows. False when a
    // cell holds a table: its ranges would not be told apart from the rows' own.
    static bool WalkRows(pugi::xml_node From, pugi::xml_node To, TStoryBlock &B, QString &Text)
    {
        size_t plain = B.Ranges.size();
        for (pugi::xml_node c = From; c && c != To; c = c.next_sibling()) {
            if (!IsName(c, "w:tr"))
                continue;
            WalkRow(c, B, Text);
            const auto r = B.Ranges.at(c.internal_object());
            B.Rows.push_back({r.first, r.second, c.internal_object()});
            plain += 1;
            for (pugi::xml_node tc = c.child("w:tc"); tc; tc = tc.next_sibling("w:tc"))
                ++plain;
        }
        return B.Ranges.size() == plain;
    }

    // The story blocks of the body's children from From up to (without) To.
    static void WalkTop(pugi::xml_node From, pugi::xml_node To, std::vector<TStoryBlock> &Out, QString &Text)
    {
        for (pugi::xml_node c = From; c && c != To; c = c.next_sibling()) {
            if (!IsStoryBlock(c))
                continue;
            TStoryBlock b;
            b.Node = c;
            if (IsName(c, "w:tbl")) {
                b.Nested = !WalkRows(c.first_child(), {}, b, Text);
                b.Ranges[c.internal_object()] = {0, b.Length};
            } else {
                WalkNode(c, b, Text);
            }
            if (b.Length > 0)
                Out.push_back(std::move(b));
        }
    }

    // Whether the body's children from From up to (without) To hold no story; false also when To is
    // not found among them.
    static bool NoStoryBetween(pugi::xml_node From, pugi::xml_node To)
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

    // The block of the body holding the node, or -1.
    int BlockOfNode(pugi::xml_node Node)
    {
        const pugi::xml_node body = Body();
        while (Node && Node.parent() != body)
            Node = Node.parent();
        if (!Node)
            return -1;
        for (size_t i = 0; i < Story.Blocks.size(); ++i)
            if (Story.Blocks[i].Node == Node)
                return int(i);
        return -1;
    }

    // The story range of a cell, row ([first, end mark]) or table ([first, last + 1)).
    std::pair<int, int> RangeOf(pugi::xml_node Node)
    {
        const int b = BlockOfNode(Node);
        if (b >= 0) {
            const TStoryBlock &block = Story.Blocks[size_t(b)];
            const auto it = block.Ranges.find(Node.internal_object());
            if (it != block.Ranges.end())
                return {block.Start + it->second.first, block.Start + it->second.second};
        }
        throw EQvError(QStringLiteral("Ячейка таблицы отчета не найдена"));
    }

    // Where a paragraph's text starts, or its mark stands (-1 for the last paragraph of a cell).
    int ParaPos(pugi::xml_node Para, bool AMark)
    {
        const int b = BlockOfNode(Para);
        if (b < 0)
            return -1;
        const TStoryBlock &block = Story.Blocks[size_t(b)];
        for (const TStorySeg &s : block.Segs) {
            if (!AMark && s.Para == Para)
                return block.Start + s.Start;
            if (AMark && s.Kind == TPosKind::ParaEnd && s.Node == Para)
                return block.Start + s.Start;
        }
        return -1;
    }

    // The run holding a story position, or empty.
    pugi::xml_node RunAt(int Pos) const
    {
        if (Pos < 0 || Pos >= int(Story.size()))
            return {};
        const TStoryPos &p = Story[size_t(Pos)];
        if (p.Kind == TPosKind::Char || p.Kind == TPosKind::Tab)
            return p.Node.parent();
        return {};
    }

    // Splits the run at the position so that new runs can go right before it: returns the node
    // before which to insert inside the position's paragraph (empty: append to the paragraph).
    pugi::xml_node InsertionPoint(int Pos)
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
                return copy;
            }
            // The run may sit inside a hyperlink or a field wrapper: insert before the run itself.
            return run;
        }
        return {};
    }
};

TWordReport::TWordReport() : D(std::make_unique<TImpl>()) {}

TWordReport::~TWordReport() = default;

std::unique_ptr<TWordReport> TWordReport::Create(const QString &AFileName, bool)
{
    std::unique_ptr<TWordReport> r(new TWordReport());
    if (!r->Open(AFileName))
        r->FError =
            QStringLiteral("Не удалось открыть шаблон отчета \"%1\"").arg(QFileInfo(AFileName).fileName()) +
            (r->D->OpenFailure.isEmpty() ? QString() : QStringLiteral(": ") + r->D->OpenFailure);
    return r;
}

std::unique_ptr<TWordReport> TWordReport::CreateByTemplate(const QString &ATmpFileName, bool)
{
    std::unique_ptr<TWordReport> r(new TWordReport());
    const QString failed =
        QStringLiteral("Не удалось открыть шаблон отчета \"%1\"").arg(QFileInfo(ATmpFileName).fileName());
    QFile source(ATmpFileName);
    if (!QFileInfo(ATmpFileName).isFile() || !source.open(QIODevice::ReadOnly)) {
        r->FError = failed;
        return r;
    }
    r->FCopy = std::make_unique<QTemporaryFile>(WithDelimiter(GetPrivateTempPath()) +
                                                QStringLiteral("tmpXXXXXX.docx"));
    if (!r->FCopy->open())
        throw EQvError(
            QStringLiteral("Не удалось создать временный файл отчета: %1").arg(r->FCopy->errorString()));
    const QByteArray bytes = source.readAll();
    if (r->FCopy->write(bytes) != bytes.size() || !r->FCopy->flush())
        throw EQvError(
            QStringLiteral("Не удалось скопировать шаблон отчета: %1").arg(r->FCopy->errorString()));
    r->FCopy->close();
    if (!r->Open(r->FCopy->fileName()))
        r->FError =
            failed + (r->D->OpenFailure.isEmpty() ? QString() : QStringLiteral(": ") + r->D->OpenFailure);
    r->FFilePath = WithDelimiter(QFileInfo(ATmpFileName).absolutePath());
    return r;
}

// Every file entry of a ZIP package, in order. False when it is no readable archive or unpacks to
// more than a file of its size may.
static bool ReadPackageParts(const QString &AFileName, std::vector<std::pair<QString, QByteArray>> &AParts)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(AFileName).constData(), ZIP_RDONLY, &error);
    if (!zip)
        return false;
    const qint64 limit = UnzipSizeLimit(QFileInfo(AFileName).size());
    qint64 total = 0;
    bool ok = true;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count && ok; ++i) {
        zip_stat_t st;
        if (zip_stat_index(zip, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
            ok = false;
            break;
        }
        const QString name = QString::fromUtf8(st.name);
        if (name.endsWith(u'/'))
            continue;
        zip_file_t *f = zip_fopen_index(zip, zip_uint64_t(i), 0);
        if (!f) {
            ok = false;
            break;
        }
        QByteArray data;
        char buffer[64 * 1024];
        zip_int64_t got = 0;
        while ((got = zip_fread(f, buffer, sizeof buffer)) > 0) {
            total += got;
            if (total > limit) {
                ok = false;
                break;
            }
            data.append(buffer, qsizetype(got));
        }
        if (got < 0)
            ok = false;
        zip_fclose(f);
        AParts.emplace_back(name, data);
    }
    zip_close(zip);
    return ok;
}

bool TWordReport::Open(const QString &AFileName)
{
    FLoaded = false;
    D->OpenFailure.clear();
    if (!ReadPackageParts(AFileName, D->Parts))
        return false;
    const QByteArray *doc = D->Part(QString::fromLatin1(DocumentPart));
    const QByteArray *types = D->Part(QString::fromLatin1(ContentTypesPart));
    if (!doc || !types)
        return false;
    if (!D->Document.load_buffer(doc->constData(), size_t(doc->size()), XmlParseFlags) || !D->Body())
        return false;
    if (!D->ContentTypes.load_buffer(types->constData(), size_t(types->size()), XmlParseFlags))
        return false;
    if (const QByteArray *rels = D->Part(QString::fromLatin1(DocumentRelsPart))) {
        if (!D->Rels.load_buffer(rels->constData(), size_t(rels->size()), XmlParseFlags))
            return false;
    } else {
        D->Rels.load_string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><Relationships "
                            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>",
                            XmlParseFlags);
        D->RelsChanged = true;
    }
    // A relationship to a part the package lacks makes a report Word refuses to open.
    for (pugi::xml_node rel : D->Rels.document_element().children("Relationship")) {
        if (QString::fromUtf8(rel.attribute("TargetMode").value())
                .compare(u"External", Qt::CaseInsensitive) == 0)
            continue;
        const QString target =
            QUrl::fromPercentEncoding(QByteArray(rel.attribute("Target").value())).section(u'#', 0, 0);
        const QString part =
            target.startsWith(u'/') ? target.mid(1) : QDir::cleanPath(QStringLiteral("word/") + target);
        if (!D->Part(part)) {
            D->OpenFailure = QStringLiteral("в шаблоне нет части «%1», на которую он ссылается").arg(part);
            return false;
        }
    }
    FLoaded = true;
    Rebuild();
    return true;
}

void TWordReport::Rebuild()
{
    D->Story.Blocks.clear();
    FText.clear();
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

void TWordReport::RebuildBlocks(int AFirst, int ALast)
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
    QString text;
    std::vector<TStoryBlock> fresh;
    TImpl::WalkTop(from, to, fresh, text);
    int start = oldStart;
    for (TStoryBlock &b : fresh) {
        b.Start = start;
        start += b.Length;
    }
    const int delta = int(text.size()) - oldLength;
    blocks.erase(blocks.begin() + first, blocks.begin() + last + 1);
    const size_t after = size_t(first) + fresh.size();
    blocks.insert(blocks.begin() + first, std::make_move_iterator(fresh.begin()),
                  std::make_move_iterator(fresh.end()));
    if (delta != 0)
        for (size_t i = after; i < blocks.size(); ++i)
            blocks[i].Start += delta;
    FText.replace(oldStart, oldLength, text);
    D->Story.Size += delta;
    FSelStart = std::clamp(FSelStart, 0, int(FText.size()));
    FSelEnd = std::clamp(FSelEnd, FSelStart, int(FText.size()));
}

bool TWordReport::RebuildRows(int ABlock, int AFrom, int ATo)
{
    std::vector<TStoryBlock> &blocks = D->Story.Blocks;
    TStoryBlock &B = blocks[size_t(ABlock)];
    if (B.Nested || B.Rows.empty() || !IsName(B.Node, "w:tbl"))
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

    std::vector<TStoryBlock::TRow> &rows = B.Rows;
    const int n = int(rows.size());
    const auto rowAt = [&](int Pos) {
        const auto r = std::upper_bound(rows.begin(), rows.end(), Pos,
                                        [](int V, const TStoryBlock::TRow &R) { return V < R.Start; });
        return std::max(0, int(r - rows.begin()) - 1);
    };
    // One row more on each side, as for blocks: the rows outside stay untouched and bound the walk.
    const int first = std::max(rowAt(std::min(AFrom, ATo)) - 1, 0);
    const int last = std::min(rowAt(std::max(AFrom, ATo)) + 1, n - 1);
    const pugi::xml_node from =
        first > 0 ? pugi::xml_node(rows[size_t(first - 1)].Node).next_sibling() : tbl.first_child();
    const pugi::xml_node to = last + 1 < n ? pugi::xml_node(rows[size_t(last + 1)].Node) : pugi::xml_node();
    if (to && to.parent() != tbl)
        return false;
    TStoryBlock fresh;
    QString text;
    if (!TImpl::WalkRows(from, to, fresh, text) || (fresh.Rows.empty() && first == 0 && last == n - 1))
        return false;

    const int oldStart = rows[size_t(first)].Start;
    const int oldEnd = rows[size_t(last)].End + 1;
    const int oldLength = oldEnd - oldStart;
    const int delta = int(text.size()) - oldLength;
    const auto segAt = [&](int Pos) {
        return size_t(std::lower_bound(B.Segs.begin(), B.Segs.end(), Pos,
                                       [](const TStorySeg &S, int V) { return S.Start < V; }) -
                      B.Segs.begin());
    };
    const size_t s0 = segAt(oldStart), s1 = segAt(oldEnd);
    // Every cell and row of the old rows has its end mark; their nodes may be gone, so only the keys go.
    for (size_t i = s0; i < s1; ++i)
        if (B.Segs[i].Kind == TPosKind::CellEnd)
            B.Ranges.erase(B.Segs[i].Node.internal_object());
    for (TStorySeg &seg : fresh.Segs)
        seg.Start += oldStart;
    B.Segs.erase(B.Segs.begin() + qsizetype(s0), B.Segs.begin() + qsizetype(s1));
    B.Segs.insert(B.Segs.begin() + qsizetype(s0), fresh.Segs.begin(), fresh.Segs.end());
    if (delta != 0) {
        for (size_t i = s0 + fresh.Segs.size(); i < B.Segs.size(); ++i) {
            TStorySeg &seg = B.Segs[i];
            seg.Start += delta;
            if (seg.Kind == TPosKind::CellEnd) {
                std::pair<int, int> &r = B.Ranges.at(seg.Node.internal_object());
                r.first += delta;
                r.second += delta;
            }
        }
    }
    for (const auto &r : fresh.Ranges)
        B.Ranges[r.first] = {r.second.first + oldStart, r.second.second + oldStart};
    for (TStoryBlock::TRow &r : fresh.Rows) {
        r.Start += oldStart;
        r.End += oldStart;
    }
    rows.erase(rows.begin() + first, rows.begin() + last + 1);
    rows.insert(rows.begin() + first, fresh.Rows.begin(), fresh.Rows.end());
    if (delta != 0)
        for (size_t i = size_t(first) + fresh.Rows.size(); i < rows.size(); ++i) {
            rows[i].Start += delta;
            rows[i].End += delta;
        }
    B.Length += delta;
    B.Ranges[tbl.internal_object()] = {0, B.Length};

    if (delta != 0)
        for (size_t i = size_t(ABlock) + 1; i < blocks.size(); ++i)
            blocks[i].Start += delta;
    FText.replace(B.Start + oldStart, oldLength, text);
    D->Story.Size += delta;
    FSelStart = std::clamp(FSelStart, 0, int(FText.size()));
    FSelEnd = std::clamp(FSelEnd, FSelStart, int(FText.size()));
    return true;
}

void TWordReport::RebuildRange(int AFrom, int ATo)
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
    RebuildBlocks(b0, b1);
}

void TWordReport::RebuildNode(pugi::xml_node ANode)
{
    RebuildNodes(ANode, ANode);
}

void TWordReport::RebuildNodes(pugi::xml_node AFirst, pugi::xml_node ALast)
{
    const int b = D->BlockOfNode(AFirst);
    if (b < 0) {
        Rebuild();
        return;
    }
    // Nodes inside a body table: the rows holding them.
    const TStoryBlock &block = D->Story.Blocks[size_t(b)];
    if (IsName(block.Node, "w:tbl") && AFirst != block.Node && ALast != block.Node) {
        const auto rowPos = [&](pugi::xml_node Node) {
            while (Node && Node.parent() != block.Node)
                Node = Node.parent();
            const auto it = Node ? block.Ranges.find(Node.internal_object()) : block.Ranges.end();
            return it != block.Ranges.end() && IsName(Node, "w:tr") ? it->second.first : -1;
        };
        const int from = rowPos(AFirst), to = rowPos(ALast);
        if (from >= 0 && to >= 0 && RebuildRows(b, from, to))
            return;
    }
    const int e = D->BlockOfNode(ALast);
    RebuildBlocks(b, std::max(b, e));
}

QString TWordReport::VerifyStoryForTests() const
{
    std::vector<TStoryBlock> blocks;
    QString text;
    TImpl::WalkTop(D->Body().first_child(), {}, blocks, text);
    if (text != FText)
        return QStringLiteral("text differs: \"%1\" / \"%2\"").arg(FText, text);
    if (blocks.size() != D->Story.Blocks.size())
        return QStringLiteral("%1 blocks, %2 expected").arg(D->Story.Blocks.size()).arg(blocks.size());
    int start = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        const TStoryBlock &a = D->Story.Blocks[i], &b = blocks[i];
        const QString at = QStringLiteral("block %1: ").arg(i);
        if (a.Node != b.Node || a.Start != start || a.Length != b.Length)
            return at + QStringLiteral("node, start or length");
        if (a.Segs != b.Segs)
            return at + QStringLiteral("positions");
        if (a.Ranges != b.Ranges)
            return at + QStringLiteral("cell ranges");
        if (a.Rows != b.Rows || a.Nested != b.Nested)
            return at + QStringLiteral("rows");
        start += b.Length;
    }
    if (D->Story.Size != start)
        return QStringLiteral("size");
    if (FSelStart < 0 || FSelStart > FSelEnd || FSelEnd > int(FText.size()))
        return QStringLiteral("selection");
    return {};
}

void TWordReport::SetSelection(int AStart, int AEnd)
{
    FSelStart = std::clamp(AStart, 0, int(FText.size()));
    FSelEnd = std::clamp(AEnd, FSelStart, int(FText.size()));
}

int TWordReport::Find(const QString &Pattern, int From, bool IsForward) const
{
    const int last = From - int(Pattern.size());
    if (Pattern.isEmpty() || (!IsForward && last < 0))
        return -1;
    // Placeholders start with a character that has no case ("{"): jump from one of those to the
    // next with the fast exact search and compare there, instead of folding the whole story.
    const QChar head = Pattern.front();
    if (head.toLower() != head || head.toUpper() != head || head.toCaseFolded() != head)
        return IsForward ? int(FText.indexOf(Pattern, From, Qt::CaseInsensitive))
                         : int(FText.lastIndexOf(Pattern, last, Qt::CaseInsensitive));
    const QStringView text(FText);
    for (qsizetype at = IsForward ? FText.indexOf(head, From) : FText.lastIndexOf(head, last); at >= 0;
         at = IsForward ? FText.indexOf(head, at + 1) : (at > 0 ? FText.lastIndexOf(head, at - 1) : -1)) {
        if (at + Pattern.size() > FText.size()) {
            if (IsForward)
                return -1;
            continue;
        }
        if (text.mid(at, Pattern.size()).compare(Pattern, Qt::CaseInsensitive) == 0)
            return int(at);
    }
    return -1;
}

bool TWordReport::Locate(const QString &Pattern, bool IsForward)
{
    if (Pattern.isEmpty())
        throw EQvError(QStringLiteral("Пустой образец поиска в отчете"));
    if (!FLoaded)
        return false;
    int at = Find(Pattern, IsForward ? FSelEnd : FSelStart, IsForward);
    if (at < 0)
        at = Find(Pattern, IsForward ? 0 : int(FText.size()), IsForward);
    if (at < 0)
        return false;
    SetSelection(at, at + int(Pattern.size()));
    return true;
}

void TWordReport::DeleteRange(int AStart, int AEnd)
{
    AStart = std::clamp(AStart, 0, int(FText.size()));
    AEnd = std::clamp(AEnd, AStart, int(FText.size()));
    if (AStart == AEnd)
        return;
    // Text first, from the back so that offsets stay valid; paragraph marks are joined after.
    std::vector<pugi::xml_node> marks;
    for (int i = AEnd - 1; i >= AStart; --i) {
        const TStoryPos &p = D->Story[size_t(i)];
        switch (p.Kind) {
        case TPosKind::Char: {
            int first = i;
            while (first > AStart && D->Story[size_t(first - 1)].Kind == TPosKind::Char &&
                   D->Story[size_t(first - 1)].Node == p.Node)
                --first;
            QString text = NodeText(p.Node);
            text.remove(D->Story[size_t(first)].Offset, p.Offset - D->Story[size_t(first)].Offset + 1);
            SetNodeText(p.Node, text);
            i = first;
            break;
        }
        case TPosKind::Tab:
            p.Node.parent().remove_child(p.Node);
            break;
        case TPosKind::ParaEnd:
            // The last paragraph of a cell or of the document keeps its mark, and so does one that a
            // table follows when the deletion stops at the mark: the table is not part of it.
            if (i + 1 < int(D->Story.size()) && D->Story[size_t(i + 1)].Kind != TPosKind::CellEnd) {
                pugi::xml_node next = p.Node.next_sibling();
                while (next && next.type() != pugi::node_element)
                    next = next.next_sibling();
                if (i + 1 < AEnd || !IsName(next, "w:tbl"))
                    marks.push_back(p.Node);
            }
            break;
        case TPosKind::CellEnd:
            break; // cells are never joined by deleting text
        }
    }
    // marks are in backward order: join each paragraph with the one following it.
    for (pugi::xml_node p : marks) {
        pugi::xml_node next = p.next_sibling();
        while (next && !IsName(next, "w:p")) {
            pugi::xml_node after = next.next_sibling();
            if (IsName(next, "w:tbl") || next.type() != pugi::node_element)
                p.parent().remove_child(next); // a table wholly inside the deleted text
            else
                break;
            next = after;
        }
        if (!next || !IsName(next, "w:p"))
            continue;
        // As the word processor does: the joined paragraph keeps the first one's format unless that
        // one was empty.
        bool firstEmpty = true;
        for (pugi::xml_node c : p.children())
            if (c.type() == pugi::node_element && !IsName(c, "w:pPr") && HasContent(c))
                firstEmpty = false;
        if (firstEmpty) {
            p.remove_child("w:pPr");
            if (pugi::xml_node ppr = next.child("w:pPr"))
                p.prepend_copy(ppr);
        }
        for (pugi::xml_node c = next.first_child(); c;) {
            pugi::xml_node n = c.next_sibling();
            if (!IsName(c, "w:pPr"))
                p.append_move(c);
            c = n;
        }
        next.parent().remove_child(next);
    }
    RebuildRange(AStart, AEnd);
    SetSelection(AStart, AStart);
}

void TWordReport::ReplaceRange(int AStart, int AEnd, const QString &AText, bool ASuperscript)
{
    // The format of the first replaced character, or of the character before the insertion point.
    pugi::xml_node formatRun = D->RunAt(AStart);
    if (!formatRun && AStart > 0 && AStart - 1 < int(D->Story.size()) &&
        D->Story[size_t(AStart - 1)].Kind != TPosKind::ParaEnd)
        formatRun = D->RunAt(AStart - 1);
    pugi::xml_document keep;
    if (pugi::xml_node rpr = formatRun.child("w:rPr")) {
        keep.append_copy(rpr);
    } else if (!formatRun && AStart < int(D->Story.size())) {
        // An empty paragraph or cell: the format of its mark, as typing there would take.
        if (pugi::xml_node mark = D->Story[size_t(AStart)].Para.child("w:pPr").child("w:rPr")) {
            pugi::xml_node rpr = keep.append_copy(mark);
            for (const char *change : {"w:ins", "w:del", "w:moveFrom", "w:moveTo", "w:rPrChange"})
                rpr.remove_child(change);
        }
    }
    DeleteRange(AStart, AEnd);
    if (AText.isEmpty() || D->Story.empty())
        return;
    const int pos = std::min(AStart, int(D->Story.size()) - 1);
    const TStoryPos at = D->Story[size_t(pos)];
    if (!at.Para)
        return; // a row end takes no text
    pugi::xml_node before = D->InsertionPoint(pos);
    pugi::xml_node para = before ? before.parent() : at.Para;
    pugi::xml_node run = before ? para.insert_child_before("w:r", before) : para.append_child("w:r");
    if (pugi::xml_node rpr = keep.child("w:rPr"))
        run.append_copy(rpr);
    if (ASuperscript) {
        pugi::xml_node rpr = run.child("w:rPr") ? run.child("w:rPr") : run.prepend_child("w:rPr");
        rpr.remove_child("w:vertAlign");
        rpr.append_child("w:vertAlign").append_attribute("w:val") = "superscript";
    }
    QString text = XmlSafe(AText);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            run.append_child("w:br");
        QStringList pieces = lines[i].split(u'\t');
        for (int k = 0; k < pieces.size(); ++k) {
            if (k > 0)
                run.append_child("w:tab");
            if (!pieces[k].isEmpty())
                SetNodeText(run.append_child("w:t"), pieces[k]);
        }
    }
    RebuildRange(pos, pos);
    // Every inserted character is one story position.
    SetSelection(AStart, AStart + int(text.size()));
}

void TWordReport::ReplaceText(const QString &OldPattern, const QString &NewPattern, bool)
{
    MoveToStart();
    FindAndReplaceAll(OldPattern, NewPattern);
}

int TWordReport::FindAndReplaceAll(const QString &OldText, const QString &NewText)
{
    if (!FLoaded || OldText.isEmpty())
        return 0;
    int count = 0;
    int from = 0;
    for (int at; (at = Find(OldText, from, true)) >= 0; ++count) {
        ReplaceRange(at, at + int(OldText.size()), NewText);
        from = FSelEnd;
    }
    MoveToStart();
    return count;
}

bool TWordReport::ReplaceTextBig(const QString &OldPattern, const QString &NewPattern, bool IsForward,
                                 bool IsInsertParagraphAfter, bool StopAfterFirst, bool IsMoveToStartBefore)
{
    if (OldPattern.isEmpty())
        throw EQvError(QStringLiteral("Пустой образец поиска в отчете"));
    if (!FLoaded)
        return false;
    if (IsMoveToStartBefore)
        MoveToStart();
    const int len = int(OldPattern.size());
    bool replaced = false;
    bool wrapped = false;
    // Forward: the story after the cursor, then from the start up to where it began (Bound). Backward
    // mirrored. Inserted text is never searched again.
    int cursor = IsForward ? FSelEnd : FSelStart;
    int bound = cursor;
    for (;;) {
        int at = Find(OldPattern, cursor, IsForward);
        if (at >= 0 && wrapped && (IsForward ? at >= bound : at + len <= bound))
            at = -1;
        if (at < 0) {
            if (wrapped)
                break;
            wrapped = true;
            cursor = IsForward ? 0 : int(FText.size());
            continue;
        }
        const int before = int(FText.size());
        ReplaceRange(at, at + len, NewPattern);
        if (IsInsertParagraphAfter) {
            const int end = FSelEnd;
            const TStoryPos p = D->Story[size_t(end)];
            pugi::xml_node para = p.Para;
            if (para) {
                pugi::xml_node split = D->InsertionPoint(end);
                pugi::xml_node fresh = para.parent().insert_child_after("w:p", para);
                if (pugi::xml_node ppr = para.child("w:pPr"))
                    fresh.append_copy(ppr);
                while (split) {
                    pugi::xml_node n = split.next_sibling();
                    fresh.append_move(split);
                    split = n;
                }
                RebuildRange(end, end);
                SetSelection(at, end + 1);
            }
        }
        const int delta = int(FText.size()) - before;
        // Positions after the edit move by delta; the bound moves when it lies after the edit.
        if (bound >= at + len)
            bound += delta;
        else if (bound > at)
            bound = IsForward ? at + len + delta : at;
        cursor = IsForward ? FSelEnd : at;
        replaced = true;
        if (StopAfterFirst)
            break;
    }
    return replaced;
}

bool TWordReport::ReplaceTextBigFromStart(const QString &OldPattern, const QString &NewPattern)
{
    return ReplaceTextBig(OldPattern, NewPattern, true, false, false, true);
}

bool TWordReport::IsPictureFileName(const QString &AFileName)
{
    const QString ext = QFileInfo(AFileName).suffix().toLower();
    if (ext.isEmpty())
        return false;
    return QStringLiteral(".wmf.emf.ico.tiff.tif.png.gif.jpeg.jpg.bmp.").contains(u'.' + ext + u'.');
}

bool TWordReport::ReplaceFile(const QString &OldPattern, const QString &AFileName, bool StopAfterFirst)
{
    if (OldPattern.isEmpty())
        throw EQvError(QStringLiteral("Пустой образец поиска в отчете"));
    if (!FLoaded)
        return false;
    const QString path =
        std::filesystem::path(AFileName.toStdU16String()).is_absolute() ? AFileName : FFilePath + AFileName;
    if (!QFileInfo(path).isFile()) {
        ReplaceText(OldPattern, QString());
        return false;
    }
    const bool picture = IsPictureFileName(path);
    QByteArray bytes;
    if (!picture) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throw EQvError(QStringLiteral("Не удалось прочитать файл \"%1\"").arg(path));
        bytes = f.readAll();
    }
    const bool rtf = bytes.startsWith("{\\rtf");
    bool replaced = false;
    SetSelection(0, 0);
    int from = 0;
    for (int at; (at = Find(OldPattern, from, true)) >= 0;) {
        DeleteRange(at, at + int(OldPattern.size()));
        // The search resumes after what was inserted, so a file holding the placeholder cannot loop.
        const int before = int(FText.size());
        if (picture) {
            InsertPicture(at, path);
        } else if (rtf) {
            InsertFragment(at, bytes);
        } else if (bytes.startsWith("PK") &&
                   QFileInfo(path).suffix().compare(QStringLiteral("docx"), Qt::CaseInsensitive) == 0) {
            if (!InsertDocx(at, path))
                ReplaceRange(at, at, QFileInfo(path).fileName());
        } else if (QFileInfo(path).suffix().compare(QStringLiteral("txt"), Qt::CaseInsensitive) == 0) {
            ReplaceRange(at, at, QString::fromUtf8(bytes));
        } else {
            ReplaceRange(at, at, QFileInfo(path).fileName());
        }
        from = at + std::max(0, int(FText.size()) - before);
        replaced = true;
        if (StopAfterFirst)
            break;
    }
    return replaced;
}

bool TWordReport::InsertPicture(int APos, const QString &APath)
{
    QImageReader reader(APath);
    const QImage image = reader.read();
    QFile f(APath);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = f.readAll();
    // Size from pixels and the picture's resolution (96 dpi when it gives none), capped to the text width.
    // Files keep dots per metre: round back to whole dots per inch.
    const int dpiX = image.dotsPerMeterX() > 0 ? std::max(1, qRound(image.dotsPerMeterX() * 0.0254)) : 96;
    const int dpiY = image.dotsPerMeterY() > 0 ? std::max(1, qRound(image.dotsPerMeterY() * 0.0254)) : 96;
    const QSize px = image.isNull() ? QSize(96, 96) : image.size();
    qint64 cx = qint64(px.width()) * 914400 / dpiX;
    qint64 cy = qint64(px.height()) * 914400 / dpiY;
    qint64 textWidth = 6 * 914400; // A4 with usual margins when the section says nothing
    if (pugi::xml_node sect = D->Body().child("w:sectPr")) {
        const qint64 w = sect.child("w:pgSz").attribute("w:w").as_llong(0);
        const qint64 l = sect.child("w:pgMar").attribute("w:left").as_llong(0);
        const qint64 r = sect.child("w:pgMar").attribute("w:right").as_llong(0);
        if (w > l + r)
            textWidth = (w - l - r) * 635; // twips to EMU
    }
    if (cx > textWidth && cx > 0) {
        cy = cy * textWidth / cx;
        cx = textWidth;
    }
    const QString ext = QFileInfo(APath).suffix().toLower();
    const int n = D->NextMedia++;
    const QString target = QStringLiteral("media/report%1.%2").arg(n).arg(ext);
    const QString relId = QStringLiteral("rIdReport%1").arg(n);
    D->SetPart(QStringLiteral("word/") + target, data);
    D->AddRelationship(relId, "image", target);
    pugi::xml_node types = D->ContentTypes.document_element();
    bool known = false;
    for (pugi::xml_node d : types.children("Default"))
        known |= QString::fromUtf8(d.attribute("Extension").value()).compare(ext, Qt::CaseInsensitive) == 0;
    if (!known) {
        static const std::map<QString, const char *> mime = {
            {QStringLiteral("png"), "image/png"},   {QStringLiteral("jpg"), "image/jpeg"},
            {QStringLiteral("jpeg"), "image/jpeg"}, {QStringLiteral("gif"), "image/gif"},
            {QStringLiteral("bmp"), "image/bmp"},   {QStringLiteral("tif"), "image/tiff"},
            {QStringLiteral("tiff"), "image/tiff"}, {QStringLiteral("wmf"), "image/x-wmf"},
            {QStringLiteral("emf"), "image/x-emf"}, {QStringLiteral("ico"), "image/x-icon"}};
        pugi::xml_node d = types.prepend_child("Default");
        d.append_attribute("Extension") = ext.toUtf8().constData();
        d.append_attribute("ContentType") = mime.count(ext) ? mime.at(ext) : "application/octet-stream";
        D->ContentTypesChanged = true;
    }
    const int id = D->NextDrawingId++;
    const QByteArray xml =
        QStringLiteral(
            "<w:r xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:drawing>"
            "<wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\" "
            "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\">"
            "<wp:extent cx=\"%1\" cy=\"%2\"/><wp:docPr id=\"%3\" name=\"Picture %3\"/>"
            "<a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
            "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
            "<pic:pic xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
            "<pic:nvPicPr><pic:cNvPr id=\"%3\" name=\"Picture %3\"/><pic:cNvPicPr/></pic:nvPicPr>"
            "<pic:blipFill><a:blip r:embed=\"%4\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"/>"
            "<a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
            "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"%1\" cy=\"%2\"/></a:xfrm>"
            "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData>"
            "</a:graphic></wp:inline></w:drawing></w:r>")
            .arg(cx)
            .arg(cy)
            .arg(id)
            .arg(relId)
            .toUtf8();
    pugi::xml_document frag;
    frag.load_buffer(xml.constData(), size_t(xml.size()), XmlParseFlags);
    // The namespace declarations on the fragment's elements are harmless duplicates of the root's.
    pugi::xml_node before = D->InsertionPoint(APos);
    pugi::xml_node para = before ? before.parent() : D->Story[size_t(APos)].Para;
    if (before)
        para.insert_copy_before(frag.first_child(), before);
    else
        para.append_copy(frag.first_child());
    RebuildRange(APos, APos);
    SetSelection(APos, APos);
    return true;
}

bool TWordReport::InsertFragment(int APos, const QByteArray &Rtf)
{
    // A text section the user left empty is stored as an empty string, not as an empty document:
    // it puts nothing in rather than failing the whole report.
    if (Rtf.trimmed().isEmpty())
        return true;
    rich::TDocxOptions options;
    options.MediaPrefix = QStringLiteral("rtf%1_").arg(D->NextMedia);
    options.RelIdPrefix = QStringLiteral("rIdRtf%1_").arg(D->NextMedia);
    options.FirstDrawingId = D->NextDrawingId;
    ++D->NextMedia;
    const rich::TDocxFragment fragment = rich::ToWordprocessingML(rich::ReadRtf(Rtf), options);
    D->NextDrawingId += 1000;
    const QByteArray wrapped =
        "<w:document " + rich::DocxNamespaces() + "><w:body>" + fragment.Body + "</w:body></w:document>";
    pugi::xml_document frag;
    if (!frag.load_buffer(wrapped.constData(), size_t(wrapped.size()), XmlParseFlags))
        throw EQvError(QStringLiteral("Не удалось вставить текст RTF в отчет"));
    for (const rich::TDocxMedia &m : fragment.Media) {
        D->SetPart(m.PartName, m.Data);
        D->AddRelationship(m.RelId, "image", m.Target);
        D->AddContentType(u'/' + m.PartName, m.ContentType);
    }
    // Pictures use the drawing prefixes, which a template's root need not declare (Word declares
    // "a" and "pic" where it uses them); undeclared, the package cannot be opened.
    if (!fragment.Media.empty()) {
        pugi::xml_node root = D->Document.document_element();
        for (const auto &[name, uri] :
             {std::pair{"xmlns:wp", "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"},
              std::pair{"xmlns:a", "http://schemas.openxmlformats.org/drawingml/2006/main"},
              std::pair{"xmlns:pic", "http://schemas.openxmlformats.org/drawingml/2006/picture"}})
            if (!root.attribute(name))
                root.append_attribute(name) = uri;
    }
    return InsertBlocks(APos, frag.document_element().child("w:body"));
}

bool TWordReport::InsertBlocks(int APos, pugi::xml_node ABody)
{
    // Split the host paragraph at the position, put the fragment between the halves, then join the
    // first half with the fragment's first paragraph and its last paragraph with the second half, as
    // inserting a file and pressing Backspace would.
    const TStoryPos at = D->Story[size_t(APos)];
    pugi::xml_node host = at.Para;
    if (!host)
        return false;
    pugi::xml_node split = D->InsertionPoint(APos);
    pugi::xml_node tail = host.parent().insert_child_after("w:p", host);
    if (pugi::xml_node ppr = host.child("w:pPr"))
        tail.append_copy(ppr);
    while (split) {
        pugi::xml_node n = split.next_sibling();
        tail.append_move(split);
        split = n;
    }
    pugi::xml_node last = host;
    for (pugi::xml_node c : ABody.children())
        if (c.type() == pugi::node_element && !IsName(c, "w:sectPr"))
            last = host.parent().insert_copy_after(c, last);
    RebuildRange(APos, APos);
    // Join the last fragment paragraph with the tail, then the host with the first.
    const int tailStart = D->ParaPos(tail, false);
    const int hostEnd = D->ParaPos(host, true);
    if (tailStart > 0 && IsName(last, "w:p") && last != host)
        DeleteRange(tailStart - 1, tailStart);
    if (hostEnd >= 0 && IsName(host.next_sibling(), "w:p"))
        DeleteRange(hostEnd, hostEnd + 1);
    SetSelection(APos, APos);
    return true;
}

void TWordReport::MergeNumbering(const QByteArray *ASubNumbering, std::map<std::string, std::string> &ANumIds)
{
    pugi::xml_document sub;
    if (!ASubNumbering ||
        !sub.load_buffer(ASubNumbering->constData(), size_t(ASubNumbering->size()), XmlParseFlags) ||
        !sub.document_element())
        return;
    const QString partName = QStringLiteral("word/numbering.xml");
    pugi::xml_document ours;
    if (const QByteArray *bytes = D->Part(partName)) {
        if (!ours.load_buffer(bytes->constData(), size_t(bytes->size()), XmlParseFlags) ||
            !ours.document_element())
            return; // a numbering part we cannot read stays as it is
    } else {
        // A new numbering part, with the sub-template's namespace declarations.
        ours.load_string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>", XmlParseFlags);
        pugi::xml_node root = ours.append_child(sub.document_element().name());
        for (pugi::xml_attribute a : sub.document_element().attributes())
            root.append_attribute(a.name()) = a.value();
        D->AddContentType(
            QStringLiteral("/word/numbering.xml"),
            QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml"));
        D->AddRelationship(QStringLiteral("rIdReportNumbering"), "numbering",
                           QStringLiteral("numbering.xml"));
    }
    pugi::xml_node root = ours.document_element();
    std::set<int> abstractIds, numIds;
    for (pugi::xml_node a : root.children("w:abstractNum"))
        abstractIds.insert(a.attribute("w:abstractNumId").as_int());
    for (pugi::xml_node n : root.children("w:num"))
        numIds.insert(n.attribute("w:numId").as_int());
    auto freeId = [](std::set<int> &Used, int Id) {
        if (Used.count(Id))
            Id = *Used.rbegin() + 1;
        Used.insert(Id);
        return Id;
    };
    // Definitions go after ours and before the list instances, as the schema orders them.
    pugi::xml_node lastAbstract;
    for (pugi::xml_node a : root.children("w:abstractNum"))
        lastAbstract = a;
    std::map<std::string, std::string> abstractMap;
    for (pugi::xml_node a : sub.document_element().children("w:abstractNum")) {
        const std::string old = a.attribute("w:abstractNumId").value();
        const int id = freeId(abstractIds, a.attribute("w:abstractNumId").as_int());
        pugi::xml_node copy;
        if (lastAbstract)
            copy = root.insert_copy_after(a, lastAbstract);
        else if (pugi::xml_node first = root.child("w:num"))
            copy = root.insert_copy_before(a, first);
        else
            copy = root.append_copy(a);
        lastAbstract = copy;
        copy.attribute("w:abstractNumId").set_value(id);
        abstractMap[old] = std::to_string(id);
        // The word processor tells lists apart by this mark: every copy gets its own.
        if (pugi::xml_node nsid = copy.child("w:nsid"))
            nsid.attribute("w:val").set_value(QStringLiteral("%1")
                                                  .arg(0x5156A000u + unsigned(id), 8, 16, QLatin1Char('0'))
                                                  .toUpper()
                                                  .toUtf8()
                                                  .constData());
    }
    for (pugi::xml_node n : sub.document_element().children("w:num")) {
        const std::string old = n.attribute("w:numId").value();
        const int id = freeId(numIds, n.attribute("w:numId").as_int());
        pugi::xml_node copy = root.child("w:numIdMacAtCleanup")
                                  ? root.insert_copy_before(n, root.child("w:numIdMacAtCleanup"))
                                  : root.append_copy(n);
        copy.attribute("w:numId").set_value(id);
        if (pugi::xml_attribute ref = copy.child("w:abstractNumId").attribute("w:val")) {
            auto it = abstractMap.find(ref.value());
            if (it != abstractMap.end())
                ref.set_value(it->second.c_str());
        }
        ANumIds[old] = std::to_string(id);
    }
    D->SetPart(partName, XmlBytes(ours));
}

bool TWordReport::InsertDocx(int APos, const QString &APath)
{
    std::vector<std::pair<QString, QByteArray>> parts;
    if (!ReadPackageParts(APath, parts))
        return false;
    auto part = [&](const QString &Name) -> const QByteArray * {
        for (const auto &p : parts)
            if (p.first == Name)
                return &p.second;
        return nullptr;
    };
    const QByteArray *docBytes = part(QString::fromLatin1(DocumentPart));
    pugi::xml_document sub;
    if (!docBytes || !sub.load_buffer(docBytes->constData(), size_t(docBytes->size()), XmlParseFlags))
        return false;
    pugi::xml_node body = sub.document_element().child("w:body");
    if (!body)
        return false;
    const int n = D->NextMedia++;
    const QString tag = QStringLiteral("sub%1_").arg(n);

    // Relationships of the body (pictures, links) come along under new ids and part names.
    std::map<std::string, std::string> relIds;
    pugi::xml_document subRels;
    if (const QByteArray *rels = part(QString::fromLatin1(DocumentRelsPart)))
        subRels.load_buffer(rels->constData(), size_t(rels->size()), XmlParseFlags);
    for (pugi::xml_node rel : subRels.document_element().children("Relationship")) {
        const QString type = QString::fromUtf8(rel.attribute("Type").value());
        const bool external =
            QString::fromUtf8(rel.attribute("TargetMode").value()) == QStringLiteral("External");
        if (!external && !type.endsWith(QStringLiteral("/image")))
            continue;
        const std::string newId =
            (QStringLiteral("rId") + tag + QString::fromUtf8(rel.attribute("Id").value())).toStdString();
        relIds[rel.attribute("Id").value()] = newId;
        pugi::xml_node copy = D->Rels.document_element().append_copy(rel);
        copy.attribute("Id").set_value(newId.c_str());
        if (!external) {
            const QString target = QString::fromUtf8(rel.attribute("Target").value());
            const QString newTarget = QStringLiteral("media/") + tag + QFileInfo(target).fileName();
            if (const QByteArray *media = part(QStringLiteral("word/") + target))
                D->SetPart(QStringLiteral("word/") + newTarget, *media);
            copy.attribute("Target").set_value(newTarget.toUtf8().constData());
            // The picture's extension must have a content type in our package.
            const QString ext = QFileInfo(target).suffix().toLower();
            bool known = false;
            for (pugi::xml_node d : D->ContentTypes.document_element().children("Default"))
                known |=
                    QString::fromUtf8(d.attribute("Extension").value()).compare(ext, Qt::CaseInsensitive) ==
                    0;
            if (!known) {
                pugi::xml_node d = D->ContentTypes.document_element().prepend_child("Default");
                d.append_attribute("Extension") = ext.toUtf8().constData();
                d.append_attribute("ContentType") = ("image/" + ext.toUtf8()).constData();
                D->ContentTypesChanged = true;
            }
        }
        D->RelsChanged = true;
    }
    // Lists come along; list ids we use already are renumbered, so each copy numbers on its own.
    std::map<std::string, std::string> numIds;
    MergeNumbering(part(QStringLiteral("word/numbering.xml")), numIds);
    auto renumber = [&numIds](pugi::xml_node Node) {
        for (pugi::xpath_node x : Node.select_nodes(".//w:numPr/w:numId/@w:val")) {
            auto it = numIds.find(x.attribute().value());
            if (it != numIds.end())
                x.attribute().set_value(it->second.c_str());
        }
    };
    renumber(body);

    // Styles the main document lacks are added; a different style under a name we have is renamed.
    std::map<std::string, std::string> styleIds;
    pugi::xml_document subStyles, styles;
    const QByteArray *subStyleBytes = part(QStringLiteral("word/styles.xml"));
    const QByteArray *styleBytes = D->Part(QStringLiteral("word/styles.xml"));
    if (subStyleBytes && styleBytes &&
        subStyles.load_buffer(subStyleBytes->constData(), size_t(subStyleBytes->size()), XmlParseFlags) &&
        styles.load_buffer(styleBytes->constData(), size_t(styleBytes->size()), XmlParseFlags)) {
        std::map<std::string, pugi::xml_node> ours;
        for (pugi::xml_node st : styles.document_element().children("w:style"))
            ours[st.attribute("w:styleId").value()] = st;
        bool changed = false;
        for (pugi::xml_node st : subStyles.document_element().children("w:style")) {
            const std::string id = st.attribute("w:styleId").value();
            auto found = ours.find(id);
            if (found == ours.end()) {
                renumber(styles.document_element().append_copy(st));
                changed = true;
                continue;
            }
            std::ostringstream a, b;
            found->second.print(a, "", pugi::format_raw);
            st.print(b, "", pugi::format_raw);
            if (a.str() == b.str())
                continue;
            const std::string renamed = id + "_" + tag.toStdString();
            styleIds[id] = renamed;
            pugi::xml_node copy = styles.document_element().append_copy(st);
            renumber(copy);
            copy.attribute("w:styleId").set_value(renamed.c_str());
            copy.remove_attribute("w:default");
            if (pugi::xml_node name = copy.child("w:name"))
                name.attribute("w:val").set_value(
                    (std::string(name.attribute("w:val").value()) + " (" + tag.chopped(1).toStdString() + ")")
                        .c_str());
            changed = true;
        }
        if (changed)
            D->SetPart(QStringLiteral("word/styles.xml"), XmlBytes(styles));
    }
    // Rewrite the references in the inserted body.
    for (pugi::xpath_node x : body.select_nodes(".//@r:embed | .//@r:id | .//@r:link")) {
        auto it = relIds.find(x.attribute().value());
        if (it != relIds.end())
            x.attribute().set_value(it->second.c_str());
    }
    for (pugi::xpath_node x :
         body.select_nodes(".//w:pStyle/@w:val | .//w:rStyle/@w:val | .//w:tblStyle/@w:val")) {
        auto it = styleIds.find(x.attribute().value());
        if (it != styleIds.end())
            x.attribute().set_value(it->second.c_str());
    }
    for (pugi::xpath_node x : body.select_nodes(".//wp:docPr"))
        x.node().attribute("id").set_value(D->NextDrawingId++);
    return InsertBlocks(APos, body);
}

bool TWordReport::ReplaceRtf(const QString &OldPattern, const QByteArray &Rtf, bool StopAfterFirst)
{
    if (OldPattern.isEmpty())
        throw EQvError(QStringLiteral("Пустой образец поиска в отчете"));
    if (!FLoaded)
        return false;
    bool replaced = false;
    int from = 0;
    for (int at; (at = Find(OldPattern, from, true)) >= 0;) {
        DeleteRange(at, at + int(OldPattern.size()));
        const int before = int(FText.size());
        InsertFragment(at, Rtf);
        from = at + std::max(0, int(FText.size()) - before);
        replaced = true;
        if (StopAfterFirst)
            break;
    }
    return replaced;
}

bool TWordReport::ReplaceRtfText(const QString &OldPattern, const QString &ARtfText, bool AOneHalf)
{
    QByteArray s;
    WriteRtfHeader(s, AOneHalf);
    s += RtfEncode(ARtfText);
    WriteRtfEnd(s);
    return ReplaceRtf(OldPattern, s, false);
}

bool TWordReport::ReplaceRtfFromUnicodeRtf(const QString &OldPattern, const QString &Rtf)
{
    return ReplaceRtf(OldPattern, RtfEncode(Rtf), false);
}

bool TWordReport::ReplaceSelectedToUnicodeRtf(const QString &Rtf)
{
    if (!FLoaded)
        return true;
    const int at = FSelStart;
    DeleteRange(FSelStart, FSelEnd);
    InsertFragment(at, RtfEncode(Rtf));
    return true;
}

bool TWordReport::CutNextBlock(const QString &BlockName)
{
    if (!FLoaded)
        return false;
    const QString startMark = QStringLiteral("{If_") + BlockName + u'}';
    const QString endMark = QStringLiteral("{EndIf_") + BlockName + u'}';
    const int s = Find(startMark, 0, true);
    if (s < 0)
        return false;
    const int e = Find(endMark, s + int(startMark.size()), true);
    if (e < 0)
        return false;
    DeleteRange(s, e + int(endMark.size()));
    return true;
}

void TWordReport::DeleteBlock(const QString &BlockName, const TDeleteBlockProc &Proc)
{
    MoveToStart();
    for (int i = 0; CutNextBlock(BlockName); ++i)
        if (Proc)
            Proc(i);
}

void TWordReport::KeepBlock(const QString &BlockName)
{
    MoveToStart();
    FindAndReplaceAll(QStringLiteral("{If_") + BlockName + u'}', QString());
    FindAndReplaceAll(QStringLiteral("{EndIf_") + BlockName + u'}', QString());
}

bool TWordReport::DeleteParagraph(const QString &APattern, bool AStopAfterFirst)
{
    if (APattern.isEmpty() || !FLoaded)
        return false;
    MoveToStart();
    bool deleted = false;
    while (Locate(APattern, false)) {
        pugi::xml_node para = D->Story[size_t(FSelStart)].Para;
        if (!para)
            break;
        int first = FSelStart;
        while (first > 0 && D->Story[size_t(first - 1)].Para == para)
            --first;
        // A cell or the body keeps at least one paragraph, and a paragraph that carries a
        // section's settings stays: those lose their content only.
        int siblings = 0;
        for (pugi::xml_node c : para.parent().children("w:p"))
            (void)c, ++siblings;
        if (siblings > 1 && !para.child("w:pPr").child("w:sectPr")) {
            para.parent().remove_child(para);
        } else {
            for (pugi::xml_node c = para.first_child(); c;) {
                pugi::xml_node n = c.next_sibling();
                if (!IsName(c, "w:pPr"))
                    para.remove_child(c);
                c = n;
            }
        }
        RebuildRange(first, first);
        SetSelection(first, first);
        deleted = true;
        if (AStopAfterFirst)
            break;
    }
    return deleted;
}

void TWordReport::PressDelete()
{
    if (FSelEnd > FSelStart)
        DeleteRange(FSelStart, FSelEnd);
    else
        DeleteRange(FSelStart, FSelStart + 1);
}

void TWordReport::PressBackspace()
{
    if (FSelEnd > FSelStart)
        DeleteRange(FSelStart, FSelEnd);
    else if (FSelStart > 0)
        DeleteRange(FSelStart - 1, FSelStart);
}

void TWordReport::PressLeft()
{
    const int to = FSelEnd > FSelStart ? FSelStart : std::max(0, FSelStart - 1);
    SetSelection(to, to);
}

void TWordReport::MoveToStart()
{
    SetSelection(0, 0);
}

void TWordReport::AlignParagraphJustify()
{
    if (!FLoaded || D->Story.empty())
        return;
    const int at = std::min(FSelStart, int(D->Story.size()) - 1);
    pugi::xml_node para = D->Story[size_t(at)].Para;
    if (!para)
        return;
    pugi::xml_node ppr = para.child("w:pPr") ? para.child("w:pPr") : para.prepend_child("w:pPr");
    ppr.remove_child("w:jc");
    // w:jc goes after the properties that precede it in the schema; at the end of a fresh pPr it
    // is in order for the properties this program writes.
    pugi::xml_node jc =
        ppr.child("w:rPr") ? ppr.insert_child_before("w:jc", ppr.child("w:rPr")) : ppr.append_child("w:jc");
    jc.append_attribute("w:val") = "both";
}

void TWordReport::InsertFloatAsExpRecord(double Value, const QString &AMask)
{
    if (!FLoaded)
        return;
    QString mant, exp;
    FloatToMantExp(Value, AMask, mant, exp);
    const int at = FSelStart;
    if (exp.isEmpty()) {
        ReplaceRange(at, FSelEnd, mant);
        SetSelection(FSelEnd, FSelEnd);
        return;
    }
    ReplaceRange(at, FSelEnd, mant + QStringLiteral("·10"));
    const int end = FSelEnd;
    ReplaceRange(end, end, exp, true);
    SetSelection(FSelEnd, FSelEnd);
}

namespace {

// The deepest heading level a TOC instruction takes ("\o "1-2"" gives 2); 3 without one.
int TocMaxLevel(const QString &AInstr)
{
    static const QRegularExpression levels(QStringLiteral(R"(\\o\s*"\s*\d+\s*-\s*(\d+)\s*")"));
    const QRegularExpressionMatch m = levels.match(AInstr);
    return m.hasMatch() ? std::clamp(m.captured(1).toInt(), 1, 9) : 3;
}

// The outline level (1-based) of a heading paragraph by its style "HeadingN", 0 for other paragraphs.
int TocHeadingLevel(pugi::xml_node AParagraph)
{
    const QString style =
        QString::fromUtf8(AParagraph.child("w:pPr").child("w:pStyle").attribute("w:val").value());
    static const QRegularExpression heading(QStringLiteral(R"(^[Hh]eading(\d)$)"));
    const QRegularExpressionMatch m = heading.match(style);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QString TocParagraphText(pugi::xml_node AParagraph)
{
    QString text;
    for (pugi::xpath_node t : AParagraph.select_nodes(".//w:t"))
        text += QString::fromUtf8(t.node().text().get());
    return text.simplified();
}

void TocFieldRun(pugi::xml_node AParagraph, const char *AType)
{
    AParagraph.append_child("w:r").append_child("w:fldChar").append_attribute("w:fldCharType") = AType;
}

void TocTextRun(pugi::xml_node AParagraph, const QString &AText)
{
    pugi::xml_node t = AParagraph.append_child("w:r").append_child("w:t");
    t.append_attribute("xml:space") = "preserve";
    t.text() = AText.toUtf8().constData();
}

} // namespace

void TWordReport::UpdateTableOfContents()
{
    if (!FLoaded)
        return;
    // The field instruction may be split over runs: look at each begin and the instruction after it.
    for (pugi::xpath_node b : D->Body().select_nodes(".//w:fldChar[@w:fldCharType='begin']")) {
        QString instr;
        pugi::xml_node run = b.node().parent();
        pugi::xml_node separate;
        for (pugi::xml_node r = run.next_sibling(); r; r = r.next_sibling()) {
            if (pugi::xml_node f = r.child("w:fldChar")) {
                if (QByteArray(f.attribute("w:fldCharType").value()) == "separate")
                    separate = r;
                break;
            }
            instr += QString::fromUtf8(r.child("w:instrText").text().get());
        }
        if (instr.trimmed().startsWith(QStringLiteral("TOC"), Qt::CaseInsensitive)) {
            b.node().remove_attribute("w:dirty");
            b.node().append_attribute("w:dirty") = "true";
            D->UpdateFields = true;
            if (separate)
                FillTableOfContents(separate, TocMaxLevel(instr));
            return;
        }
    }
    for (pugi::xpath_node f : D->Body().select_nodes(".//w:fldSimple")) {
        if (QString::fromUtf8(f.node().attribute("w:instr").value())
                .trimmed()
                .startsWith(QStringLiteral("TOC"))) {
            f.node().remove_attribute("w:dirty");
            f.node().append_attribute("w:dirty") = "true";
            D->UpdateFields = true;
            return;
        }
    }
}

void TWordReport::FillTableOfContents(pugi::xml_node ASeparate, int AMaxLevel)
{
    // The field's shown result becomes one entry per heading, so that every reader sees the contents
    // without updating them; each page number is a PAGEREF field to a bookmark at its heading, which
    // Word fills when it updates the fields on opening.
    pugi::xml_node first = ASeparate.parent();
    if (!IsName(first, "w:p"))
        return;
    // The end of the field, in this paragraph or a later one at the same level.
    pugi::xml_node endRun;
    pugi::xml_node endPara;
    for (pugi::xml_node p = first; p && !endRun; p = p.next_sibling()) {
        if (!IsName(p, "w:p"))
            return;
        for (pugi::xml_node r = p == first ? ASeparate.next_sibling() : p.first_child(); r;
             r = r.next_sibling())
            if (pugi::xml_node f = r.child("w:fldChar")) {
                const QByteArray type = f.attribute("w:fldCharType").value();
                if (type == "end") {
                    endRun = r;
                    endPara = p;
                    break;
                }
                return; // a field inside the result: leave it to the update
            }
    }
    if (!endRun)
        return;

    struct TEntry {
        QString Text;
        int Level;
        QString Bookmark;
    };
    std::vector<TEntry> entries;
    int id = 900000;
    for (pugi::xpath_node b : D->Body().select_nodes(".//w:bookmarkStart"))
        id = std::max(id, b.node().attribute("w:id").as_int() + 1);
    for (pugi::xpath_node x : D->Body().select_nodes(".//w:p")) {
        pugi::xml_node p = x.node();
        const int level = TocHeadingLevel(p);
        if (level < 1 || level > AMaxLevel)
            continue;
        const QString text = TocParagraphText(p);
        if (text.isEmpty())
            continue;
        const QString name = QStringLiteral("_TocQv%1").arg(entries.size() + 1);
        pugi::xml_node props = p.child("w:pPr");
        pugi::xml_node start =
            props ? p.insert_child_after("w:bookmarkStart", props) : p.prepend_child("w:bookmarkStart");
        start.append_attribute("w:id") = id;
        start.append_attribute("w:name") = name.toUtf8().constData();
        pugi::xml_node stop = p.append_child("w:bookmarkEnd");
        stop.append_attribute("w:id") = id;
        ++id;
        entries.push_back({text, level, name});
    }
    if (entries.empty())
        return;

    // The old result goes; the end mark is kept aside and put after the last entry.
    for (pugi::xml_node p = first;;) {
        pugi::xml_node next = p.next_sibling();
        for (pugi::xml_node r = p == first ? ASeparate.next_sibling() : p.first_child(); r;) {
            pugi::xml_node after = r.next_sibling();
            if (r == endRun)
                break;
            if (!IsName(r, "w:pPr"))
                p.remove_child(r);
            r = after;
        }
        if (p == endPara)
            break;
        if (p != first)
            D->Body().remove_child(p);
        p = next;
    }
    pugi::xml_document keep;
    keep.append_copy(endRun);
    endPara.remove_child(endRun);
    if (endPara != first && !endPara.find_child([](pugi::xml_node c) { return !IsName(c, "w:pPr"); }))
        endPara.parent().remove_child(endPara);

    pugi::xml_node para = first;
    for (size_t i = 0; i < entries.size(); ++i) {
        const TEntry &e = entries[i];
        if (i > 0) {
            para = para.parent().insert_child_after("w:p", para);
            if (pugi::xml_node props = first.child("w:pPr"))
                para.append_copy(props);
        }
        pugi::xml_node props = para.child("w:pPr");
        if (!props)
            props = para.prepend_child("w:pPr");
        pugi::xml_node style = props.child("w:pStyle");
        if (!style)
            style = props.prepend_child("w:pStyle");
        style.remove_attribute("w:val");
        style.append_attribute("w:val") = QStringLiteral("TOC%1").arg(e.Level).toUtf8().constData();
        TocTextRun(para, e.Text);
        para.append_child("w:r").append_child("w:tab");
        TocFieldRun(para, "begin");
        pugi::xml_node instr = para.append_child("w:r").append_child("w:instrText");
        instr.append_attribute("xml:space") = "preserve";
        instr.text() =
            (QStringLiteral(" PAGEREF ") + e.Bookmark + QStringLiteral(" \\h ")).toUtf8().constData();
        TocFieldRun(para, "separate");
        TocFieldRun(para, "end");
    }
    para.append_copy(keep.first_child());
    Rebuild();
}

void TWordReport::SaveAs(const QString &AFileName)
{
    if (!FLoaded)
        return;
    D->SetPart(QString::fromLatin1(DocumentPart), XmlBytes(D->Document));
    if (D->RelsChanged)
        D->SetPart(QString::fromLatin1(DocumentRelsPart), XmlBytes(D->Rels));
    if (D->UpdateFields) {
        pugi::xml_document settings;
        const QByteArray *bytes = D->Part(QString::fromLatin1(SettingsPart));
        if (bytes && settings.load_buffer(bytes->constData(), size_t(bytes->size()), XmlParseFlags) &&
            settings.document_element()) {
            pugi::xml_node root = settings.document_element();
            if (!root.child("w:updateFields")) {
                // Word reads the settings in the schema's order and calls the file damaged otherwise.
                static const char *const after[] = {"w:hdrShapeDefaults",
                                                    "w:footnotePr",
                                                    "w:endnotePr",
                                                    "w:compat",
                                                    "w:docVars",
                                                    "w:rsids",
                                                    "m:mathPr",
                                                    "w:attachedSchema",
                                                    "w:themeFontLang",
                                                    "w:clrSchemeMapping",
                                                    "w:doNotIncludeSubdocsInStats",
                                                    "w:doNotAutoCompressPictures",
                                                    "w:forceUpgrade",
                                                    "w:captions",
                                                    "w:readModeInkLockDown",
                                                    "w:smartTagType",
                                                    "sl:schemaLibrary",
                                                    "w:shapeDefaults",
                                                    "w:doNotEmbedSmartTags",
                                                    "w:decimalSymbol",
                                                    "w:listSeparator"};
                pugi::xml_node next;
                for (pugi::xml_node c = root.first_child(); c && !next; c = c.next_sibling())
                    for (const char *name : after)
                        if (std::strcmp(c.name(), name) == 0) {
                            next = c;
                            break;
                        }
                pugi::xml_node field = next ? root.insert_child_before("w:updateFields", next)
                                            : root.append_child("w:updateFields");
                field.append_attribute("w:val") = "true";
            }
            D->SetPart(QString::fromLatin1(SettingsPart), XmlBytes(settings));
        } else if (!bytes) {
            D->SetPart(QString::fromLatin1(SettingsPart),
                       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:settings "
                       "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                       "<w:updateFields w:val=\"true\"/></w:settings>");
            D->AddContentType(
                QStringLiteral("/word/settings.xml"),
                QStringLiteral(
                    "application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml"));
            D->AddRelationship(QStringLiteral("rIdReportSettings"), "settings",
                               QStringLiteral("settings.xml"));
            D->SetPart(QString::fromLatin1(DocumentRelsPart), XmlBytes(D->Rels));
        }
    }
    if (D->ContentTypesChanged)
        D->SetPart(QString::fromLatin1(ContentTypesPart), XmlBytes(D->ContentTypes));

    const QString failed = QStringLiteral("Не удалось сохранить отчет \"%1\"").arg(AFileName);
    QFile::remove(AFileName);
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(AFileName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        throw EQvError(failed);
    for (const auto &part : D->Parts) {
        zip_source_t *src =
            zip_source_buffer(zip, part.second.constData(), zip_uint64_t(part.second.size()), 0);
        if (!src || zip_file_add(zip, part.first.toUtf8().constData(), src,
                                 ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            if (src)
                zip_source_free(src);
            zip_discard(zip);
            throw EQvError(failed);
        }
    }
    if (zip_close(zip) != 0) {
        zip_discard(zip);
        throw EQvError(failed);
    }
}

void TWordReport::Activate(const QString &AFileName)
{
    if (!FLoaded)
        return;
    SaveAs(AFileName);
    FCopy.reset();
    OpenReportFile(AFileName);
}

// ---- Tables ----

namespace {

// Schema order of the property elements this unit writes, so that strict readers accept them.
const char *const RunPropsOrder[] = {"w:rStyle",
                                     "w:rFonts",
                                     "w:b",
                                     "w:bCs",
                                     "w:i",
                                     "w:iCs",
                                     "w:caps",
                                     "w:smallCaps",
                                     "w:strike",
                                     "w:dstrike",
                                     "w:outline",
                                     "w:shadow",
                                     "w:emboss",
                                     "w:imprint",
                                     "w:noProof",
                                     "w:snapToGrid",
                                     "w:vanish",
                                     "w:webHidden",
                                     "w:color",
                                     "w:spacing",
                                     "w:w",
                                     "w:kern",
                                     "w:position",
                                     "w:sz",
                                     "w:szCs",
                                     "w:highlight",
                                     "w:u",
                                     "w:effect",
                                     "w:bdr",
                                     "w:shd",
                                     "w:fitText",
                                     "w:vertAlign",
                                     "w:rtl",
                                     "w:cs",
                                     "w:em",
                                     "w:lang",
                                     "w:eastAsianLayout",
                                     "w:specVanish",
                                     "w:oMath",
                                     nullptr};
const char *const ParaPropsOrder[] = {"w:pStyle",
                                      "w:keepNext",
                                      "w:keepLines",
                                      "w:pageBreakBefore",
                                      "w:framePr",
                                      "w:widowControl",
                                      "w:numPr",
                                      "w:suppressLineNumbers",
                                      "w:pBdr",
                                      "w:shd",
                                      "w:tabs",
                                      "w:suppressAutoHyphens",
                                      "w:kinsoku",
                                      "w:wordWrap",
                                      "w:overflowPunct",
                                      "w:topLinePunct",
                                      "w:autoSpaceDE",
                                      "w:autoSpaceDN",
                                      "w:bidi",
                                      "w:adjustRightInd",
                                      "w:snapToGrid",
                                      "w:spacing",
                                      "w:ind",
                                      "w:contextualSpacing",
                                      "w:mirrorIndents",
                                      "w:suppressOverlap",
                                      "w:jc",
                                      "w:textDirection",
                                      "w:textAlignment",
                                      "w:textboxTightWrap",
                                      "w:outlineLvl",
                                      "w:divId",
                                      "w:cnfStyle",
                                      "w:rPr",
                                      "w:sectPr",
                                      "w:pPrChange",
                                      nullptr};
const char *const CellPropsOrder[] = {
    "w:cnfStyle", "w:tcW",     "w:gridSpan",      "w:hMerge",     "w:vMerge", "w:tcBorders", "w:shd",
    "w:noWrap",   "w:tcMar",   "w:textDirection", "w:tcFitText",  "w:vAlign", "w:hideMark",  "w:headers",
    "w:cellIns",  "w:cellDel", "w:cellMerge",     "w:tcPrChange", nullptr};

int PropRank(const char *const *Order, const char *Name)
{
    for (int i = 0; Order[i]; ++i)
        if (std::strcmp(Order[i], Name) == 0)
            return i;
    return 1000;
}

// The child of that name, made at its place in the schema order when missing.
pugi::xml_node OrderedChild(pugi::xml_node Parent, const char *Name, const char *const *Order)
{
    if (pugi::xml_node c = Parent.child(Name))
        return c;
    const int rank = PropRank(Order, Name);
    for (pugi::xml_node c = Parent.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && PropRank(Order, c.name()) > rank)
            return Parent.insert_child_before(Name, c);
    return Parent.append_child(Name);
}

// The properties element that opens a run, paragraph or cell (w:rPr, w:pPr, w:tcPr).
pugi::xml_node LeadingProps(pugi::xml_node Node, const char *Name)
{
    if (pugi::xml_node c = Node.child(Name))
        return c;
    return Node.prepend_child(Name);
}

// The properties of a paragraph's mark.
pugi::xml_node MarkProps(pugi::xml_node Para)
{
    return OrderedChild(LeadingProps(Para, "w:pPr"), "w:rPr", ParaPropsOrder);
}

int CellSpan(pugi::xml_node Tc)
{
    return std::max(1, Tc.child("w:tcPr").child("w:gridSpan").attribute("w:val").as_int(1));
}

int CellGridStart(pugi::xml_node Tc)
{
    int g = 0;
    for (pugi::xml_node c = Tc.previous_sibling("w:tc"); c; c = c.previous_sibling("w:tc"))
        g += CellSpan(c);
    return g;
}

pugi::xml_node CellAtGrid(pugi::xml_node Tr, int Grid)
{
    int g = 0;
    for (pugi::xml_node tc : Tr.children("w:tc")) {
        if (g == Grid)
            return tc;
        g += CellSpan(tc);
    }
    return {};
}

bool CellHasContent(pugi::xml_node Tc)
{
    for (pugi::xml_node c : Tc.children()) {
        if (IsName(c, "w:tbl"))
            return true;
        if (IsName(c, "w:p"))
            for (pugi::xml_node e : c.children())
                if (e.type() == pugi::node_element && !IsName(e, "w:pPr") && HasContent(e))
                    return true;
    }
    return false;
}

// Removes the cell's content, leaving one empty paragraph in the format of its first paragraph and
// first run.
void EmptyCell(pugi::xml_node Tc)
{
    pugi::xml_document keep;
    pugi::xml_node first = Tc.child("w:p");
    pugi::xml_node ppr = first.child("w:pPr") ? keep.append_copy(first.child("w:pPr")) : pugi::xml_node();
    pugi::xml_node runProps = first.child("w:r").child("w:rPr");
    for (pugi::xml_node c = Tc.first_child(); c;) {
        pugi::xml_node n = c.next_sibling();
        if (!IsName(c, "w:tcPr"))
            Tc.remove_child(c);
        c = n;
    }
    pugi::xml_node p = Tc.append_child("w:p");
    if (ppr)
        p.append_copy(ppr);
    if (runProps && !p.child("w:pPr").child("w:rPr")) {
        pugi::xml_node mark = MarkProps(p);
        for (pugi::xml_node c : runProps.children())
            mark.append_copy(c);
    }
}

// Moves the content of From into To: paragraphs of an empty cell are not carried, and an empty To
// gives way to From's content.
void MoveCellContent(pugi::xml_node From, pugi::xml_node To)
{
    if (!CellHasContent(From))
        return;
    if (!CellHasContent(To))
        for (pugi::xml_node c = To.first_child(); c;) {
            pugi::xml_node n = c.next_sibling();
            if (!IsName(c, "w:tcPr"))
                To.remove_child(c);
            c = n;
        }
    for (pugi::xml_node c = From.first_child(); c;) {
        pugi::xml_node n = c.next_sibling();
        if (!IsName(c, "w:tcPr"))
            To.append_move(c);
        c = n;
    }
}

const char *VAlignName(TWordVAlign A)
{
    switch (A) {
    case TWordVAlign::Center:
        return "center";
    case TWordVAlign::Bottom:
        return "bottom";
    case TWordVAlign::Top:
        break;
    }
    return "top";
}

void SetCellVAlign(pugi::xml_node Tc, TWordVAlign A)
{
    pugi::xml_node v = OrderedChild(LeadingProps(Tc, "w:tcPr"), "w:vAlign", CellPropsOrder);
    v.remove_attribute("w:val");
    v.append_attribute("w:val") = VAlignName(A);
}

TWordVAlign CellVAlign(pugi::xml_node Tc)
{
    const std::string v = Tc.child("w:tcPr").child("w:vAlign").attribute("w:val").value();
    return v == "center" ? TWordVAlign::Center : v == "bottom" ? TWordVAlign::Bottom : TWordVAlign::Top;
}

// The body's tables in document order (nested ones excluded, as the word processor counts them).
std::vector<pugi::xml_node> BodyTables(pugi::xml_node Body)
{
    std::vector<pugi::xml_node> out;
    for (pugi::xpath_node x : Body.select_nodes(".//w:tbl[not(ancestor::w:tbl)]"))
        out.push_back(x.node());
    return out;
}

// The usable width of the page in twips: the body's section, else A4 with usual margins.
int TextWidthTwips(pugi::xml_node Body)
{
    if (pugi::xml_node sect = Body.child("w:sectPr")) {
        const int w = sect.child("w:pgSz").attribute("w:w").as_int(0);
        const int l = sect.child("w:pgMar").attribute("w:left").as_int(0);
        const int r = sect.child("w:pgMar").attribute("w:right").as_int(0);
        if (w > l + r)
            return w - l - r;
    }
    return 9355;
}

} // namespace

int TWordTable::Rows() const
{
    if (!IsValid())
        return 0;
    int n = 0;
    for (pugi::xml_node tr : pugi::xml_node(FNode).children("w:tr"))
        (void)tr, ++n;
    return n;
}

int TWordTable::Columns() const
{
    if (!IsValid())
        return 0;
    int n = 0;
    for (pugi::xml_node g : pugi::xml_node(FNode).child("w:tblGrid").children("w:gridCol"))
        (void)g, ++n;
    if (n == 0) // no grid: the widest row
        for (pugi::xml_node tr : pugi::xml_node(FNode).children("w:tr")) {
            int w = 0;
            for (pugi::xml_node tc : tr.children("w:tc"))
                w += CellSpan(tc);
            n = std::max(n, w);
        }
    return n;
}

int TWordTable::CellsInRow(int Row) const
{
    if (!IsValid())
        return 0;
    int r = 0;
    for (pugi::xml_node tr : pugi::xml_node(FNode).children("w:tr"))
        if (++r == Row) {
            int n = 0;
            for (pugi::xml_node tc : tr.children("w:tc"))
                (void)tc, ++n;
            return n;
        }
    return 0;
}

std::pair<int, int> TWordTable::CellRange(int Row, int Column) const
{
    if (!IsValid())
        throw EQvError(QStringLiteral("Таблица отчета не найдена"));
    return FReport->CellStoryRange(FReport->CellNode(pugi::xml_node(FNode), Row, Column));
}

QString TWordTable::CellText(int Row, int Column) const
{
    const auto range = CellRange(Row, Column);
    return FReport->FText.mid(range.first, range.second - range.first);
}

void TWordTable::SetCellText(int Row, int Column, const QString &AText)
{
    const auto range = CellRange(Row, Column);
    FReport->ReplaceRange(range.first, range.second, AText);
    FReport->SetSelection(FReport->FSelEnd, FReport->FSelEnd);
}

void TWordTable::SelectCell(int Row, int Column)
{
    const auto range = CellRange(Row, Column);
    FReport->SetSelection(range.first, range.second);
}

void TWordTable::SelectRow(int Row)
{
    CellRange(Row, 1); // raises for a row that is not there
    const pugi::xml_node tr = FReport->CellNode(pugi::xml_node(FNode), Row, 1).parent();
    const auto range = FReport->D->RangeOf(tr);
    FReport->SetSelection(range.first, range.second + 1);
}

void TWordTable::Select()
{
    if (!IsValid())
        throw EQvError(QStringLiteral("Таблица отчета не найдена"));
    const auto range = FReport->D->RangeOf(pugi::xml_node(FNode));
    FReport->SetSelection(range.first, range.second);
}

void TWordTable::Merge(int Row, int Column, int ToRow, int ToColumn)
{
    if (!IsValid())
        throw EQvError(QStringLiteral("Таблица отчета не найдена"));
    const pugi::xml_node tbl(FNode);
    pugi::xml_node first = FReport->CellNode(tbl, Row, Column);
    pugi::xml_node last = FReport->CellNode(tbl, ToRow, ToColumn);
    const int r1 = std::min(Row, ToRow), r2 = std::max(Row, ToRow);
    const int g1 = std::min(CellGridStart(first), CellGridStart(last));
    const int g2 = std::max(CellGridStart(first) + CellSpan(first), CellGridStart(last) + CellSpan(last));
    std::vector<pugi::xml_node> rows;
    int r = 0;
    for (pugi::xml_node tr : tbl.children("w:tr"))
        if (++r >= r1 && r <= r2)
            rows.push_back(tr);
    // Check the whole rectangle before touching anything: every row must have cells on its edges.
    for (pugi::xml_node tr : rows) {
        pugi::xml_node a = CellAtGrid(tr, g1);
        int end = g1;
        for (pugi::xml_node c = a; c && end < g2; c = c.next_sibling("w:tc"))
            end += CellSpan(c);
        if (!a || end != g2)
            throw EQvError(QStringLiteral("Ячейки таблицы отчета (%1, %2) и (%3, %4) нельзя объединить")
                               .arg(Row)
                               .arg(Column)
                               .arg(ToRow)
                               .arg(ToColumn));
    }
    // Across: every row of the rectangle becomes one cell.
    std::vector<pugi::xml_node> heads;
    for (pugi::xml_node tr : rows) {
        pugi::xml_node head = CellAtGrid(tr, g1);
        int span = CellSpan(head);
        int width = head.child("w:tcPr").child("w:tcW").attribute("w:w").as_int(0);
        while (span < g2 - g1) {
            pugi::xml_node next = head.next_sibling("w:tc");
            MoveCellContent(next, head);
            span += CellSpan(next);
            width += next.child("w:tcPr").child("w:tcW").attribute("w:w").as_int(0);
            tr.remove_child(next);
        }
        if (span > 1) {
            pugi::xml_node tcpr = LeadingProps(head, "w:tcPr");
            pugi::xml_node gs = OrderedChild(tcpr, "w:gridSpan", CellPropsOrder);
            gs.remove_attribute("w:val");
            gs.append_attribute("w:val") = span;
            if (pugi::xml_node w = tcpr.child("w:tcW"); w && width > 0) {
                w.remove_attribute("w:w");
                w.prepend_attribute("w:w") = width;
            }
        }
        heads.push_back(head);
    }
    // Downwards: the first row's cell starts a vertical merge that the others continue.
    if (heads.size() > 1) {
        for (size_t i = 1; i < heads.size(); ++i) {
            MoveCellContent(heads[i], heads[0]);
            if (!heads[i].child("w:p") && !heads[i].child("w:tbl"))
                heads[i].append_child("w:p");
            pugi::xml_node vm = OrderedChild(LeadingProps(heads[i], "w:tcPr"), "w:vMerge", CellPropsOrder);
            vm.remove_attribute("w:val");
        }
        pugi::xml_node vm = OrderedChild(LeadingProps(heads[0], "w:tcPr"), "w:vMerge", CellPropsOrder);
        vm.remove_attribute("w:val");
        vm.append_attribute("w:val") = "restart";
    }
    FReport->RebuildNodes(rows.front(), rows.back());
    const auto range = FReport->CellStoryRange(heads[0]);
    FReport->SetSelection(range.first, range.first);
}

void TWordTable::AddColumn(TWordVAlign AVAlign)
{
    if (!IsValid())
        throw EQvError(QStringLiteral("Таблица отчета не найдена"));
    const pugi::xml_node tbl(FNode);
    pugi::xml_node grid = tbl.child("w:tblGrid");
    if (pugi::xml_node col = grid.last_child())
        grid.insert_copy_after(col, col);
    for (pugi::xml_node tr : tbl.children("w:tr")) {
        pugi::xml_node last = tr.last_child();
        while (last && !IsName(last, "w:tc"))
            last = last.previous_sibling();
        if (!last)
            continue;
        pugi::xml_node copy = tr.insert_copy_after(last, last);
        copy.child("w:tcPr").remove_child("w:gridSpan");
        if (pugi::xml_node span = last.child("w:tcPr").child("w:gridSpan")) {
            // The new cell covers one grid column: its width is that column's.
            if (pugi::xml_node w = copy.child("w:tcPr").child("w:tcW"))
                w.attribute("w:w").set_value(w.attribute("w:w").as_int(0) /
                                             std::max(1, span.attribute("w:val").as_int(1)));
        }
        EmptyCell(copy);
        SetCellVAlign(copy, AVAlign);
    }
    // Keep the table within the text width.
    int total = 0;
    for (pugi::xml_node g : grid.children("w:gridCol"))
        total += g.attribute("w:w").as_int(0);
    const int width = TextWidthTwips(FReport->D->Body());
    if (total > width) {
        auto scale = [&](pugi::xml_attribute A) { A.set_value(int(qint64(A.as_int(0)) * width / total)); };
        for (pugi::xml_node g : grid.children("w:gridCol"))
            scale(g.attribute("w:w"));
        for (pugi::xml_node tr : tbl.children("w:tr"))
            for (pugi::xml_node tc : tr.children("w:tc"))
                if (pugi::xml_node w = tc.child("w:tcPr").child("w:tcW");
                    w && std::strcmp(w.attribute("w:type").value(), "dxa") == 0)
                    scale(w.attribute("w:w"));
        if (pugi::xml_node w = tbl.child("w:tblPr").child("w:tblW");
            w && std::strcmp(w.attribute("w:type").value(), "dxa") == 0)
            w.attribute("w:w").set_value(width);
    }
    FReport->RebuildNode(tbl);
}

TWordVAlign TWordTable::CellVerticalAlignment(int Row, int Column) const
{
    if (!IsValid())
        throw EQvError(QStringLiteral("Таблица отчета не найдена"));
    return CellVAlign(FReport->CellNode(pugi::xml_node(FNode), Row, Column));
}

void TWordTable::SetCellVerticalAlignment(int Row, int Column, TWordVAlign AVAlign)
{
    if (!IsValid())
        throw EQvError(QStringLiteral("Таблица отчета не найдена"));
    SetCellVAlign(FReport->CellNode(pugi::xml_node(FNode), Row, Column), AVAlign);
}

TWordTable TWordTable::Next() const
{
    if (!IsValid())
        return {};
    const std::vector<pugi::xml_node> tables = BodyTables(FReport->D->Body());
    for (size_t i = 0; i + 1 < tables.size(); ++i)
        if (tables[i].internal_object() == FNode)
            return TWordTable(FReport, tables[i + 1].internal_object());
    return {};
}

int TWordTable::Index() const
{
    if (!IsValid())
        return 0;
    const std::vector<pugi::xml_node> tables = BodyTables(FReport->D->Body());
    for (size_t i = 0; i < tables.size(); ++i)
        if (tables[i].internal_object() == FNode)
            return int(i) + 1;
    return 0;
}

TWordTable TWordTable::CopyAfter()
{
    if (!IsValid())
        throw EQvError(QStringLiteral("Таблица отчета не найдена"));
    const pugi::xml_node tbl(FNode);
    pugi::xml_node blank = tbl.parent().insert_child_after("w:p", tbl);
    SetNodeText(blank.append_child("w:r").append_child("w:t"), QStringLiteral("  "));
    pugi::xml_node copy = tbl.parent().insert_copy_after(tbl, blank);
    for (pugi::xpath_node x : copy.select_nodes(".//wp:docPr"))
        x.node().attribute("id").set_value(FReport->D->NextDrawingId++);
    FReport->RebuildNode(tbl);
    return TWordTable(FReport, copy.internal_object());
}

void TWordTable::InsertPageBreakBefore()
{
    if (!IsValid())
        throw EQvError(QStringLiteral("Таблица отчета не найдена"));
    // The first row's paragraphs break the page: the table moves to a new page whole, and the
    // paragraph before it stays where it was.
    pugi::xml_node tr = pugi::xml_node(FNode).child("w:tr");
    for (pugi::xml_node tc : tr.children("w:tc"))
        for (pugi::xml_node p : tc.children("w:p"))
            OrderedChild(LeadingProps(p, "w:pPr"), "w:pageBreakBefore", ParaPropsOrder);
}

pugi::xml_node TWordReport::CellNode(pugi::xml_node ATable, int Row, int Column) const
{
    int r = 0;
    for (pugi::xml_node tr : ATable.children("w:tr"))
        if (++r == Row) {
            int c = 0;
            for (pugi::xml_node tc : tr.children("w:tc"))
                if (++c == Column)
                    return tc;
            break;
        }
    throw EQvError(QStringLiteral("В таблице отчета нет ячейки (%1, %2)").arg(Row).arg(Column));
}

std::pair<int, int> TWordReport::CellStoryRange(pugi::xml_node ACell) const
{
    return D->RangeOf(ACell);
}

int TWordReport::TablesCount() const
{
    return FLoaded ? int(BodyTables(D->Body()).size()) : 0;
}

TWordTable TWordReport::Table(int Index)
{
    const std::vector<pugi::xml_node> tables =
        FLoaded ? BodyTables(D->Body()) : std::vector<pugi::xml_node>();
    if (Index < 1 || Index > int(tables.size()))
        throw EQvError(QStringLiteral("В отчете нет таблицы %1").arg(Index));
    return TWordTable(this, tables[size_t(Index - 1)].internal_object());
}

TWordTable TWordReport::AddTable(int ARows, int AColumns, const std::vector<int> &AWidths)
{
    if (!FLoaded)
        return {};
    if (ARows < 1 || AColumns < 1 || ARows > 32767 || AColumns > 63)
        throw EQvError(
            QStringLiteral("Недопустимый размер таблицы отчета: %1 x %2").arg(ARows).arg(AColumns));
    // The font of the selected text, or of the mark where the selection stands.
    pugi::xml_document keep;
    pugi::xml_node runProps = D->RunAt(FSelStart).child("w:rPr");
    if (!runProps && FSelStart < int(D->Story.size()))
        runProps = D->Story[size_t(FSelStart)].Para.child("w:pPr").child("w:rPr");
    if (runProps)
        keep.append_copy(runProps);
    const int at = FSelStart;
    DeleteRange(FSelStart, FSelEnd);
    if (D->Story.empty())
        return {};
    const TStoryPos pos = D->Story[size_t(std::min(at, int(D->Story.size()) - 1))];
    pugi::xml_node host = pos.Para;
    if (!host)
        throw EQvError(QStringLiteral("Таблицу отчета нельзя вставить в конец строки таблицы"));
    // Split the host paragraph: what precedes the selection stays before the table.
    pugi::xml_node split = D->InsertionPoint(std::min(at, int(D->Story.size()) - 1));
    bool before = false;
    for (pugi::xml_node c = host.first_child(); c && c != split; c = c.next_sibling())
        before |= c.type() == pugi::node_element && !IsName(c, "w:pPr") && HasContent(c);
    pugi::xml_node anchor; // the table goes before this paragraph
    if (!before) {
        anchor = host;
    } else {
        pugi::xml_node tail = host.parent().insert_child_after("w:p", host);
        if (pugi::xml_node ppr = host.child("w:pPr")) {
            tail.append_copy(ppr);
            host.child("w:pPr").remove_child("w:sectPr"); // the section ends with the last half
        }
        while (split) {
            pugi::xml_node n = split.next_sibling();
            tail.append_move(split);
            split = n;
        }
        anchor = tail;
    }
    const int textWidth = TextWidthTwips(D->Body());
    std::vector<int> widths(size_t(AColumns), textWidth / AColumns);
    for (size_t i = 0; i < AWidths.size() && i < widths.size(); ++i)
        widths[i] = std::max(1, AWidths[i]);
    int total = 0;
    for (int w : widths)
        total += w;
    pugi::xml_node tbl = anchor.parent().insert_child_before("w:tbl", anchor);
    pugi::xml_node tblPr = tbl.append_child("w:tblPr");
    pugi::xml_node tblW = tblPr.append_child("w:tblW");
    tblW.append_attribute("w:w") = total;
    tblW.append_attribute("w:type") = "dxa";
    pugi::xml_node borders = tblPr.append_child("w:tblBorders");
    for (const char *side : {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"}) {
        pugi::xml_node b = borders.append_child(side);
        b.append_attribute("w:val") = "single";
        b.append_attribute("w:sz") = 4;
        b.append_attribute("w:space") = 0;
        b.append_attribute("w:color") = "auto";
    }
    tblPr.append_child("w:tblLayout").append_attribute("w:type") = "fixed";
    pugi::xml_node mar = tblPr.append_child("w:tblCellMar");
    for (const char *side : {"w:left", "w:right"}) {
        pugi::xml_node m = mar.append_child(side);
        m.append_attribute("w:w") = 108;
        m.append_attribute("w:type") = "dxa";
    }
    pugi::xml_node grid = tbl.append_child("w:tblGrid");
    for (int w : widths)
        grid.append_child("w:gridCol").append_attribute("w:w") = w;
    // The cell paragraph: the host's format without what belongs to the host alone.
    pugi::xml_document cellPara;
    pugi::xml_node p = cellPara.append_child("w:p");
    if (pugi::xml_node ppr = host.child("w:pPr")) {
        pugi::xml_node copy = p.append_copy(ppr);
        for (const char *own : {"w:sectPr", "w:numPr", "w:pageBreakBefore", "w:keepNext", "w:framePr",
                                "w:outlineLvl", "w:rPr", "w:pPrChange"})
            copy.remove_child(own);
    }
    // Cell text starts at the cell's edge, without the body's first-line indent.
    pugi::xml_node ind = OrderedChild(LeadingProps(p, "w:pPr"), "w:ind", ParaPropsOrder);
    for (const char *a : {"w:left", "w:start", "w:firstLine", "w:hanging"})
        ind.remove_attribute(a);
    ind.append_attribute("w:left") = 0;
    ind.append_attribute("w:firstLine") = 0;
    if (pugi::xml_node rpr = keep.child("w:rPr")) {
        pugi::xml_node mark = MarkProps(p);
        for (pugi::xml_node c : rpr.children())
            mark.append_copy(c);
    }
    for (int r = 0; r < ARows; ++r) {
        pugi::xml_node tr = tbl.append_child("w:tr");
        for (int c = 0; c < AColumns; ++c) {
            pugi::xml_node tc = tr.append_child("w:tc");
            pugi::xml_node tcW = tc.append_child("w:tcPr").append_child("w:tcW");
            tcW.append_attribute("w:w") = widths[size_t(c)];
            tcW.append_attribute("w:type") = "dxa";
            tc.append_copy(p);
        }
    }
    RebuildNode(tbl);
    const auto range = CellStoryRange(tbl.child("w:tr").child("w:tc"));
    SetSelection(range.first, range.first);
    return TWordTable(this, tbl.internal_object());
}

namespace {

// The innermost cell holding the story position, or empty.
pugi::xml_node CellOfPos(const TStoryPos &P)
{
    if (P.Kind == TPosKind::CellEnd)
        return IsName(P.Node, "w:tc") ? P.Node : pugi::xml_node();
    for (pugi::xml_node n = P.Para.parent(); n; n = n.parent())
        if (IsName(n, "w:tc"))
            return n;
    return {};
}

} // namespace

TWordTable TWordReport::SelectionTable()
{
    if (!FLoaded || FSelStart >= int(D->Story.size()))
        return {};
    const TStoryPos &p = D->Story[size_t(FSelStart)];
    pugi::xml_node row =
        p.Kind == TPosKind::CellEnd && IsName(p.Node, "w:tr") ? p.Node : CellOfPos(p).parent();
    if (!row)
        return {};
    return TWordTable(this, row.parent().internal_object());
}

int TWordReport::SelectionRow() const
{
    if (!FLoaded || FSelStart >= int(D->Story.size()))
        return 0;
    const TStoryPos &p = D->Story[size_t(FSelStart)];
    pugi::xml_node row =
        p.Kind == TPosKind::CellEnd && IsName(p.Node, "w:tr") ? p.Node : CellOfPos(p).parent();
    if (!row)
        return 0;
    int n = 1;
    for (pugi::xml_node r = row.previous_sibling("w:tr"); r; r = r.previous_sibling("w:tr"))
        ++n;
    return n;
}

int TWordReport::SelectionColumn() const
{
    if (!FLoaded || FSelStart >= int(D->Story.size()))
        return 0;
    pugi::xml_node cell = CellOfPos(D->Story[size_t(FSelStart)]);
    if (!cell)
        return 0;
    int n = 1;
    for (pugi::xml_node c = cell.previous_sibling("w:tc"); c; c = c.previous_sibling("w:tc"))
        ++n;
    return n;
}

bool TWordReport::InsertRowsBelow(int ACount)
{
    if (!FLoaded || ACount < 1)
        return false;
    const int at = FSelEnd > FSelStart ? FSelEnd - 1 : FSelStart;
    if (at >= int(D->Story.size()))
        return false;
    const TStoryPos &p = D->Story[size_t(at)];
    pugi::xml_node row =
        p.Kind == TPosKind::CellEnd && IsName(p.Node, "w:tr") ? p.Node : CellOfPos(p).parent();
    if (!row)
        return false;
    pugi::xml_node last = row;
    for (int i = 0; i < ACount; ++i) {
        last = row.parent().insert_copy_after(row, last);
        last.child("w:trPr").remove_child("w:tblHeader"); // a body row does not repeat on each page
        for (pugi::xml_node tc : last.children("w:tc")) {
            tc.child("w:tcPr").remove_child("w:vMerge");
            EmptyCell(tc);
        }
    }
    pugi::xml_node first = row.next_sibling("w:tr");
    RebuildNode(row);
    const int start = D->RangeOf(first).first;
    const int end = D->RangeOf(last).second + 1;
    SetSelection(start, end);
    return true;
}

void TWordReport::ApplyToSelection(const std::function<void(pugi::xml_node Props, bool IsRun)> &AProc)
{
    if (!FLoaded || D->Story.empty())
        return;
    // Runs are split at the selection's edges, the end first so that the start's nodes stay valid.
    const int start = FSelStart, end = FSelEnd;
    if (end > start) {
        if (end < int(D->Story.size()))
            D->InsertionPoint(end);
        D->InsertionPoint(start);
        RebuildRange(start, end);
        SetSelection(start, end);
    }
    const int last = std::min(std::max(end, start + 1), int(D->Story.size()));
    pugi::xml_node_struct *previousRun = nullptr;
    for (int i = std::min(start, last - 1); i < last; ++i) {
        const TStoryPos &p = D->Story[size_t(i)];
        if (p.Kind == TPosKind::Char || p.Kind == TPosKind::Tab) {
            pugi::xml_node run = p.Node.parent();
            if (run.internal_object() != previousRun)
                AProc(LeadingProps(run, "w:rPr"), true);
            previousRun = run.internal_object();
        } else if (p.Para && (i < end || end == start)) {
            AProc(p.Para, false);
        }
    }
    // A collapsed selection inside text: the paragraph's mark takes the format too.
    if (end == start && start < int(D->Story.size()) && D->Story[size_t(start)].Kind == TPosKind::Char)
        AProc(D->Story[size_t(start)].Para, false);
}

namespace {

void SetToggle(pugi::xml_node RunProps, const char *Name, bool On)
{
    pugi::xml_node t = OrderedChild(RunProps, Name, RunPropsOrder);
    t.remove_attribute("w:val");
    if (!On)
        t.append_attribute("w:val") = "0";
}

} // namespace

void TWordReport::SetSelectionBold(bool AOn)
{
    ApplyToSelection(
        [AOn](pugi::xml_node Props, bool IsRun) { SetToggle(IsRun ? Props : MarkProps(Props), "w:b", AOn); });
}

void TWordReport::SetSelectionItalic(bool AOn)
{
    ApplyToSelection(
        [AOn](pugi::xml_node Props, bool IsRun) { SetToggle(IsRun ? Props : MarkProps(Props), "w:i", AOn); });
}

void TWordReport::SetSelectionFontSize(int AHalfPoints)
{
    ApplyToSelection([AHalfPoints](pugi::xml_node Props, bool IsRun) {
        for (const char *name : {"w:sz", "w:szCs"}) {
            pugi::xml_node n = OrderedChild(IsRun ? Props : MarkProps(Props), name, RunPropsOrder);
            n.remove_attribute("w:val");
            n.append_attribute("w:val") = AHalfPoints;
        }
    });
}

void TWordReport::SetSelectionAlignment(TWordAlign AAlign)
{
    static const char *const names[] = {"left", "center", "right", "both"};
    const char *value = names[int(AAlign)];
    ApplyToSelection([value](pugi::xml_node Props, bool IsRun) {
        if (IsRun)
            return;
        pugi::xml_node jc = OrderedChild(LeadingProps(Props, "w:pPr"), "w:jc", ParaPropsOrder);
        jc.remove_attribute("w:val");
        jc.append_attribute("w:val") = value;
    });
}

void TWordReport::SetSelectionSingleSpacing()
{
    ApplyToSelection([](pugi::xml_node Props, bool IsRun) {
        if (IsRun)
            return;
        pugi::xml_node sp = OrderedChild(LeadingProps(Props, "w:pPr"), "w:spacing", ParaPropsOrder);
        for (const char *a :
             {"w:before", "w:after", "w:line", "w:lineRule", "w:beforeAutospacing", "w:afterAutospacing"})
            sp.remove_attribute(a);
        sp.append_attribute("w:before") = 0;
        sp.append_attribute("w:after") = 0;
        sp.append_attribute("w:line") = 240;
        sp.append_attribute("w:lineRule") = "auto";
    });
}

std::vector<pugi::xml_node> TWordReport::SelectionCells() const
{
    std::vector<pugi::xml_node> cells;
    if (!FLoaded)
        return cells;
    const int last = std::min(std::max(FSelEnd, FSelStart + 1), int(D->Story.size()));
    for (int i = FSelStart; i < last; ++i) {
        pugi::xml_node c = CellOfPos(D->Story[size_t(i)]);
        if (c && (cells.empty() || cells.back() != c) &&
            std::find(cells.begin(), cells.end(), c) == cells.end())
            cells.push_back(c);
    }
    return cells;
}

TWordVAlign TWordReport::SelectionCellsVerticalAlignment() const
{
    const std::vector<pugi::xml_node> cells = SelectionCells();
    return cells.empty() ? TWordVAlign::Top : CellVAlign(cells.front());
}

void TWordReport::SetSelectionCellsVerticalAlignment(TWordVAlign AVAlign)
{
    for (pugi::xml_node c : SelectionCells())
        SetCellVAlign(c, AVAlign);
}

void TWordReport::TypeText(const QString &AText)
{
    if (!FLoaded)
        return;
    ReplaceRange(FSelStart, FSelEnd, AText);
    SetSelection(FSelEnd, FSelEnd);
}

void TWordReport::TypeParagraph()
{
    if (!FLoaded)
        return;
    DeleteRange(FSelStart, FSelEnd);
    const int at = FSelStart;
    if (at >= int(D->Story.size()))
        return;
    pugi::xml_node para = D->Story[size_t(at)].Para;
    if (!para)
        return;
    pugi::xml_node split = D->InsertionPoint(at);
    pugi::xml_node fresh = para.parent().insert_child_after("w:p", para);
    if (pugi::xml_node ppr = para.child("w:pPr")) {
        fresh.append_copy(ppr);
        ppr.remove_child("w:sectPr"); // the section ends with the second half
    }
    while (split) {
        pugi::xml_node n = split.next_sibling();
        fresh.append_move(split);
        split = n;
    }
    RebuildRange(at, at);
    SetSelection(at + 1, at + 1);
}

void TWordReport::InsertFloatAsExpRecord(TWordTable ATable, int Row, int Column, double Value,
                                         const QString &AMask)
{
    if (!FLoaded)
        return;
    if (ATable.FReport != this)
        throw EQvError(QStringLiteral("Таблица отчета не найдена"));
    ATable.SelectCell(Row, Column);
    InsertFloatAsExpRecord(Value, AMask);
}

namespace {

void HeaderTextOf(pugi::xml_node Node, QString &Text)
{
    for (pugi::xml_node c : Node.children()) {
        if (c.type() != pugi::node_element)
            continue;
        if (IsName(c, "w:t")) {
            Text += NodeText(c);
        } else if (IsName(c, "w:tab")) {
            Text += u'\t';
        } else if (IsName(c, "w:br") || IsName(c, "w:cr")) {
            Text += u'\v';
        } else if (IsName(c, "w:p")) {
            HeaderTextOf(c, Text);
            Text += u'\r';
        } else if (IsName(c, "w:tc")) {
            HeaderTextOf(c, Text);
            if (Text.endsWith(u'\r'))
                Text.chop(1);
            Text += u'\a';
        } else if (!IsName(c, "w:drawing") && !IsName(c, "w:pict") && !IsName(c, "w:instrText") &&
                   !IsName(c, "w:delText") && !IsName(c, "w:pPr") && !IsName(c, "w:rPr") &&
                   !IsName(c, "w:object")) {
            HeaderTextOf(c, Text);
        }
    }
}

} // namespace

QString TWordReport::FirstSectionHeaderText() const
{
    if (!FLoaded)
        return QString();
    // The first section ends with the first paragraph carrying section settings, else it is the
    // body's own.
    pugi::xml_node sect = D->Body().select_node(".//w:p/w:pPr/w:sectPr").node();
    if (!sect)
        sect = D->Body().child("w:sectPr");
    const pugi::xml_node ref = sect.find_child_by_attribute("w:headerReference", "w:type", "default");
    if (!ref)
        return QString();
    const pugi::xml_node rel = D->Rels.document_element().find_child_by_attribute(
        "Relationship", "Id", ref.attribute("r:id").value());
    QString target = QString::fromUtf8(rel.attribute("Target").value());
    if (target.isEmpty())
        return QString();
    target = target.startsWith(u'/') ? target.mid(1) : QStringLiteral("word/") + target;
    const QByteArray *bytes = D->Part(target);
    pugi::xml_document header;
    if (!bytes || !header.load_buffer(bytes->constData(), size_t(bytes->size()), XmlParseFlags))
        return QString();
    QString text;
    HeaderTextOf(header.document_element(), text);
    if (text.endsWith(u'\r'))
        text.chop(1);
    return text;
}

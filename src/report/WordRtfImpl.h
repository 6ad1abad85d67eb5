#pragma once
// The inside of the report document, shared by the files that make it up: WordPackage.cpp (the
// ZIP package, its parts and relationships), WordStory.cpp (the main story kept in step with the
// XML), WordRtf.cpp (the selection and the edits made at it), WordTables.cpp (tables and cells) and
// WordSubTemplate.cpp (another package's body inserted with its pictures, lists and styles).
#include "base/ZipArchive.h"
#include "base/xml/u_XmlDocument.h"
#include "report/WordRtf.h"

#include <QByteArray>
#include <QHash>
#include <QSize>
#include <QString>

#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace wordml {

inline constexpr char DocumentPart[] = "word/document.xml";
inline constexpr char ContentTypesPart[] = "[Content_Types].xml";
inline constexpr char DocumentRelsPart[] = "word/_rels/document.xml.rels";
inline constexpr char SettingsPart[] = "word/settings.xml";
inline constexpr unsigned XmlParseFlags =
    pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata;

// How the main story is kept. The body is walked once into blocks, one per child of the body that
// holds story (a paragraph, a table, a content wrapper), each with its positions (TStorySeg: the
// characters of one w:t, or one tab, break or mark) and the ranges of its cells, rows and tables.
// An edit changes the XML and then has the story walked again around what it touched
// (TWordReport::RebuildRange and RebuildNodes): the blocks holding the edit and one more on each
// side, while the blocks outside keep their story and only move; new nodes of the body (a table
// just added) are walked between the blocks next to them. A body table keeps its story by rows,
// positions counted from each row's start, so an edit in a table walks again only its rows (and
// rows it added next to them) and costs the same however long the table is; the rows after the
// edit take its change of length when an edit reaches them (TStoryBlock::ShiftFrom). Code that
// edits the XML asks for the walk of what it changed rather than patching positions, and asks for
// cell and row ranges again after an edit (nodes stay valid, positions move).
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
    int Start = 0; // in its block, or in its row for a body table
    int Length = 1;
    int Offset = 0; // of the first character in the w:t text
    pugi::xml_node Node;
    pugi::xml_node Para;
    bool operator==(const TStorySeg &) const = default;
};

// A table by node that takes a pointer's room until something is put in: most blocks of a story
// (paragraphs) have no cells, and a story keeps one block per paragraph.
template <typename TValue> class TLazyNodeMap {
public:
    using TMap = std::unordered_map<pugi::xml_node_struct *, TValue>;
    using const_iterator = typename TMap::const_iterator;

    TValue &operator[](pugi::xml_node_struct *AKey)
    {
        if (!FMap)
            FMap = std::make_unique<TMap>();
        return (*FMap)[AKey];
    }
    const_iterator find(pugi::xml_node_struct *AKey) const { return Map().find(AKey); }
    const_iterator end() const { return Map().end(); }
    void erase(pugi::xml_node_struct *AKey)
    {
        if (FMap)
            FMap->erase(AKey);
    }
    bool operator==(const TLazyNodeMap &A) const { return Map() == A.Map(); }

private:
    const TMap &Map() const
    {
        static const TMap empty;
        return FMap ? *FMap : empty;
    }
    std::unique_ptr<TMap> FMap;
};

// The story ranges of the cells, rows and tables of a block or row, by node. Most blocks
// (paragraphs) have none and a row about as many as its cells, so they are a list made with the
// first range and sorted when first looked up (each node is walked, and set, once).
class TStoryRanges {
public:
    using TEntry = std::pair<pugi::xml_node_struct *, std::pair<int, int>>;

    void Set(pugi::xml_node_struct *AKey, std::pair<int, int> ARange)
    {
        if (!FList)
            FList = std::make_unique<std::vector<TEntry>>();
        FList->emplace_back(AKey, ARange);
        FSorted = FList->size() < 2;
    }
    // The range of the node, or null.
    const std::pair<int, int> *Find(pugi::xml_node_struct *AKey) const
    {
        if (!FList)
            return nullptr;
        Sort();
        const auto it =
            std::lower_bound(FList->begin(), FList->end(), AKey,
                             [](const TEntry &E, pugi::xml_node_struct *K) { return E.first < K; });
        return it != FList->end() && it->first == AKey ? &it->second : nullptr;
    }
    void Erase(pugi::xml_node_struct *AKey)
    {
        if (!FList)
            return;
        std::erase_if(*FList, [AKey](const TEntry &E) { return E.first == AKey; });
    }
    bool operator==(const TStoryRanges &A) const
    {
        Sort();
        A.Sort();
        const size_t n = FList ? FList->size() : 0, m = A.FList ? A.FList->size() : 0;
        return n == m && (n == 0 || *FList == *A.FList);
    }

private:
    void Sort() const
    {
        if (FSorted || !FList)
            return;
        std::sort(FList->begin(), FList->end(),
                  [](const TEntry &X, const TEntry &Y) { return X.first < Y.first; });
        FSorted = true;
    }
    mutable std::unique_ptr<std::vector<TEntry>> FList;
    mutable bool FSorted = true;
};

// One row of a body table. Its positions and the ranges of its cells (and of tables nested in them)
// count from the row's start, so that an edit in the row walks it again and leaves the other rows
// as they are.
struct TStoryRow {
    pugi::xml_node_struct *Node = nullptr; // the w:tr
    int Start = 0;  // in the block, before the block's pending shift (TStoryBlock::RowStart)
    int Length = 0; // with the row end mark
    std::vector<TStorySeg> Segs;
    TStoryRanges Ranges;
};

// The story of one child of the body (a paragraph or a table). An edit walks again only the blocks
// it touched, so the story follows a long document at the cost of the edit, not of the document.
// A body table keeps its story by rows, so an edit in a table costs the same however long it is.
struct TStoryBlock {
    pugi::xml_node Node;
    int Start = 0; // in the story
    int Length = 0;
    // Any other block: its positions, and the cells, rows ([first, end mark]) and tables
    // ([first, last + 1)) in it, from the block's start.
    std::vector<TStorySeg> Segs;
    TStoryRanges Ranges;
    // A body table: its rows in order (every w:tr child), and a row's index by its node.
    std::vector<TStoryRow> Rows;
    TLazyNodeMap<size_t> RowIndex;
    // The rows from ShiftFrom on start ShiftBy later than their Start says. An edit that changes a
    // row's length moves the rows after it here at once; they take the shift when an edit reaches
    // them, so filling a table from top to bottom never walks the rows below.
    size_t ShiftFrom = SIZE_MAX;
    int ShiftBy = 0;

    bool IsTable() const { return !Rows.empty(); }
    int RowStart(size_t Row) const { return Rows[Row].Start + (Row >= ShiftFrom ? ShiftBy : 0); }
    // The row holding the position (from the block's start).
    size_t RowAt(int Pos) const
    {
        size_t lo = 0, hi = Rows.size(); // the first row starting after Pos
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            if (RowStart(mid) <= Pos)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo > 0 ? lo - 1 : 0;
    }
    // The rows before Upto take their pending shift.
    void SettleRows(size_t Upto)
    {
        if (ShiftBy == 0 || Upto <= ShiftFrom)
            return;
        const size_t end = std::min(Upto, Rows.size());
        for (size_t i = ShiftFrom; i < end; ++i)
            Rows[i].Start += ShiftBy;
        ShiftFrom = end;
        if (ShiftFrom >= Rows.size()) {
            ShiftFrom = SIZE_MAX;
            ShiftBy = 0;
        }
    }
    // The rows from From on move by Delta.
    void ShiftRows(size_t From, int Delta)
    {
        if (Delta == 0 || From >= Rows.size())
            return;
        if (ShiftBy == 0) {
            ShiftFrom = From;
            ShiftBy = Delta;
            return;
        }
        if (From >= ShiftFrom) {
            SettleRows(From);
            if (ShiftBy == 0) { // all settled
                ShiftFrom = From;
                ShiftBy = Delta;
                return;
            }
        } else {
            for (size_t i = From; i < ShiftFrom; ++i)
                Rows[i].Start += Delta;
        }
        ShiftBy += Delta;
    }
    void IndexRows(size_t From, size_t To)
    {
        for (size_t i = From; i < To; ++i)
            RowIndex[Rows[i].Node] = i;
    }
    // The index of the row holding the node, a row of this table or a node inside one.
    std::optional<size_t> RowOf(pugi::xml_node ANode) const
    {
        while (ANode && ANode.parent() != Node)
            ANode = ANode.parent();
        const auto it = ANode ? RowIndex.find(ANode.internal_object()) : RowIndex.end();
        if (it == RowIndex.end())
            return std::nullopt;
        return it->second;
    }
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
        int rel = int(Pos) - b.Start;
        const std::vector<TStorySeg> *segs = &b.Segs;
        if (b.IsTable()) {
            const size_t row = b.RowAt(rel);
            rel -= b.RowStart(row);
            segs = &b.Rows[row].Segs;
        }
        const auto s = std::upper_bound(segs->begin(), segs->end(), rel,
                                        [](int V, const TStorySeg &S) { return V < S.Start; }) -
                       1;
        return {s->Kind, s->Node, s->Offset + rel - s->Start, s->Para};
    }
};

// The bounds of an XML part of a package (a template, an inserted document or sub-template, and
// the report made of them): the largest part a Word document of a thousand pages makes (some
// 450,000 nodes, 20 MB), with room to spare; the report's own templates are a few hundred
// kilobytes. A part over them is refused before its tree is built, and nothing goes into a report
// that would take one of its parts past them, so that every report reads back. What the largest
// costs, measured (an -O2 build, peak above the idle program): a template of a million empty
// paragraphs 225 MB; a document of 333,000 table rows put into a report and saved 255 MB; each
// within a few seconds. The text a part may hold is bounded besides (TWordReport::MaxStoryChars):
// a part of 60 MB of text is refused once it is parsed.
const TXmlLimits &PartLimits();
// Parses a part with the flags of the report's parts; the reason it is refused, in Russian,
// otherwise (empty when parsed). The in-place form parses ABytes itself, which must then stay
// unchanged as long as ADoc lives.
QString ParsePart(pugi::xml_document &ADoc, const QByteArray &ABytes);
QString ParsePartInPlace(pugi::xml_document &ADoc, QByteArray &ABytes);

// The body's blocks (its element children but the section's settings) as text.
QByteArray BlocksText(pugi::xml_node ABody);

// What an XML part comes to when saved: its bytes as the report writes them and its nodes as the
// part's reader counts them (an upper bound: empty pieces of text are counted too).
struct TXmlSize {
    qint64 Bytes = 0;
    qint64 Nodes = 0;
    // For a size kept as a part changes: whether it changed since it was measured.
    bool Changed = false;
    TXmlSize &operator+=(const TXmlSize &A)
    {
        Bytes += A.Bytes;
        Nodes += A.Nodes;
        Changed = true;
        return *this;
    }
};
TXmlSize XmlSizeOf(const pugi::xml_document &ADoc);
TXmlSize XmlSizeOf(pugi::xml_node ANode);
qint64 XmlNodeCount(pugi::xml_node ANode);
// Why a part of the report of that size could not be read back, in Russian; empty when it can.
QString PartOverLimitsText(const char *APart, const TXmlSize &ASize);

// What the story of the node's content comes to at most, counted on the tree before a story is
// made: the characters (UTF-16 units) of the text of every w:t, and one for each paragraph, cell,
// row, tab and break.
qint64 StoryCharsOf(pugi::xml_node ANode);
// Why a text is not put in or a part not read: the story would be longer than
// TWordReport::MaxStoryChars: a part's own (AJoined false) or, with the text the report holds
// already, a document's put in.
QString StoryTooLongText(bool AJoined);
// The characters (UTF-16 units) of UTF-8 text, counted without decoding it.
qint64 Utf16Length(const char *AData, qint64 ASize);

// The levels of elements from ANode down to its deepest (1 for an element without children);
// counted without recursion.
int ElementDepth(pugi::xml_node ANode);
// ElementDepth and XmlNodeCount of the node, in one walk.
std::pair<int, qint64> ElementDepthAndNodes(pugi::xml_node ANode);

// One level of a recursive walk of a story: a document nested deeper than any part may be (an
// inserted document inside a table cell of the template included) is refused in words rather
// than running out of stack. Counted per thread.
class TWalkLevel {
public:
    static constexpr int MaxLevels = 600;
    TWalkLevel();
    ~TWalkLevel() { --Level; }
    TWalkLevel(const TWalkLevel &) = delete;
    TWalkLevel &operator=(const TWalkLevel &) = delete;

private:
    static thread_local int Level;
};

// All the text of a "w:t", not just its first piece: a template may hold elements inside one
// ("<w:t>a<w:tab/>b</w:t>"), and text the story leaves out would come back on save.
QString NodeText(pugi::xml_node Node);
// Replaces everything inside the node, so that it holds exactly what NodeText gave the story.
void SetNodeText(pugi::xml_node Node, const QString &Text);
// ASize, when known, the number of bytes it comes to.
QByteArray XmlBytes(const pugi::xml_document &Doc, qint64 ASize = 0);

// What placing a picture needs of it: its size in pixels and its dots per metre as a decoded
// image would carry them (the screen's when the file gives none).
struct TPictureFacts {
    QSize Pixels;
    int DpmX = 0;
    int DpmY = 0;
};
// Both from the chunks of a PNG ahead of its pixel data, without decoding the pixels; false for
// anything that is no PNG or whose header is damaged.
bool PngPictureFacts(const QByteArray &AData, TPictureFacts &AFacts);
// The facts of a picture file of the extension AExt (lower case) a report is to hold; the reason it
// is refused, in Russian, when it is no picture or over the picture limit.
QString ReportPictureFacts(const QString &AExt, const QByteArray &AData, TPictureFacts &AFacts);
// Characters XML 1.0 does not allow are dropped.
QString XmlSafe(const QString &Text);
bool IsName(pugi::xml_node Node, const char *Name);
// Whether a paragraph child shows anything: text, a tab or break, a picture or an object.
bool HasContent(pugi::xml_node Node);

// Schema order of the property elements the report writes, so that strict readers accept them.
extern const char *const RunPropsOrder[];
extern const char *const ParaPropsOrder[];
// The child of that name, made at its place in the schema order when missing.
pugi::xml_node OrderedChild(pugi::xml_node Parent, const char *Name, const char *const *Order);
// The properties element that opens a run, paragraph or cell (w:rPr, w:pPr, w:tcPr).
pugi::xml_node LeadingProps(pugi::xml_node Node, const char *Name);
// The properties of a paragraph's mark.
pugi::xml_node MarkProps(pugi::xml_node Para);

// The largest template or inserted package read: a template of many pictures. Only the parts the
// report parses are unpacked (the main part, relationships, content types, settings, styles,
// lists, a header), all of them together within PackagePartsBudget; the others go into the report
// as they are stored, each checked first against the size and check sum it declares (unpacked to
// nowhere, as far as it declares). What all parts of a package declare unpacked is bounded as
// well, by PackageUnpackedBytes: pictures are stored compressed already and unpack to about what
// they take in the file, so eight times the largest file leaves room for pictures stored
// uncompressed, and the check of what a package copies costs a second at most. A report is never
// made larger than a package may be, in its file or unpacked, so it reads back.
// Measured (RelWithDebInfo, peak above the program before): the largest template whose text is
// accepted (a main part of 15.9 million characters beside a picture of 60 MB) opened, filled and
// saved 51 MB, 0.3 s, one of 60 MB of text beside it refused as it is opened 62 MB, 0.2 s.
inline constexpr qint64 PackageMaxFileBytes = 128 * 1024 * 1024;
inline constexpr qint64 PackagePartsBudget = 96 * 1024 * 1024;
inline constexpr qint64 PackageUnpackedBytes = 8 * PackageMaxFileBytes;
// Part names of a package are one name whatever their letter case and however their letters are
// written in Unicode: the name's path (ZipEntryPath) folded to one case and composed (NFC).
QString PackagePartKey(const QString &AName);
// A package opened for reading: a regular file of at most PackageMaxFileBytes, a readable ZIP
// archive without two parts of one name (PackagePartKey), its parts unpacked within
// PackagePartsBudget. Null and the reason (Russian, without the file's name) otherwise.
std::unique_ptr<TZipArchive> OpenPackage(const QString &AFileName, QString &AReason);
// The part's bytes, unpacked within the part limits and the archive's budget: the reason it is
// not read (Russian, naming the part) otherwise, empty when it was.
QString ReadPackagePart(const TZipArchive &AZip, const TZipEntry &AEntry, QByteArray &AData);
// What an entry adds to a package besides its data: its headers and name, twice.
inline qint64 EntryOverhead(const QString &AName)
{
    return 128 + 2 * AName.toUtf8().size();
}

} // namespace wordml

struct TWordReport::TImpl {
    using TStory = wordml::TStory;
    using TStoryBlock = wordml::TStoryBlock;
    using TStoryRow = wordml::TStoryRow;
    using TPosKind = wordml::TPosKind;
    using TXmlSize = wordml::TXmlSize;

    // One part of the package: an entry of a package read (the template's or an inserted
    // document's), saved as it is stored there unless the report wrote it anew.
    struct TPart {
        QString Name;
        const TZipArchive *Source = nullptr; // null for a part the report made
        TZipEntry Entry;
        std::optional<QByteArray> Bytes; // read to be parsed, or written
        bool Written = false;            // the bytes replace the entry
        qint64 Stored() const
        {
            if (Written || !Source)
                return Bytes ? Bytes->size() : 0;
            return std::max<qint64>(0, Entry.StoredSize >= 0 ? Entry.StoredSize : Entry.Size);
        }
        // What it unpacks to beyond what it is stored as: for a part copied as stored, what it
        // declares beyond its compressed data.
        qint64 UnpackedExtra() const
        {
            if (Written || !Source)
                return 0;
            return std::max<qint64>(0, Entry.Size - Stored());
        }
    };
    std::vector<TPart> Parts;         // in package order
    QHash<QString, size_t> PartIndex; // by PackagePartKey
    // The template's archive first, then those of the inserted documents (by file) whose pictures
    // the report holds; all stay open until the report is saved.
    std::vector<std::unique_ptr<TZipArchive>> Sources;
    QHash<QString, TZipArchive *> SourceByFile;
    QByteArray DocumentText; // the main part as read, which Document points into
    pugi::xml_document Document;
    pugi::xml_document ContentTypes;
    pugi::xml_document Rels;
    // What the main part, relationships and content types come to when saved: measured on reading,
    // grown by what goes in, measured again when near the limits. The saved file: the parts as
    // stored, the written ones as their bytes, and what the three grew by.
    TXmlSize DocumentSize;
    TXmlSize RelsSize;
    TXmlSize TypesSize;
    qint64 PackageBytes = 0;
    // What the parts copied as stored declare unpacked beyond PackageBytes: with it, what the
    // saved file unpacks to.
    qint64 PackageUnpackedExtra = 0;
    bool ContentTypesChanged = false;
    bool RelsChanged = false;
    bool UpdateFields = false;
    TStory Story;
    QString OpenFailure; // why Open refused the package, when it can say
    int NextMedia = 1;
    int NextDrawingId = 1000;
    size_t LastBlock = 0; // where BlockOfNode found the last node
    pugi::xml_node Body() { return Document.document_element().child("w:body"); }

    bool HasPart(const QString &Name) const { return PartIndex.contains(wordml::PackagePartKey(Name)); }
    // The part of that name, whatever the letter case it is given in; null when there is none.
    const TPart *FindPart(const QString &Name) const;
    // The part's bytes, unpacked the first time they are asked for; null when the package has no
    // such part. EQvError with the reason (without a file's name) when it cannot be read.
    const QByteArray *Part(const QString &Name);
    void SetPart(const QString &Name, const QByteArray &Bytes);
    // The part becomes an entry of another package, copied as it is stored there on save.
    void CopyPart(const QString &Name, const TZipArchive &Source, const TZipEntry &Entry);
    // A relationship of the main document part; Type is the last word of the relationship's URI.
    // Both raise EQvError when the part would grow past the limits.
    void AddRelationship(const QString &Id, const char *Type, const QString &Target);
    void AddContentType(const QString &PartName, const QString &ContentType);
    // Raises EQvError (the reason without a file's name) unless APart, of ASize as far as known,
    // has room for AAdded more within the part limits; when the known size leaves no room and the
    // part changed since it was measured, it is measured again first (what was taken away is known
    // only in part). Nothing is added.
    void MakeRoom(const char *APart, const pugi::xml_document &ADoc, TXmlSize &ASize, const TXmlSize &AAdded);
    // The same for the saved file and ABytes more, of which parts copied as stored declare
    // AUnpackedExtra more unpacked.
    void MakePackageRoom(qint64 ABytes, qint64 AUnpackedExtra = 0) const;
    // The inserted document's archive: one already open for the file, or the file opened.
    TZipArchive *SourceFor(const QString &AFileName, std::unique_ptr<TZipArchive> &AOpened);

    static void Push(TStoryBlock &B, TPosKind Kind, pugi::xml_node Node, pugi::xml_node Para, QString &Text,
                     QChar C);
    static void WalkParagraph(pugi::xml_node P, pugi::xml_node Node, TStoryBlock &B, QString &Text);
    static bool IsStoryBlock(pugi::xml_node C);
    static void WalkNode(pugi::xml_node C, TStoryBlock &B, QString &Text);
    static void WalkRow(pugi::xml_node Tr, TStoryBlock &B, QString &Text);
    // The rows of the table from From up to (without) To, each walked from its own start; Length
    // grows by theirs and each row starts where Length stood.
    static void WalkRows(pugi::xml_node From, pugi::xml_node To, std::vector<TStoryRow> &Rows, int &Length,
                         QString &Text);
    // The story blocks of the body's children from From up to (without) To.
    static void WalkTop(pugi::xml_node From, pugi::xml_node To, std::vector<TStoryBlock> &Out, QString &Text);
    // Whether the body's children from From up to (without) To hold no story; false also when To is
    // not found among them.
    static bool NoStoryBetween(pugi::xml_node From, pugi::xml_node To);
    // The block of the body holding the node, or -1. Edits come in runs on one block (a table
    // filled cell by cell), so the last block found is tried first.
    int BlockOfNode(pugi::xml_node Node);
    // The blocks next to body nodes the story does not hold yet (the first and last block for a
    // side without one); none when the nodes are not in the body or no block is found.
    std::optional<std::pair<int, int>> BlocksAround(pugi::xml_node AFirst, pugi::xml_node ALast);
    // The story range of a cell, row ([first, end mark]) or table ([first, last + 1)).
    std::pair<int, int> RangeOf(pugi::xml_node Node);
    // Where a paragraph's text starts, or its mark stands (-1 for the last paragraph of a cell).
    int ParaPos(pugi::xml_node Para, bool AMark);
    // The run holding a story position, or empty.
    pugi::xml_node RunAt(int Pos) const;
    // What splitting the run at the position (InsertionPoint) may add: a copy of it.
    TXmlSize SplitCost(int Pos) const;
    // Splits the run at the position so that new runs can go right before it: returns the node
    // before which to insert inside the position's paragraph (empty: append to the paragraph).
    // ASplit, when given, is set when a run was split (the XML changed).
    pugi::xml_node InsertionPoint(int Pos, bool *ASplit = nullptr);
    // Calls AFunc(Seg, Start) for every position segment of the story that overlaps [AFrom, ATo),
    // in story order; Start is the segment's first position in the story.
    template <typename F> void ForEachSeg(int AFrom, int ATo, F &&AFunc) const;
};

template <typename F> void TWordReport::TImpl::ForEachSeg(int AFrom, int ATo, F &&AFunc) const
{
    const auto segs = [&](const std::vector<wordml::TStorySeg> &ASegs, int ABase) {
        // The first segment that ends after AFrom.
        auto s = std::upper_bound(ASegs.begin(), ASegs.end(), AFrom - ABase,
                                  [](int V, const wordml::TStorySeg &S) { return V < S.Start + S.Length; });
        for (; s != ASegs.end() && ABase + s->Start < ATo; ++s)
            AFunc(*s, ABase + s->Start);
    };
    if (AFrom >= ATo || Story.Blocks.empty())
        return;
    for (size_t b = size_t(Story.BlockAt(AFrom)); b < Story.Blocks.size() && Story.Blocks[b].Start < ATo;
         ++b) {
        const TStoryBlock &block = Story.Blocks[b];
        if (!block.IsTable()) {
            segs(block.Segs, block.Start);
            continue;
        }
        for (size_t r = AFrom > block.Start ? block.RowAt(AFrom - block.Start) : 0; r < block.Rows.size();
             ++r) {
            const int base = block.Start + block.RowStart(r);
            if (base >= ATo)
                break;
            segs(block.Rows[r].Segs, base);
        }
    }
}

#pragma once
// The rich-text document model shared by the RTF reader and writer, the WordprocessingML
// converter and the QTextDocument bridge of the editor. It is plain data: no behaviour beyond
// equality and look-ups, every value absolute (a run carries its whole character format, a paragraph its
// whole paragraph format), so that any writer can put it out without tracking state.
//
// Units are those of RTF: lengths in twips (1/1440 inch), font sizes in half points. Fonts and
// colours are referred to by their number in the document's tables, as in RTF, so that a read
// and written document keeps its numbering.
//
// Shape: a document is a list of sections (page settings); a section a list of blocks; a block
// a paragraph or a table; a table rows of cells holding paragraphs; a paragraph a list of
// inline items (text runs, tabs, breaks, fields, bookmarks, pictures, embedded objects). A field
// keeps its instruction (as runs, so that formatting inside an equation survives) and its result
// (inline items; a multi-paragraph result, as a table of contents has, holds paragraph ends).
// What no consumer understands is kept as opaque bytes with its size: metafile pictures and
// embedded objects (the whole RTF group, written back unchanged).
//
// Where it travels: ReadRtf and WriteRtf (RtfReader.h, RtfWriter.h) to and from RTF, which
// gives back the same model; ToWordprocessingML (RichTextDocx.h) into the DOCX report;
// ToTextDocument and FromTextDocument (RichTextQt.h) through the editor.
#include <QByteArray>
#include <QHash>
#include <QString>

#include <vector>

namespace rich {

struct TFont {
    int Number = 0;    // \fN
    QString Name;      // without the closing ";"
    QByteArray Family; // "froman", "fswiss", ... without backslash; empty: "fnil"
    int Charset = -1;  // \fcharsetN; -1 when not given
    int Pitch = -1;    // \fprqN; -1 when not given
    bool operator==(const TFont &) const = default;
};

struct TColor {
    bool Auto = true; // the empty entry: the reader's automatic colour
    int Red = 0, Green = 0, Blue = 0;
    bool operator==(const TColor &) const = default;
};

enum class TUnderline {
    None,
    Single,
    Words,
    Double,
    Dotted,
    Dash,
    DashDot,
    DashDotDot,
    Wave,
    Thick,
    DoubleWave,
    LongDash,
};

enum class TVertical { Normal, Super, Sub };

struct TCharFormat {
    int Font = 0;  // font number; the document's default after \plain
    int Size = 24; // half points
    bool Bold = false;
    bool Italic = false;
    bool Strike = false;
    bool DoubleStrike = false;
    TUnderline Underline = TUnderline::None;
    TVertical Vertical = TVertical::Normal;
    int Raise = 0;          // \upN (positive) or \dnN (negative), half points
    int Color = 0;          // colour table index; 0 the automatic colour
    int Highlight = 0;      // colour table index; 0 none
    bool Protected = false; // \protect: the editor refuses to change it
    bool Disabled = false;  // \disabled
    bool Hidden = false;    // \v
    bool operator==(const TCharFormat &) const = default;
};

enum class TAlign { Left, Center, Right, Justify, Distribute };
enum class TTabKind { Left, Center, Right, Decimal, Bar };
enum class TTabLeader { None, Dots, Hyphens, Underline, Thick, Equals };

struct TTab {
    int Position = 0;
    TTabKind Kind = TTabKind::Left;
    TTabLeader Leader = TTabLeader::None;
    bool operator==(const TTab &) const = default;
};

struct TParaFormat {
    TAlign Align = TAlign::Left;
    int LeftIndent = 0;
    int RightIndent = 0;
    int FirstIndent = 0; // negative: hanging
    int SpaceBefore = 0;
    int SpaceAfter = 0;
    // \slN: 0 automatic (single); positive "at least", negative "exactly" (twips); with
    // LineMultiple a multiple of single spacing in 240ths (360: one and a half lines).
    int LineSpacing = 0;
    bool LineMultiple = false;
    std::vector<TTab> Tabs;
    bool KeepTogether = false;
    bool KeepWithNext = false;
    bool PageBreakBefore = false;
    bool operator==(const TParaFormat &) const = default;
};

struct TPicture {
    // The RTF picture kind as written ("pngblip", "jpegblip", "wmetafile", "emfblip",
    // "dibitmap", ...), with its number where the kind has one (\wmetafile8: the mapping mode).
    QByteArray Kind = "pngblip";
    int KindParam = -1;
    QByteArray Data;    // the picture file's bytes
    int Width = 0;      // \picw: pixels of a bitmap, 0.01 mm of a metafile
    int Height = 0;     // \pich
    int GoalWidth = 0;  // \picwgoal in twips; 0 when not given
    int GoalHeight = 0; // \pichgoal
    int ScaleX = 100;   // \picscalex, percent
    int ScaleY = 100;
    bool operator==(const TPicture &) const = default;
};

struct TObject {
    QByteArray Rtf;               // the whole "{\object ...}" group as read
    int Width = 0;                // \objw, twips
    int Height = 0;               // \objh
    std::vector<TPicture> Result; // the picture of its \result, when it has one
    bool operator==(const TObject &) const = default;
};

enum class TInlineKind {
    Text,          // Text in Format
    Tab,           // \tab
    LineBreak,     // \line
    PageBreak,     // \page
    Field,         // Instruction and Result
    BookmarkStart, // Text: the name
    BookmarkEnd,
    Picture,
    Object,
    ParagraphEnd, // only inside a field result: ends a paragraph of Paragraph format
};

struct TInline {
    TInlineKind Kind = TInlineKind::Text;
    TCharFormat Format;
    QString Text;
    std::vector<TInline> Instruction;   // Text items of a field instruction
    std::vector<TInline> Result;        // of a field
    std::vector<TPicture> Picture;      // one, for Picture
    std::vector<TObject> Object;        // one, for Object
    std::vector<TParaFormat> Paragraph; // one, for ParagraphEnd
    bool operator==(const TInline &) const = default;
};

struct TParagraph {
    TParaFormat Format;
    std::vector<TInline> Items;
    bool operator==(const TParagraph &) const = default;
};

enum class TBorderStyle { None, Single, Thick, Double, Dotted, Dashed, Hairline };

struct TBorder {
    TBorderStyle Style = TBorderStyle::None;
    int Width = 0; // \brdrwN, twips
    int Color = 0; // \brdrcfN
    bool operator==(const TBorder &) const = default;
};

enum class TMerge { None, First, Continue };
enum class TCellAlign { Top, Center, Bottom };

struct TCellDef {
    int RightEdge = 0; // \cellxN, from the row's left edge as RTF counts it
    TBorder Top, Left, Bottom, Right;
    TMerge Vertical = TMerge::None;   // \clvmgf / \clvmrg
    TMerge Horizontal = TMerge::None; // \clmgf / \clmrg
    TCellAlign Align = TCellAlign::Top;
    bool operator==(const TCellDef &) const = default;
};

struct TCell {
    TCellDef Def;
    std::vector<TParagraph> Paragraphs; // at least one
    bool operator==(const TCell &) const = default;
};

struct TRow {
    TAlign Align = TAlign::Left; // \trql, \trqc, \trqr only
    int Left = 0;                // \trleftN
    int Gap = 0;                 // \trgaphN: half the space between cells
    int Height = 0;              // \trrhN: positive at least, negative exactly
    bool Header = false;         // \trhdr
    TBorder BorderTop, BorderLeft, BorderBottom, BorderRight, BorderH, BorderV; // \trbrdr*
    std::vector<TCell> Cells;
    bool operator==(const TRow &) const = default;
};

struct TTable {
    std::vector<TRow> Rows;
    bool operator==(const TTable &) const = default;
};

struct TBlock {
    enum TKind { Paragraph, Table };
    TKind Kind = Paragraph;
    std::vector<TParagraph> Para; // one, for Paragraph
    std::vector<TTable> Tab;      // one, for Table
    bool operator==(const TBlock &) const = default;
};

struct TPage {
    // What RTF means when a document gives none: US letter, 1.25 and 1 inch margins.
    int Width = 12240;
    int Height = 15840;
    int MarginLeft = 1800;
    int MarginRight = 1800;
    int MarginTop = 1440;
    int MarginBottom = 1440;
    bool Landscape = false;
    bool operator==(const TPage &) const = default;
};

struct TSection {
    TPage Page;
    std::vector<TBlock> Blocks;
    bool operator==(const TSection &) const = default;
};

struct TDocument {
    int CodePage = 1252; // \ansicpgN; RTF's own default when not given
    int DefaultFont = 0;
    std::vector<TFont> Fonts;
    std::vector<TColor> Colors; // index 0 is usually the automatic colour
    TPage Page;                 // the document's page settings, each section starts from them
    std::vector<TSection> Sections;
    bool operator==(const TDocument &) const = default;

    const TFont *FontByNumber(int Number) const
    {
        for (const TFont &f : Fonts)
            if (f.Number == Number)
                return &f;
        return nullptr;
    }
};

// Fonts by number, for code that looks one up per run (FontByNumber is linear). The table must
// outlive the index and stay unchanged.
class TFontIndex {
public:
    explicit TFontIndex(const std::vector<TFont> &Fonts);
    const TFont *Find(int Number) const { return ByNumber.value(Number, nullptr); }

private:
    QHash<int, const TFont *> ByNumber;
};

// The code page of an RTF character set number (\fcharset); 0 when the set has none of its own
// (the document's code page applies), -2 for the symbol set.
int CharsetCodePage(int Charset);
// The text of a field instruction or of inline items, without formatting.
QString PlainText(const std::vector<TInline> &Items);
// The first word of a field instruction, upper case ("EQ", "HYPERLINK", "PAGE", "TOC").
QString FieldKind(const TInline &Field);

} // namespace rich

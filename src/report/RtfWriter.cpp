/*
 * Turns a TDocument into RTF bytes: the header with its font and colour tables, the page setup,
 * then each section's paragraphs and tables in order. One writer object appends everything to a
 * single buffer, so the order of calls is the order of the text, and a control word acts on what
 * is appended after it. Values equal to the RTF defaults are mostly left out, which works because
 * every paragraph first resets its formatting and every run of text sits in a group of its own.
 * Fields hold item lists themselves, so items are written recursively.
 */
#include "report/RtfWriter.h"

#include "base/u_Cp1251.h"

namespace rich {
namespace {

// Keeps a reference to the document, which must outlive the writer. Write gives its buffer away at
// the end, so a writer serves for one document and one call.
class TRtfWriter {
public:
    explicit TRtfWriter(const TDocument &ADoc) : Doc(ADoc), Fonts(ADoc.Fonts) {}

    QByteArray Write()
    {
        Out.reserve(4096);
        Out += "{\\rtf1\\ansi\\ansicpg" + QByteArray::number(Doc.CodePage) + "\\uc1\\deff" +
               QByteArray::number(Doc.DefaultFont) + "\\deflang1049\\deflangfe1049";
        Out += "{\\fonttbl";
        for (const TFont &f : Doc.Fonts) {
            Out += "{\\f" + QByteArray::number(f.Number) + '\\' + (f.Family.isEmpty() ? "fnil" : f.Family);
            // A negative charset or pitch means there is none to write; 0 is a real value and is
            // written.
            if (f.Charset >= 0)
                Out += "\\fcharset" + QByteArray::number(f.Charset);
            if (f.Pitch >= 0)
                Out += "\\fprq" + QByteArray::number(f.Pitch);
            Out += ' ';
            // The name goes by the document's code page, not by the charset of the font being
            // described.
            Encode(f.Name, Doc.CodePage, true);
            Out += ";}";
        }
        Out += "}\r\n{\\colortbl";
        for (const TColor &c : Doc.Colors) {
            // An automatic colour is a bare ";" but still takes its place in the table, since
            // "\cf" and "\brdrcf" refer to colours by position. Skipping the entry would shift
            // every later colour by one.
            if (!c.Auto)
                Out += "\\red" + QByteArray::number(c.Red) + "\\green" + QByteArray::number(c.Green) +
                       "\\blue" + QByteArray::number(c.Blue);
            Out += ';';
        }
        Out += "}\r\n{\\*\\generator Quorvantile;}";
        Out += "\\paperw" + QByteArray::number(Doc.Page.Width) + "\\paperh" +
               QByteArray::number(Doc.Page.Height) + "\\margl" + QByteArray::number(Doc.Page.MarginLeft) +
               "\\margr" + QByteArray::number(Doc.Page.MarginRight) + "\\margt" +
               QByteArray::number(Doc.Page.MarginTop) + "\\margb" + QByteArray::number(Doc.Page.MarginBottom);
        if (Doc.Page.Landscape)
            Out += "\\landscape";
        Out += "\\widowctrl\\ftnbj\\fet0\r\n";
        for (size_t k = 0; k < Doc.Sections.size(); ++k) {
            const TSection &section = Doc.Sections[k];
            const TPage &p = section.Page;
            // "\sect" ends the section before it, so two sections need just one, ahead of the
            // second.
            if (k > 0)
                Out += "\\sect";
            Out += "\\sectd\\pgwsxn" + QByteArray::number(p.Width) + "\\pghsxn" +
                   QByteArray::number(p.Height) + "\\marglsxn" + QByteArray::number(p.MarginLeft) +
                   "\\margrsxn" + QByteArray::number(p.MarginRight) + "\\margtsxn" +
                   QByteArray::number(p.MarginTop) + "\\margbsxn" + QByteArray::number(p.MarginBottom);
            if (p.Landscape)
                Out += "\\lndscpsxn";
            Out += "\r\n";
            for (const TBlock &block : section.Blocks) {
                if (block.Kind == TBlock::Paragraph && !block.Para.empty())
                    Paragraph(block.Para.front(), false, false);
                else if (block.Kind == TBlock::Table && !block.Tab.empty())
                    Table(block.Tab.front());
            }
        }
        Out += "}";
        return std::move(Out);
    }

private:
    const TDocument &Doc;
    const TFontIndex Fonts;
    QByteArray Out;

    // No space follows the number, so the next thing appended must be another control word, a
    // brace or a space. A digit or a letter would be read as part of this word.
    void Num(const char *Word, int Value)
    {
        Out += Word;
        Out += QByteArray::number(Value);
    }

    // The code page for text in a font comes from the font's charset. An unknown font, a negative
    // charset or one that maps to 0 falls back to the document's code page.
    int CodePageOf(int Font) const
    {
        if (const TFont *font = Fonts.Find(Font))
            if (font->Charset >= 0) {
                const int cp = CharsetCodePage(font->Charset);
                if (cp != 0)
                    return cp;
            }
        return Doc.CodePage;
    }

    void Byte(unsigned char Code)
    {
        static const char hex[] = "0123456789abcdef";
        Out += "\\'";
        Out += hex[Code >> 4];
        Out += hex[Code & 15];
    }

    // AFontName: a ";" would end the font's entry in the table, so it goes as a byte.
    void Encode(const QString &Text, int CodePage, bool AFontName = false)
    {
        for (const QChar ch : Text) {
            const char16_t u = ch.unicode();
            // As a byte, whatever the font: "\u9" would read back as a tab of its own.
            if (u < 0x20 || (AFontName && u == ';')) {
                Byte((unsigned char)u);
                continue;
            }
            if (CodePage != -2) { // a symbol font's bytes are its own glyphs
                if (u == '\\' || u == '{' || u == '}') {
                    Out += '\\';
                    Out += char(u);
                    continue;
                }
                if (u < 0x7F) {
                    Out += char(u);
                    continue;
                }
                unsigned char code = 0;
                if (CodePage == 1251 && u >= 0x80 && TryCharToCp1251(u, code)) {
                    Byte(code);
                    continue;
                }
            }
            Out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }

    // A border equal to the default one writes nothing, not even its side. Otherwise the side
    // comes first, because the style, width and colour after it belong to the side last named.
    void Border(const char *Side, const TBorder &B)
    {
        if (B == TBorder())
            return;
        Out += Side;
        switch (B.Style) {
        case TBorderStyle::None:
            Out += "\\brdrnone";
            break;
        case TBorderStyle::Single:
            Out += "\\brdrs";
            break;
        case TBorderStyle::Thick:
            Out += "\\brdrth";
            break;
        case TBorderStyle::Double:
            Out += "\\brdrdb";
            break;
        case TBorderStyle::Dotted:
            Out += "\\brdrdot";
            break;
        case TBorderStyle::Dashed:
            Out += "\\brdrdash";
            break;
        case TBorderStyle::Hairline:
            Out += "\\brdrhair";
            break;
        }
        Num("\\brdrw", B.Width);
        if (B.Color != 0)
            Num("\\brdrcf", B.Color);
    }

    // Zero values are left out, so a "\pard" must come before the call; without it the previous
    // paragraph's settings would carry over.
    void ParaProps(const TParaFormat &F)
    {
        // Indexed by the enum's value, as are the tab and underline tables below: a new enum value
        // needs its entry at the same place, or the lookup reads past the end or picks a wrong
        // word.
        static const char *const aligns[] = {"", "\\qc", "\\qr", "\\qj", "\\qd"};
        Out += aligns[int(F.Align)];
        if (F.LeftIndent)
            Num("\\li", F.LeftIndent);
        if (F.RightIndent)
            Num("\\ri", F.RightIndent);
        if (F.FirstIndent)
            Num("\\fi", F.FirstIndent);
        if (F.SpaceBefore)
            Num("\\sb", F.SpaceBefore);
        if (F.SpaceAfter)
            Num("\\sa", F.SpaceAfter);
        if (F.LineSpacing)
            Num("\\sl", F.LineSpacing);
        if (F.LineMultiple)
            Out += "\\slmult1";
        static const char *const kinds[] = {"", "\\tqc", "\\tqr", "\\tqdec", ""};
        static const char *const leaders[] = {"", "\\tldot", "\\tlhyph", "\\tlul", "\\tlth", "\\tleq"};
        for (const TTab &t : F.Tabs) {
            // A bar tab has its own word with the position in it and takes neither kind nor
            // leader, so its slot in kinds stays empty.
            if (t.Kind == TTabKind::Bar) {
                Num("\\tb", t.Position);
                continue;
            }
            // Kind and leader must precede "\tx", which completes the stop: kind 2 with leader 1
            // at 9000 gives "\tqr\tldot\tx9000".
            Out += kinds[int(t.Kind)];
            Out += leaders[int(t.Leader)];
            Num("\\tx", t.Position);
        }
        if (F.KeepTogether)
            Out += "\\keep";
        if (F.KeepWithNext)
            Out += "\\keepn";
        if (F.PageBreakBefore)
            Out += "\\pagebb";
    }

    // False when the format is the default one and nothing was written.
    bool CharProps(const TCharFormat &F)
    {
        // Comparing the buffer's length before and after tells whether any word was written,
        // without a flag in each branch.
        const qsizetype before = Out.size();
        if (F.Font != Doc.DefaultFont)
            Num("\\f", F.Font);
        // Sizes are in half-points, and 24 (12 pt) is what "\plain" sets, so it needs no word.
        if (F.Size != 24)
            Num("\\fs", F.Size);
        if (F.Bold)
            Out += "\\b";
        if (F.Italic)
            Out += "\\i";
        if (F.Strike)
            Out += "\\strike";
        if (F.DoubleStrike)
            Out += "\\striked1";
        static const char *const underlines[] = {"",         "\\ul",     "\\ulw",        "\\uldb",
                                                 "\\uld",    "\\uldash", "\\uldashd",    "\\uldashdd",
                                                 "\\ulwave", "\\ulth",   "\\ululdbwave", "\\ulldash"};
        Out += underlines[int(F.Underline)];
        if (F.Vertical == TVertical::Super)
            Out += "\\super";
        else if (F.Vertical == TVertical::Sub)
            Out += "\\sub";
        // The sign picks the word and the distance is written as positive: -6 gives "\dn6".
        if (F.Raise > 0)
            Num("\\up", F.Raise);
        else if (F.Raise < 0)
            Num("\\dn", -F.Raise);
        if (F.Color)
            Num("\\cf", F.Color);
        if (F.Highlight)
            Num("\\highlight", F.Highlight);
        if (F.Protected)
            Out += "\\protect";
        if (F.Disabled)
            Out += "\\disabled";
        if (F.Hidden)
            Out += "\\v";
        return Out.size() != before;
    }

    void Picture(const TPicture &P)
    {
        Out += "{\\pict";
        if (!P.Kind.isEmpty()) {
            // Kind is the control word without its backslash, and a parameter of 0 or more is
            // joined to it: "wmetafile" with 8 gives "\wmetafile8".
            Out += '\\' + P.Kind;
            if (P.KindParam >= 0)
                Out += QByteArray::number(P.KindParam);
        }
        Num("\\picw", P.Width);
        Num("\\pich", P.Height);
        if (P.GoalWidth)
            Num("\\picwgoal", P.GoalWidth);
        if (P.GoalHeight)
            Num("\\pichgoal", P.GoalHeight);
        if (P.ScaleX != 100)
            Num("\\picscalex", P.ScaleX);
        if (P.ScaleY != 100)
            Num("\\picscaley", P.ScaleY);
        // The space ends the last control word. Without it the first hex digits of the data would
        // run into its number.
        Out += ' ';
        // Two characters for each byte, so a picture takes twice its size in the output.
        Out += P.Data.toHex();
        Out += '}';
    }

    void Items(const std::vector<TInline> &List)
    {
        for (const TInline &item : List) {
            switch (item.Kind) {
            case TInlineKind::Text:
                // The group confines the run's formatting, so the next run starts again from the
                // paragraph's plain state.
                Out += '{';
                // The space is needed only after a control word, where a reader swallows it: bold
                // "x" gives "{\b x}". In a default run it would show as text, so that one is
                // "{x}".
                if (CharProps(item.Format))
                    Out += ' ';
                Encode(item.Text, CodePageOf(item.Format.Font));
                Out += '}';
                break;
            case TInlineKind::Tab:
            case TInlineKind::LineBreak:
            case TInlineKind::PageBreak:
                Out += '{';
                // The result is ignored: the backslash of the word that follows ends the previous
                // one, so no space is needed.
                CharProps(item.Format);
                Out += item.Kind == TInlineKind::Tab         ? "\\tab}"
                       : item.Kind == TInlineKind::LineBreak ? "\\line}"
                                                             : "\\page}";
                break;
            case TInlineKind::Field:
                Out += "{\\field{\\*\\fldinst ";
                // Instruction and result are full item lists, so formatted runs, pictures and
                // further fields inside them are written by this same method.
                Items(item.Instruction);
                Out += "}{\\fldrslt ";
                Items(item.Result);
                Out += "}}";
                break;
            case TInlineKind::BookmarkStart:
            case TInlineKind::BookmarkEnd:
                Out += item.Kind == TInlineKind::BookmarkStart ? "{\\*\\bkmkstart " : "{\\*\\bkmkend ";
                // A bookmark name has no font, so the document's code page applies.
                Encode(item.Text, Doc.CodePage);
                Out += '}';
                break;
            case TInlineKind::Picture:
                if (!item.Picture.empty())
                    Picture(item.Picture.front());
                break;
            case TInlineKind::Object:
                // The object's RTF is copied as it stands, so it must be complete with balanced
                // braces; a stray one would upset the groups around it.
                if (!item.Object.empty())
                    Out += item.Object.front().Rtf;
                break;
            case TInlineKind::ParagraphEnd:
                // The format stands right before "\par" because a paragraph takes the properties
                // in force where it ends.
                Out += "\\pard\\plain";
                if (!item.Paragraph.empty())
                    ParaProps(item.Paragraph.front());
                Out += "\\par ";
                break;
            }
        }
    }

    void Paragraph(const TParagraph &P, bool InTable, bool LastInCell)
    {
        // "\intbl" and the format must follow "\pard", which would clear them.
        Out += "\\pard\\plain";
        if (InTable)
            Out += "\\intbl";
        ParaProps(P.Format);
        Out += ' ';
        Items(P.Items);
        // "\cell" ends the last paragraph of a cell as well as the cell itself; a "\par" before it
        // would add an empty paragraph.
        Out += LastInCell ? "\\cell\r\n" : "\\par\r\n";
    }

    // Each row is written whole: its properties, the definitions of all its cells, their contents,
    // then "\row". Nothing is carried over from the row before, as "\trowd" resets it.
    void Table(const TTable &T)
    {
        for (const TRow &row : T.Rows) {
            Out += "\\trowd";
            if (row.Align == TAlign::Center)
                Out += "\\trqc";
            else if (row.Align == TAlign::Right)
                Out += "\\trqr";
            Num("\\trgaph", row.Gap);
            Num("\\trleft", row.Left);
            if (row.Height)
                Num("\\trrh", row.Height);
            if (row.Header)
                Out += "\\trhdr";
            Border("\\trbrdrt", row.BorderTop);
            Border("\\trbrdrl", row.BorderLeft);
            Border("\\trbrdrb", row.BorderBottom);
            Border("\\trbrdrr", row.BorderRight);
            Border("\\trbrdrh", row.BorderH);
            Border("\\trbrdrv", row.BorderV);
            for (const TCell &cell : row.Cells) {
                const TCellDef &d = cell.Def;
                // Cells that continue a merge are still defined and still get their "\cell" below,
                // so the counts stay equal.
                if (d.Vertical == TMerge::First)
                    Out += "\\clvmgf";
                else if (d.Vertical == TMerge::Continue)
                    Out += "\\clvmrg";
                if (d.Horizontal == TMerge::First)
                    Out += "\\clmgf";
                else if (d.Horizontal == TMerge::Continue)
                    Out += "\\clmrg";
                if (d.Align == TCellAlign::Center)
                    Out += "\\clvertalc";
                else if (d.Align == TCellAlign::Bottom)
                    Out += "\\clvertalb";
                Border("\\clbrdrt", d.Top);
                Border("\\clbrdrl", d.Left);
                Border("\\clbrdrb", d.Bottom);
                Border("\\clbrdrr", d.Right);
                // "\cellx" closes the cell's definition, so it comes after the cell's other words.
                // It holds the right edge, not the width: cells 2000 and 3000 wide in a row
                // starting at 0 have 2000 and 5000.
                Num("\\cellx", d.RightEdge);
            }
            Out += "\r\n";
            // Contents are matched to definitions by order, so both loops must go over the same
            // cells in the same sequence.
            for (const TCell &cell : row.Cells) {
                // A cell without paragraphs still needs its "\cell", or the text of later cells
                // would move one column to the left.
                if (cell.Paragraphs.empty()) {
                    Out += "\\pard\\plain\\intbl \\cell\r\n";
                    continue;
                }
                for (size_t k = 0; k < cell.Paragraphs.size(); ++k)
                    Paragraph(cell.Paragraphs[k], true, k + 1 == cell.Paragraphs.size());
            }
            Out += "\\row\r\n";
        }
    }
};

} // namespace

QByteArray WriteRtf(const TDocument &Doc)
{
    return TRtfWriter(Doc).Write();
}

} // namespace rich

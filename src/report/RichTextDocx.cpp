/*
 * Turns a rich-text document into WordprocessingML body text, with its pictures as media parts and
 * the last section's properties kept apart. WriteSections walks the blocks; Paragraph and Table
 * write to Out, while Items collects the runs of the current paragraph in Runs, which are moved to
 * Out once the paragraph's properties are written. Pictures add a media part to Result and a
 * drawing to Runs that refers to it by relation id. The size limit is checked along the way, and
 * passing it throws an exception that Write turns into a refused result.
 */
#include "report/RichTextDocx.h"

#include <QHash>

#include <algorithm>
#include <set>

namespace rich {
namespace {

// An inch is 914400 EMU and 1440 twips, so a twip is 914400 / 1440 = 635.
constexpr qint64 EmuPerTwip = 635;
constexpr qint64 EmuPerPixel = 9525;   // at 96 pixels per inch
constexpr qint64 EmuPerHimetric = 360; // 0.01 mm, the unit of metafile sizes
constexpr qint64 MaxEmu = 22 * 914400; // a picture stays within the largest page, 22 inches
constexpr qint64 MaxScale = 10000;     // percent

// Thrown inside the writer when the body passes its limit.
struct TBodyTooLarge {};

// The longest text written as one value.
constexpr qsizetype TextPieceChars = 256 * 1024;

// ALimit, when above 0: the most Out may grow to, checked as the text goes (an escaped text is up
// to six times its size).
void Escaped(QByteArray &Out, QStringView Text, qint64 ALimit = 0)
{
    // Going byte by byte is enough: the characters to escape are all ASCII, and the bytes of a
    // longer UTF-8 sequence are 0x80 and above, so they can't be mistaken for one.
    const QByteArray utf8 = Text.toUtf8();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        // Looked at once every 65536 input bytes, the first included. Out can therefore pass the
        // limit by one such stretch before the throw, and what the last stretch adds is left to
        // the caller's Check.
        if (ALimit > 0 && (i & 0xFFFF) == 0 && Out.size() > ALimit)
            throw TBodyTooLarge();
        const char c = utf8[i];
        switch (c) {
        case '&':
            Out += "&amp;";
            break;
        case '<':
            Out += "&lt;";
            break;
        case '>':
            Out += "&gt;";
            break;
        case '"':
            Out += "&quot;";
            break;
        // The cast to uchar keeps the bytes of non-ASCII characters, which are negative where char
        // is signed and would fail the comparison. A carriage return is dropped with the other
        // control characters.
        default:
            // XML 1.0 has no place for the other control characters.
            if (uchar(c) >= 0x20 || c == '\t' || c == '\n')
                Out += c;
        }
    }
}

QByteArray Num(qint64 Value)
{
    return QByteArray::number(Value);
}

// Serves one conversion: Write moves the buffers out at the end. It holds references to the
// document and the options, and Fonts points into the document's font table, so both must outlive
// the writer and stay unchanged.
class TDocxWriter {
public:
    TDocxWriter(const TDocument &ADoc, const TDocxOptions &AOptions)
        : Doc(ADoc), Options(AOptions), Fonts(ADoc.Fonts), NextMedia(AOptions.FirstMedia),
          NextDrawing(AOptions.FirstDrawingId), NextBookmark(AOptions.FirstBookmarkId)
    {
    }

    TDocxFragment Write()
    {
        try {
            WriteSections();
        } catch (const TBodyTooLarge &) {
            // A fresh fragment, so that neither half-written XML nor the media gathered so far
            // gets out with the refusal.
            TDocxFragment refused;
            refused.TooLarge = true;
            return refused;
        }
        Result.Body = std::move(Out);
        return std::move(Result);
    }

private:
    // WordprocessingML keeps the properties of a section in its last paragraph, except for the
    // final section, whose properties close the body. With three sections the first two are
    // written into paragraphs and the third goes to FinalSection.
    void WriteSections()
    {
        for (size_t s = 0; s < Doc.Sections.size(); ++s) {
            const TSection &section = Doc.Sections[s];
            const bool last = s + 1 == Doc.Sections.size();
            const QByteArray sectPr = SectPr(section.Page);
            for (size_t k = 0; k < section.Blocks.size(); ++k) {
                const TBlock &block = section.Blocks[k];
                // Only a paragraph that is the last block can carry the properties. A section that
                // is empty or ends with a table gets an extra empty paragraph for them below.
                const bool carries =
                    !last && k + 1 == section.Blocks.size() && block.Kind == TBlock::Paragraph;
                if (block.Kind == TBlock::Paragraph && !block.Para.empty())
                    Paragraph(block.Para.front(), carries ? sectPr : QByteArray());
                else if (block.Kind == TBlock::Table && !block.Tab.empty())
                    Table(block.Tab.front());
            }
            if (last)
                Result.FinalSection = sectPr;
            else if (section.Blocks.empty() || section.Blocks.back().Kind != TBlock::Paragraph)
                Out += "<w:p><w:pPr>" + sectPr + "</w:pPr></w:p>";
        }
        // A document without sections still yields page settings, those of the document itself.
        if (Doc.Sections.empty())
            Result.FinalSection = SectPr(Doc.Page);
    }

    // Past the limit the writing stops: checked after every piece it writes.
    void Check() const
    {
        // Runs counts too, as the text of the current paragraph is not in Out yet. A limit of 0 or
        // less means none.
        if (Options.MaxBodyBytes > 0 && Out.size() + Runs.size() > Options.MaxBodyBytes)
            throw TBodyTooLarge();
    }
    qint64 RunsLimit() const
    {
        // Escaped measures only the buffer it is given, so Runs gets what Out has left of the
        // budget. The floor of 1 matters: with a limit of 1000 and 1000 bytes in Out the
        // difference is 0, which Escaped would take as no limit.
        return Options.MaxBodyBytes > 0 ? std::max<qint64>(1, Options.MaxBodyBytes - Out.size()) : 0;
    }

    const TDocument &Doc;
    const TDocxOptions &Options;
    const TFontIndex Fonts;
    TDocxFragment Result;
    // Finished body text. Paragraph properties go straight here, the runs they precede wait in
    // Runs.
    QByteArray Out;
    QByteArray Runs; // of the paragraph being written
    int NextMedia;
    int NextDrawing;
    int NextBookmark;
    // Bookmark name to its id, shared by start and end. An id of 0 stands for a name not met yet,
    // so the numbering must start above 0.
    QHash<QString, int> Bookmarks;

    QByteArray SectPr(const TPage &P) const
    {
        // The model has no header and footer distances or gutter, hence the fixed values. Twips
        // are also the unit of WordprocessingML here, so the page numbers pass unchanged.
        QByteArray s = "<w:sectPr><w:pgSz w:w=\"" + Num(P.Width) + "\" w:h=\"" + Num(P.Height) + '"';
        if (P.Landscape)
            s += " w:orient=\"landscape\"";
        s += "/><w:pgMar w:top=\"" + Num(P.MarginTop) + "\" w:right=\"" + Num(P.MarginRight) +
             "\" w:bottom=\"" + Num(P.MarginBottom) + "\" w:left=\"" + Num(P.MarginLeft) +
             "\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/></w:sectPr>";
        return s;
    }

    QByteArray ColorHex(int Index) const
    {
        // An empty result tells the callers to leave the colour element out: index 0, an index
        // outside the table, and an entry marked automatic all end here.
        if (Index <= 0 || Index >= int(Doc.Colors.size()) || Doc.Colors[size_t(Index)].Auto)
            return QByteArray();
        const TColor &c = Doc.Colors[size_t(Index)];
        // Padding keeps the leading zeros that the number loses: pure blue (0, 0, 255) gives "ff",
        // then "0000FF".
        return QByteArray::number((c.Red << 16) | (c.Green << 8) | c.Blue, 16)
            .rightJustified(6, '0')
            .toUpper();
    }

    // Appends to Out, so it must be called right after the opening of the paragraph, before its
    // runs. The schema fixes the order of the child elements: a new property has to be put in its
    // place in that sequence, with the section properties after the alignment.
    void ParaProps(const TParaFormat &F, const QByteArray &SectPr)
    {
        QByteArray p;
        if (F.KeepWithNext)
            p += "<w:keepNext/>";
        if (F.KeepTogether)
            p += "<w:keepLines/>";
        if (F.PageBreakBefore)
            p += "<w:pageBreakBefore/>";
        if (!F.Tabs.empty()) {
            // Both tables are indexed by the enum value and must keep the order of TTabKind and
            // TTabLeader. WordprocessingML has no leader of equals signs; the middle dot takes its
            // place.
            static const char *const kinds[] = {"left", "center", "right", "decimal", "bar"};
            static const char *const leaders[] = {"none",       "dot",   "hyphen",
                                                  "underscore", "heavy", "middleDot"};
            p += "<w:tabs>";
            for (const TTab &t : F.Tabs) {
                p += "<w:tab w:val=\"";
                p += kinds[int(t.Kind)];
                p += '"';
                if (t.Leader != TTabLeader::None) {
                    p += " w:leader=\"";
                    p += leaders[int(t.Leader)];
                    p += '"';
                }
                p += " w:pos=\"" + Num(t.Position) + "\"/>";
            }
            p += "</w:tabs>";
        }
        if (F.SpaceBefore || F.SpaceAfter || F.LineSpacing) {
            p += "<w:spacing w:before=\"" + Num(std::max(F.SpaceBefore, 0)) + "\" w:after=\"" +
                 Num(std::max(F.SpaceAfter, 0)) + '"';
            if (F.LineSpacing) {
                // The number keeps its size and the rule takes over the sign: 360 with
                // LineMultiple gives 360 "auto", one and a half lines; 240 without it "atLeast";
                // -240 gives 240 "exact".
                const char *rule = F.LineMultiple ? "auto" : F.LineSpacing > 0 ? "atLeast" : "exact";
                p += " w:line=\"" + Num(std::abs(qint64(F.LineSpacing))) + "\" w:lineRule=\"" + rule + '"';
            }
            p += "/>";
        }
        // Always written: an RTF paragraph without indents has none, whatever the first-line
        // indent of the style it lands in.
        {
            p += "<w:ind w:left=\"" + Num(F.LeftIndent) + "\" w:right=\"" + Num(F.RightIndent) + '"';
            // A negative indent becomes a positive hanging one, -360 giving hanging 360. It is
            // widened to 64 bits first because the smallest int has no positive counterpart.
            if (F.FirstIndent >= 0)
                p += " w:firstLine=\"" + Num(F.FirstIndent) + '"';
            else if (F.FirstIndent < 0)
                p += " w:hanging=\"" + Num(-qint64(F.FirstIndent)) + '"';
            p += "/>";
        }
        // Indexed by TAlign; the empty first entry stands for Left, which is not written.
        static const char *const aligns[] = {"", "center", "right", "both", "distribute"};
        if (F.Align != TAlign::Left)
            p += QByteArray("<w:jc w:val=\"") + aligns[int(F.Align)] + "\"/>";
        p += SectPr;
        if (!p.isEmpty())
            Out += "<w:pPr>" + p + "</w:pPr>";
    }

    // Gives the whole character format of a run, or nothing when no property differs from the
    // defaults. As in ParaProps, the elements follow the order the schema demands.
    QByteArray RunProps(const TCharFormat &F) const
    {
        QByteArray r;
        if (const TFont *font = Fonts.Find(F.Font); font && !font->Name.isEmpty()) {
            QByteArray name;
            Escaped(name, font->Name);
            r += "<w:rFonts w:ascii=\"" + name + "\" w:hAnsi=\"" + name + "\" w:cs=\"" + name + "\"/>";
        }
        if (F.Bold)
            r += "<w:b/><w:bCs/>";
        if (F.Italic)
            r += "<w:i/><w:iCs/>";
        if (F.Strike)
            r += "<w:strike/>";
        if (F.DoubleStrike)
            r += "<w:dstrike/>";
        if (F.Hidden)
            r += "<w:vanish/>";
        if (const QByteArray color = ColorHex(F.Color); !color.isEmpty())
            r += "<w:color w:val=\"" + color + "\"/>";
        if (F.Raise)
            r += "<w:position w:val=\"" + Num(F.Raise) + "\"/>";
        // 24 half points is the default of TCharFormat. A run of that size carries no size element
        // and takes that of the style it lands in.
        if (F.Size != 24)
            r += "<w:sz w:val=\"" + Num(F.Size) + "\"/><w:szCs w:val=\"" + Num(F.Size) + "\"/>";
        // Indexed by TUnderline, so a new underline needs its entry at the same position.
        static const char *const underlines[] = {"none",   "single", "words",      "double",
                                                 "dotted", "dash",   "dotDash",    "dotDotDash",
                                                 "wave",   "thick",  "wavyDouble", "dashLong"};
        if (F.Underline != TUnderline::None)
            r += QByteArray("<w:u w:val=\"") + underlines[int(F.Underline)] + "\"/>";
        // Written as shading because the highlight element accepts only a fixed set of named
        // colours, while a fill takes any RGB value.
        if (const QByteArray fill = ColorHex(F.Highlight); !fill.isEmpty())
            r += "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"" + fill + "\"/>";
        if (F.Vertical == TVertical::Super)
            r += "<w:vertAlign w:val=\"superscript\"/>";
        else if (F.Vertical == TVertical::Sub)
            r += "<w:vertAlign w:val=\"subscript\"/>";
        return r.isEmpty() ? r : "<w:rPr>" + r + "</w:rPr>";
    }

    void FieldChar(const char *Type)
    {
        Runs += QByteArray("<w:r><w:fldChar w:fldCharType=\"") + Type + "\"/></w:r>";
    }

    // Appends the items to Runs and calls itself for the two halves of a field. With Instruction
    // set, text goes into instrText elements, and bookmarks, pictures, objects and paragraph ends
    // are passed over, since they have no place in a field's code.
    void Items(const std::vector<TInline> &List, bool Instruction)
    {
        for (const TInline &item : List) {
            switch (item.Kind) {
            case TInlineKind::Text: {
                Runs += "<w:r>" + RunProps(item.Format);
                // A long text in pieces of a run each: a reader takes one piece of text at a time,
                // and a value of megabytes is more than a document part may hold.
                const QStringView text(item.Text);
                // The test for 0 lets an empty text through once, so it still gives a run with an
                // empty text element.
                for (qsizetype at = 0; at < text.size() || at == 0;) {
                    qsizetype length = std::min<qsizetype>(text.size() - at, TextPieceChars);
                    // If the 262144th character of a piece is the first half of a surrogate pair,
                    // the piece ends one earlier and the next begins with the whole pair.
                    // Converted apart, the halves would not give valid UTF-8.
                    if (at + length < text.size() && text[at + length - 1].isHighSurrogate())
                        --length; // a character is never cut in two
                    Runs +=
                        Instruction ? "<w:instrText xml:space=\"preserve\">" : "<w:t xml:space=\"preserve\">";
                    Escaped(Runs, text.mid(at, length), RunsLimit());
                    Runs += Instruction ? "</w:instrText>" : "</w:t>";
                    at += length;
                    // Only an empty text gets here with length 0; as the position stays at 0, the
                    // loop would not end without this.
                    if (length == 0)
                        break;
                }
                Runs += "</w:r>";
                break;
            }
            case TInlineKind::Tab:
                if (Instruction)
                    Runs += "<w:r><w:instrText xml:space=\"preserve\">\t</w:instrText></w:r>";
                else
                    Runs += "<w:r>" + RunProps(item.Format) + "<w:tab/></w:r>";
                break;
            case TInlineKind::LineBreak:
                Runs += "<w:r>" + RunProps(item.Format) + "<w:br/></w:r>";
                break;
            case TInlineKind::PageBreak:
                Runs += "<w:r>" + RunProps(item.Format) + "<w:br w:type=\"page\"/></w:r>";
                break;
            case TInlineKind::Field:
                if (Instruction) { // a field inside an instruction: its text is the instruction
                    Runs += "<w:r><w:instrText xml:space=\"preserve\">";
                    Escaped(Runs, PlainText(item.Instruction), RunsLimit());
                    Runs += "</w:instrText></w:r>";
                    break;
                }
                // The three markers must come in this order around the instruction and the result.
                // Being separate runs, they may lie in different paragraphs, which a result with
                // paragraph ends relies on.
                FieldChar("begin");
                Items(item.Instruction, true);
                FieldChar("separate");
                Items(item.Result, false);
                FieldChar("end");
                break;
            case TInlineKind::BookmarkStart:
            case TInlineKind::BookmarkEnd: {
                if (Instruction)
                    break;
                // The look-up inserts 0 for a new name, which the next line replaces with a fresh
                // id. The matching end finds the same entry and so the same id.
                int &id = Bookmarks[item.Text];
                if (id == 0)
                    id = NextBookmark++;
                if (item.Kind == TInlineKind::BookmarkStart) {
                    Runs += "<w:bookmarkStart w:id=\"" + Num(id) + "\" w:name=\"";
                    Escaped(Runs, item.Text);
                    Runs += "\"/>";
                } else
                    Runs += "<w:bookmarkEnd w:id=\"" + Num(id) + "\"/>";
                break;
            }
            case TInlineKind::Picture:
                if (!Instruction && !item.Picture.empty())
                    Picture(item.Picture.front(), 0, 0);
                break;
            case TInlineKind::Object:
                // An embedded object is shown by its result picture alone, in the size of the
                // object's frame; one without such a picture writes nothing.
                if (!Instruction && !item.Object.empty() && !item.Object.front().Result.empty())
                    Picture(item.Object.front().Result.front(), item.Object.front().Width,
                            item.Object.front().Height);
                break;
            case TInlineKind::ParagraphEnd:
                if (Instruction)
                    break;
                // Closes a paragraph in the middle of a field. For a result of "A", a paragraph
                // end and "B", the first paragraph holds the field's begin, instruction, separator
                // and "A"; "B" and the field's end gather in Runs for the next one. No section
                // properties are passed, as they belong to the last of these paragraphs.
                Out += "<w:p>";
                ParaProps(item.Paragraph.empty() ? TParaFormat() : item.Paragraph.front(), QByteArray());
                Out += Runs;
                Out += "</w:p>";
                Runs.clear();
                break;
            }
            Check();
        }
    }

    // Gives a picture's side in EMU. A size in twips wins over the native one, a scale of 0 or
    // less counts as 100, and the result is at least 1. A goal of 1440 twips at 50 percent gives
    // 1440 * 635 * 50 / 100 = 457200, half an inch; without a goal, 96 pixels at 100 percent give
    // 96 * 9525 = 914400, one inch.
    static qint64 Emu(qint64 Twips, qint64 Native, qint64 NativeEmu, int Scale)
    {
        // Every factor is clamped before it multiplies: RTF numbers reach 2^31 and their products
        // overflow. Twips and native units are both finer than an EMU, so MaxEmu bounds them too.
        const qint64 scale = Scale > 0 ? std::min<qint64>(Scale, MaxScale) : 100;
        const qint64 size = Twips > 0 ? std::min(Twips, MaxEmu) * EmuPerTwip
                                      : std::clamp<qint64>(Native, 0, MaxEmu) * NativeEmu;
        return std::clamp<qint64>(std::min(size, MaxEmu) * scale / 100, 1, MaxEmu);
    }

    // A picture as a media part and an inline drawing; the size in twips (Width, Height) wins
    // over the picture's own when given (an object's frame).
    void Picture(const TPicture &P, int Width, int Height)
    {
        const char *ext = nullptr;
        const char *type = nullptr;
        bool metafile = false;
        if (P.Kind == "pngblip")
            ext = "png", type = "image/png";
        else if (P.Kind == "jpegblip")
            ext = "jpeg", type = "image/jpeg";
        else if (P.Kind == "emfblip")
            ext = "emf", type = "image/x-emf", metafile = true;
        else if (P.Kind == "wmetafile")
            ext = "wmf", type = "image/x-wmf", metafile = true;
        // Leaves before a number is taken, so a skipped picture uses up neither a media number nor
        // a drawing id.
        if (!ext || P.Data.isEmpty())
            return; // device-dependent bitmaps and the like have no part of their own
        // One number goes into both the file name and the relation id, which keeps the two in
        // step.
        const int n = NextMedia++;
        TDocxMedia media;
        const QString file = Options.MediaPrefix + QString::number(n) + QLatin1Char('.') + QLatin1String(ext);
        media.PartName = QStringLiteral("word/media/") + file;
        media.Target = QStringLiteral("media/") + file;
        media.RelId = Options.RelIdPrefix + QString::number(n);
        media.ContentType = QLatin1String(type);
        media.Data = P.Data;
        const qint64 native = metafile ? EmuPerHimetric : EmuPerPixel;
        // Each side is settled on its own. A given frame size ignores the picture's scale: 2880
        // twips give 2880 * 635 = 1828800 EMU, two inches.
        const qint64 cx = Width > 0 ? Emu(Width, 0, 0, 100) : Emu(P.GoalWidth, P.Width, native, P.ScaleX);
        const qint64 cy = Height > 0 ? Emu(Height, 0, 0, 100) : Emu(P.GoalHeight, P.Height, native, P.ScaleY);
        const QByteArray id = Num(NextDrawing++);
        const QByteArray ext2 = "<wp:extent cx=\"" + Num(cx) + "\" cy=\"" + Num(cy) + "\"/>";
        QByteArray rel;
        // The drawing finds its picture through this id, so it must be the one stored in the media
        // entry. Both strings end up in attributes and need escaping.
        Escaped(rel, media.RelId);
        QByteArray name;
        Escaped(name, file);
        Runs += "<w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">" + ext2 +
                "<wp:docPr id=\"" + id + "\" name=\"" + name +
                "\"/><wp:cNvGraphicFramePr><a:graphicFrameLocks noChangeAspect=\"1\"/></wp:cNvGraphicFramePr>"
                "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
                "<pic:pic><pic:nvPicPr><pic:cNvPr id=\"" +
                id + "\" name=\"" + name +
                "\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"" + rel +
                "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" "
                "y=\"0\"/><a:ext cx=\"" +
                Num(cx) + "\" cy=\"" + Num(cy) +
                "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>"
                "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
        // Moved only now, after the name and the relation id have been used above. The picture's
        // bytes do not count towards the body limit.
        Result.Media.push_back(std::move(media));
    }

    void Paragraph(const TParagraph &P, const QByteArray &SectPr)
    {
        Runs.clear();
        // Must run before the paragraph is opened: a field result with paragraph ends writes whole
        // paragraphs to Out, and they have to stand in front of this one, not inside it. What is
        // left in Runs afterwards belongs to this paragraph.
        Items(P.Items, false);
        Out += "<w:p>";
        ParaProps(P.Format, SectPr);
        Out += Runs;
        Out += "</w:p>";
        Runs.clear();
        Check();
    }

    static QByteArray Border(const char *Side, const TBorder &B)
    {
        // A border equal to the default was not set and gives no element. One with style None but
        // a width or colour differs from it and is written as "nil".
        if (B == TBorder())
            return QByteArray();
        // Indexed by TBorderStyle. A hairline has no style of its own and becomes a single line of
        // the least width.
        static const char *const styles[] = {"nil",    "single", "thick", "double",
                                             "dotted", "dashed", "single"};
        // Eighths of a point; a hairline is the thinnest line there is.
        const qint64 size =
            B.Style == TBorderStyle::Hairline ? 2 : std::clamp<qint64>(qint64(B.Width) * 2 / 5, 2, 96);
        return QByteArray("<w:") + Side + " w:val=\"" + styles[int(B.Style)] + "\" w:sz=\"" + Num(size) +
               "\" w:space=\"0\" w:color=\"auto\"/>";
    }

    // A cell stores just its right edge; its left one is the right edge of the cell before it, or
    // the row's own left for the first cell.
    static int CellLeft(const TRow &Row, size_t K)
    {
        return K == 0 ? Row.Left : Row.Cells[K - 1].Def.RightEdge;
    }

    void Table(const TTable &T)
    {
        if (T.Rows.empty())
            return;
        // The grid: every cell boundary of every row.
        std::set<int> bounds;
        // The set sorts the boundaries and drops repeated ones. A row with edges 0, 1000, 3000 and
        // one with 0, 2000, 3000 give the grid 0, 1000, 2000, 3000, so the second cell of the
        // first row and the first cell of the second each span two columns.
        for (const TRow &row : T.Rows) {
            bounds.insert(row.Left);
            // A right edge lying left of the cell's start is raised to that start, which makes the
            // cell zero wide instead of negative. The cell loop below does the same.
            for (size_t k = 0; k < row.Cells.size(); ++k)
                bounds.insert(std::max(row.Cells[k].Def.RightEdge, CellLeft(row, k)));
        }
        const std::vector<int> grid(bounds.begin(), bounds.end());
        const auto column = [&grid](int X) {
            return int(std::lower_bound(grid.begin(), grid.end(), X) - grid.begin());
        };
        // RTF repeats alignment, indent, borders and gap in each row; here they are properties of
        // the table and come from its first row.
        const TRow &first = T.Rows.front();
        Out += "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/>";
        // The indent applies only to a table that is neither centred nor right-aligned. A row
        // starting at -108 with a gap of 108 adds up to 0 and needs none.
        if (first.Align == TAlign::Center)
            Out += "<w:jc w:val=\"center\"/>";
        else if (first.Align == TAlign::Right)
            Out += "<w:jc w:val=\"right\"/>";
        else if (first.Left + first.Gap != 0)
            Out += "<w:tblInd w:w=\"" + Num(qint64(first.Left) + first.Gap) + "\" w:type=\"dxa\"/>";
        const QByteArray borders = Border("top", first.BorderTop) + Border("left", first.BorderLeft) +
                                   Border("bottom", first.BorderBottom) + Border("right", first.BorderRight) +
                                   Border("insideH", first.BorderH) + Border("insideV", first.BorderV);
        if (!borders.isEmpty())
            Out += "<w:tblBorders>" + borders + "</w:tblBorders>";
        // Fixed layout makes the reader keep the grid widths instead of fitting the columns to
        // their content.
        Out += "<w:tblLayout w:type=\"fixed\"/>";
        if (first.Gap > 0)
            Out += "<w:tblCellMar><w:left w:w=\"" + Num(first.Gap) + "\" w:type=\"dxa\"/><w:right w:w=\"" +
                   Num(first.Gap) + "\" w:type=\"dxa\"/></w:tblCellMar>";
        Out += "</w:tblPr><w:tblGrid>";
        // Starts at 1, since each column lies between two neighbouring boundaries.
        for (size_t k = 1; k < grid.size(); ++k)
            Out += "<w:gridCol w:w=\"" + Num(qint64(grid[k]) - grid[k - 1]) + "\"/>";
        Out += "</w:tblGrid>";
        for (const TRow &row : T.Rows) {
            Out += "<w:tr>";
            if (row.Height || row.Header) {
                Out += "<w:trPr>";
                if (row.Height)
                    Out += "<w:trHeight w:val=\"" + Num(std::abs(qint64(row.Height))) + "\" w:hRule=\"" +
                           (row.Height > 0 ? "atLeast" : "exact") + "\"/>";
                if (row.Header)
                    Out += "<w:tblHeader/>";
                Out += "</w:trPr>";
            }
            // The grid column where the next cell begins; each written cell moves it on to its own
            // end.
            int at = column(row.Left);
            for (size_t k = 0; k < row.Cells.size(); ++k) {
                const TCell &cell = row.Cells[k];
                // The cell that opened the merge already covers this width, so no cell is written
                // for it. A continuation in first position has nothing before it and is written as
                // an ordinary cell.
                if (cell.Def.Horizontal == TMerge::Continue && k > 0)
                    continue; // part of the cell before it
                // A horizontally merged cell reaches to the last of its continuations.
                size_t lastK = k;
                if (cell.Def.Horizontal == TMerge::First)
                    while (lastK + 1 < row.Cells.size() &&
                           row.Cells[lastK + 1].Def.Horizontal == TMerge::Continue)
                        ++lastK;
                const int left = CellLeft(row, k);
                const int right = std::max(row.Cells[lastK].Def.RightEdge, left);
                const int to = column(right);
                // At least one column, even for a cell of zero width, whose two edges fall on the
                // same boundary.
                const int span = std::max(to - at, 1);
                at = to;
                Out += "<w:tc><w:tcPr><w:tcW w:w=\"" + Num(qint64(right) - left) + "\" w:type=\"dxa\"/>";
                if (span > 1)
                    Out += "<w:gridSpan w:val=\"" + Num(span) + "\"/>";
                // Unlike a horizontal continuation, a vertical one is still written as a cell:
                // each row must fill its own columns, and the mark alone joins it to the cell
                // above.
                if (cell.Def.Vertical == TMerge::First)
                    Out += "<w:vMerge w:val=\"restart\"/>";
                else if (cell.Def.Vertical == TMerge::Continue)
                    Out += "<w:vMerge/>";
                // The right border of a merged cell is that of its last part, where the outer edge
                // lies.
                const QByteArray cellBorders = Border("top", cell.Def.Top) + Border("left", cell.Def.Left) +
                                               Border("bottom", cell.Def.Bottom) +
                                               Border("right", row.Cells[lastK].Def.Right);
                if (!cellBorders.isEmpty())
                    Out += "<w:tcBorders>" + cellBorders + "</w:tcBorders>";
                if (cell.Def.Align == TCellAlign::Center)
                    Out += "<w:vAlign w:val=\"center\"/>";
                else if (cell.Def.Align == TCellAlign::Bottom)
                    Out += "<w:vAlign w:val=\"bottom\"/>";
                Out += "</w:tcPr>";
                // No section properties here, as a section cannot end inside a table cell.
                for (const TParagraph &p : cell.Paragraphs)
                    Paragraph(p, QByteArray());
                if (cell.Paragraphs.empty())
                    Out += "<w:p/>"; // a cell ends with a paragraph
                Out += "</w:tc>";
                Check();
            }
            Out += "</w:tr>";
        }
        Out += "</w:tbl>";
    }
};

} // namespace

// The writer lives only for this call, so its references to both arguments hold. Fragments meant
// for one document need number ranges in their options that do not overlap, or their drawing and
// bookmark ids would clash.
TDocxFragment ToWordprocessingML(const TDocument &Doc, const TDocxOptions &Options)
{
    return TDocxWriter(Doc, Options).Write();
}

// The prefixes used in the body, which declares none itself; the root element around it has to
// carry them. A new prefix in the writer must be added here.
QByteArray DocxNamespaces()
{
    return "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
           "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
           "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
           "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"";
}

} // namespace rich

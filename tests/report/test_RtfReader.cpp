// The RTF reader and writer: documents of our own builders and samples in the style of common
// word processors read into the model, written back and read again unchanged; hostile input
// refused with a Russian message.
#include "report/RichText.h"
#include "report/RtfReader.h"
#include "report/RtfWriter.h"

#include "RichTestCompare.h"
#include "RichTestFixtures.h"
#include "base/u_Errors.h"
#include "common/TestHelpers.h"

#include <gtest/gtest.h>

using namespace rich;

namespace {

const TParagraph &ParaOf(const TDocument &D, size_t Block, size_t Section = 0)
{
    const TBlock &b = D.Sections.at(Section).Blocks.at(Block);
    EXPECT_EQ(b.Kind, TBlock::Paragraph);
    return b.Para.at(0);
}

const TTable &TableOf(const TDocument &D, size_t Block, size_t Section = 0)
{
    const TBlock &b = D.Sections.at(Section).Blocks.at(Block);
    EXPECT_EQ(b.Kind, TBlock::Table);
    return b.Tab.at(0);
}

std::string TextOf(const TParagraph &P)
{
    return PlainText(P.Items).toStdString();
}

// The first item of the kind in the list, nested fields' results included.
const TInline *Find(const std::vector<TInline> &Items, TInlineKind Kind)
{
    for (const TInline &item : Items) {
        if (item.Kind == Kind)
            return &item;
        if (item.Kind == TInlineKind::Field)
            if (const TInline *inner = Find(item.Result, Kind))
                return inner;
    }
    return nullptr;
}

// The text of a one-paragraph body.
std::string BodyText(const QByteArray &Body)
{
    const TDocument d =
        ReadRtf("{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fcharset204 Arial;}{\\f1\\fcharset0 "
                "Arial;}}" +
                Body + "}");
    if (d.Sections.empty() || d.Sections[0].Blocks.empty())
        return std::string();
    return TextOf(ParaOf(d, 0));
}

TEST(RtfReader, BuilderDocument)
{
    const QByteArray png = richfix::PngPicture(40, 20);
    const TDocument d = ReadRtf(richfix::BuilderRtf(png));

    EXPECT_EQ(d.CodePage, 1251);
    ASSERT_GE(d.Fonts.size(), 3u);
    EXPECT_EQ(d.Fonts[0].Name.toStdString(), "Times New Roman");
    EXPECT_EQ(d.Fonts[0].Charset, 204);
    EXPECT_EQ(d.Colors.size(), 17u);
    EXPECT_TRUE(d.Colors[0].Auto);
    EXPECT_EQ(d.Page.MarginLeft, 1418);
    EXPECT_EQ(d.Page.MarginRight, 850);

    // Heading: text escaped by the builder, bold 14 pt, centred.
    const TParagraph &heading = ParaOf(d, 0);
    EXPECT_EQ(TextOf(heading), "Отчёт {№1}");
    EXPECT_EQ(heading.Format.Align, TAlign::Center);
    ASSERT_FALSE(heading.Items.empty());
    EXPECT_TRUE(heading.Items[0].Format.Bold);
    EXPECT_EQ(heading.Items[0].Format.Size, 28);

    // The row definitions follow the cells they define; the first column is merged down.
    const TTable &table = TableOf(d, 1);
    ASSERT_EQ(table.Rows.size(), 2u);
    for (const TRow &row : table.Rows) {
        EXPECT_EQ(row.Align, TAlign::Center);
        ASSERT_EQ(row.Cells.size(), 3u);
        EXPECT_EQ(row.Cells[0].Def.RightEdge, 3600);
        EXPECT_EQ(row.Cells[2].Def.RightEdge, 9000);
        EXPECT_EQ(row.Cells[1].Def.Top.Style, TBorderStyle::Single);
        EXPECT_EQ(row.Cells[1].Def.Top.Width, 10);
    }
    EXPECT_EQ(table.Rows[0].Cells[0].Def.Vertical, TMerge::First);
    EXPECT_EQ(table.Rows[1].Cells[0].Def.Vertical, TMerge::Continue);
    EXPECT_EQ(TextOf(table.Rows[0].Cells[1].Paragraphs.at(0)), "Значение");
    EXPECT_EQ(TextOf(table.Rows[1].Cells[2].Paragraphs.at(0)), "м2");
    const TInline &square = table.Rows[1].Cells[2].Paragraphs.at(0).Items.back();
    EXPECT_EQ(square.Format.Vertical, TVertical::Super);

    // The equation stays a field; the plain result the builder gave it comes along.
    const TParagraph &eq = ParaOf(d, 2);
    const TInline *field = Find(eq.Items, TInlineKind::Field);
    ASSERT_TRUE(field);
    EXPECT_EQ(FieldKind(*field).toStdString(), "EQ");
    EXPECT_EQ(PlainText(field->Instruction).trimmed().toStdString(), "EQ Q\\s\\do4(в) = \\f(1;2)");
    EXPECT_EQ(eq.Format.LineSpacing, 360);
    EXPECT_TRUE(eq.Format.LineMultiple);

    EXPECT_EQ(TextOf(ParaOf(d, 3)), "Риск 1,5·10-5н");

    const TInline *picture = Find(ParaOf(d, 4).Items, TInlineKind::Picture);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Picture.at(0).Kind.toStdString(), "pngblip");
    EXPECT_EQ(picture->Picture.at(0).Data, png);
    EXPECT_EQ(picture->Picture.at(0).Width, 40);
    EXPECT_EQ(picture->Picture.at(0).GoalWidth, 8500);
    EXPECT_EQ(picture->Picture.at(0).GoalHeight, 4250);

    // Portrait body, the landscape section with its two pages, the empty section after it.
    ASSERT_EQ(d.Sections.size(), 3u);
    EXPECT_FALSE(d.Sections[0].Page.Landscape);
    const TSection &landscape = d.Sections[1];
    EXPECT_TRUE(landscape.Page.Landscape);
    EXPECT_EQ(landscape.Page.Width, 16840);
    EXPECT_EQ(landscape.Page.Height, 11901);
    ASSERT_EQ(landscape.Blocks.size(), 1u);
    EXPECT_EQ(TextOf(landscape.Blocks[0].Para.at(0)), "Страница 1Страница 2");
    EXPECT_TRUE(Find(landscape.Blocks[0].Para.at(0).Items, TInlineKind::PageBreak));
    EXPECT_FALSE(d.Sections[2].Page.Landscape);

    richfix::ExpectRtfRoundTrip(d);
}

TEST(RtfReader, RiskTextsAndBuilderPieces)
{
    // The risk texts' own header and their inline equation without a result group.
    const QString text = RisksRtfHeader() + RisksRtfParagraph(QStringLiteral("Текст\\par")) +
                         RisksRtfEqInline(QStringLiteral("R = 10") + RisksRtfEqSub(QStringLiteral("-6"))) +
                         RisksRtfEmptyLine() + RisksRtfEnd();
    const TDocument d = ReadRtf(RtfEncode(text));
    EXPECT_EQ(d.Page.MarginLeft, 1701);
    EXPECT_EQ(TextOf(ParaOf(d, 0)), "Текст");
    const TInline *field = Find(ParaOf(d, 1).Items, TInlineKind::Field);
    ASSERT_TRUE(field);
    EXPECT_EQ(FieldKind(*field).toStdString(), "EQ");
    EXPECT_TRUE(field->Result.empty());
    // The lowered part keeps its formatting inside the instruction.
    bool italicSmall = false;
    for (const TInline &run : field->Instruction)
        italicSmall |= run.Format.Italic && run.Format.Size == 18 && run.Text.contains(QLatin1String("-6"));
    EXPECT_TRUE(italicSmall);
    richfix::ExpectRtfRoundTrip(d);

    // A hyperlink to a bookmark of the same document.
    QByteArray s;
    WriteRtfHeader(s, false);
    WriteRtfString(s, QStringLiteral("{\\pard ") +
                          RtfHyperlink(QStringLiteral("см. п. 1"), QStringLiteral("p1"), QStringLiteral("ul"),
                                       QStringLiteral("f1"), QStringLiteral("fs24")) +
                          QStringLiteral("\\par}"));
    WriteRtfEnd(s);
    const TDocument h = ReadRtf(s);
    const TInline *link = Find(ParaOf(h, 0).Items, TInlineKind::Field);
    ASSERT_TRUE(link);
    EXPECT_EQ(FieldKind(*link).toStdString(), "HYPERLINK");
    EXPECT_EQ(PlainText(link->Result).toStdString(), "см. п. 1");
    EXPECT_EQ(link->Result.at(0).Format.Underline, TUnderline::Single);
    richfix::ExpectRtfRoundTrip(h);
}

TEST(RtfReader, WordProcessorCharsetsAndFormats)
{
    const TDocument d = ReadRtf(richfix::SampleRtf(TestDataPath(QStringLiteral("word_cyr.rtf"))));
    EXPECT_EQ(d.CodePage, 1252);
    ASSERT_EQ(d.Fonts.size(), 3u);
    EXPECT_EQ(d.Fonts[1].Name.toStdString(), "Arial");
    EXPECT_EQ(d.Fonts[1].Family.toStdString(), "fswiss");
    EXPECT_EQ(d.Page.Width, 11906);
    ASSERT_EQ(d.Sections.at(0).Blocks.size(), 5u); // the unknown destination and the info left no text

    // \'xx by the font's character set: 0 is Western, 204 Cyrillic, whatever the document says.
    const TParagraph &p0 = ParaOf(d, 0);
    EXPECT_EQ(TextOf(p0), "Café Привет");
    EXPECT_EQ(p0.Format.Align, TAlign::Center);
    EXPECT_EQ(p0.Format.SpaceBefore, 120);
    EXPECT_EQ(p0.Format.SpaceAfter, 240);

    const TParagraph &p1 = ParaOf(d, 1);
    EXPECT_EQ(p1.Format.Align, TAlign::Justify);
    EXPECT_EQ(p1.Format.LeftIndent, 720);
    EXPECT_EQ(p1.Format.FirstIndent, -360);
    const std::vector<TTab> tabs{{9000, TTabKind::Right, TTabLeader::Dots},
                                 {4500, TTabKind::Center, TTabLeader::None}};
    EXPECT_TRUE(p1.Format.Tabs == tabs);
    std::vector<TUnderline> underlines;
    for (const TInline &item : p1.Items)
        if (item.Kind == TInlineKind::Text && !item.Text.trimmed().isEmpty())
            underlines.push_back(item.Format.Underline);
    EXPECT_TRUE(underlines ==
                (std::vector<TUnderline>{TUnderline::Single, TUnderline::Double, TUnderline::Wave}));

    // \uc0 skips nothing, \uc2 two characters, \uc1 the "?"; a surrogate pair stays a pair.
    EXPECT_EQ(TextOf(ParaOf(d, 2)), "ЖЗ№ N€\U0001F600");

    const TParagraph &p3 = ParaOf(d, 3);
    ASSERT_EQ(p3.Items.size(), 5u);
    EXPECT_EQ(p3.Items[0].Format.Vertical, TVertical::Super);
    EXPECT_EQ(p3.Items[1].Format.Vertical, TVertical::Sub);
    EXPECT_EQ(p3.Items[2].Format.Raise, 6);
    EXPECT_EQ(p3.Items[3].Format.Raise, -4);
    EXPECT_EQ(p3.Items[4].Format.Color, 2);
    EXPECT_EQ(p3.Items[4].Format.Highlight, 3);
    EXPECT_TRUE(p3.Items[4].Format.Strike);

    const TParagraph &p4 = ParaOf(d, 4);
    EXPECT_TRUE(p4.Format.KeepWithNext && p4.Format.KeepTogether && p4.Format.PageBreakBefore);
    ASSERT_GE(p4.Items.size(), 4u);
    EXPECT_EQ(p4.Items[0].Kind, TInlineKind::BookmarkStart);
    EXPECT_EQ(p4.Items[0].Text.toStdString(), "mark1");
    EXPECT_EQ(p4.Items[2].Kind, TInlineKind::BookmarkEnd);
    const TInline *link = Find(p4.Items, TInlineKind::Field);
    ASSERT_TRUE(link);
    EXPECT_EQ(PlainText(link->Instruction).toStdString(), "HYPERLINK \"http://example.com/\"");

    richfix::ExpectRtfRoundTrip(d);
}

TEST(RtfReader, WordProcessorMergedTable)
{
    const TDocument d = ReadRtf(richfix::SampleRtf(TestDataPath(QStringLiteral("word_table.rtf"))));
    ASSERT_EQ(d.Sections.at(0).Blocks.size(), 3u);
    EXPECT_EQ(TextOf(ParaOf(d, 0)), "Before");
    EXPECT_EQ(TextOf(ParaOf(d, 2)), "After");
    const TTable &t = TableOf(d, 1);
    ASSERT_EQ(t.Rows.size(), 2u);
    const TRow &r0 = t.Rows[0];
    EXPECT_EQ(r0.Left, -108);
    EXPECT_EQ(r0.Gap, 108);
    EXPECT_EQ(r0.Align, TAlign::Center);
    EXPECT_EQ(r0.BorderTop.Width, 10);
    ASSERT_EQ(r0.Cells.size(), 4u);
    EXPECT_EQ(TextOf(r0.Cells[0].Paragraphs.at(0)), "А");
    EXPECT_EQ(r0.Cells[0].Def.Vertical, TMerge::First);
    EXPECT_EQ(r0.Cells[0].Def.Align, TCellAlign::Center);
    EXPECT_EQ(r0.Cells[0].Def.Right.Style, TBorderStyle::Single);
    EXPECT_EQ(r0.Cells[1].Def.Horizontal, TMerge::First);
    EXPECT_EQ(r0.Cells[1].Def.Top.Style, TBorderStyle::Double);
    EXPECT_EQ(r0.Cells[1].Def.Top.Width, 15);
    EXPECT_EQ(r0.Cells[2].Def.Horizontal, TMerge::Continue);
    EXPECT_EQ(r0.Cells[3].Def.Align, TCellAlign::Bottom);
    ASSERT_EQ(r0.Cells[3].Paragraphs.size(), 2u);
    EXPECT_EQ(TextOf(r0.Cells[3].Paragraphs[1]), "D2");
    EXPECT_EQ(t.Rows[1].Cells[0].Def.Vertical, TMerge::Continue);
    EXPECT_EQ(TextOf(t.Rows[1].Cells[3].Paragraphs.at(0)), "G");
    richfix::ExpectRtfRoundTrip(d);
}

TEST(RtfReader, WordProcessorFieldsPicturesObjects)
{
    const QByteArray sample = richfix::SampleRtf(TestDataPath(QStringLiteral("word_fields.rtf")));
    const TDocument d = ReadRtf(sample);
    ASSERT_EQ(d.Sections.at(0).Blocks.size(), 6u);

    const TInline *eq = Find(ParaOf(d, 0).Items, TInlineKind::Field);
    ASSERT_TRUE(eq);
    EXPECT_EQ(PlainText(eq->Instruction).toStdString(), "EQ \\f(1;2)");
    EXPECT_TRUE(eq->Instruction.at(0).Format.Italic);
    EXPECT_EQ(PlainText(eq->Result).toStdString(), "1/2");

    EXPECT_EQ(TextOf(ParaOf(d, 1)), "Page 3");

    // A table of contents keeps its result paragraphs with their tab stops.
    const TInline *toc = Find(ParaOf(d, 2).Items, TInlineKind::Field);
    ASSERT_TRUE(toc);
    EXPECT_EQ(FieldKind(*toc).toStdString(), "TOC");
    const TInline *end = Find(toc->Result, TInlineKind::ParagraphEnd);
    ASSERT_TRUE(end);
    ASSERT_EQ(end->Paragraph.at(0).Tabs.size(), 1u);
    EXPECT_EQ(end->Paragraph.at(0).Tabs[0].Leader, TTabLeader::Dots);
    EXPECT_EQ(PlainText(toc->Result).toStdString(), "One\t1\nTwo\t2");

    const TInline *wmf = Find(ParaOf(d, 3).Items, TInlineKind::Picture);
    ASSERT_TRUE(wmf);
    EXPECT_EQ(wmf->Picture.at(0).Kind.toStdString(), "wmetafile");
    EXPECT_EQ(wmf->Picture.at(0).KindParam, 8);
    EXPECT_EQ(wmf->Picture.at(0).Data, QByteArray::fromHex("0100090000035a00"));
    EXPECT_EQ(wmf->Picture.at(0).GoalWidth, 1134);

    // "\bin" data is raw bytes, braces and backslashes included.
    const TInline *jpeg = Find(ParaOf(d, 4).Items, TInlineKind::Picture);
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->Picture.at(0).Data, QByteArray("}{\\z"));

    // The embedded object is kept whole, with its size and the picture of its result.
    const TInline *object = Find(ParaOf(d, 5).Items, TInlineKind::Object);
    ASSERT_TRUE(object);
    const TObject &o = object->Object.at(0);
    EXPECT_EQ(o.Width, 1500);
    EXPECT_EQ(o.Height, 800);
    EXPECT_TRUE(o.Rtf.startsWith("{\\object\\objemb"));
    EXPECT_TRUE(o.Rtf.endsWith("0102}}}"));
    EXPECT_TRUE(sample.contains(o.Rtf));
    ASSERT_EQ(o.Result.size(), 1u);
    EXPECT_EQ(o.Result[0].Kind.toStdString(), "emfblip");
    EXPECT_EQ(o.Result[0].Data, QByteArray::fromHex("0102"));

    richfix::ExpectRtfRoundTrip(d);

    // "\bin" without a count announces no raw bytes: hexadecimal data after it stays hexadecimal,
    // as in pictures written in the old report form.
    const TDocument old = ReadRtf("{\\rtf1 {\\pict\\pngblip\\picw1\\pich1\\bin 0A0b}\\par}");
    const TInline *hex = Find(ParaOf(old, 0).Items, TInlineKind::Picture);
    ASSERT_TRUE(hex);
    EXPECT_EQ(hex->Picture.at(0).Data, QByteArray::fromHex("0a0b"));
}

TEST(RtfReader, TextDecodingCases)
{
    const struct {
        const char *Body;
        const char *Text;
    } cases[] = {
        {"\\pard \\'cf\\'f0\\'e8\\par", "При"},            // the document's code page 1251
        {"\\pard {\\f1 \\'e9\\'fc}\\par", "éü"},           // a Western font
        {"\\pard \\u1046?\\u1047?\\par", "ЖЗ"},            // "?" skipped by \uc1
        {"\\pard {\\uc0\\u1046\\u1047}\\'c6\\par", "ЖЗЖ"}, // nothing to skip
        {"\\pard {\\uc2\\u1046\\'c6\\'c6\\u1047 xyz}\\par",
         "ЖЗz"},                                // two skipped after each Unicode character
        {"\\pard \\u-3?\\par", "\xEF\xBF\xBD"}, // negative numbers count from 65536
        {"\\pard a\\~b\\-c\\_d\\par", "a\xC2\xA0"
                                      "b\xC2\xAD"
                                      "c\xE2\x80\x91"
                                      "d"},
        {"\\pard \\{\\}\\\\\\par", "{}\\"},
        {"\\pard x\\emdash y\\bullet\\ldblquote z\\rdblquote\\par", "x—y•“z”"},
        {"\\pard a{\\*\\unknown {\\b x}\\'e0 y}b\\par", "ab"}, // unknown "\*" destination skipped whole
        {"\\pard a\\unknownword b\\par", "ab"},                // unknown control word ignored
        {"\\pard a{\\*\\x\\bin3 }}}b}c\\par", "ac"},           // "\bin" inside a skipped group
        {"\\pard a{\\pict\\bin2 {}}b\\par", "ab"},
        {"\\pard a\\bin2 {}b\\par", "ab"},   // stray binary data is not text
        {"\\pard a\r\nb\\\r\nc\\par", "ab"}, // "\" before a line end ends the paragraph
        {"\\pard {\\header x}{\\footnote y}z\\par", "z"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BodyText(c.Body), c.Text) << c.Body;

    // The PC code pages read their ASCII half as ASCII, control codes included, so what is
    // written back reads the same.
    const TDocument pc = ReadRtf("{\\rtf1\\pc a\\'7f b\\'1a\\'82}");
    EXPECT_EQ(TextOf(ParaOf(pc, 0)), "a\x7f b\x1a\xC3\xA9");
    richfix::ExpectRtfRoundTrip(pc);
}

TEST(RtfReader, HostileInputIsRefusedOrReadSafely)
{
    const auto deep = [](int Depth) {
        return "{\\rtf1 " + QByteArray(Depth, '{') + "x" + QByteArray(Depth, '}') + "}";
    };
    const struct {
        QByteArray Rtf;
        bool Refused;
    } cases[] = {
        {"", true},
        {"plain text", true},
        {"{\\rtf1 \\bin99999 ab}", true}, // "\bin" past the end
        {"{\\rtf1 \\bin-5 ab}", true},
        {"{\\rtf1 {\\pict\\bin2147483647 ab}}", true},
        {deep(RtfMaxGroupDepth), true},
        {deep(RtfMaxGroupDepth - 2), false},
        // Skipped groups count on top of the groups around them.
        {"{\\rtf1 " + QByteArray(RtfMaxGroupDepth - 5, '{') + "{\\*\\x " + QByteArray(10, '{') +
             QByteArray(10, '}') + "}" + QByteArray(RtfMaxGroupDepth - 5, '}') + "}",
         true},
        {"{\\rtf1 {\\*\\skip " + QByteArray(RtfMaxGroupDepth + 5, '{') + "}", true},
        {"{\\rtf1 \\pard text", false}, // cut short: what was read stays
        {"{\\rtf1 \\pard text\\par}}}}} trailing", false},
        {"{\\rtf1 \\fs99999999999999999999 x\\u99999999 \\'", false},
        {"{\\rtf1 {\\pict\\pngblip\\picw-5\\pich2000000000 0g1z2}", false},
        {"{\\rtf1 \\cell\\row\\row\\cellx-5\\cell\\intbl\\par\\sect\\sect}", false},
        {"{\\rtf1 {\\field{\\*\\fldinst {\\field{\\*\\fldinst EQ}}}{\\fldrslt \\par\\cell\\row}}}", false},
        {"{\\rtf1 {\\fonttbl{\\f0\\fcharset128 \\'82\\'a0;}}\\f0 \\'82\\'a0\\'82}", false},
        // An object is kept whole: tables, sections and rows inside it change nothing outside.
        {"{\\rtf1 "
         "{\\colortbl;\\red1\\green2\\blue3;}x{\\object{\\colortbl;\\red9\\green9\\blue9;}\\sect\\trowd"
         "\\cellx5\\ansicpg1251{\\result\\pict\\emfblip 01}}\\par}",
         false},
    };
    for (const auto &c : cases) {
        try {
            const TDocument d = ReadRtf(c.Rtf);
            EXPECT_FALSE(c.Refused) << c.Rtf.left(80).toStdString();
            richfix::ExpectRtfRoundTrip(d);
        } catch (const EQvError &e) {
            EXPECT_TRUE(c.Refused) << c.Rtf.left(80).toStdString() << ": " << e.what();
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Ошибка чтения RTF: "))) << e.what();
        }
    }
    const TDocument kept = ReadRtf(cases[std::size(cases) - 1].Rtf);
    EXPECT_EQ(kept.Colors.size(), 2u);
    EXPECT_EQ(kept.Sections.size(), 1u);
    EXPECT_EQ(kept.CodePage, 1252);
    const TInline *object = Find(ParaOf(kept, 0).Items, TInlineKind::Object);
    ASSERT_TRUE(object);
    ASSERT_EQ(object->Object.at(0).Result.size(), 1u); // the result group's own picture
    EXPECT_EQ(PlainText(ParaOf(kept, 0).Items).toStdString(), "x");

    const TDocument cut = ReadRtf("{\\rtf1 \\pard {\\b text");
    EXPECT_EQ(PlainText(ParaOf(cut, 0).Items).toStdString(), "text");
}

// A group that owns several things (a field and a bookmark or picture in its result, two fields)
// puts each where it was opened, also when the document's own group holds the field.
TEST(RtfReader, WhatAGroupOwnsGoesWhereItWasOpened)
{
    const struct {
        QByteArray Rtf;
        std::string Body;        // the first paragraph's text, field results included
        std::string Instruction; // the first field's instruction
        TInlineKind InField;     // an item the first field's instruction or result holds
    } cases[] = {
        {"{\\rtf1{\\field\\fldinst\\bkmkstart}}", "", "", TInlineKind::Field},
        {"{\\rtf1 x{\\field\\fldinst\\bkmkstart bm}}", "x", "", TInlineKind::BookmarkStart},
        {"{\\rtf1 a\\field\\fldrslt b}", "ab", "", TInlineKind::Field},
        {"{\\rtf1 a\\field{\\*\\fldinst PAGE}\\fldrslt b", "ab", "PAGE", TInlineKind::Field},
        {"{\\rtf1 c{\\field\\fldrslt\\pict\\pngblip 89504e47}d}", "cd", "", TInlineKind::Picture},
        {"{\\rtf1{\\field\\fldinst REF\\field\\fldrslt x}y}", "y", "REFx", TInlineKind::Field},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Rtf.toStdString());
        const TDocument d = ReadRtf(c.Rtf);
        richfix::ExpectRtfRoundTrip(d);
        ASSERT_FALSE(d.Sections.at(0).Blocks.empty());
        const TParagraph &p = ParaOf(d, 0);
        EXPECT_EQ(TextOf(p), c.Body);
        const TInline *field = Find(p.Items, TInlineKind::Field);
        ASSERT_TRUE(field);
        EXPECT_EQ(PlainText(field->Instruction).trimmed().toStdString(), c.Instruction);
        if (c.InField != TInlineKind::Field)
            EXPECT_TRUE(Find(field->Instruction, c.InField) || Find(field->Result, c.InField));
    }
    // The inner field stays inside the outer one's instruction; its result is not the body's.
    const TDocument nested = ReadRtf(cases[5].Rtf);
    const TInline *outer = Find(ParaOf(nested, 0).Items, TInlineKind::Field);
    ASSERT_TRUE(outer);
    const TInline *inner = Find(outer->Instruction, TInlineKind::Field);
    ASSERT_TRUE(inner);
    EXPECT_EQ(PlainText(inner->Result).toStdString(), "x");
}

TEST(RtfWriter, CodePageAndHeader)
{
    TDocument d;
    d.CodePage = 1251;
    d.Fonts = {{0, QStringLiteral("Times New Roman"), "froman", 204, 2},
               {1, QStringLiteral("Arial"), "fswiss", 0, -1},
               {2, QStringLiteral("Symbol"), QByteArray(), 2, -1},
               // A ";" ends a name in the font table: one inside the name must not.
               {3, QStringLiteral("Odd;Name {x}\\"), QByteArray(), -1, -1}};
    d.Sections.emplace_back();
    TParagraph p;
    TInline cyr;
    cyr.Text = QStringLiteral("Щука € {x}\\");
    TInline western = cyr;
    western.Format.Font = 1;
    western.Text = QStringLiteral("é");
    // A tab character inside text is not a tab item, in any font.
    TInline symbol = cyr;
    symbol.Format.Font = 2;
    symbol.Text = QStringLiteral("x\ty\x01");
    TInline tabbed = cyr;
    tabbed.Format.Bold = true;
    tabbed.Text = QStringLiteral("a\tb");
    p.Items = {cyr, western, symbol, tabbed};
    TBlock b;
    b.Para.push_back(p);
    d.Sections[0].Blocks.push_back(b);

    const QByteArray rtf = WriteRtf(d);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1251\\uc1\\deff0"));
    EXPECT_TRUE(RtfBracesBalanced(rtf));
    // Cyrillic as single bytes of code page 1251, the rest as Unicode with a fallback.
    EXPECT_TRUE(rtf.contains("\\'d9\\'f3\\'ea\\'e0 \\'88 \\{x\\}\\\\")) << rtf.toStdString();
    // The Western font's text is not put into code page 1251 bytes, which would read as Western.
    EXPECT_TRUE(rtf.contains("\\f1 \\u233?")) << rtf.toStdString();
    richfix::ExpectRtfRoundTrip(d);
}

} // namespace

// The editor's view of rich text: documents put into a QTextDocument and taken back unchanged,
// and after an edit elsewhere still holding what Qt cannot show (equations, metafiles, objects,
// tab leaders, underline kinds, vertical merges) byte for byte.
#include "report/RichTextQt.h"
#include "report/RtfReader.h"

#include "RichTestCompare.h"
#include "RichTestFixtures.h"
#include "base/UtoRTFRisks.h"
#include "common/TestHelpers.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>
#include <gtest/gtest.h>

using namespace rich;

namespace {

TDocument Sample(const char *Name)
{
    return ReadRtf(richfix::SampleRtf(TestDataPath(QString::fromLatin1(Name))));
}

// Every item of the kind, nested field results included, in document order.
void Collect(const std::vector<TInline> &Items, TInlineKind Kind, std::vector<const TInline *> &Out)
{
    for (const TInline &item : Items) {
        if (item.Kind == Kind)
            Out.push_back(&item);
        if (item.Kind == TInlineKind::Field)
            Collect(item.Result, Kind, Out);
    }
}

std::vector<const TInline *> AllOf(const TDocument &D, TInlineKind Kind)
{
    std::vector<const TInline *> out;
    for (const TSection &s : D.Sections)
        for (const TBlock &b : s.Blocks) {
            for (const TParagraph &p : b.Para)
                Collect(p.Items, Kind, out);
            for (const TTable &t : b.Tab)
                for (const TRow &r : t.Rows)
                    for (const TCell &c : r.Cells)
                        for (const TParagraph &p : c.Paragraphs)
                            Collect(p.Items, Kind, out);
        }
    return out;
}

TEST(RichTextQt, UneditedDocumentsComeBackUnchanged)
{
    const std::vector<std::pair<const char *, TDocument>> docs{
        {"builder", ReadRtf(richfix::BuilderRtf(richfix::PngPicture(30, 20)))},
        {"word_cyr.rtf", Sample("word_cyr.rtf")},
        {"word_table.rtf", Sample("word_table.rtf")},
        {"word_fields.rtf", Sample("word_fields.rtf")},
        // Characters that mean structure to Qt inside a field's result.
        {"line feed in a field", ReadRtf("{\\rtf1{\\field{\\*\\fldinst X}{\\fldrslt a\\u10 b}}}")},
        {"paragraph separator in a field",
         ReadRtf("{\\rtf1{\\field{\\*\\fldinst X}{\\fldrslt a\\u8233 b}}}")},
    };
    for (const auto &[name, doc] : docs) {
        QTextDocument qt;
        ToTextDocument(doc, qt);
        EXPECT_EQ(richfix::FirstDifference(doc, FromTextDocument(qt)).toStdString(), "") << name;
    }
}

TEST(RichTextQt, ShowsWhatQtCan)
{
    QTextDocument qt;
    ToTextDocument(Sample("word_table.rtf"), qt);
    // The vertical merge and the horizontal one are Qt's own spans.
    const QList<QTextFrame *> frames = qt.rootFrame()->childFrames();
    ASSERT_EQ(frames.size(), 1);
    QTextTable *table = qobject_cast<QTextTable *>(frames.front());
    ASSERT_TRUE(table);
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(table->columns(), 4);
    EXPECT_EQ(table->cellAt(0, 0).rowSpan(), 2);
    EXPECT_EQ(table->cellAt(0, 1).columnSpan(), 2);
    EXPECT_EQ(qt.toPlainText().left(6).toStdString(), "Before");

    QTextDocument text;
    ToTextDocument(Sample("word_cyr.rtf"), text);
    const QTextBlock first = text.firstBlock();
    EXPECT_EQ(first.text().toStdString(), "Café Привет");
    EXPECT_EQ(first.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    const QTextCharFormat bold = first.begin().fragment().charFormat();
    EXPECT_EQ(bold.fontWeight(), QFont::Bold);
    EXPECT_DOUBLE_EQ(bold.fontPointSize(), 14.0);
    EXPECT_EQ(bold.fontFamilies().toStringList().value(0).toStdString(), "Times New Roman");
    // The hyperlink's result is text with its target.
    const QTextBlock link = text.findBlockByNumber(4);
    bool anchored = false;
    for (QTextBlock::iterator it = link.begin(); !it.atEnd(); ++it)
        anchored |= it.fragment().charFormat().anchorHref() == QLatin1String("http://example.com/");
    EXPECT_TRUE(anchored);
}

// The pictures the editor shows for kept items, in document order.
std::vector<QImage> StandIns(const QTextDocument &Qt)
{
    std::vector<QImage> images;
    for (QTextBlock b = Qt.firstBlock(); b.isValid(); b = b.next())
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isImageFormat())
                images.push_back(Qt.resource(QTextDocument::ImageResource, QUrl(f.toImageFormat().name()))
                                     .value<QImage>());
        }
    return images;
}

TEST(RichTextQt, KeptItemsStillShow)
{
    // An equation of the risk texts has no result of its own: the editor shows the formula
    // worked out; a metafile and an object show a box of their size.
    QTextDocument qt;
    ToTextDocument(
        ReadRtf(RtfEncode(RisksRtfHeader() + RisksRtfEqParagraph(QStringLiteral("R = 10\\\\s\\\\up6(-6)")) +
                          RisksRtfEnd())),
        qt);
    const std::vector<QImage> eq = StandIns(qt);
    ASSERT_EQ(eq.size(), 1u);
    EXPECT_GT(eq[0].width(), 20);
    EXPECT_GT(eq[0].height(), 5);

    QTextDocument fields;
    ToTextDocument(Sample("word_fields.rtf"), fields);
    const std::vector<QImage> shown = StandIns(fields);
    ASSERT_EQ(shown.size(), 5u);                // equation, table of contents, metafile, JPEG picture, object
    EXPECT_EQ(shown[2].size(), QSize(76, 38));  // 1134 x 567 twips
    EXPECT_EQ(shown[4].size(), QSize(100, 53)); // the object's frame, 1500 x 800 twips
}

TEST(RichTextQt, EditedDocumentKeepsWhatQtCannotShow)
{
    const QByteArray png = richfix::PngPicture(30, 20);
    TDocument doc = ReadRtf(richfix::BuilderRtf(png));
    for (const char *name : {"word_fields.rtf", "word_table.rtf", "word_cyr.rtf"}) {
        const TDocument more = Sample(name);
        for (const TBlock &b : more.Sections.front().Blocks)
            doc.Sections.front().Blocks.push_back(b);
    }

    QTextDocument qt;
    ToTextDocument(doc, qt);
    // Edits away from the kept items: a word at the start, a word in the first table cell.
    QTextCursor cursor(&qt);
    cursor.insertText(QStringLiteral("Новое "));
    bool typedInCell = false;
    for (QTextBlock b = qt.firstBlock(); b.isValid() && !typedInCell; b = b.next()) {
        QTextCursor c(b);
        if (c.currentTable()) {
            c.insertText(QStringLiteral("Ячейка "));
            typedInCell = true;
        }
    }
    ASSERT_TRUE(typedInCell);
    const TDocument saved = FromTextDocument(qt);
    ASSERT_EQ(saved.Sections.size(), doc.Sections.size());
    ASSERT_EQ(saved.Sections.front().Blocks.size(), doc.Sections.front().Blocks.size())
        << richfix::FirstDifference(doc, saved).toStdString();

    const TParagraph &heading = saved.Sections.front().Blocks.front().Para.at(0);
    EXPECT_EQ(PlainText(heading.Items).toStdString(), "Новое Отчёт {№1}");
    const TTable &table = saved.Sections.front().Blocks.at(1).Tab.at(0);
    EXPECT_EQ(PlainText(table.Rows.at(0).Cells.at(0).Paragraphs.at(0).Items).toStdString(),
              "Ячейка Параметр");

    // Everything below compares with the document before the edit, item by item.
    for (const TInlineKind kind :
         {TInlineKind::Field, TInlineKind::Picture, TInlineKind::Object, TInlineKind::BookmarkStart,
          TInlineKind::BookmarkEnd, TInlineKind::PageBreak}) {
        const auto before = AllOf(doc, kind);
        const auto after = AllOf(saved, kind);
        ASSERT_EQ(before.size(), after.size()) << int(kind);
        for (size_t k = 0; k < before.size(); ++k)
            EXPECT_TRUE(*before[k] == *after[k]) << int(kind) << " #" << k;
    }
    // The equation of the builder and the pictures, byte for byte.
    const auto fields = AllOf(saved, TInlineKind::Field);
    ASSERT_FALSE(fields.empty());
    EXPECT_EQ(PlainText(fields.front()->Instruction).trimmed().toStdString(), "EQ Q\\s\\do4(в) = \\f(1;2)");
    const auto pictures = AllOf(saved, TInlineKind::Picture);
    ASSERT_EQ(pictures.size(), 3u);
    EXPECT_EQ(pictures[0]->Picture.at(0).Data, png);
    EXPECT_EQ(pictures[1]->Picture.at(0).Data, QByteArray::fromHex("0100090000035a00"));

    // Paragraph and table details Qt has no place for.
    const auto sameBlocks = [](const TDocument &D, size_t From) {
        return std::vector<TBlock>(D.Sections.front().Blocks.begin() + qsizetype(From),
                                   D.Sections.front().Blocks.end());
    };
    EXPECT_TRUE(sameBlocks(doc, 2) == sameBlocks(saved, 2));
    EXPECT_TRUE(doc.Sections.at(1) == saved.Sections.at(1));
    EXPECT_TRUE(doc.Fonts == saved.Fonts);
}

TEST(RichTextQt, TextTypedInAnEmptyEditor)
{
    QTextDocument qt;
    QTextCursor cursor(&qt);
    QTextCharFormat f;
    f.setFontFamilies({QStringLiteral("Arial")});
    f.setFontPointSize(10);
    f.setForeground(QColor(255, 0, 0));
    f.setUnderlineStyle(QTextCharFormat::DotLine);
    cursor.insertText(QStringLiteral("Красный\tтекст"), f);
    const TDocument d = FromTextDocument(qt);
    ASSERT_EQ(d.Sections.size(), 1u);
    const TParagraph &p = d.Sections.front().Blocks.at(0).Para.at(0);
    ASSERT_EQ(p.Items.size(), 3u);
    EXPECT_EQ(p.Items[1].Kind, TInlineKind::Tab);
    const TCharFormat &c = p.Items[0].Format;
    EXPECT_EQ(c.Size, 20);
    EXPECT_EQ(c.Underline, TUnderline::Dotted);
    ASSERT_NE(d.FontByNumber(c.Font), nullptr);
    EXPECT_EQ(d.FontByNumber(c.Font)->Name.toStdString(), "Arial");
    ASSERT_LT(size_t(c.Color), d.Colors.size());
    EXPECT_EQ(d.Colors[size_t(c.Color)].Red, 255);
    richfix::ExpectRtfRoundTrip(d);
}

} // namespace

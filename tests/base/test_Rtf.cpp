// RTF fragments of the reports. The header texts are compared with golden files; fragments with
// user text must keep the document's group structure whatever the text holds.
#include "base/FloatUtils.h"
#include "base/UtoRTF.h"
#include "base/UtoRTFRisks.h"
#include "base/u_Errors.h"
#include "common/TestHelpers.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Returns a golden file's bytes. A file that does not open is recorded as a failure without
// stopping, since an ASSERT cannot be used in a function that returns a value; the caller then
// compares with an empty array.
QByteArray Fixture(const QString &Name)
{
    QFile file(TestDataPath(Name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << Name.toStdString();
    return file.readAll();
}

// Collects the number after each \cellx, in row order. These are right edges measured from the
// start of the row, not widths: {3600, 6300} means cells 3600 and 2700 wide.
QList<int> CellEdges(const QString &Row)
{
    QList<int> edges;
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("\\\\cellx(\\d+)")).globalMatch(Row);
    while (it.hasNext())
        edges << it.next().captured(1).toInt();
    return edges;
}

// Expected definition of one cell. The first arg() fills all four %1 border widths at once and the
// second fills %2, so the order of the two calls matters.
QString Cell(int Border, int Edge)
{
    return QStringLiteral(
               R"(\clvertalt\clbrdrt\brdrs\brdrw%1\clbrdrl\brdrs\brdrw%1\clbrdrb\brdrs\brdrw%1\clbrdrr\brdrs\brdrw%1\cellx%2)")
        .arg(Border)
        .arg(Edge);
}

// A 2 by 3 picture, so that swapped width and height show up in a test. One corner pixel is opaque
// red and the rest stay transparent; Image, if given, receives the picture the PNG was made from.
QByteArray SmallPng(QImage *Image = nullptr)
{
    QImage image(2, 3, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so it has to be filled before the single pixel is
    // set.
    image.fill(Qt::transparent);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    if (Image)
        *Image = image;
    return png;
}

} // namespace

TEST(UtoRTF, HeaderMatchesTheGoldenText)
{
    const QByteArray golden = Fixture(QStringLiteral("rtf_header.txt"));
    // The old content shows that the header replaces whatever the buffer holds instead of being
    // appended; the second call below likewise overwrites the first header.
    QByteArray s("left over from an earlier document");
    WriteRtfHeader(s, false);
    EXPECT_EQ(s, golden);

    WriteRtfHeader(s, true);
    QByteArray spaced = golden;
    // Line spacing is the one difference between the two header variants: it goes right before the
    // first "\plain \ql".
    spaced.insert(golden.indexOf("\\plain \\ql"), "\\sl360\\slmult1");
    EXPECT_EQ(s, spaced);
    WriteRtfEnd(s);
    EXPECT_TRUE(s.endsWith("\\langfenp1049 }"));
}

TEST(UtoRTFRisks, HeaderMatchesTheGoldenText)
{
    // The header comes as a QString, so it is turned into bytes before it is compared with the
    // file.
    EXPECT_EQ(RisksRtfHeader().toLatin1(), Fixture(QStringLiteral("rtf_risks_header.txt")));
    EXPECT_EQ(RisksRtfEnd(), QStringLiteral("}"));
}

TEST(UtoRTF, ParagraphsAndInlinePieces)
{
    struct Case {
        QString Actual;
        QString Expected;
    };
    // Callers pass control words without the leading backslash, which the helper adds, so "ql\b"
    // gives \ql\b. An empty argument leaves its word out. The font argument comes before the size
    // but is written after it: "f1", "fs20" becomes \fs20\f1. The text goes in raw, which lets
    // \cell work as a control word. In a landscape section empty pages are dropped, and with no
    // page left the result is an empty string.
    const Case cases[] = {
        {RtfParagraph(QStringLiteral(R"(Параметр\cell)"), QStringLiteral(R"(ql\b)"), QStringLiteral("f1"),
                      QStringLiteral("fs20")),
         QStringLiteral(R"({\pard\ql\b\fs20\f1 Параметр\cell})")},
        {RtfParagraph(QStringLiteral("Текст"), QString(), QString(), QString()),
         QStringLiteral(R"({\pard Текст})")},
        {RtfParagraph(QStringLiteral("T"), QStringLiteral("qc"), QString(), QStringLiteral("fs24"), true),
         QStringLiteral(R"({\pard\sl360\slmult1\qc\fs24 T})")},
        {RtfEmptyLine(), QStringLiteral(R"({\lang1\langfe1\langnp1\insrsid1\fs20\f1 \par})")},
        {RtfSub(QStringLiteral("2")), QStringLiteral(R"({\sub 2})")},
        {RtfHyperlink(QStringLiteral("Таблица 1"), QStringLiteral("tab1"), QStringLiteral("ql"),
                      QStringLiteral("f1"), QStringLiteral("fs20")),
         QStringLiteral(
             R"({\field{\*\fldinst { HYPERLINK  \\l "tab1" }}{\fldrslt {\cs15\fs20\ql\f1 Таблица 1}}})")},
        {RtfEqParagraph(QStringLiteral(R"(\\f(1;2))"), QStringLiteral("qc"), QStringLiteral("f1"),
                        QStringLiteral("fs24")),
         QStringLiteral(
             R"({\pard\qc{\field{\*\fldinst{\insrsid1}{\fs24\f1\insrsid1 EQ \\f(1;2)}{\insrsid1}}{\fldrslt}}{\lang1\langfe1\langnp1\insrsid1 \par}})")},
        {RisksRtfParagraph(QStringLiteral("Текст")),
         QStringLiteral(R"({\pard\sl360\slmult1\qj\fs24\f1 Текст})")},
        {RisksRtfParagraph(QStringLiteral("T"), QStringLiteral("qc"), QStringLiteral("f2"),
                           QStringLiteral("fs20")),
         QStringLiteral(R"({\pard\sl360\slmult1\qc\fs20\f2 T})")},
        {RisksRtfEqField(QStringLiteral("R")),
         QStringLiteral(R"({\field{\*\fldinst{\fs24\f1\insrsid1 EQ R}}})")},
        {RisksRtfEqParagraph(QStringLiteral("R")),
         QStringLiteral(R"({\pard\sl360\slmult1\qj {\field{\*\fldinst{\fs24\f1\insrsid1 EQ R}}}{\par}})")},
        {RisksRtfEqInline(QStringLiteral("R"), QStringLiteral("qc"), QStringLiteral("f3"),
                          QStringLiteral("fs28")),
         QStringLiteral(R"({\pard\qc {\field{\*\fldinst{\fs28\f3\insrsid1 EQ R}}}})")},
        {RisksRtfEqSub(QStringLiteral("i")), QStringLiteral(R"(\\s\\do6({\pard\qj\i\fs18\f1i}))")},
        {RisksRtfEmptyLine(), QStringLiteral(R"({\lang1\langfe1\langnp1\insrsid1 \par})")},
        {RtfLandscapeSection({QStringLiteral("A"), QString(), QStringLiteral("B")}),
         QStringLiteral(R"({\sect\sectd\lndscpsxn\pgwsxn16840\pghsxn11901 A\page B\sect\sectd} )")},
        {RtfLandscapeSection({QString(), QString()}), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.Actual, c.Expected);

    QByteArray s;
    // The Write variants append to the buffer, so the paragraph and the two empty lines follow one
    // another. The buffer comes before the optional line spacing flag.
    WriteRtfParagraph(QStringLiteral("x"), QStringLiteral("qj"), QStringLiteral("f1"), QStringLiteral("fs24"),
                      s, true);
    WriteRtfEmptyLines(2, s);
    EXPECT_EQ(s, QByteArray(R"({\pard\sl360\slmult1\qj\fs24\f1 x})") + RtfEmptyLine().toLatin1() +
                     RtfEmptyLine().toLatin1());
}

TEST(UtoRTF, UserTextIsEscapedAndCharactersOutsideTheCodePageBecomeUnicodeControls)
{
    // Escaping touches only braces and the backslash; Cyrillic letters stay as they are until the
    // text is encoded to bytes.
    EXPECT_EQ(RtfEscape(QStringLiteral(R"(Цех {А} \ 2)")), QStringLiteral(R"(Цех \{А\} \\ 2)"));

    QByteArray s;
    // The paragraph writer does not escape, so user text must pass through RtfEscape first;
    // otherwise the "}{" here would close the paragraph's group early. The letters come out as
    // single Windows-1251 bytes.
    WriteRtfParagraph(RtfEscape(QStringLiteral("Цех }{")), QStringLiteral("qc"), QStringLiteral("f1"),
                      QStringLiteral("fs24"), s);
    EXPECT_EQ(s, QByteArray("{\\pard\\qc\\fs24\\f1 \xD6\xE5\xF5 \\}\\{}"));

    struct Case {
        QString Text;
        QByteArray Bytes;
    };
    const Case cases[] = {
        {QStringLiteral("Дом ·€№"), QByteArray("\xC4\xEE\xEC \xB7\x88\xB9")},
        {QStringLiteral("α中"), QByteArray("\\u945?\\u20013?")},
        {QStringLiteral("😀"), QByteArray("\\u-10179?\\u-8704?")}, // one control per UTF-16 unit, signed
        {QStringLiteral(R"(\cell)"), QByteArray(R"(\cell)")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RtfEncode(c.Text), c.Bytes) << c.Text.toStdString();
}

TEST(UtoRTF, TableRowSpreadsTheWidthOverItsCells)
{
    // Widths are percentages of the total, and cells without one share what is left: 40 % of 9000
    // is 3600, the other 60 % gives two cells of 2700, so the edges are 3600, 6300 and 9000.
    EXPECT_EQ(RtfTableRow(3, 30, {40}, 9000, true),
              QStringLiteral(
                  R"({\trqc\trbrdrt\brdrs\brdrw30\trautofit1\trpaddl28\trpaddr108\trpaddfl3\trpaddfr3)") +
                  Cell(30, 3600) + Cell(30, 6300) + Cell(30, 9000) + QStringLiteral(R"(\row})"));

    struct Case {
        int Cells;
        QList<quint8> Widths;
        int Total;
        QList<int> Edges;
    };
    // A width of 0 counts as not given: {0, 50} for three cells leaves 50 % for the first and
    // third, 25 % each. Widths beyond the number of cells are ignored, and a single cell of 50 %
    // is not stretched to the total. With {50, 0} the row still ends at 1001, although its first
    // edge was rounded down.
    const Case cases[] = {
        {3, {40}, 9000, {3600, 6300, 9000}},
        {2, {}, 9000, {4500, 9000}},
        {7, {}, 9000, {1286, 2572, 3858, 5144, 6430, 7716, 9002}}, // every cell rounded on its own
        {2, {50, 0}, 1001, {500, 1001}},                           // 500.5 rounds to the even 500
        {3, {0, 50}, 1000, {250, 750, 1000}},
        {2, {25, 75}, 1000, {250, 1000}},
        {1, {50, 50}, 1000, {500}},
        {0, {}, 9000, {}},
    };
    for (const Case &c : cases) {
        const QString row = RtfTableRow(c.Cells, 1, c.Widths, c.Total);
        EXPECT_EQ(CellEdges(row), c.Edges) << row.toStdString();
        // Without the last argument the row is not centred, so \trqc is missing from its start.
        EXPECT_TRUE(row.startsWith(QStringLiteral(R"({\trbrdrt\brdrs\brdrw1\trautofit1)")));
        EXPECT_TRUE(row.endsWith(QStringLiteral(R"(\row})")));
    }
    // The existing "x" must survive: the row is appended.
    QByteArray s("x");
    WriteRtfTableRow(3, 30, {40}, 9000, s, true);
    EXPECT_EQ(s, "x" + RtfTableRow(3, 30, {40}, 9000, true).toLatin1());
}

TEST(UtoRTF, MergedRowMarksMergesAndLeavesOutJoinedBoundaries)
{
    // The three flag lists go by cell index, and cells past the end of a list count as false. Cell
    // 0 starts a vertical merge, cell 1 continues one, and the third list joins cell 2 to the cell
    // before it. The edge at 6000 is therefore left out, and the row has two cells ending at 3000
    // and 9000.
    const QString row = RtfTableRowMerged(3, 1, {}, {true}, {false, true}, {false, false, true}, 9000, true);
    EXPECT_EQ(row, QStringLiteral(
                       R"({\trqc\trbrdrt\brdrs\brdrw1\trautofit1\trpaddl28\trpaddr108\trpaddfl3\trpaddfr3)") +
                       QStringLiteral(R"(\clvmgf)") + Cell(1, 3000) + QStringLiteral(R"(\clvmrg)") +
                       Cell(1, 9000) + QStringLiteral(R"(\row})"));
    // Merged wins over FirstMerged; no flags give a plain row.
    EXPECT_TRUE(RtfTableRowMerged(1, 1, {}, {true}, {true}, {}, 100)
                    .contains(QStringLiteral(R"(\clvmrg\clvertalt)")));
    EXPECT_EQ(RtfTableRowMerged(3, 1, {40}, {}, {}, {}, 9000), RtfTableRow(3, 1, {40}, 9000));
}

TEST(UtoRTFRisks, TableRowUsesFixedOrSpreadCellWidths)
{
    // With -1 the cells share a width of 10000 evenly, in whole numbers: three cells get 3333
    // each, and the row ends at 9999. Any edge is a multiple of the cell width, as the fixed 1500
    // below shows.
    const QString row = RisksRtfTableRow(4, 10, -1);
    EXPECT_TRUE(row.startsWith(QStringLiteral(
        R"({\trowd\trbrdrt\brdrs\brdrw10\trautofit1\trpaddl1\trpaddr108\trpaddf1\trpaddfr3\aspalpha\aspnum\clvertalt)")));
    EXPECT_EQ(CellEdges(row), (QList<int>{2500, 5000, 7500, 10000}));
    EXPECT_EQ(CellEdges(RisksRtfTableRow(3, 1, -1)), (QList<int>{3333, 6666, 9999}));
    EXPECT_EQ(CellEdges(RisksRtfTableRow(2, 1, 1500)), (QList<int>{1500, 3000}));
    // A row without cells is still a complete group, from \trowd to \row.
    EXPECT_EQ(
        RisksRtfTableRow(0, 1, -1),
        QStringLiteral(
            R"({\trowd\trbrdrt\brdrs\brdrw1\trautofit1\trpaddl1\trpaddr108\trpaddf1\trpaddfr3\aspalpha\aspnum\row})"));
}

TEST(UtoRTF, ScientificNumbersFollowTheDecimalSeparator)
{
    struct Case {
        double Value;
        const char *Format;
        const char *Expected; // "," stands for the decimal separator
    };
    // In \'b710 the hex escape takes just two digits, b7, a middle dot; the 10 after it is the
    // base of the power. Without a format the mantissa keeps at most four decimals, so 123456
    // gives 1,2346 and +5. A format with an exponent part sets the digits of both, as in 1,50 and
    // -05.
    const Case cases[] = {
        {0.000015, "", R"(1,5\'b710{\super -5})"},
        {0.0005, "", R"(5\'b710{\super -4})"},
        {123456, "", R"(1,2346\'b710{\super +5})"},
        {12.5, "", "12,5"},
        {10000, "", "10000"},
        {0, "", "0"},
        {-3, "", "-3"},       // the fallback formats the value as given
        {-3, "0.00", "0,00"}, // with a format the value counts as 0
        {0.000015, "0.00E+00", R"(1,50\'b710{\super -05})"},
        {2.5, "0.0", "2,5"},
    };
    for (const QChar separator : {QLatin1Char(','), QLatin1Char('.')}) {
        // The scope object has to live through all the calls below, since they format with the
        // separator it sets.
        TFormatSettingsScope scope(separator);
        for (const Case &c : cases) {
            // A comma occurs in the expected texts only as the decimal separator, so replacing
            // every one is correct.
            const QString expected = QString::fromLatin1(c.Expected).replace(QLatin1Char(','), separator);
            EXPECT_EQ(FloatToRtfSci(c.Value, QString::fromLatin1(c.Format)), expected)
                << c.Value << " " << c.Format;
        }
        // Both strings start with old text to show that both are overwritten: a number that needs
        // no power of ten gives an empty exponent.
        QString mant = QStringLiteral("old"), exp = QStringLiteral("old");
        FloatToMantExp(1.5, QString(), mant, exp);
        EXPECT_EQ(mant, QStringLiteral("1") + separator + QStringLiteral("5"));
        EXPECT_EQ(exp, QString());
    }
}

TEST(UtoRTF, PictureGoalSizeFitsTheTextArea)
{
    struct Case {
        int Width, Height, GoalWidth, GoalHeight;
    };
    // The width is scaled to 8500 unless that makes the height exceed 13000. A 1000 by 3000
    // picture would become 25500 high, so the height is set to 13000 and the width to 13000 / 3 =
    // 4333. A 2 by 3 picture is 12750 high and still fits. An empty picture gives 0 by 0.
    const Case cases[] = {
        {100, 100, 8500, 8500}, {1000, 3000, 4333, 13000}, {2000, 100, 8500, 425}, {2, 3, 8500, 12750},
        {0, 10, 0, 0},
    };
    for (const Case &c : cases) {
        // Starting from -1 shows that both results are set even for the empty picture.
        int w = -1, h = -1;
        RtfPictureGoalSize(c.Width, c.Height, w, h);
        EXPECT_EQ(w, c.GoalWidth) << c.Width << "x" << c.Height;
        EXPECT_EQ(h, c.GoalHeight) << c.Width << "x" << c.Height;
    }
}

// Report pictures are written by the program's own PNG writer: what a reader decodes must be the
// picture, pixel for pixel, with its resolution; an opaque picture is stored without alpha.
TEST(UtoRTF, PicturesReadBackPixelForPixel)
{
    const auto noise = [](QImage::Format AFormat, bool AAlpha) {
        QImage image(300, 200, AFormat); // noise compresses badly: many output buffers
        quint32 seed = 12345;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                // Unsigned arithmetic wraps at 32 bits by definition, so the fixed seed gives the
                // same noise on every run and platform.
                seed = seed * 1664525u + 1013904223u;
                const int a = AAlpha ? int(seed >> 24) : 255;
                const QRgb c = qRgba(int(seed >> 8) & 255, int(seed >> 16) & 255, x & 255, a);
                // setPixel stores the value as it is, so for a premultiplied format the colour has
                // to be multiplied by its alpha beforehand.
                image.setPixel(x, y, AFormat == QImage::Format_ARGB32_Premultiplied ? qPremultiply(c) : c);
            }
        // The two resolutions differ so that a swap of the axes would be noticed.
        image.setDotsPerMeterX(5000);
        image.setDotsPerMeterY(6000);
        return image;
    };
    // For an indexed picture fill and setPixel take indexes into the colour table: the picture is
    // all greenish, with one black pixel.
    QImage indexed(5, 4, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(0, 0, 0), qRgb(10, 200, 30)});
    indexed.fill(1);
    indexed.setPixel(2, 2, 0);
    struct TCase {
        const char *Name;
        QImage Image;
        int ColorType; // of the file's header; -1: any
    };
    // Colour type 2 is RGB and 6 is RGB with alpha. The first case has a format with an alpha
    // channel but only opaque pixels, and still expects 2: the pixels decide, not the format.
    const TCase cases[] = {
        {"opaque, premultiplied", noise(QImage::Format_ARGB32_Premultiplied, false), 2},
        {"opaque, no alpha channel", noise(QImage::Format_RGB32, false), 2},
        {"with alpha", noise(QImage::Format_ARGB32, true), 6},
        {"with alpha, premultiplied", noise(QImage::Format_ARGB32_Premultiplied, true), 6},
        {"another format", indexed, -1},
    };
    for (const TCase &c : cases) {
        const QByteArray png = ImageToPng(c.Image);
        // The signature takes 8 bytes and the IHDR chunk 25, together 33. Byte 25 is the colour
        // type: 8 of signature, 8 of chunk length and name, 8 of width and height, then the bit
        // depth at 24. The size check must come first, as it keeps the index in range.
        ASSERT_GT(png.size(), 33) << c.Name;
        if (c.ColorType >= 0)
            EXPECT_EQ(int(png[25]), c.ColorType) << c.Name;
        const QImage back = QImage::fromData(png, "PNG");
        ASSERT_FALSE(back.isNull()) << c.Name;
        // The decoder may pick another pixel format than the source had, so both are converted to
        // one format before they are compared.
        EXPECT_EQ(back.convertToFormat(QImage::Format_ARGB32), c.Image.convertToFormat(QImage::Format_ARGB32))
            << c.Name;
        EXPECT_EQ(back.dotsPerMeterX(), c.Image.dotsPerMeterX()) << c.Name;
        EXPECT_EQ(back.dotsPerMeterY(), c.Image.dotsPerMeterY()) << c.Name;
    }
}

TEST(UtoRTF, PicturesCarryThePngBytesAsUpperCaseHex)
{
    QImage image;
    const QByteArray png = SmallPng(&image);
    const QString hex = QString::fromLatin1(png.toHex().toUpper());
    // The flag adds the goal size, here the one for a 2 by 3 picture; the PNG bytes themselves are
    // copied unchanged.
    EXPECT_EQ(PngToRtfPict(png, true),
              QStringLiteral(R"({\pict\pngblip\picw2\pich3\picwgoal8500\pichgoal12750 )") + hex +
                  QLatin1Char('}'));
    EXPECT_EQ(PngToRtfPict(png, false),
              QStringLiteral(R"({\pict\pngblip\picw2\pich3 )") + hex + QLatin1Char('}'));
    // The size is read from the PNG data, so bytes that are no picture are an error rather than a
    // picture of size 0.
    EXPECT_THROW(PngToRtfPict(QByteArray("not a picture"), true), EQvError);

    QByteArray s;
    WritePngParagraph(png, s);
    EXPECT_EQ(s, R"({\pard\qc{\pict\pngblip\picw2\pich3\picwgoal8500\pichgoal12750 )" +
                     png.toHex().toUpper() + R"(}\par})");

    // Transparent parts of a drawn picture come out white, as on paper.
    const QString pict = GraphicToRtfPict(image);
    // Here the picture is encoded by the code under test, whose bytes need not equal those
    // QImage::save wrote, so the hex is decoded again and checked by its pixels.
    const QRegularExpressionMatch m =
        QRegularExpression(
            QStringLiteral(R"(^\{\\pict\\pngblip\\picw2\\pich3\\picwgoal8500\\pichgoal12750 ([0-9A-F]+)\}$)"))
            .match(pict);
    ASSERT_TRUE(m.hasMatch()) << pict.left(80).toStdString();
    const QImage drawn = QImage::fromData(QByteArray::fromHex(m.captured(1).toLatin1()), "PNG");
    // This pixel was left transparent by SmallPng, the next one is its opaque red corner.
    EXPECT_EQ(drawn.pixel(1, 2), qRgb(255, 255, 255));
    EXPECT_EQ(drawn.pixel(0, 0), qRgb(255, 0, 0));
    QByteArray g;
    WriteGraphicToRtf(image, g);
    EXPECT_EQ(g, pict.toLatin1());

    QByteArray scaled;
    WriteBitmapScaledToRtf(image, 50, 75, scaled);
    const QByteArray scaledStart = R"({\pict\picscalex50\picscaley75\pngblip\ )";
    ASSERT_TRUE(scaled.startsWith(scaledStart));
    ASSERT_TRUE(scaled.endsWith('}'));
    // Cuts off the opening text and the one closing brace, which leaves just the hex digits.
    const QByteArray scaledHex = scaled.mid(scaledStart.size(), scaled.size() - scaledStart.size() - 1);
    EXPECT_EQ(QImage::fromData(QByteArray::fromHex(scaledHex), "PNG").size(), QSize(2, 3));
    // 89504E47 are the first four bytes of the PNG signature; without the flag they follow the
    // pixel size directly.
    EXPECT_TRUE(
        BitmapToRtfPict(image, false).startsWith(QStringLiteral(R"({\pict\pngblip\picw2\pich3 89504E47)")));
}

// A document built from the fragments must open in a real word processor.
TEST(UtoRTF, SampleDocumentConvertsInLibreOffice)
{
    QTemporaryDir dir;
    QByteArray s;
    // The header must come first because it clears the buffer, and the end last because it closes
    // the document's group; the pieces in between are appended.
    WriteRtfHeader(s, true);
    WriteRtfParagraph(RtfEscape(QStringLiteral("Отчет {образец} α")), QStringLiteral(R"(qc\b)"),
                      QStringLiteral("f0"), QStringLiteral("fs28"), s);
    // The paragraph with the cell texts precedes its row definition, and its two \cell marks match
    // the two cells of that row.
    WriteRtfParagraph(QStringLiteral(R"(Параметр\cell Значение\cell)"), QStringLiteral("ql"),
                      QStringLiteral("f0"), QStringLiteral("fs20"), s);
    WriteRtfTableRow(2, 10, {40}, 9000, s, true);
    WriteRtfString(s, RtfEqParagraph(QStringLiteral(R"(\\f(1;2))"), QStringLiteral("qc"),
                                     QStringLiteral("f0"), QStringLiteral("fs24")));
    WriteRtfString(s, RtfParagraph(FloatToRtfSci(0.000015), QStringLiteral("ql"), QStringLiteral("f0"),
                                   QStringLiteral("fs24")));
    WritePngParagraph(SmallPng(), s);
    WriteBitmapScaledToRtf(QImage::fromData(SmallPng(), "PNG"), 50, 50, s);
    WriteRtfString(s, RtfLandscapeSection({RtfParagraph(QStringLiteral("Альбомная страница"),
                                                        QStringLiteral("ql"), QString(), QString())}));
    WriteRtfEnd(s);
    const QString rtf = dir.filePath(QStringLiteral("sample.rtf"));
    QFile file(rtf);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(s);
    // Closing flushes the file, so the converter finds the whole document on disk.
    file.close();

    ExpectConvertsToPdf(rtf);
}

// Cell paragraphs get "\intbl" and row definitions "\trowd", once, so that LibreOffice lays the
// rows out as tables; escaped braces, hex characters and nested groups do not confuse it.
TEST(UtoRTF, TableCellsAreMarkedForEveryReader)
{
    struct Case {
        const char *in, *out;
    };
    // A paragraph is marked only if it holds \cell, so plain text and a picture stay as they are.
    // Text already marked does not change, which makes a second pass harmless. Control words are
    // matched whole: \pardx is not \pard.
    const Case cases[] = {
        {R"({\pard\qc\fs20 a\cell b\cell}{\trqc\trbrdrt\cellx100\row})",
         R"({\pard\intbl\qc\fs20 a\cell b\cell}{\trowd\trqc\trbrdrt\cellx100\row})"},
        {R"({\pard\ql {\b x}\cell \{y\}\'e0\cell }{\trbrdrt\cellx1\row})",
         R"({\pard\intbl\ql {\b x}\cell \{y\}\'e0\cell }{\trowd\trbrdrt\cellx1\row})"},
        {R"({\pard\intbl\ql a\cell}{\trowd\trqc\cellx1\row})",
         R"({\pard\intbl\ql a\cell}{\trowd\trqc\cellx1\row})"},
        {R"({\pard\qc text\par}{\pardx\cell})", R"({\pard\qc text\par}{\pardx\cell})"},
        {R"({\pard\qc{\pict\pngblip 89AB}\par})", R"({\pard\qc{\pict\pngblip 89AB}\par})"},
    };
    for (const Case &c : cases) {
        QByteArray s(c.in);
        RtfMarkTableCells(s);
        EXPECT_EQ(s, QByteArray(c.out)) << c.in;
    }
    QByteArray doc;
    WriteRtfHeader(doc, false);
    // Nothing here calls RtfMarkTableCells, and the row writer itself emits no \trowd, yet the
    // finished document has both marks: the writers apply them by the time WriteRtfEnd returns.
    // Two cells in one paragraph need just one \intbl.
    WriteRtfParagraph(QStringLiteral(R"(a\cell b\cell)"), QStringLiteral("ql"), QString(), QString(), doc);
    WriteRtfTableRow(2, 10, {}, 9000, doc, true);
    WriteRtfEnd(doc);
    EXPECT_EQ(doc.count("\\intbl"), 1);
    EXPECT_EQ(doc.count("\\trowd"), 1);
}

// The flow report's tables as a reader gets them: the header texts the report prints, the widths
// its rows keep, and, once LibreOffice has set the document, no word or number split across the
// lines of its cell and nothing past the page's margins.
#include "FlowTestNet.h"

#include "base/FloatUtils.h"
#include "base/RtfColumnFit.h"
#include "base/u_Cp1251.h"
#include "common/PdfTableWords.h"
#include "common/RtfTableWidths.h"
#include "common/TestHelpers.h"
#include "flow/u_YV_FlowBridge.h"
#include "flow/u_YV_Report.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <numeric>

namespace {

// An entrance, a corridor with a length of many digits, a junction and a door with a calculation
// point, calculated with congestion times.
struct TTablesNet : TFlowTestNet {
    int Enter = Entrance(123);
    int Out = Exit();
    int Middle = Junction();
    int Corridor = Area(Enter, Middle, 10.6716, 2.25);
    int Door = Area(Middle, Out, 0.5, 1, atDoorway);

    TTablesNet()
    {
        Sets.vr_sk = true;
        Net.Area[Door].CalcPoint = QStringLiteral("Выход из коридора");
        CalcPipeLineEvacTime(Net);
    }
};

// The first paragraph of a table fragment (its header row's cells).
QString HeaderParagraph(const QString &ATable)
{
    return ATable.left(RtfRowDefinitionStart(ATable));
}

} // namespace

TEST(YvReportTables, HeadersAreTheReportsOwnTexts)
{
    const TFormatSettingsScope comma(QLatin1Char(','));
    TTablesNet n;
    TYVReport report(TYvReportModel{&n.Net}, 2);
    QString simple, points, numbered, detail;
    ASSERT_TRUE(report.ResultTableSimple(simple));
    ASSERT_TRUE(report.ResultCalcPointTableDetail(points));
    ASSERT_TRUE(report.ResultCalcPointTable(numbered));
    ASSERT_TRUE(report.ResultTableDetail(detail));
    const QString nbsp(QChar(0x00A0));
    const struct {
        const char *Name;
        QString Table, Header;
    } cases[] = {
        // The line breaks inside "Ширина", "горизонтальной" and "Плотность", the blank missing after
        // the fourth cell and those before three cell ends are the report's own.
        {"segments", HeaderParagraph(simple),
         QStringLiteral(
             "{\\pard\\qc\\fs20\\b № участка\\cell Тип участка\\cell Длина, м.\\cell Шири\\lineна, "
             "м.\\cellКоличество людей\\cell Средняя площадь горизон\\lineтальной проекции "
             "человека,\\lineм{\\super 2}\\cell Группа мобильности \\cell Плот\\lineность потока "
             "\\cell Время эвакуации, мин \\cell }")},
        {"control points", HeaderParagraph(points),
         QStringLiteral(
             "{\\pard\\qc\\fs20\\b Участок\\cell Номер контрольной точки\\cell Общее время от начала "
             "эвакуации, мин.\\cell Количество людей\\cell Наиболее продолжительное время скопления, "
             "мин\\cell }")},
        {"calculation points", HeaderParagraph(numbered),
         QStringLiteral(
             "{\\pard\\qc\\fs20\\b Участок\\cell Номер расчетной точки\\cell Общее время от начала "
             "эвакуации, мин.\\cell Количество людей\\cell Время скопления, мин\\cell }")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.Table.toStdString(), c.Header.toStdString()) << c.Name;
    // A flow's segment table: its header joins each unit to its word with a no-break space, and
    // "Интенсивность, м/мин." does not fit a seventh of the table at 10 pt, so the table takes 9 pt.
    EXPECT_TRUE(detail.contains(
        QStringLiteral("{\\pard\\qc\\fs18\\b Участок\\cell Тип\\cell Длина,") + nbsp +
        QStringLiteral("м.\\cell Ширина,") + nbsp + QStringLiteral("м.\\cell Интенсивность,") + nbsp +
        QStringLiteral("м/мин.\\cell Скорость,") + nbsp + QStringLiteral("м/мин.\\cell Время,") + nbsp +
        QStringLiteral("мин. \\cell}")))
        << detail.toStdString();
}

// The cells are the report's equal shares of 9000 twips: the calculation-point table keeps its
// fifths but for the column of "продолжительное", and the segment table, whose widened columns
// would pass the page, takes what they need from the others, never below their own words.
TEST(YvReportTables, ColumnsKeepTheirWidthUnlessAWordNeedsMore)
{
    const QString family = ReportSerifFamily();
    if (family.isEmpty())
        GTEST_SKIP() << "neither Times New Roman nor Liberation Serif is installed";
    const TFormatSettingsScope comma(QLatin1Char(','));
    TTablesNet n;
    TYVReport report(TYvReportModel{&n.Net}, 2);
    QString points, simple;
    ASSERT_TRUE(report.ResultCalcPointTableDetail(points));
    ASSERT_TRUE(report.ResultTableSimple(simple));
    const std::vector<int> fifths = RtfRowWidths(points).front();
    ASSERT_EQ(fifths.size(), 5u);
    EXPECT_EQ(std::vector<int>(fifths.begin(), fifths.end() - 1), std::vector<int>(4, 1800));
    EXPECT_GT(fifths.back(), 1800);
    EXPECT_EQ(RtfTableTextSize(points), 20);
    const std::vector<int> ninths = RtfRowWidths(simple).front();
    ASSERT_EQ(ninths.size(), 9u);
    EXPECT_EQ(RtfTableTextSize(simple), 20);
    EXPECT_GT(ninths[1], 1000) << "Горизонтальный путь";
    EXPECT_EQ(std::accumulate(ninths.begin(), ninths.end(), 0), RtfPageTextWidth);
    for (const QString &table : {points, simple})
        EXPECT_EQ(ColumnsNarrowerThanTheirWords(table, family).join(u'\n').toStdString(), "");
}

TEST(YvReportTables, SetByAWordProcessorNoWordIsSplitAndNothingPassesTheMargins)
{
    if (FindLibreOffice().isEmpty() || PdfToTextMissing())
        GTEST_SKIP() << "LibreOffice or pdftotext is not installed";
    const TFormatSettingsScope comma(QLatin1Char(','));
    TTablesNet n;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList files, tables;
    for (const TReportType type : {rtVeryShort, rtTable}) {
        TYvReportParams params;
        params.ReportType = type;
        params.IsInsertStageImages = false;
        TYVReport report(TYvReportModel{&n.Net}, type == rtTable ? 0 : 2, &params);
        QByteArray document;
        report.Generate(document, false);
        const QString file = dir.filePath(QStringLiteral("flow%1.rtf").arg(int(type)));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(document);
        out.close();
        files << file;
        QString simple, points, numbered, detail;
        report.ResultTableSimple(simple);
        report.ResultCalcPointTableDetail(points);
        report.ResultCalcPointTable(numbered);
        report.ResultTableDetail(detail);
        tables << RtfReaderWords(type == rtTable ? detail + numbered : simple + points);
    }
    const QStringList pdfs = ConvertAllWithLibreOffice(files, QStringLiteral("pdf"), dir.path());
    ASSERT_EQ(pdfs.size(), files.size());
    for (int i = 0; i < pdfs.size(); ++i) {
        SCOPED_TRACE(files[i].toStdString());
        const std::vector<TPdfPageWords> pages = PdfWords(pdfs[i]);
        EXPECT_EQ(PdfWordsSplit(pages, {tables[i]}).join(u' ').toStdString(), "");
        EXPECT_EQ(PdfWordsPastMargins(pages, 1418, 850).join(u'\n').toStdString(), "");
    }
}

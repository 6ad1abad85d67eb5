// The zone reports' tables as a reader gets them: the header texts the reports print, the widths
// their rows keep, and, once LibreOffice has set the documents, no word or number split across the
// lines of its cell and nothing past the page's margins.
#include "base/FloatUtils.h"
#include "base/RtfColumnFit.h"
#include "base/UtoRTF.h"
#include "base/u_Cp1251.h"
#include "common/PdfTableWords.h"
#include "common/RtfTableWidths.h"
#include "common/TestHelpers.h"
#include "fire/XqReport.h"
#include "fire/XqReportTables.h"
#include "fire/test_XqReportModel.h"
#include "fire/uXqChartGenerator.h"
#include "fire/u_Report.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <numeric>

namespace {

// Three rooms, the fire in the first, one point each, computed: by default with long names.
struct TTablesRun {
    TXqReportRunModel Model;
    TZoneMath Run;
    TXqReportParams Params;

    explicit TTablesRun(const QStringList &ANames = {QStringLiteral("Электрощитовая"),
                                                     QStringLiteral("Административно-бытовое помещение"),
                                                     QStringLiteral("Вентиляционная камера")})
        : Model(ANames, 120, 0.5)
    {
        Model.Plan->SetFireRoom(Model.Rooms.front());
        Model.Compute(Run);
        for (const auto &room : Run.Room)
            for (const auto &entry : room->FDataList)
                entry->in_report = true;
        Params.TbUnits = tbuMinutes;
        Params.ReportItem = riCalcPoint;
        Params.ShowParamTables = true;
        Params.ShowParamCharts = false;
        Params.IncludeOFPParams = true;
        Params.IncludedAvgParams = TXQParameters{prFp, prGk, prRo2, prT2, prYk, prGm, prGd};
        Params.InsertStageImages = false;
    }
};

// The header paragraph of a table fragment after its text size: what the report prints.
QString HeaderAfterSize(const QString &ATable)
{
    static const QRegularExpression start(QStringLiteral("^\\{\\\\pard\\\\q[lc]\\\\b\\\\fs\\d+\\\\f1 "));
    QString header = ATable.left(RtfRowDefinitionStart(ATable));
    return header.remove(start);
}

} // namespace

TEST(ZoneReportTables, HeadersAreTheReportsOwnTexts)
{
    const TFormatSettingsScope comma(QLatin1Char(','));
    TTablesRun r;
    TXqReport report(r.Model.Model.get(), &r.Run, &r.Params, 2);
    ASSERT_TRUE(report.Prepare());
    QString summary, ofp, avg;
    ASSERT_TRUE(report.ResultReportItemTable(summary));
    // The fire room's tables: the heat flux and the fire area are shown.
    const auto fireTable = [](TXqTableList *AList) -> TXQTable * {
        for (int i = 0; i < AList->Count(); ++i)
            if (AList->Items(i)->RoomData()->IsAnyOchag())
                return AList->Items(i);
        return nullptr;
    };
    TXQTable *ofpTable = fireTable(report.OfpTableList());
    TXQTable *avgTable = fireTable(report.AvgTableList());
    ASSERT_TRUE(ofpTable != nullptr && avgTable != nullptr);
    ASSERT_TRUE(report.ResultZmTable(ofpTable, ofp));
    ASSERT_TRUE(report.ResultZmTable(avgTable, avg));
    QByteArray sections;
    WriteAvgTables(&r.Run, sections, 10, 2, nullptr);
    const QString sectionText = Cp1251ToStr(sections);
    const QString sectionAvg = sectionText.mid(
        sectionText.lastIndexOf(QStringLiteral("{\\pard"), sectionText.indexOf(QStringLiteral("Время, c."))));
    const struct {
        const char *Name;
        QString Table;
        const char16_t *Header;
    } cases[] = {
        {"blocking times", summary,
         u"Контр. точка № / Помещение № / Высота раб. зоны\\cell Время блоки- рования, мин.\\cell Необхо- "
         u"димое время, мин.\\cell По темпе- ратуре, мин.\\cell По потере види- мости, мин.\\cell По недос- "
         u"татку кисло- рода, мин.\\cell По содер- жанию угле- кислого газа, мин.\\cell По содер- жанию "
         u"угарного газа, мин.\\cell По содер- жанию хлоро- водорода, мин.\\cell По тепло- вому потоку, "
         u"мин.\\cell}"},
        {"hazard factors", ofp,
         u"Время, c.\\cell Температура в рабочей зоне, К\\cell Дальность видимости, м.\\cell Парциальная "
         u"плотность кислорода, кг/м{\\super 3}.\\cell Парциальная плотность оксида углерода, кг/м{\\super "
         u"3}.\\cell Парциальная плотность диоксида углерода, кг/м{\\super 3}.\\cell Парциальная плотность "
         u"хлороводорода, кг/м{\\super 3}.\\cell Тепловое излучение, Вт*м{\\super -2}\\cell}"},
        {"mean values", avg,
         u"Время, c.\\cell Площадь очага пожара, м{\\super 2}\\cell Производительность конвективной колонки, "
         u"кг/с.\\cell Среднеобъемная плотность газовой среды в зоне нагретых газов, кг/м{\\super 3}\\cell "
         u"Среднеобъемная температура, K\\cell Координата нижней границы зоны нагретых газов, м.\\cell "
         u"Расход "
         u"газов через проемы, кг/с.\\cell }"},
        {"mean values of the section", sectionAvg,
         u"Время, c.\\cell Площадь очага пожара, м{\\super 2}\\cell Производительность конвективной колонки, "
         u"кг/с.\\cell Среднеобъемная плотность газовой среды в зоне нагретых газов, кг/м{\\super 3}\\cell "
         u"Среднеобъемная температура, K\\cell Координата нижней границы зоны нагретых газов, м.\\cell "
         u"Расход "
         u"газов через проемы, кг/с.\\cell}"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HeaderAfterSize(c.Table).toStdString(), QString::fromUtf16(c.Header).toStdString())
            << c.Name;
}

// The summary table's cells are the report's tenths of 9000 twips at 10 pt. With times of a few
// digits the table keeps its size; with "не достигается" in seven columns the words do not fit
// the page at 10 pt, and the table takes a smaller size.
TEST(ZoneReportTables, ColumnsKeepTheirWidthUnlessAWordNeedsMore)
{
    const QString family = ReportSerifFamily();
    if (family.isEmpty())
        GTEST_SKIP() << "neither Times New Roman nor Liberation Serif is installed";
    const TFormatSettingsScope comma(QLatin1Char(','));
    TTablesRun r({QStringLiteral("Зал"), QStringLiteral("Холл"), QStringLiteral("Склад")});
    for (const bool reached : {true, false}) {
        SCOPED_TRACE(reached);
        for (const auto &room : r.Run.Room)
            for (const auto &entry : room->FDataList) {
                entry->t_OFP_T = entry->t_OFP_L = entry->t_OFP_RoO2 = entry->t_OFP_q =
                    reached ? 61.5 : r.Run.ModelParams.Tmodel;
                for (double &t : entry->t_OFP_Roi)
                    t = reached ? 70.25 : r.Run.ModelParams.Tmodel;
            }
        TXqReport report(r.Model.Model.get(), &r.Run, &r.Params, 2);
        ASSERT_TRUE(report.Prepare());
        QString summary;
        ASSERT_TRUE(report.ResultReportItemTable(summary));
        const std::vector<int> widths = RtfRowWidths(summary).front();
        ASSERT_EQ(widths.size(), 10u);
        EXPECT_LE(std::accumulate(widths.begin(), widths.end(), 0), RtfPageTextWidth);
        EXPECT_EQ(ColumnsNarrowerThanTheirWords(summary, family).join(u'\n').toStdString(), "");
        // Ten bold header words such as "водорода," do not fit a tenth each with the usual margins:
        // the cells take narrow ones, and the text keeps 10 pt as long as the times are numbers.
        EXPECT_TRUE(summary.contains(QStringLiteral("\\trgaph57")));
        if (reached) {
            EXPECT_EQ(RtfTableTextSize(summary), 20);
        } else {
            EXPECT_LT(RtfTableTextSize(summary), 20);
        }
    }
}

TEST(ZoneReportTables, SetByAWordProcessorNoWordIsSplitAndNothingPassesTheMargins)
{
    if (FindLibreOffice().isEmpty() || PdfToTextMissing())
        GTEST_SKIP() << "LibreOffice or pdftotext is not installed";
    const TFormatSettingsScope comma(QLatin1Char(','));
    TTablesRun r;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto save = [&](const QString &AName, const QByteArray &ADocument) {
        const QString file = dir.filePath(AName);
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(ADocument);
        return file;
    };
    QStringList files, tables;
    // The zone-model report and the run report over the same run.
    QByteArray zone;
    TXqReport(r.Model.Model.get(), &r.Run, &r.Params, 2).Generate(zone, false);
    files << save(QStringLiteral("zone.rtf"), zone);
    xq::TReport run(nullptr, &r.Run, r.Model.Model.get(), &r.Params, 2);
    run.HeaderFolder = dir.path();
    run.GenerateReport();
    files << save(QStringLiteral("run.rtf"), run.Document());
    // The result sections of the XML report's documents.
    QByteArray sections;
    WriteRtfHeader(sections, false);
    WriteAvgTables(&r.Run, sections, 10, 2, nullptr);
    WriteOfpTables(&r.Run, sections, 10, 2, nullptr, false);
    WriteRtfEnd(sections);
    files << save(QStringLiteral("sections.rtf"), sections);
    for (const QString &file : files) {
        QFile in(file);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        tables << RtfTableWords(Cp1251ToStr(in.readAll()));
    }
    const QStringList pdfs = ConvertAllWithLibreOffice(files, QStringLiteral("pdf"), dir.path());
    ASSERT_EQ(pdfs.size(), files.size());
    for (int i = 0; i < pdfs.size(); ++i) {
        SCOPED_TRACE(files[i].toStdString());
        ASSERT_FALSE(tables[i].isEmpty());
        const std::vector<TPdfPageWords> pages = PdfWords(pdfs[i]);
        EXPECT_EQ(PdfWordsSplit(pages, {tables[i]}).join(u' ').toStdString(), "");
        EXPECT_EQ(PdfWordsPastMargins(pages, 1418, 850).join(u'\n').toStdString(), "");
    }
}

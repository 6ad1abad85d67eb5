// The RTF report of one computed run: its head, the source data taken from the run itself, the
// summary table of blocking times and the document as a whole.
#include "base/FloatUtils.h"
#include "base/UtoRTF.h"
#include "base/u_Cp1251.h"
#include "base/u_YV_GrTempFiles.h"
#include "common/RtfTableWidths.h"
#include "common/TestHelpers.h"
#include "fire/XqProcProject.h"
#include "fire/XqReport.h"
#include "fire/test_XqReportModel.h"
#include "fire/u_Report.h"
#include "project/u_FloorExport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

namespace {

// Two rooms (the fire in the first), one calculation point each, a door between them and a
// window to the outside; nothing becomes critical unless a test says so.
struct TRunReportFixture {
    // The report is handed raw pointers to Run, Params and the model, so the fixture has to
    // outlive the reports made from it. Tests change these members between reports to steer the
    // next document.
    TZoneMath Run;
    TXqReportParams Params;
    QTemporaryDir HeadDir;
    // Declared before Model because the model is given a pointer to this list; members are
    // destroyed in reverse order, so the model goes first.
    TFloorList Floors{true};
    std::unique_ptr<TFireModel> Model;

    TRunReportFixture()
    {
        // Two steps of 0.5 s make one stored point per second, so 60 s give 60 intervals and, with
        // the point at the start, the 61 of ResultPoints. Changing one of these values means
        // changing the others. ResultPoints must also be set before Add, which sizes the result
        // arrays by it.
        Run.ModelParams = TXqReportRunModel::Params(60, 0.5);
        Run.StepsInPoint = 2;
        Run.ResultPoints = 61;
        Add(QStringLiteral("Зал"), true, 1);
        Add(QStringLiteral("Холл"), false, 2);
        // Must be the index of the room added with AFire true, here the first one.
        Run.ochag_room = 0;
        // The size arguments are height, then width, while the report prints width first: this
        // door reads 0.9, then 2.1. The second opening names room 0 on both sides, which is how an
        // opening to the outside is given.
        Run.AddProem(0, 1, 2.1, 0.9, 0, 0, 0, 100, 0, 10);
        Run.AddProem(0, 0, 1.5, 1.2, 0.8, 0, 0, 50, 0, 11);
        Params.ShowParamCharts = false;
        Params.ShowParamTables = false;
        Params.InsertStageImages = false;
        Params.TbUnits = tbuSeconds;
        Params.ReportItem = riRoom;
    }

    // Adds a room with one calculation point and fills the results of both, so the report can run
    // without any computation. The calculation point takes the room's name with "-1" appended.
    void Add(const QString &AName, bool AFire, uint32_t AId)
    {
        TRoom *room = Run.AddRoom(30.456, 22.001, 3, 50, 0, 1.7, AName, 0, false, AFire, 1, AId);
        // The point has to exist before the loop below, which fills the results of the entries
        // present in FDataList at that moment.
        room->AddCalcPoint(0, 1.7, AName + QStringLiteral("-1"), 0);
        for (auto &e : room->FDataList) {
            e->iParams_res.resize(size_t(Run.ResultPoints));
            for (int s = 0; s < Run.ResultPoints; ++s) {
                TiParams v;
                // The temperature climbs one degree per point, from 293 at the start to 353 at
                // point 60, so the curves are not flat.
                v.T2 = v.OFP_T = 293 + s;
                // The burnt area grows in the fire room alone; the other room keeps zero
                // throughout.
                v.Fp = AFire ? s : 0;
                v.OFP_L = 30;
                v.OFP_RoO2 = 0.27;
                e->iParams_res.Set(size_t(s), v);
            }
            // 60 is the modelled time, so the blocking times coincide with the end of the run. A
            // test that needs another time overwrites the single field afterwards.
            e->t_OFP_T = e->t_OFP_L = e->t_OFP_RoO2 = e->t_OFP_q = 60;
            e->t_OFP_Roi[0] = e->t_OFP_Roi[1] = e->t_OFP_Roi[2] = 60;
            e->t_OFP_max = 60;
        }
    }

    // ARoom follows the order of the Add calls. AIndex 0 is the entry of the room itself and 1
    // that of its calculation point.
    TRoomData &Entry(int ARoom, int AIndex) { return *Run.Room[size_t(ARoom)]->FDataList[size_t(AIndex)]; }

    // A model variant whose plan's options the report reads; none unless a test makes one.
    void MakePlan()
    {
        // The floor goes into the list before the model is built on it, and the plan is told of
        // the same single floor. Call this at most once per fixture, since a second call would add
        // another floor, and before NewReport, which takes the model pointer as it is then.
        Floors.Add(std::make_unique<TFloor>());
        Model = std::make_unique<TFireModel>(QString(), nullptr, &Floors);
        Model->Ovindra()->SetFloorCount(1);
    }

    // The head folder is the fixture's own temporary directory, empty until WriteHead puts a file
    // there. The model is null unless MakePlan was called. AVersion selects between two wordings,
    // as the summary table test shows for calculation points.
    std::unique_ptr<xq::TReport> NewReport(uint16_t AVersion = 1)
    {
        auto report = std::make_unique<xq::TReport>(nullptr, &Run, Model.get(), &Params, AVersion);
        report->HeaderFolder = HeadDir.path();
        return report;
    }

    // Builds a new report on each call, so changes made to Run, Params or the plan since the last
    // call show in the text. The document's bytes are decoded from code page 1251, which lets
    // tests search for Russian text directly.
    QString Generate(uint16_t AVersion = 1)
    {
        auto report = NewReport(AVersion);
        report->GenerateReport();
        return Cp1251ToStr(report->Document());
    }

    // A failed ASSERT here leaves this helper alone, not the calling test, which goes on without
    // the file.
    void WriteHead(const QString &AName, const QByteArray &ABytes)
    {
        QFile file(QDir(HeadDir.path()).filePath(AName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ABytes);
    }
};

// Returns everything from the table's heading to the end of the document, or an empty string
// without the heading. Counts of "\row" in it therefore stand for the summary table only while no
// other table follows.
QString SummaryPart(const QString &ADoc)
{
    const qsizetype from = ADoc.indexOf(QStringLiteral("Таблица результатов"));
    return from < 0 ? QString() : ADoc.mid(from);
}

// Checks the nesting of RTF groups. A closing brace without an open group fails at once, so "}{"
// is rejected although its counts match; a group left open fails at the end.
bool RunReportBracesBalanced(const QString &AText)
{
    int depth = 0;
    for (qsizetype i = 0; i < AText.size(); ++i) {
        // Skips the character after a backslash, so the escaped braces and backslash of plain text
        // are not counted: in "{a\}}" the depth goes to 1, passes over "\}" and returns to 0. For
        // a control word this drops just its first letter, which does no harm.
        if (AText[i] == QLatin1Char('\\'))
            ++i;
        else if (AText[i] == QLatin1Char('{'))
            ++depth;
        else if (AText[i] == QLatin1Char('}') && --depth < 0)
            return false;
    }
    return depth == 0;
}

// The last picture of an RTF text, decoded; null when there is none.
QImage LastPicture(const QString &ARtf)
{
    const qsizetype at = ARtf.lastIndexOf(QStringLiteral("{\\pict"));
    if (at < 0)
        return {};
    // The picture's control words are written without spaces, so the first space ends them and the
    // hex digits run from there to the closing brace. fromHex skips line breaks among the digits,
    // and fromData recognises the image format from the bytes.
    const qsizetype data = ARtf.indexOf(u' ', at) + 1;
    const qsizetype end = ARtf.indexOf(u'}', data);
    return QImage::fromData(QByteArray::fromHex(ARtf.mid(data, end - data).toLatin1()));
}

// The pixels of the union's dashed line (opaque yellow) in the columns AFrom to ATo.
int UnionDashPixels(const QImage &APicture, int AFrom, int ATo)
{
    // ATo is inclusive and both ends are clipped to the picture, so a caller may pass the full
    // width. The mask drops the alpha byte before the comparison. A null image has no columns and
    // counts 0, so a test expecting 0 must first make sure that it has a picture.
    int count = 0;
    for (int x = std::max(AFrom, 0); x <= ATo && x < APicture.width(); ++x)
        for (int y = 0; y < APicture.height(); ++y)
            count += (APicture.pixel(x, y) & 0xFFFFFF) == 0xFFFF00 ? 1 : 0;
    return count;
}

} // namespace

// Kinds 0, 1 and 2 take header1, header2 and header3. The value 3 and the out-of-range 200 stand
// for kinds that have no head.
TEST(RunReport, HeadFollowsThePlumeCorrelation)
{
    TRunReportFixture f;
    f.WriteHead(QStringLiteral("header1"), QByteArray("{\\pard HEAD-ONE\\par}"));
    f.WriteHead(QStringLiteral("header2"), QByteArray("{\\pard HEAD-TWO\\par}"));
    f.WriteHead(QStringLiteral("header3"), QByteArray("{\\pard HEAD-THREE\\par}"));
    const struct {
        int Kind;
        const char *Head;
    } cases[] = {{0, "HEAD-ONE"}, {1, "HEAD-TWO"}, {2, "HEAD-THREE"}, {3, nullptr}, {200, nullptr}};
    // The RTF prologue is produced by the same writer the report uses and cut off below, so the
    // comparison starts exactly at the first byte of the body.
    QByteArray start;
    WriteRtfHeader(start, false);
    for (const auto &c : cases) {
        f.Run.ModelParams.ProizvodKol = TproizvodKol(c.Kind);
        auto report = f.NewReport();
        report->GenerateReport();
        const QByteArray doc = report->Document();
        ASSERT_TRUE(doc.startsWith(start)) << c.Kind;
        const QByteArray body = doc.mid(start.size());
        if (c.Head != nullptr) {
            EXPECT_TRUE(body.startsWith(QByteArray("{\\pard ") + c.Head)) << c.Kind;
        } else {
            // Without a head the document opens with the two empty lines, then the source data.
            QByteArray twoLines;
            // The expected opening is built with the RTF helpers and compared as encoded bytes,
            // since the body is not decoded here.
            WriteRtfEmptyLines(2, twoLines);
            EXPECT_TRUE(body.startsWith(
                twoLines +
                RtfEncode(RtfParagraph(QStringLiteral("Исходные данные \\par"), QStringLiteral("qc\\b"),
                                       QStringLiteral("f1"), QStringLiteral("fs28")))))
                << c.Kind << body.left(200).toStdString();
        }
        // A kind without a head is a normal case and leaves no message, unlike a head file that is
        // expected but absent.
        EXPECT_TRUE(report->LastMessage.isEmpty()) << c.Kind;
    }
}

// The fixture's head folder stays empty while its default correlation asks for header1. The report
// must tell of this once and still carry on to the end of the document.
TEST(RunReport, MissingHeadFileGivesADocumentWithoutHeadAndAMessage)
{
    TRunReportFixture f;
    auto report = f.NewReport();
    QStringList told;
    report->ShowMessage = [&told](const QString &AText) { told << AText; };
    report->GenerateReport();
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(QStringLiteral("header1"))) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(QStringLiteral("без заголовка")));
    const QString doc = Cp1251ToStr(report->Document());
    EXPECT_TRUE(doc.contains(QStringLiteral("Исходные данные")));
    // The closing brace of the whole document shows that generation did not break off after the
    // message. Trailing line breaks are allowed.
    EXPECT_TRUE(doc.trimmed().endsWith(QLatin1Char('}')));
}

TEST(RunReport, SummaryTableListsTheMarkedEntriesOfTheChosenKind)
{
    TRunReportFixture f;
    // Nothing marked: the header row alone.
    QString summary = SummaryPart(f.Generate());
    ASSERT_FALSE(summary.isEmpty());
    EXPECT_TRUE(
        summary.contains(QStringLiteral("Помещение № / Высота раб. зоны\\cell Время блоки- рования, c.")));
    EXPECT_EQ(summary.count(QStringLiteral("\\row")), 1) << summary.toStdString();

    // Both rooms and the second room's point are marked, but the kind chosen is rooms: the header
    // and two rooms make 3 rows, and the point's name must be absent.
    f.Entry(0, 0).in_report = true;
    f.Entry(1, 0).in_report = true;
    f.Entry(1, 1).in_report = true;
    summary = SummaryPart(f.Generate());
    EXPECT_EQ(summary.count(QStringLiteral("\\row")), 3);
    EXPECT_TRUE(
        summary.contains(RtfEscape(f.Entry(0, 0).FullName()) + QStringLiteral(" (очаг)\\cell {\\b ")));
    // The name is followed directly by the cell's end, so this also proves that the mark of the
    // fire room is not given to the other room.
    EXPECT_TRUE(summary.contains(RtfEscape(f.Entry(1, 0).FullName()) + QStringLiteral("\\cell {\\b ")));
    EXPECT_FALSE(summary.contains(RtfEscape(f.Entry(1, 1).FullName())));

    // With points chosen, the same marks give 2 rows: the header and the point of the second room.
    // The first room's point was not marked.
    f.Params.ReportItem = riCalcPoint;
    const struct {
        uint16_t Version;
        const char16_t *Element;
    } versions[] = {{1, u"Расч. точка № / "}, {2, u"Контр. точка № / "}};
    for (const auto &v : versions) {
        summary = SummaryPart(f.Generate(v.Version));
        EXPECT_TRUE(summary.contains(QString::fromUtf16(v.Element) + QStringLiteral("Помещение №")))
            << v.Version;
        EXPECT_EQ(summary.count(QStringLiteral("\\row")), 2) << v.Version;
        EXPECT_TRUE(summary.contains(RtfEscape(f.Entry(1, 1).FullName())));
    }
}

// The summary table's columns hold their widest words and numbers, in seconds and in minutes.
TEST(RunReport, SummaryTableColumnsHoldTheirLongestWords)
{
    const QString family = ReportSerifFamily();
    if (family.isEmpty())
        GTEST_SKIP() << "neither Times New Roman nor Liberation Serif is installed";
    TRunReportFixture f;
    // Sets the decimal separator for the duration of the scope, so the widths are measured on
    // numbers written with a comma.
    const TFormatSettingsScope comma(QLatin1Char(','));
    f.Entry(0, 0).in_report = true;
    f.Entry(1, 0).in_report = true;
    // A value with a long fraction in both units: 40,297 in seconds and, divided by 60 and cut to
    // four decimals, 0,6716 in minutes.
    f.Entry(0, 0).t_OFP_T = 40.297;
    for (const TTbUnits units : {tbuSeconds, tbuMinutes}) {
        SCOPED_TRACE(int(units));
        f.Params.TbUnits = units;
        const QString summary = SummaryPart(f.Generate());
        ASSERT_FALSE(RtfRowWidths(summary).empty());
        EXPECT_EQ(RtfRowWidths(summary).front().size(), 10u);
        // Joining the offending columns into one string and comparing it with an empty one makes a
        // failure print which columns are too narrow.
        EXPECT_EQ(ColumnsNarrowerThanTheirWords(summary, family).join(QLatin1Char('\n')).toStdString(), "");
    }
}

// The unit of the initial temperature as a word processor shows the document: "°K", the degree
// sign written in the document's code page.
TEST(RunReport, InitialTemperatureReadsDegreesKelvin)
{
    if (FindLibreOffice().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    TRunReportFixture f;
    f.Run.ModelParams.T0 = 293;
    auto report = f.NewReport();
    report->GenerateReport();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString rtf = dir.filePath(QStringLiteral("run.rtf"));
    {
        // The inner block closes the file, which flushes it, before LibreOffice opens it.
        QFile file(rtf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(report->Document());
    }
    const QString txt = ConvertWithLibreOffice(rtf, QStringLiteral("txt:Text (encoded):UTF8"), dir.path());
    ASSERT_FALSE(txt.isEmpty());
    QFile file(txt);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    const qsizetype at = text.indexOf(QStringLiteral("Начальная температура"));
    ASSERT_GE(at, 0) << text.toStdString();
    // The text export separates cells by white space, which simplified() reduces to single spaces.
    // The expected row takes 28 characters, so 40 leave room for extra separators while keeping
    // the search close to the label.
    const QString row = text.mid(at, 40).simplified();
    EXPECT_TRUE(row.startsWith(QStringLiteral("Начальная температура °K 293"))) << row.toStdString();
}

// Each value is chosen so that its rounding shows: 30.456 becomes 30.46, 22.001 becomes 22, and
// the width 0.8049 becomes 0.80 and is printed as 0.8.
TEST(RunReport, NumbersHaveTheirOwnDecimals)
{
    TRunReportFixture f;
    TFormatSettingsScope separator(QLatin1Char('.'));
    f.Entry(0, 0).in_report = true;
    f.Entry(0, 0).t_OFP_T = 123.456789;
    f.Entry(0, 0).t_OFP_L = 90;
    f.Run.Proems.Find(0, 1)->at(0).Width = 0.8049;
    // Eight digits before the point leave seven after it within 15 significant digits, hence
    // 13812345.6789012 below.
    f.Run.ModelParams.Qn = 13812345.678901234;
    QString doc = f.Generate();
    // Rooms and openings: at most 2 decimals, no trailing zeros.
    EXPECT_TRUE(doc.contains(QStringLiteral("Зал\\cell 30.46\\cell 22\\cell 3\\cell "))) << doc.toStdString();
    EXPECT_TRUE(doc.contains(QStringLiteral("\\cell 0.8\\cell 2.1\\cell 100\\cell")));
    // The spaces around the quoted room names are no-break spaces; ordinary ones in the expected
    // text would not match.
    EXPECT_TRUE(doc.contains(QStringLiteral("из\u00A0\"Зал\"\u00A0в\u00A0\"Холл\"\\cell ")));
    EXPECT_TRUE(
        doc.contains(QStringLiteral("из\u00A0\"Зал\"\u00A0наружу\\cell 1.2\\cell 1.5\\cell 50\\cell")));
    // Load values: up to 15 significant digits.
    EXPECT_TRUE(doc.contains(QStringLiteral("Дж/кг\\cell 13812345.6789012\\cell")));
    // Blocking times: at most 4 decimals, in seconds or minutes.
    QString summary = SummaryPart(doc);
    EXPECT_TRUE(summary.contains(QStringLiteral("\\cell 123.4568\\cell 90\\cell "))) << summary.toStdString();
    // The same times in minutes: 123.456789 / 60 = 2.05761..., printed as 2.0576, and 90 / 60 =
    // 1.5.
    f.Params.TbUnits = tbuMinutes;
    summary = SummaryPart(f.Generate());
    EXPECT_TRUE(summary.contains(QStringLiteral("По тепло- вому потоку, мин.")));
    EXPECT_TRUE(summary.contains(QStringLiteral("\\cell 2.0576\\cell 1.5\\cell "))) << summary.toStdString();
}

TEST(RunReport, BurningRateIsHalvedWithExtinguishingInTheUsersSeparator)
{
    TRunReportFixture f;
    TFormatSettingsScope separator(QLatin1Char(','));
    // The row stops right after the number, without the cell's end, so that it serves both
    // expectations: followed by "\cell" it proves that nothing was added, followed by the remark
    // it proves the halved value, 0,0145 / 2 = 0,00725.
    const QString row =
        QStringLiteral("Удельная массовая скорость выгорания\\cell кг/(м{\\super 2}·с)\\cell 0,0145");
    QString doc = f.Generate();
    EXPECT_TRUE(doc.contains(row + QStringLiteral("\\cell")));
    EXPECT_FALSE(doc.contains(QStringLiteral("пожаротушения")));
    // Room 0 is the fire room; the remark speaks of extinguishing in that room.
    f.Run.Room[0]->AutoPAvl = true;
    doc = f.Generate();
    EXPECT_TRUE(doc.contains(row + QStringLiteral(" (т.к. в помещении очага пожара имеется установка "
                                                  "автоматического пожаротушения, принимаем уменьшенным в 2 "
                                                  "раза, т.е. 0,00725)\\cell")))
        << doc.toStdString();
}

TEST(RunReport, LoadRowFollowsThePlansKindOfLoadWithTheRunsValue)
{
    TRunReportFixture f;
    TFormatSettingsScope separator(QLatin1Char('.'));
    // Both values are set on the run and kept in all cases, so a row picked by the plan's kind
    // must still carry the run's number.
    f.Run.ModelParams.RoJid = 790.5;
    f.Run.ModelParams.Vlin = 0.0108;
    const QString density = QStringLiteral("Плотность жидкости\\cell кг/м{\\super 3}\\cell 790.5\\cell");
    const QString speed =
        QStringLiteral("Линейная скорость распространения пламени\\cell м/с\\cell 0.0108\\cell");
    const struct {
        bool Plan;
        TGorNagruzka PlanKind, RunKind;
        // True when the density row is expected and the flame speed row is not. gnHardLinear
        // belongs here together with gnAqua; gnHard alone gives the speed row.
        bool Liquid;
    } cases[] = {
        // Without a plan the run's own kind decides.
        {false, gnHard, gnHard, false},
        {false, gnHard, gnAqua, true},
        {false, gnHard, gnHardLinear, true},
        {false, gnHardLinear, gnHard, false},
        // With one, the kind its options name now, whatever the run was computed with.
        {true, gnAqua, gnHard, true},
        {true, gnAqua, gnHardLinear, true},
        {true, gnHard, gnAqua, false},
        {true, gnHard, gnHardLinear, false},
        {true, gnHardLinear, gnAqua, true},
        {true, gnHardLinear, gnHard, true},
    };
    for (const auto &c : cases) {
        // The plan is made by the first case that needs it and stays in the fixture from then on,
        // so the cases without a plan have to come first in the table.
        if (c.Plan && !f.Model)
            f.MakePlan();
        if (c.Plan)
            f.Model->Ovindra()->XQOptions()->ModelParams.GorNagruzka = c.PlanKind;
        f.Run.ModelParams.GorNagruzka = c.RunKind;
        const QString doc = f.Generate();
        EXPECT_EQ(doc.contains(density), c.Liquid) << c.Plan << int(c.PlanKind) << int(c.RunKind);
        EXPECT_EQ(doc.contains(speed), !c.Liquid) << c.Plan << int(c.PlanKind) << int(c.RunKind);
    }
}

// The expected result equals the Tables flag in all four combinations, so the hazard factors
// option has no say in it.
TEST(RunReport, HazardTablesAppearWithTablesOnEvenWithoutHazardFactorsInTheOptions)
{
    const struct {
        bool Ofp, Tables, Expected;
    } cases[] = {{true, true, true}, {false, true, true}, {true, false, false}, {false, false, false}};
    for (const auto &c : cases) {
        // A new fixture per case keeps the settings of one case out of the next.
        TRunReportFixture f;
        f.Params.IncludeOFPParams = c.Ofp;
        f.Params.ShowParamTables = c.Tables;
        f.Params.IncludedAvgParams = TXQParameters();
        EXPECT_EQ(f.Generate().contains(QStringLiteral("Таблицы значений ОФП")), c.Expected)
            << c.Ofp << c.Tables;
    }
}

TEST(RunReport, HazardChartsAppearWithChartsOnEvenWithoutHazardFactorsInTheOptions)
{
    const struct {
        bool Ofp, Charts, Expected;
    } cases[] = {{true, true, true}, {false, true, true}, {false, false, false}};
    for (const auto &c : cases) {
        TRunReportFixture f;
        // All entries are marked in every case alike, which leaves the two flags as the only
        // difference between the documents.
        for (auto &room : f.Run.Room)
            for (auto &e : room->FDataList)
                e->in_report = true;
        f.Params.IncludeOFPParams = c.Ofp;
        f.Params.ShowParamCharts = c.Charts;
        f.Params.IncludedAvgParams = TXQParameters();
        const QString doc = f.Generate();
        EXPECT_EQ(doc.contains(QStringLiteral("Графики развития ОФП")), c.Expected) << c.Ofp << c.Charts;
        // The fixture switches stage images off, so a picture in the document can come from the
        // charts alone.
        EXPECT_EQ(doc.contains(QStringLiteral("\\pict")), c.Expected) << c.Ofp << c.Charts;
    }
}

// SaveReport is expected to return false for an existing and for a new name, leaving the old
// content in place and creating nothing.
TEST(RunReport, SaveReportTouchesNoFile)
{
    TRunReportFixture f;
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("old.rtf"));
    const QString fresh = dir.filePath(QStringLiteral("new.rtf"));
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep");
    }
    auto report = f.NewReport();
    // The document is generated first, so the refusal cannot be put down to an empty report.
    report->GenerateReport();
    EXPECT_FALSE(report->SaveReport(existing));
    EXPECT_FALSE(report->SaveReport(fresh));
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("keep"));
    EXPECT_FALSE(QFileInfo::exists(fresh));
}

TEST(RunReport, OpenedDocumentIsBalancedAndConvertsToPdf)
{
    TRunReportFixture f;
    f.WriteHead(QStringLiteral("header1"), QByteArray("{\\pard\\qc\\b Head\\par}"));
    f.Params.ShowParamTables = true;
    f.Params.IncludeOFPParams = true;
    // Marking the entries fills the summary and, with the tables switched on above, gives a fuller
    // document for the brace check and the conversion.
    for (auto &room : f.Run.Room)
        for (auto &e : room->FDataList)
            e->in_report = true;
    auto report = f.NewReport();
    QString opened;
    // The callback records the name in place of launching a viewer, and must be set before
    // OpenReport calls it.
    report->OpenDocument = [&opened](const QString &AFileName) { opened = AFileName; };
    report->GenerateReport();
    const QString fileName = report->OpenReport();
    EXPECT_EQ(opened, fileName);
    // Where temporary reports go, listed for removal at the next start.
    EXPECT_TRUE(fileName.startsWith(TGrTemp::ReportPath())) << fileName.toStdString();
    EXPECT_TRUE(fileName.endsWith(QStringLiteral(".rtf")));
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Closed before the conversion and the removal, which both work on the file by its name.
    file.close();
    EXPECT_EQ(bytes, report->Document());
    EXPECT_TRUE(RunReportBracesBalanced(Cp1251ToStr(bytes)));
    EXPECT_TRUE(Cp1251ToStr(bytes).contains(QStringLiteral("Таблицы значений ОФП")));
    ExpectConvertsToPdf(fileName);
    // The report lies outside the test's own temporary directories, so it is removed here by hand.
    QFile::remove(fileName);
}

// The floor pictures at the end show the plan as its window does: two rooms made one union are
// drawn as the two rooms, each with the union's dashed line along its outline, the wall they share
// included; the source data of the reports draws the union as one shape instead.
TEST(RunReport, FloorPicturesDrawAUnionAsItsRooms)
{
    TXqProcProject p(2); // rooms of 60 x 50 pixels side by side, the wall between them at x = 60
    TGraphicXQ &plan = *p.Base()->Ovindra();
    // The union is made before the report is generated, since the pictures are drawn from the plan
    // as it stands then.
    ASSERT_TRUE(plan.UnionRooms({plan.Rooms.GetItem(0), plan.Rooms.GetItem(1)}));
    TRunReportFixture f;
    f.WriteHead(QStringLiteral("header1"), QByteArray("{\\pard Head\\par}"));
    f.Params.InsertStageImages = true;
    // Built directly instead of through NewReport, because the model is the project's and not the
    // fixture's. The run still comes from the fixture.
    xq::TReport report(nullptr, &f.Run, p.Base(), &f.Params, 1);
    report.HeaderFolder = f.HeadDir.path();
    report.GenerateReport();
    const QString doc = Cp1251ToStr(report.Document());
    ASSERT_TRUE(doc.contains(RtfEscape(p.Base()->FloorName(0)) + QStringLiteral("}\\par{\\pict")))
        << "no floor picture";
    // The floor pictures close the document, so the last picture is the floor's.
    const QImage picture = LastPicture(doc);
    ASSERT_FALSE(picture.isNull());
    // The picture starts 15 pixels left of the rooms.
    EXPECT_GT(UnionDashPixels(picture, 15 + 60 - 2, 15 + 60 + 2), 10)
        << "no dashed line along the shared wall";

    QImage source;
    // The export must succeed before the count below means anything, as an empty image would also
    // give 0.
    ASSERT_TRUE(p.Base()->ExportImageToSourceData(source, 0, true));
    EXPECT_EQ(UnionDashPixels(source, 0, source.width()), 0) << "the source data's union has no dashed line";
}

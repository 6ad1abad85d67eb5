// The flow XML report (golden bytes, reading back, reuse of elements) and the complete flow RTF
// documents with their fragments: row edges, picture sizes, escaping, word-processor conversion
// and the code page of the visual report.
#include "FlowTestNet.h"

#include "base/FloatUtils.h"
#include "base/UtoRTF.h"
#include "base/u_Cp1251.h"
#include "base/u_Errors.h"
#include "base/u_Floors.h"
#include "base/xml/u_XmlDocument.h"
#include "base/xml/u_XmlValues.h"
#include "common/RtfTableWidths.h"
#include "common/TestHelpers.h"
#include "flow/u_YV_FlowBridge.h"
#include "flow/u_YV_ReportXml.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

namespace {

// What GenerateReport wrote under ARoot, read back; unreadable values give their defaults.
struct TFlowXmlCalcPoint {
    int Top1 = 0;
    int Top2 = 0;
    QString CalcPointNumber;
    double MaxCongestionTime = 0;
    double Time = 0;
    int PersonCount = 0;
    QStringList EnterCalcPoints;

    bool operator==(const TFlowXmlCalcPoint &) const = default;
};

struct TFlowXmlReport {
    double CommonEvacTime = 0; // the last "CommonEvacTime" of the document
    bool NoPoint = false;
    QList<TFlowXmlCalcPoint> Items;
    int PersonCountInAllEnterNodes = 0;

    bool operator==(const TFlowXmlReport &) const = default;
};

// In pugixml a missing child is an empty handle whose own children are empty too. A report without
// the table or a list therefore needs no special branch: the loops run zero times and the fields
// keep their defaults.
TFlowXmlReport ReadFlowXmlReport(pugi::xml_node ARoot)
{
    TFlowXmlReport r;
    // Goes through all the elements because a repeated report appends another one. A later
    // readable value replaces the earlier one, and text that does not parse leaves the last good
    // value in place.
    for (pugi::xml_node c = ARoot.child("CommonEvacTime"); c; c = c.next_sibling("CommonEvacTime")) {
        double v = 0;
        if (XmlTextToReal(c.child_value(), v))
            r.CommonEvacTime = v;
    }
    const pugi::xml_node table = ARoot.child("CalcPointTable");
    // Tests that the attribute exists, not what it says: its value is a sentence for the reader,
    // not a flag.
    r.NoPoint = bool(table.attribute("NoPoint"));
    for (pugi::xml_node item = table.child("Item"); item; item = item.next_sibling("Item")) {
        TFlowXmlCalcPoint p;
        p.Top1 = XmlReadInt32(item, "Top1", 0);
        p.Top2 = XmlReadInt32(item, "Top2", 0);
        p.CalcPointNumber = XmlReadText(item, "CalcPointNumber");
        p.MaxCongestionTime = XmlReadReal(item, "MaxCongestionTime", 0);
        p.Time = XmlReadReal(item, "Time", 0);
        p.PersonCount = XmlReadInt32(item, "PersonCount", 0);
        const pugi::xml_node list = item.child("EnterCalcPointList");
        for (pugi::xml_node e = list.child("EnterCalcPoint"); e; e = e.next_sibling("EnterCalcPoint"))
            p.EnterCalcPoints << XmlReadText(e, "CalcPointName");
        r.Items << p;
    }
    qint64 persons = 0;
    if (XmlTextToInt(ARoot.child("PersonCountInAllEnterNodes").child_value(), persons))
        r.PersonCountInAllEnterNodes = static_cast<int>(persons);
    return r;
}

// Two entrances merging at a junction before the exit, a calculation point on each of the three
// segments (named so that text order and number order differ).
struct TXmlMergeNet : TFlowTestNet {
    // Members are initialised in declaration order, after the base class. The nodes have to stay
    // above the segments, whose initialisers use the node numbers.
    int A = Entrance(20);
    int B = Entrance(20);
    int M = Junction();
    int E = Exit();
    int AreaA = Area(A, M, 5, 1);
    int AreaB = Area(B, M, 40, 1);
    int AreaOut = Area(M, E, 10, 2);

    explicit TXmlMergeNet(bool APoints = true)
    {
        if (APoints) {
            // As text these sort 10, 2, 3 and as numbers 2, 3, 10, so a table ordered by text
            // would put the outgoing segment first instead of last.
            Net.Area[AreaOut].CalcPoint = QStringLiteral("10");
            Net.Area[AreaA].CalcPoint = QStringLiteral("2");
            Net.Area[AreaB].CalcPoint = QStringLiteral("3");
        }
        // Runs with or without points, so that both kinds of network have results to report. A
        // test that changes a length afterwards has to calculate again.
        CalcPipeLineEvacTime(Net);
    }
};

// Writes into a fresh document under an element named Root, the name the file version is read back
// with, so both outputs can be compared with one reference file.
QByteArray XmlReportBytes(TPipeLine &ANet)
{
    pugi::xml_document doc;
    XmlInitDocument(doc);
    TYvXmlReport::GenerateReport(TYvReportModel{&ANet}, doc.append_child("Root"));
    return XmlDocumentBytes(doc, true);
}

// A file that cannot be opened gives "missing " and its name instead of an empty array. Otherwise
// an empty report would equal an absent reference file; this way the comparison fails and shows
// the name.
QByteArray ReadFileBytes(const QString &AName)
{
    QFile file(AName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing ") + AName.toUtf8();
}

} // namespace

TEST(FlowXmlReport, MergeExampleMatchesGoldenBytesAndReadsBack)
{
    TXmlMergeNet n;
    const QByteArray bytes = XmlReportBytes(n.Net);
    // Compares everything, including element order and white space, which the reading back below
    // would not notice. An intended change of the format needs a new reference file.
    EXPECT_EQ(bytes, ReadFileBytes(QStringLiteral(QV_TEST_DATA_DIR "/flow_report_merge.xml")));

    pugi::xml_document doc;
    XmlParseDocument(doc, bytes);
    const TFlowXmlReport read = ReadFlowXmlReport(doc.document_element());
    EXPECT_DOUBLE_EQ(read.CommonEvacTime, LastTotalEvacTime(n.Net));
    EXPECT_FALSE(read.NoPoint);
    EXPECT_EQ(read.PersonCountInAllEnterNodes, 40);
    ASSERT_EQ(read.Items.size(), 3);
    // Sorted as numbers: 2, 3, 10; the outgoing segment lists the points of both entrances.
    EXPECT_EQ(read.Items[0].CalcPointNumber, QStringLiteral("2"));
    EXPECT_EQ(read.Items[2].CalcPointNumber, QStringLiteral("10"));
    EXPECT_EQ(read.Items[2].PersonCount, 40);
    EXPECT_EQ(read.Items[2].EnterCalcPoints.size(), 2);
    EXPECT_EQ(read.Items[0].EnterCalcPoints, QStringList());

    // The same document read from the tree the writer built.
    pugi::xml_document tree;
    XmlInitDocument(tree);
    TYvXmlReport::GenerateReport(TYvReportModel{&n.Net}, tree.append_child("Root"));
    EXPECT_EQ(ReadFlowXmlReport(tree.document_element()), read);
}

TEST(FlowXmlReport, FileKeepsTheNoteTabsAndTheNoPointCase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("flow.xml"));
    // Both passes write to the same path. The second finds the first report there, so the missing
    // Note and Item below also show that the file is replaced and not added to.
    for (bool points : {true, false}) {
        SCOPED_TRACE(points);
        TXmlMergeNet n(points);
        TYvXmlReport::GenerateReport(TYvReportModel{&n.Net}, file);
        pugi::xml_document doc;
        XmlLoadDocument(doc, file);
        const pugi::xml_node table = doc.child("Root").child("CalcPointTable");
        if (points) {
            EXPECT_EQ(
                QString::fromUtf8(table.attribute("Note").value()),
                QStringLiteral("Участок;\tНомер расчетной точки;\tОбщее время от начала эвакуации, мин."));
            EXPECT_FALSE(table.attribute("NoPoint"));
            EXPECT_EQ(ReadFileBytes(file),
                      ReadFileBytes(QStringLiteral(QV_TEST_DATA_DIR "/flow_report_merge.xml")));
        } else {
            EXPECT_EQ(QString::fromUtf8(table.attribute("NoPoint").value()),
                      QStringLiteral("Отсутствуют расчетные точки"));
            EXPECT_FALSE(table.attribute("Note"));
            EXPECT_FALSE(table.child("Item"));
            // The head count does not depend on points: 20 + 20 people still give 40 when the
            // table has no rows.
            EXPECT_EQ(ReadFlowXmlReport(doc.child("Root")).PersonCountInAllEnterNodes, 40);
        }
    }
}

TEST(FlowXmlReport, SecondReportAddsTimeAndItemsButReusesTheTables)
{
    TXmlMergeNet n;
    pugi::xml_document doc;
    XmlInitDocument(doc);
    pugi::xml_node root = doc.append_child("Root");
    TYvXmlReport::GenerateReport(TYvReportModel{&n.Net}, root);
    TYvXmlReport::GenerateReport(TYvReportModel{&n.Net}, root);
    int times = 0, tables = 0, counts = 0;
    for (pugi::xml_node c : root.children()) {
        // Each comparison adds 0 or 1. The name is wrapped in QByteArray to compare characters;
        // comparing two plain char pointers would compare addresses.
        times += QByteArray(c.name()) == "CommonEvacTime";
        tables += QByteArray(c.name()) == "CalcPointTable";
        counts += QByteArray(c.name()) == "PersonCountInAllEnterNodes";
    }
    EXPECT_EQ(times, 2);
    EXPECT_EQ(tables, 1);
    EXPECT_EQ(counts, 1);
    EXPECT_EQ(ReadFlowXmlReport(root).Items.size(), 6);
}

TEST(FlowXmlReport, WriteFailureIsReportedAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TXmlMergeNet n;
    const QString missing = dir.filePath(QStringLiteral("no/such.xml"));
    EXPECT_THROW(TYvXmlReport::GenerateReport(TYvReportModel{&n.Net}, missing), EQvError);
    EXPECT_THROW(TYvVisualReport().GenerateReport(TYvReportModel{&n.Net}, missing, TYvReportParams{}),
                 EQvError);

    // An old file in a folder that takes no new files stays as it was.
    const QString folder = dir.filePath(QStringLiteral("ro"));
    const QString file = folder + QStringLiteral("/old.rtf");
    ASSERT_TRUE(QDir().mkdir(folder));
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    // The owner can still list and enter the folder but not add entries, while old.rtf itself
    // stays writable. Overwriting it in place would succeed and lose the old text, so the expected
    // error needs a writer that first creates a new file in the folder.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QFile probe(folder + QStringLiteral("/probe"));
    // A user such as root is not held by the permission bits, and then the premise of the test
    // fails. The probe is removed and write permission given back before skipping, so that the
    // temporary folder can be deleted.
    if (probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        QFile::setPermissions(folder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        GTEST_SKIP() << "permissions are not enforced for this user";
    }
    for (int kind = 0; kind < 2; ++kind) {
        try {
            if (kind == 0)
                TYvVisualReport().GenerateReport(TYvReportModel{&n.Net}, file, TYvReportParams{});
            else
                TYvXmlReport::GenerateReport(TYvReportModel{&n.Net}, file);
            ADD_FAILURE() << "no error";
        } catch (const EQvError &e) {
            EXPECT_FALSE(e.message().isEmpty());
        }
        EXPECT_EQ(ReadFileBytes(file), QByteArray("old"));
    }
    // Without write permission on the folder, QTemporaryDir could not remove old.rtf when the test
    // ends.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(FlowRtfFragments, TableRowEdgesAndPictureGoalSizes)
{
    struct TRowCase {
        int Cells, Border, LastEdge;
    };
    // The expected edges fit equal cells of rounded width, so the last one may pass 8000 by a
    // twip: 8000 / 3 gives 2667 and 3 * 2667 = 8001. Likewise 9 * 889 and 7 * 1143 give 8001,
    // while 5 * 1600 is exactly 8000.
    for (const TRowCase c :
         {TRowCase{3, 10, 8001}, TRowCase{9, 1, 8001}, TRowCase{7, 30, 8001}, TRowCase{5, 30, 8000}}) {
        SCOPED_TRACE(c.Cells);
        const QString row = FlowRtfTableRow(c.Cells, c.Border);
        QStringList edges;
        for (const auto &m : QRegularExpression(QStringLiteral("\\\\cellx(\\d+)")).globalMatch(row))
            edges << m.captured(1);
        ASSERT_EQ(edges.size(), c.Cells);
        EXPECT_EQ(edges.last().toInt(), c.LastEdge);
        // Four width marks for each cell and one more: 13 for three cells, 37 for nine. The
        // closing backslash in the pattern keeps a width of 1 from also matching 10.
        EXPECT_EQ(row.count(QStringLiteral("\\brdrw%1\\").arg(c.Border)), 1 + 4 * c.Cells);
    }
    // \cellx gives the position of a cell's right edge, not its width, so the second value is 2 *
    // 2667 = 5334.
    EXPECT_TRUE(FlowRtfTableRow(3, 10).contains(QStringLiteral("\\cellx2667\\clvertalt")));
    EXPECT_TRUE(FlowRtfTableRow(3, 10).contains(QStringLiteral("\\cellx5334\\clvertalt")));

    struct TGoalCase {
        int W, H, GoalW, GoalH;
    };
    // Ten twips for each pixel until the width reaches 8000, then both sides shrink together:
    // 16000 x 100 gives 8000 wide and 100 * 8000 / 16000 = 50 high. The height has no such limit,
    // as 13000 shows, and an empty picture gives zeros, not a division by zero.
    for (const TGoalCase c : {TGoalCase{800, 600, 8000, 6000}, TGoalCase{600, 1300, 6000, 13000},
                              TGoalCase{0, 0, 0, 0}, TGoalCase{16000, 100, 8000, 50}}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.W).arg(c.H).toStdString());
        // Starting at -1 makes the 0 x 0 case fail if the function leaves its outputs unset.
        int gw = -1, gh = -1;
        FlowPictGoalSize(c.W, c.H, gw, gh);
        EXPECT_EQ(gw, c.GoalW);
        EXPECT_EQ(gh, c.GoalH);
    }
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(Qt::white);
    const QString pict = FlowGraphicToRtfPict(picture);
    // The data is hex text beginning with the PNG signature, which is why \bin, the mark of raw
    // bytes, must be absent.
    EXPECT_TRUE(pict.startsWith(
        QStringLiteral("{\\pict\\pngblip\\picw800\\pich600\\picwgoal8000\\pichgoal6000 89504E47")));
    EXPECT_FALSE(pict.contains(QStringLiteral("\\bin")));
}

TEST(FlowRtfFragments, CalcPointTableEscapesNamesAndSaysWhenThereAreNone)
{
    TXmlMergeNet n;
    // Set after the constructor's calculation: the table takes the name from the network when it
    // is built. Braces delimit groups in RTF, so each needs a backslash or the text after it would
    // be nested wrongly.
    n.Net.Area[n.AreaA].CalcPoint = QStringLiteral("A{1}");
    const QString table = FlowTotalEvacTimeTable(n.Net, false);
    EXPECT_TRUE(table.contains(QStringLiteral("\\cell A\\{1\\}\\cell ")));
    EXPECT_TRUE(RtfBracesBalanced(table));

    TXmlMergeNet none(false);
    const QString empty = FlowTotalEvacTimeTable(none.Net, true);
    EXPECT_TRUE(empty.endsWith(FlowRtfParagraph(
        QStringLiteral("Общее время эвакуации по расчетным точкам: не указаны расчетные точки."),
        QStringLiteral("ql"), QStringLiteral("f1"), QStringLiteral("fs24"))));
    EXPECT_TRUE(empty.contains(QStringLiteral("Количество человек (")));
    EXPECT_FALSE(empty.contains(QStringLiteral("\\cell")));
}

TEST(FlowRtfDocuments, ThreeLayoutsAreWholeDocumentsThatConvert)
{
    TXmlMergeNet n;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (TReportType type : {rtFull, rtTable, rtVeryShort}) {
        SCOPED_TRACE(int(type));
        TYvReportParams params;
        params.ReportType = type;
        QString rtf;
        TYvXmlReport::GenerateReportRtf(TYvReportModel{&n.Net}, params, rtf);
        EXPECT_TRUE(rtf.startsWith(RtfDocHeader()));
        EXPECT_TRUE(RtfBracesBalanced(rtf));
        EXPECT_TRUE(rtf.contains(QStringLiteral("Общее время эвакуации по расчетным точкам:")));
        EXPECT_TRUE(rtf.contains(QStringLiteral("\\pngblip")));
        // Every table spans the documents' 8000 twips.
        EXPECT_FALSE(rtf.contains(QStringLiteral("\\cellx9000")));
        EXPECT_TRUE(rtf.contains(QStringLiteral("\\cellx8000")));
        // The text is encoded first, RtfPrepareForReaders then alters that array in place, and the
        // file is written after both.
        QByteArray bytes = RtfEncode(rtf);
        RtfPrepareForReaders(bytes);
        const QString file = dir.filePath(QStringLiteral("flow%1.rtf").arg(int(type)));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();
        ExpectConvertsToPdf(file);
        // A skip or fatal failure inside ExpectConvertsToPdf leaves just that function, so the
        // test has to look for it and stop itself.
        if (IsSkipped() || HasFatalFailure())
            return;
    }
    TYvReportParams bad;
    // The cast gives a value outside the three layouts above. The generator must refuse it with an
    // EQvAssertion rather than fall back to one of them.
    bad.ReportType = static_cast<TReportType>(7);
    QString rtf;
    try {
        TYvXmlReport::GenerateReportRtf(TYvReportModel{&n.Net}, bad, rtf);
        ADD_FAILURE() << "no error";
    } catch (const EQvAssertion &e) {
        // A form no dialog offers and no file keeps: a fault of the program's own.
        EXPECT_EQ(e.text(), QStringLiteral("Неизвестная форма отчета о движении людей"));
    }
}

TEST(FlowRtfDocuments, VeryShortWithoutPicturesEndsWithTheTableAndVisualFileIsCp1251)
{
    TXmlMergeNet n;
    QString rtf;
    TYvCustomReport().GenerateVeryShortReport(TYvReportModel{&n.Net}, false, rtf);
    // Without pictures the last table row is followed directly by the end of the document, so
    // anything written between the two fails here.
    EXPECT_TRUE(rtf.endsWith(FlowRtfTableRow(5, 10) + FlowRtfEnd()));
    EXPECT_FALSE(rtf.contains(QStringLiteral("\\pngblip")));

    // The snowman does not exist in code page 1251 and must arrive as "?", while the Cyrillic
    // letters before it must survive the conversion.
    n.Net.EtagList[1].Name = QStringLiteral("Этаж ☃");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("visual.rtf"));
    TYvReportParams params;
    params.IsInsertStageImages = false;
    TYvVisualReport().GenerateReport(TYvReportModel{&n.Net}, file, params);
    const QByteArray bytes = ReadFileBytes(file);
    EXPECT_TRUE(bytes.startsWith("{\\rtf1\\ansi\\ansicpg1251"));
    EXPECT_TRUE(bytes.contains(StrToCp1251(QStringLiteral("Количество человек (Этаж ?): 40"))));
    EXPECT_TRUE(bytes.endsWith("}"));
    EXPECT_FALSE(bytes.contains(QStringLiteral("Количество").toUtf8()));
}

TEST(FlowRtfDocuments, NumbersKeepEveryDigitInTheUsersSeparator)
{
    TXmlMergeNet n;
    // The constructor has already calculated with a length of 5, so the calculation is repeated to
    // make the times fit the new length.
    n.Net.Area[n.AreaA].l = 5.12345;
    CalcPipeLineEvacTime(n.Net);
    const TReport *rowA = nullptr;
    for (int i = 1; i <= n.Net.GetReportSize(); ++i)
        if (n.Row(i).InpIndex == n.A || n.Row(i).OutpIndex == n.A)
            rowA = &n.Row(i);
    ASSERT_NE(rowA, nullptr);
    struct TNumberCase {
        TReportType Type;
        QString Expected;
    };
    for (const QChar separator : {QLatin1Char('.'), QLatin1Char(',')}) {
        // Has to exist before the cases are built, because FloatToStr(rowA->t) below formats with
        // the separator in force at that moment.
        const TFormatSettingsScope scope(separator);
        // Joined from two parts because arg would read "5%112345" as place marker %11.
        const QString length = QStringLiteral("5%1").arg(separator) + QStringLiteral("12345");
        // Except in the formula case, the text after the number is part of the expectation: a
        // unit, a cell mark or a non-breaking space must follow the last digit directly, so a
        // number with more or fewer digits does not match.
        for (const TNumberCase &c :
             {TNumberCase{rtFull, QStringLiteral(". l = ") + length + QStringLiteral(" м, ")},
              TNumberCase{rtFull, QStringLiteral("\\\\f(l;v) = \\\\f(") + length},
              TNumberCase{rtTable, QStringLiteral("\\cell ") + length + QStringLiteral("\\cell 1")},
              TNumberCase{rtTable, QStringLiteral("\\cell ") + FloatToStr(rowA->t) + QChar(0x00A0)},
              TNumberCase{rtVeryShort, QStringLiteral("\\cell ") + length + QStringLiteral("\\cell 1")}}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(int(c.Type)).arg(c.Expected).toStdString());
            TYvReportParams params;
            params.ReportType = c.Type;
            params.IsInsertStageImages = false;
            QString rtf;
            TYvXmlReport::GenerateReportRtf(TYvReportModel{&n.Net}, params, rtf);
            EXPECT_TRUE(rtf.contains(c.Expected));
            // "0.###" would have cut the length to 5.123.
            EXPECT_FALSE(rtf.contains(QStringLiteral("5%1123\\cell").arg(separator)));
        }
    }
}

TEST(FlowRtfDocuments, FlowTablesLinkHeadingsAndSummaryRowsBothWays)
{
    TXmlMergeNet n;
    QString rtf;
    TYvReportParams params;
    params.ReportType = rtTable;
    TYvXmlReport::GenerateReportRtf(TYvReportModel{&n.Net}, params, rtf);
    // One flow for each of the three segments. For flow 1 the heading carries bookmark p1 and
    // links to pt1, while the summary row carries pt1 and links to p1; renaming a bookmark on one
    // side alone breaks a link.
    for (int flow = 1; flow <= 3; ++flow) {
        SCOPED_TRACE(flow);
        const QString i = QString::number(flow);
        EXPECT_TRUE(rtf.contains(FlowRtfHyperlink(
            QStringLiteral(" {\\*\\bkmkstart p") + i + QStringLiteral("} Поток №") + i +
                QStringLiteral("\\par"),
            QStringLiteral("pt") + i, QStringLiteral("qc"), QStringLiteral("fs28"), QStringLiteral("f1"))));
        EXPECT_TRUE(rtf.contains(QStringLiteral("{\\*\\bkmkstart pt") + i + QStringLiteral("}") +
                                 FlowRtfHyperlink(i, QStringLiteral("p") + i, QStringLiteral("ql\\b\\ul"),
                                                  QStringLiteral("fs20"), QStringLiteral("f1"))));
    }
    EXPECT_FALSE(rtf.contains(QStringLiteral("Поток №4")));
    // The total time is derived in the document, not only stated.
    EXPECT_TRUE(rtf.contains(QStringLiteral("t{\\sub p} = ")));
}

TEST(FlowRtfDocuments, SimpleTableGoesByTheNetworksFloors)
{
    // The texts searched for below contain "7.5", so the point is fixed whatever the user's
    // locale.
    const TFormatSettingsScope point(QLatin1Char('.'));
    // Two floors in the network while the model's floor list knows only the first.
    TFlowTestNet t(2);
    // Floor 2 is built first, which gives its segment the lower number. The table must still show
    // floor 1 first, so ordering by segment number would not pass.
    const int up = t.Entrance(10, 0.1, 0, 2);
    const int upExit = t.Exit(2);
    t.Area(up, upExit, 7.5, 1, atHorizontal, 2);
    const int down = t.Entrance(10);
    const int downExit = t.Exit();
    t.Area(down, downExit, 3, 1);
    t.Net.EtagList[1].Name = QStringLiteral("Первый");
    t.Net.EtagList[2].Name = QStringLiteral("Второй");
    CalcPipeLineEvacTime(t.Net);
    TFloorList floors(true);
    auto floor = std::make_unique<TFloor>();
    floor->SetName(QStringLiteral("Первый"));
    floors.Add(std::move(floor));

    // Both passes expect the same table: a floor list that lacks floor 2 must not drop that
    // floor's heading or its segment.
    for (const bool withList : {false, true}) {
        SCOPED_TRACE(withList);
        t.Net.SetFloorList(withList ? &floors : nullptr);
        const QString table = TYvCustomReport::SimpleTableRtf(TYvReportModel{&t.Net});
        std::map<size_t, int> rows; // cells -> row definitions
        for (const std::vector<int> &row : RtfRowWidths(table))
            ++rows[row.size()];
        EXPECT_EQ(rows, (std::map<size_t, int>{{1, 2}, {9, 3}}));  // a row per floor, header and both areas
        EXPECT_LT(table.indexOf(QStringLiteral("\\cell 3\\cell")), // floor 1 before floor 2
                  table.indexOf(QStringLiteral("\\cell 7.5\\cell")));
        EXPECT_TRUE(
            table.contains(QStringLiteral("{\\pard\\qc\\fs%1\\b Первый\\cell }").arg(RtfFirstSize(table))));
    }
    // The list is declared after the network and so destroyed before it; this detaches the network
    // in time and lets the last table be built from the network's own floor names.
    t.Net.SetFloorList(nullptr);
    const QString table = TYvCustomReport::SimpleTableRtf(TYvReportModel{&t.Net});
    EXPECT_TRUE(
        table.contains(QStringLiteral("{\\pard\\qc\\fs%1\\b Второй\\cell }").arg(RtfFirstSize(table))));
}

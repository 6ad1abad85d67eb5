// The summary report of a small project whose results come from the program's own runs: the zone
// model of a row of three rooms (fire in the first) and the people flow of a network with an
// entrance in every room, read back by LibreOffice as the reader of the report sees it.
#include "ReportEndToEndFixture.h"
#include "base/ZipArchive.h"
#include "base/u_BackgroundRun.h"
#include "common/PdfTableRules.h"
#include "common/RecordingPrompts.h"
#include "fire/XqProcProject.h"

#include "fire/ui/uXqCalc.h"
#include "flow/u_YV_FlowBridge.h"
#include "plan/u_YV_Hollant.h"
#include "project/u_YvReportModel.h"
#include "risk/RisksCommon.h"
#include "risk/uRClasses.h"
#include "risk/uZdanie.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QThread>

#include <pugixml.hpp>

#include <cmath>

namespace {

// Entrances in the middle of each room (persons as given), a junction by each room's door and the
// exit beyond the last room; the leg out of each room carries the room's calculation point.
void RrrBuildNetwork(THollant &ANet, const QList<int> &APersons)
{
    const auto node = [&ANet](quint8 AKind, int AX, int AY, int AH) {
        TNode n;
        n.Init();
        n._type = AKind;
        n.etag = 1;
        n.X = AX;
        n.Y = AY;
        n.H = AH;
        n.Plch = 0.1;
        n.number = DefaultNodeNumber();
        n.Route.Create();
        n.EnterSet.Create();
        ANet.Node.push_back(std::move(n));
        return ANet.GetNodeSize();
    };
    const auto area = [&ANet](int ATop1, int ATop2, quint8 AKind, double AL, double ASh,
                              const QString &APoint) {
        TArea a;
        a.Top1 = ATop1;
        a.Top2 = ATop2;
        a.etag = 1;
        a._type = AKind;
        a.l = AL;
        a.Sh = ASh;
        a.CalcPoint = APoint;
        ANet.Area.push_back(a);
    };
    int previous = 0;
    for (int i = 0; i < APersons.size(); ++i) {
        const int entrance = node(ntEnter, i * 60 + 20, 30, APersons[i]);
        const int junction = node(ntNode, i * 60 + 55, 20, 0);
        area(entrance, junction, atHorizontal, 4 + i, 1.5, QString::number(i + 1));
        if (previous > 0)
            area(previous, junction, atDoorway, 0.5, 0.9, QString());
        previous = junction;
    }
    const int exit = node(ntExit, int(APersons.size()) * 60 + 10, 20, 0);
    area(previous, exit, atDoorway, 0.5, 0.9, QString());
}

QString RrrLibreOfficeText(const QString &ADocx, const QString &AOutDir)
{
    const QString converted =
        ConvertWithLibreOffice(ADocx, QStringLiteral("txt:Text (encoded):UTF8"), AOutDir);
    QFile file(converted);
    if (converted.isEmpty() || !file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// The project of three rooms with its zone and flow results, and its assessment.
struct TRrrRuns {
    TXqProcProject P;
    std::unique_ptr<TGeneralProject> Gp;
    const QList<int> Persons = {10, 15, 25};
    TRecordingPrompts Prompts;
    QStringList Messages;

    // The zone run as the calculation command makes it, the flow run of the bridge as the window
    // keeps it, then the assessment taken from them.
    void Run()
    {
        const QString saved = P.Dir.filePath(QStringLiteral("проект.fmt"));
        {
            QFile file(saved);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        P.Project->StoreSavedFileName(saved);
        TFireModel *scenario = P.Scenario();
        ASSERT_FALSE(scenario->HollantNil());
        {
            TXqCalcTask task(scenario, P.Project.get());
            ASSERT_TRUE(task.Start());
            QDeadlineTimer deadline(300000);
            while (task.IsInProgress() && !deadline.hasExpired()) {
                QCoreApplication::processEvents();
                QThread::msleep(2);
            }
            ASSERT_FALSE(task.IsInProgress());
            ASSERT_FALSE(task.IsError()) << task.FErrorMessage.toStdString();
        }
        ASSERT_FALSE(scenario->Ovindra()->XqResultInfo()->IsEmpty());
        THollant &net = *scenario->Hollant();
        RrrBuildNetwork(net, Persons);
        ASSERT_GT(CalcPipeLineEvacTime(net), 0);
        net.ResultInfo()->Setup();
        net.ResultInfo()->TotalEvacTimeMinutes = LastTotalEvacTime(net);

        Gp = std::make_unique<TGeneralProject>(P.Project.get());
        Prompts.Seen = [this](const TRecordingPrompts::TPrompt &APrompt) { Messages << APrompt.Text; };
        Gp->SyncData(true);
        ASSERT_EQ(Gp->ScenarioList().Count(), 1);
        Gp->UpdateResultCalc();
    }

    TScenario &Scenario() { return *Gp->ScenarioList().GetItem(0); }

    // The summary report into the project's folder; its path, empty when it was not written.
    QString Generate(const QString &AName, bool AWithContentsPages = false)
    {
        TGeneralReportBuilder builder(Gp.get());
        builder.WithContentsPages = AWithContentsPages;
        QTemporaryDir templates;
        builder.TemplateFolder = templates.path();
        builder.ReportFileName = P.Dir.filePath(AName);
        QStringList opened;
        builder.OnOpenReport = [&opened](const QString &AFileName) { opened << AFileName; };
        TRunControl run;
        builder.PrepareFigures();
        builder.Generate(run);
        const int last = run.Progress().Iteration;
        EXPECT_EQ(last, 100) << run.Progress().Text.toStdString();
        EXPECT_EQ(opened.size(), 1);
        if (last != 100 || opened.size() != 1)
            return QString();
        ExpectDocxValidates(builder.ReportFileName);
        return builder.ReportFileName;
    }
};

// What of the main part of a report passes the text width of its pages (the body's section), in
// twips: every drawing ("picture N: W") and every table of the body, by its indent and columns
// ("table N «first cell»: from L to R"). A centred table passes it when it is wider.
QStringList RrrPastTheTextWidth(const QByteArray &AXml, int &APictures, int &ATables)
{
    pugi::xml_document doc;
    if (!doc.load_buffer(AXml.constData(), size_t(AXml.size())))
        return {QStringLiteral("the main part is not well-formed")};
    const pugi::xml_node body = doc.child("w:document").child("w:body");
    const pugi::xml_node section = body.child("w:sectPr");
    const int text = section.child("w:pgSz").attribute("w:w").as_int() -
                     section.child("w:pgMar").attribute("w:left").as_int() -
                     section.child("w:pgMar").attribute("w:right").as_int();
    if (text <= 0)
        return {QStringLiteral("the body's section gives no text width")};
    QStringList past;
    APictures = ATables = 0;
    for (const pugi::xpath_node extent : body.select_nodes(".//wp:extent")) {
        const long long twips = extent.node().attribute("cx").as_llong() / 635;
        if (twips > text)
            past << QStringLiteral("picture %1: %2 of %3").arg(APictures).arg(twips).arg(text);
        ++APictures;
    }
    for (const pugi::xml_node table : body.children("w:tbl")) {
        int width = 0;
        for (const pugi::xml_node col : table.child("w:tblGrid").children("w:gridCol"))
            width += col.attribute("w:w").as_int();
        const pugi::xml_node props = table.child("w:tblPr");
        const bool centred = std::string(props.child("w:jc").attribute("w:val").as_string()) == "center";
        const int left = centred ? (text - width) / 2 : props.child("w:tblInd").attribute("w:w").as_int();
        if (left + width > text)
            past << QStringLiteral("table %1 «%2»: from %3 to %4 of %5")
                        .arg(ATables)
                        .arg(QString::fromUtf8(table.select_node(".//w:t").node().text().as_string()))
                        .arg(left)
                        .arg(left + width)
                        .arg(text);
        ++ATables;
    }
    return past;
}

} // namespace

TEST(ReportFromRealRuns, SummaryReportCarriesTheModelsOwnResults)
{
    if (!QFileInfo::exists(QStringLiteral(":/templates/ReportTemplate.docx")))
        GTEST_SKIP() << "the program has no templates built in";
    TRrrRuns runs;
    runs.Run();
    if (testing::Test::HasFatalFailure())
        return;
    TGeneralProject &gp = *runs.Gp;
    const QList<int> &persons = runs.Persons;
    QStringList &messages = runs.Messages;
    gp.SetZdanieClass(bcF2);
    TScenario &s = runs.Scenario();
    TZdanie &z = s.Zdanie();
    z.FClass = bcF2;
    z.FQp = 0.04;
    z.RadioGroup1 = 1;
    z.FTf = 12;
    z.FRap = 0;
    z.FRobn = 0.8;
    z.FRsoue = 0.8;
    z.FRpdz = 0.8;
    gp.ConclusionNumber = QStringLiteral("8/2026");
    gp.ObjectName = QStringLiteral("Склад");
    gp.ObjectNameRod = QStringLiteral("Склада");
    gp.DegreeResistance = QStringLiteral("II");
    gp.SOUE = QStringLiteral("2");
    s.CalcAreaStr = QStringLiteral("30 м²");
    gp.Version = 2;
    ASSERT_EQ(s.CalcPointList().Count(), 3) << messages.join(u'|').toStdString();
    gp.CalcRiskSocial();
    ASSERT_GT(s.Zdanie().Qv(), 0);

    // The rooms of the plan hold the people of their entrances.
    // As the program makes it: the contents numbered by a layout pass where LibreOffice is.
    const QString docx = runs.Generate(QStringLiteral("отчет.docx"), true);
    ASSERT_FALSE(docx.isEmpty());

    if (FindLibreOffice().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    const QString text = RrrLibreOfficeText(docx, runs.P.Dir.path());
    ASSERT_FALSE(text.isEmpty());
    const auto show = [&text](qsizetype AAt) {
        return text.mid(std::max<qsizetype>(0, AAt - 150), 400).toStdString();
    };

    // The fire room, named by the plan although the user described no place.
    const QRegularExpression fireSite(QStringLiteral("Место возникновения пожара:\\s*помещение П1"));
    EXPECT_TRUE(fireSite.match(text).hasMatch()) << show(text.indexOf(QStringLiteral("Место возникновения")));

    // People by room: each room's row holds its own count.
    for (int i = 0; i < persons.size(); ++i) {
        const QRegularExpression row(
            QStringLiteral("\\nП%1\\s*\\n[^\\n]*\\n[^\\n]*\\n[^\\n]*\\n?%2 - ").arg(i + 1).arg(persons[i]));
        EXPECT_TRUE(row.match(text).hasMatch()) << "room П" << i + 1 << ":\n"
                                                << show(text.indexOf(QStringLiteral("\nП1")));
    }

    // The times of each point as the table shows them.
    for (const auto &point : s.CalcPointList()) {
        const QString block =
            FormatFloat(QStringLiteral("0.####################"), RoundTo(point->BlockTimeMin(), 3));
        const QString need =
            FormatFloat(QStringLiteral("0.####################"), RoundTo(point->NeedTimeMin(), 3));
        const QRegularExpression row(
            QStringLiteral("Точка ") + QRegularExpression::escape(point->CalcPointName()) +
            QStringLiteral("\\s*\\n[^\\n]*\\n\\s*") + QRegularExpression::escape(block) +
            QStringLiteral("\\s*\\n\\s*") + QRegularExpression::escape(need) + QStringLiteral("\\s*\\n"));
        EXPECT_TRUE(row.match(text).hasMatch())
            << point->CalcPointName().toStdString() << " " << block.toStdString() << "/" << need.toStdString()
            << "\n"
            << show(text.indexOf(QStringLiteral("Точка ") + point->CalcPointName()));
    }

    // The risk value, as the last line of its explanation gives it: a mantissa with the power of
    // ten below 1E-4, the decimals above.
    const double qv = s.Zdanie().Qv();
    const QString shown =
        FloatToRtfExp(QString(), qv).replace(QStringLiteral("\\\\s\\\\up6("), QString()).remove(u')');
    const qsizetype conclusion = text.indexOf(QStringLiteral("Таким образом, расчетная величина"));
    ASSERT_GE(conclusion, 0);
    const QString lastLine = text.mid(conclusion).section(u'\n', 1, 1).trimmed();
    EXPECT_TRUE(lastLine.startsWith(QStringLiteral("Qв,1 = "))) << lastLine.toStdString();
    EXPECT_TRUE(lastLine.endsWith(QStringLiteral("= ") + shown))
        << lastLine.toStdString() << " / " << shown.toStdString();

    // The contents show every heading with its page, as LibreOffice laid the report out.
    const qsizetype contents = text.indexOf(QStringLiteral("Содержание"));
    ASSERT_GE(contents, 0);
    for (const char *heading :
         {"Введение", "Исходные данные для расчета", "Выводы", "5.3. Определение вероятности эвакуации"}) {
        const QRegularExpression entry(QStringLiteral("\\n") + QString::fromUtf8(heading) +
                                       QStringLiteral("\\t(\\d+)\\n"));
        const auto m = entry.match(text, contents);
        EXPECT_TRUE(m.hasMatch() && m.captured(1).toInt() > 1) << heading << "\n" << show(contents + 200);
    }

    // Nothing left unfilled.
    for (const char *bare : {": .", "№ .", "{Var_", "{If_", "{EndIf_", "{TOTALRISKTAB"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(bare))) << bare << "\n"
                                                             << show(text.indexOf(QString::fromUtf8(bare)));
    EXPECT_EQ(ReportE2e::BareFields(text), QStringList());
}

// The same runs reported as a production building (class Ф5.1) whose user inputs are left empty.
// The rooms' points differ (the fire room's point evacuates worst), while the risk of every room of
// the scenario takes the scenario's least evacuation probability: the report says so and names
// the point, so that it agrees with the results window.
TEST(ReportFromRealRuns, IndustrialReportOfEmptyInputsExplainsTheEvacuationProbabilityOfItsRooms)
{
    if (!QFileInfo::exists(QStringLiteral(":/templates/PromReportTemplate.docx")))
        GTEST_SKIP() << "the program has no templates built in";
    TRrrRuns runs;
    runs.Run();
    if (testing::Test::HasFatalFailure())
        return;
    TGeneralProject &gp = *runs.Gp;
    gp.SetZdanieClass(bcF5_1);
    gp.Version = 2;
    TGroup *group = gp.GroupList().Add();
    group->Name = QStringLiteral("Смена");
    group->HoursInDay = 8;
    group->DaysInYear = 250;
    TPost *post = group->PostList().Add();
    post->Name = QStringLiteral("Кладовщик");
    post->Amount = 3;
    for (int i = 0; i < gp.RoomList().Count(); ++i)
        gp.RoomList().GetItem(i)->SelfGroups().GetItem(group)->HoursInDay = 2 + i;
    gp.CalcPromRisk();
    TScenario &s = runs.Scenario();
    ASSERT_EQ(s.CalcPointList().Count(), 3);
    // The points' own probabilities (as the results window shows them) differ.
    const TResultItem *worst = nullptr;
    double best = -1;
    for (const auto &point : s.CalcPointList()) {
        if (worst == nullptr || point->Pep < worst->Pep)
            worst = point.get();
        best = std::max(best, point->Pep);
    }
    ASSERT_NE(worst, nullptr);
    ASSERT_GT(best - worst->Pep, 0.01) << "the fixture's points evacuate alike";

    const QString docx = runs.Generate(QStringLiteral("отчет_Ф5.docx"));
    ASSERT_FALSE(docx.isEmpty());
    if (FindLibreOffice().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    const QString text = RrrLibreOfficeText(docx, runs.P.Dir.path());
    ASSERT_FALSE(text.isEmpty());
    const auto show = [&text](qsizetype AAt) {
        return text.mid(std::max<qsizetype>(0, AAt - 150), 500).toStdString();
    };

    // Every room's row of the scenario holds the scenario's least probability, each value in the
    // form its column has: D and Pэ to 6 places, Pэп and Pдв to 4, Qd in exponent form (a value
    // from 0,001 up written with at most 7 decimals).
    const QString least = FormatFloat(QStringLiteral("0.####################"), RoundTo(worst->Pep, 4));
    const auto rounded = [](double AValue, int APlaces) {
        return FormatFloat(QStringLiteral("0.####################"), RoundTo(AValue, APlaces));
    };
    const qsizetype table = text.indexOf(QStringLiteral("по эвакуационным путям Pэп"));
    ASSERT_GE(table, 0);
    for (int i = 0; i < gp.RoomList().Count(); ++i) {
        const TRoomR *room = gp.RoomList().GetItem(i);
        ASSERT_FALSE(room->RiskList().isEmpty());
        const TPromRisk &risk = room->RiskList().first();
        ASSERT_GE(risk.Qd, 0.001);
        const qsizetype at = text.indexOf(u'\n' + room->NameFloorName() + u'\n', table);
        ASSERT_GE(at, 0) << room->NameFloorName().toStdString();
        QStringList cells = text.mid(at + 1).section(u'\n', 1, 5).split(u'\n');
        for (QString &cell : cells)
            cell = cell.trimmed();
        EXPECT_EQ(cells, (QStringList{rounded(risk.D, 6), least, rounded(risk.Pdv, 4), rounded(risk.Pe, 6),
                                      FormatFloat(QStringLiteral("0.#######"), risk.Qd)}))
            << show(at);
    }
    const QString note = QStringLiteral("расчетной точки «") + worst->FullCalcPointName() +
                         QStringLiteral("» (Pэп = ") + least + u')';
    EXPECT_TRUE(text.contains(note)) << note.toStdString() << "\n"
                                     << show(text.indexOf(QStringLiteral("Вероятность эвакуации Рэ")));

    // A risk of nought is written 0, not as a power of ten ("0·10+0").
    const QRegularExpression nought(QStringLiteral("\\nКладовщик\\n[^\\n]+\\n0\\n[^\\n]+\\n0\\n"));
    EXPECT_TRUE(nought.match(text).hasMatch()) << show(text.indexOf(QStringLiteral("Индивидуальный риск R")));

    // Empty inputs print as no data, never as a label followed by a bare stop.
    EXPECT_TRUE(text.contains(QStringLiteral("Заключение № нет данных"))) << show(text.indexOf(u'№'));
    EXPECT_EQ(ReportE2e::BareFields(text), QStringList());
    for (const char *mark : {"{Var_", "{If_", "{EndIf_"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(mark))) << mark;
}

// The summary report of the runs keeps its tables and pictures within the page's text width, in its
// main part and as LibreOffice lays it out: the flow's segment table, whose cells take narrow
// margins, and the zone model's charts, drawn 660 pixels wide, among them.
TEST(ReportFromRealRuns, TablesAndPicturesStayWithinTheMargins)
{
    if (!QFileInfo::exists(QStringLiteral(":/templates/ReportTemplate.docx")))
        GTEST_SKIP() << "the program has no templates built in";
    TRrrRuns runs;
    runs.Run();
    if (testing::Test::HasFatalFailure())
        return;
    runs.Gp->SetZdanieClass(bcF2);
    runs.Scenario().Zdanie().FClass = bcF2;
    runs.Gp->CalcRiskSocial();
    const QString docx = runs.Generate(QStringLiteral("поля.docx"));
    ASSERT_FALSE(docx.isEmpty());

    const QByteArray xml =
        TZipArchive(docx, TZipArchive::TMode::Read).Read(QStringLiteral("word/document.xml"));
    int pictures = 0, tables = 0;
    EXPECT_EQ(RrrPastTheTextWidth(xml, pictures, tables).join(u'\n').toStdString(), "");
    EXPECT_GE(pictures, 22) << "the floors' pictures and the charts";
    EXPECT_TRUE(xml.contains("№ участка")) << "the flow's segment table";

    if (FindLibreOffice().isEmpty() || PdfToPpmMissing())
        GTEST_SKIP() << "LibreOffice or pdftoppm is not installed";
    const QString pdf = ConvertWithLibreOffice(docx, QStringLiteral("pdf"), runs.P.Dir.path());
    ASSERT_FALSE(pdf.isEmpty());
    // The report's right margin is 850 twips; the charts' frames are rules too.
    const std::vector<TPdfPageRules> pages = PdfVerticalRules(pdf);
    EXPECT_EQ(PdfRulesPastRightMargin(pages, 850).join(u'\n').toStdString(), "");
}

// The summary report of a small project whose results come from the program's own runs: the zone
// model of a row of three rooms (fire in the first) and the people flow of a network with an
// entrance in every room, read back by LibreOffice as the reader of the report sees it.
#include "fire/XqProcProject.h"
#include "test_GeneralReportBuilderFixture.h"

#include "fire/ui/uXqCalc.h"
#include "flow/u_YV_FlowBridge.h"
#include "plan/u_YV_Hollant.h"
#include "project/u_YvReportModel.h"
#include "risk/uRClasses.h"
#include "risk/uZdanie.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QThread>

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

} // namespace

TEST(ReportFromRealRuns, SummaryReportCarriesTheModelsOwnResults)
{
    if (!QFileInfo::exists(QStringLiteral(":/templates/ReportTemplate.docx")))
        GTEST_SKIP() << "the program has no templates built in";
    TXqProcProject p;
    const QString saved = p.Dir.filePath(QStringLiteral("проект.fmt"));
    {
        QFile file(saved);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    p.Project->StoreSavedFileName(saved);
    TFireModel *scenario = p.Scenario();
    ASSERT_FALSE(scenario->HollantNil());

    // The zone run as the calculation command makes it, on its worker.
    {
        TXqCalcTask task(scenario, p.Project.get());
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

    // The flow run of the bridge, kept as the calculation window keeps it.
    const QList<int> persons = {10, 15, 25};
    THollant &net = *scenario->Hollant();
    RrrBuildNetwork(net, persons);
    const double total = CalcPipeLineEvacTime(net);
    ASSERT_GT(total, 0);
    net.ResultInfo()->Setup();
    net.ResultInfo()->TotalEvacTimeMinutes = LastTotalEvacTime(net);

    TGeneralProject gp(p.Project.get());
    QStringList messages;
    gp.OnMessage = [&messages](const QString &, const QString &AText, TRiskMessageIcon) {
        messages << AText;
    };
    gp.SyncData(true);
    ASSERT_EQ(gp.ScenarioList().Count(), 1);
    gp.UpdateResultCalc();
    gp.SetZdanieClass(bcF2);
    TScenario &s = *gp.ScenarioList().GetItem(0);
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
    TGeneralReportBuilder builder(&gp);
    QTemporaryDir templates;
    builder.TemplateFolder = templates.path();
    builder.ReportFileName = p.Dir.filePath(QStringLiteral("отчет.docx"));
    QStringList opened;
    builder.OnOpenReport = [&opened](const QString &AFileName) { opened << AFileName; };
    int last = 0;
    QString state;
    builder.OnProgress = [&](TGeneralReportBuilder *, int AProgress, const QString &AText, bool &) {
        last = AProgress;
        state = AText;
    };
    builder.Generate();
    ASSERT_EQ(last, 100) << state.toStdString();
    ASSERT_EQ(opened.size(), 1);
    ExpectDocxValidates(builder.ReportFileName);

    if (FindSoffice().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    const QString text = RrrLibreOfficeText(builder.ReportFileName, p.Dir.path());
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

    // The risk value, as the last line of its explanation gives it.
    const double qv = s.Zdanie().Qv();
    const int exponent = int(std::floor(std::log10(qv)));
    const QString mantissa = FormatFloat(QStringLiteral("0.##"), RoundTo(qv / std::pow(10.0, exponent), 2));
    const qsizetype conclusion = text.indexOf(QStringLiteral("Таким образом, расчетная величина"));
    ASSERT_GE(conclusion, 0);
    const QString lastLine = text.mid(conclusion).section(u'\n', 1, 1).trimmed();
    EXPECT_TRUE(lastLine.startsWith(QStringLiteral("Qв,1 = "))) << lastLine.toStdString();
    EXPECT_TRUE(lastLine.endsWith(QStringLiteral("= ") + mantissa + QStringLiteral("·10") +
                                  QString::number(exponent)))
        << lastLine.toStdString() << " / " << mantissa.toStdString() << " " << exponent;

    // Nothing left unfilled.
    for (const char *bare : {": .", "№ .", "{Var_", "{If_", "{EndIf_", "{TOTALRISKTAB"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(bare))) << bare << "\n"
                                                             << show(text.indexOf(QString::fromUtf8(bare)));
    if (!qEnvironmentVariable("QV_KEEP_REPORTS").isEmpty())
        QFile::copy(builder.ReportFileName,
                    qEnvironmentVariable("QV_KEEP_REPORTS") + QStringLiteral("/real_runs.docx"));
}

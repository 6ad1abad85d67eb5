// A report that fails on the way is no report: nothing takes the report's name, nothing is opened
// or announced, the partial document leaves no file behind, and the failure names its reason. A
// document that still holds a template field is such a failure, whatever step left it.
#include "test_GeneralReportBuilderFixture.h"

#include "base/u_BackgroundRun.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <random>

namespace {

QByteArray NlfBody()
{
    return GrbDocx::Paras({QStringLiteral("Заключение: {Var_Body}"), QStringLiteral("{Var_RiskValue}"),
                           QStringLiteral("{If_UsedYV}Поток{EndIf_UsedYV}"),
                           QStringLiteral("{If_UsedISM}Индивидуально{EndIf_UsedISM}")}) +
           GrbDocx::Table({{QStringLiteral("Сценарий"), QStringLiteral("{Var_TableScenarioTotal}")}});
}

void NlfFillAll(TTestReportBuilder &B)
{
    B.Word()->ReplaceText(QStringLiteral("{Var_Body}"), QStringLiteral("заполнено"));
    B.Word()->ReplaceText(QStringLiteral("{Var_RiskValue}"), QStringLiteral("1·10-6"));
    B.Word()->ReplaceText(QStringLiteral("{Var_TableScenarioTotal}"), QStringLiteral("итого"));
}

} // namespace

class TReportNotLeftTest : public TReportBuilderTest {
protected:
    TReportNotLeftTest()
    {
        Template(QStringLiteral("ReportTemplate002.docx"), NlfBody());
        Builder->OnProgress = [this](TGeneralReportBuilder *, int AProgress, const QString &AText) {
            Values << AProgress;
            Texts << AText;
            if (AText == QStringLiteral("стоп"))
                Control.Stop();
        };
    }
    // Every file of the reports' folder, hidden ones too.
    QStringList OutFiles() const
    {
        return QDir(Dir.filePath(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
    QList<int> Values;
    QStringList Texts;
    TRunControl Control;
};

TEST_F(TReportNotLeftTest, AFailureWritesNoReportAndNamesItsReason)
{
    const struct {
        const char *Name;
        std::function<void(TTestReportBuilder &)> Body;
        QStringList Reason; // what the error text says
    } cases[] = {
        {"a step that raises after filling part of the document",
         [](TTestReportBuilder &B) {
             B.Word()->ReplaceText(QStringLiteral("{Var_Body}"), QStringLiteral("половина"));
             throw EQvError(QStringLiteral("Результаты расчета не соответствуют текущему плану."));
         },
         {QStringLiteral("Результаты расчета не соответствуют текущему плану.")}},
        {"a step that raises when the document already looks whole",
         [](TTestReportBuilder &B) {
             NlfFillAll(B);
             B.Word()->KeepBlock(QStringLiteral("UsedYV"));
             B.Word()->KeepBlock(QStringLiteral("UsedISM"));
             throw EQvError(QStringLiteral("Не удалось прочитать файл приложения \"акт.docx\""));
         },
         {QStringLiteral("Не удалось прочитать файл приложения \"акт.docx\"")}},
        {"steps that were skipped, leaving fields in the text and in a table",
         [](TTestReportBuilder &B) {
             B.Word()->ReplaceText(QStringLiteral("{Var_Body}"), QStringLiteral("x"));
         },
         {QStringLiteral("остались незаполненные поля шаблона"), QStringLiteral("{Var_RiskValue}"),
          QStringLiteral("{Var_TableScenarioTotal}"), QStringLiteral("Отчет не сохранен")}},
        {"a block mark left",
         [](TTestReportBuilder &B) {
             B.Word()->ReplaceText(QStringLiteral("{Var_Body}"), QStringLiteral("{If_Own}текст"));
             NlfFillAll(B);
         },
         {QStringLiteral("{If_Own}")}},
    };
    // The report kept from an earlier run stays as it was.
    WriteTestFile(Builder->ReportFileName, "earlier report");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Values.clear();
        Texts.clear();
        Opened.clear();
        Builder->Body = c.Body;
        Builder->Generate(Control);
        ASSERT_FALSE(Values.isEmpty());
        EXPECT_EQ(Values.back(), -1);
        EXPECT_FALSE(Values.contains(100));
        for (const QString &reason : c.Reason)
            EXPECT_TRUE(Texts.back().contains(reason)) << Texts.back().toStdString();
        EXPECT_EQ(Control.Progress().Status, xqcsError);
        EXPECT_TRUE(Opened.isEmpty());
        EXPECT_EQ(OutFiles(), QStringList{QStringLiteral("report.docx")});
        EXPECT_EQ(ReadTestFile(Builder->ReportFileName), QByteArray("earlier report"));
    }
}

TEST_F(TReportNotLeftTest, AWholeReportTakesItsNameAloneAndAStoppedOneNone)
{
    // Whole: the report is at its name, nothing else beside it.
    Builder->Body = NlfFillAll;
    Builder->Generate(Control);
    EXPECT_EQ(Values.back(), 100);
    EXPECT_EQ(Opened, QStringList{Builder->ReportFileName});
    EXPECT_EQ(OutFiles(), QStringList{QStringLiteral("report.docx")});
    EXPECT_TRUE(Output().contains(QStringLiteral("Заключение: заполнено")));
    // Readable as any file made there.
    QFile plain(Dir.filePath(QStringLiteral("out/plain.txt")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_EQ(QFileInfo(Builder->ReportFileName).permissions(), plain.permissions());
    plain.remove();

    // Stopped in the body: the steps after it are not done, so nothing is written or opened.
    QFile::remove(Builder->ReportFileName);
    Opened.clear();
    Values.clear();
    TRunControl fresh;
    Builder->OnProgress = [&fresh, this](TGeneralReportBuilder *, int AProgress, const QString &AText) {
        Values << AProgress;
        if (AText == QStringLiteral("стоп"))
            fresh.Stop();
    };
    Builder->Body = [](TTestReportBuilder &B) {
        B.Word()->ReplaceText(QStringLiteral("{Var_Body}"), QStringLiteral("половина"));
        EXPECT_FALSE(B.DoProgress(B.ProgressLevel().Current(), QStringLiteral("стоп")));
    };
    Builder->Generate(fresh);
    EXPECT_EQ(Values.back(), 100);
    EXPECT_FALSE(Values.contains(-1));
    EXPECT_TRUE(Opened.isEmpty());
    EXPECT_TRUE(OutFiles().isEmpty()) << OutFiles().join(u' ').toStdString();
}

// Through the program's run: the run ends with the error, and the report's opener (which says
// "Отчет сохранен" where the desktop cannot open it) is never called.
TEST_F(TReportNotLeftTest, TheRunEndsWithTheErrorAndNeverOpensAReport)
{
    Builder->OnProgress = {};
    Builder->Body = [](TTestReportBuilder &B) {
        B.Word()->ReplaceText(QStringLiteral("{Var_Body}"), QStringLiteral("половина"));
    };
    TGeneralReportRun run(*Builder);
    QSignalSpy finished(&run, &TGeneralReportRun::Finished);
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(finished[0][0].toInt(), -1);
    EXPECT_TRUE(finished[0][1].toString().contains(QStringLiteral("{Var_RiskValue}")))
        << finished[0][1].toString().toStdString();
    EXPECT_TRUE(Opened.isEmpty());
    EXPECT_TRUE(OutFiles().isEmpty()) << OutFiles().join(u' ').toStdString();
}

TEST(ReportTemplateMarks, FieldsLeftAreNamedOnceEach)
{
    EXPECT_EQ(TGeneralReportBuilder::TemplateMarksLeft(
                  QStringLiteral("составляет: {Var_RiskValue}\r{If_F11}текст{EndIf_F11}\a{Var_RiskValue}")),
              (QStringList{QStringLiteral("{Var_RiskValue}"), QStringLiteral("{If_F11}")}));
    EXPECT_EQ(TGeneralReportBuilder::TemplateMarksLeft(QStringLiteral("Риск {1} и {Varx} {EndIf_A}")),
              QStringList());
    // A field cut by a paragraph end is named up to it.
    EXPECT_EQ(TGeneralReportBuilder::TemplateMarksLeft(QStringLiteral("{Var_Xq\rTable}")),
              QStringList{QStringLiteral("{Var_Xq")});
}

// Generations stopped or dropped at random moments through the program's run, a few hundred
// times: each leaves either the whole report, opened, or the earlier report as it was and nothing
// beside it; under the sanitizers a run that goes away under its worker shows as a report.
TEST_F(TReportNotLeftTest, RunsStoppedAtRandomMomentsLeaveTheWholeReportOrTheEarlierOne)
{
    Builder->OnProgress = {};
    // A body of small steps, each a chance to stop, that fills the document in its middle.
    Builder->Body = [](TTestReportBuilder &B) {
        B.ProgressLevel().BeginItem(100, 20);
        for (int i = 0; i < 20; ++i) {
            B.ProgressLevel().Increment(1);
            if (!B.DoProgress(B.ProgressLevel().Current(), QStringLiteral("шаг")))
                return;
            if (i == 10)
                NlfFillAll(B);
            QThread::usleep(200);
        }
    };
    // A run that goes away after the document took its name lets the opening go: the report is
    // there, whole, unopened.
    const auto outcome = [this](QStringList &AOpened) {
        const bool whole = ReadTestFile(Builder->ReportFileName) != QByteArray("earlier report");
        if (whole) {
            EXPECT_TRUE(Output().contains(QStringLiteral("Заключение: заполнено")));
            if (!AOpened.isEmpty())
                EXPECT_EQ(AOpened, QStringList{Builder->ReportFileName});
        } else {
            EXPECT_TRUE(AOpened.isEmpty()) << AOpened.join(u' ').toStdString();
        }
        EXPECT_EQ(OutFiles(), QStringList{QStringLiteral("report.docx")})
            << OutFiles().join(u' ').toStdString();
        AOpened.clear();
        return whole;
    };
    // How long one generation lasts here; the stops fall within it.
    int runMs = 1;
    {
        WriteTestFile(Builder->ReportFileName, "earlier report");
        TGeneralReportRun run(*Builder);
        QSignalSpy finished(&run, &TGeneralReportRun::Finished);
        QElapsedTimer elapsed;
        elapsed.start();
        ASSERT_TRUE(run.Start());
        ASSERT_TRUE(finished.wait(20000));
        runMs = std::max<int>(1, int(elapsed.elapsed()));
        ASSERT_TRUE(outcome(Opened));
    }
    std::mt19937 random(11);
    int stopped = 0, whole = 0;
    constexpr int Runs = 150;
    for (int i = 0; i < Runs && !::testing::Test::HasFailure(); ++i) {
        const bool drop = i % 3 == 2; // the dialog that owns the run goes
        SCOPED_TRACE(QStringLiteral("run %1, %2").arg(i).arg(drop ? "dropped" : "stopped").toStdString());
        WriteTestFile(Builder->ReportFileName, "earlier report");
        auto run = std::make_unique<TGeneralReportRun>(*Builder);
        bool ended = false;
        QObject::connect(run.get(), &TGeneralReportRun::Finished, [&ended] { ended = true; });
        ASSERT_TRUE(run->Start());
        QTimer stop; // goes with the run when it ended first
        stop.setSingleShot(true);
        QObject::connect(&stop, &QTimer::timeout, [&] {
            if (drop)
                run.reset();
            else
                run->Stop();
        });
        stop.start(std::uniform_int_distribution<int>(0, runMs)(random));
        QDeadlineTimer deadline(20000);
        while (!ended && run && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        ASSERT_TRUE(ended || !run) << "the generation did not end";
        run.reset();
        if (outcome(Opened))
            ++whole;
        else
            ++stopped;
    }
    EXPECT_GT(stopped, 0);
    std::printf("%d generations stopped, %d whole\n", stopped, whole);
}

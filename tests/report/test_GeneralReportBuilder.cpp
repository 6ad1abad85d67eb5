// The report builder: the weighted progress tree, template names, the title page and signatories,
// the closing blocks, errors, missing templates, stop requests, and the background run with its
// messages shown on the GUI thread while the worker waits.
#include "test_GeneralReportBuilderFixture.h"

#include "common/RecordingPrompts.h"

#include "base/u_BackgroundRun.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <atomic>

#include <sys/stat.h>

// The templates compiled into the program (resource "qv_templates"), registered at start-up.
int qInitResources_qv_templates();
int qCleanupResources_qv_templates();

namespace {

// Takes the compiled-in templates away for a test that needs a template to be missing.
class TGrbNoBuiltInTemplates {
public:
    TGrbNoBuiltInTemplates() { qCleanupResources_qv_templates(); }
    ~TGrbNoBuiltInTemplates() { qInitResources_qv_templates(); }
    TGrbNoBuiltInTemplates(const TGrbNoBuiltInTemplates &) = delete;
    TGrbNoBuiltInTemplates &operator=(const TGrbNoBuiltInTemplates &) = delete;
};

} // namespace

// ---- progress tree --------------------------------------------------------------------------------

TEST(ProgressLevel, NestedWeightsGiveTheRootPercent)
{
    TProgressLevel root(100);
    root.BeginItem(5, -1);
    root.EndItem();
    root.BeginItem(3, -1);
    root.EndItem();
    root.BeginItem(90, -1);
    root.BeginItem(100, -1); // opened inside the weight-90 level
    root.Increment(3);
    EXPECT_EQ(root.Current(), 11); // 5 + 3 + round(3 * 90 / 100)
    root.EndItem();                // closes the inner level only
    EXPECT_EQ(root.Current(), 5 + 3 + 90);
    EXPECT_FALSE(root.IsComplete());
    root.EndItem(); // the weight-90 level
    root.EndItem(); // the root itself
    EXPECT_TRUE(root.IsComplete());
    EXPECT_EQ(root.Current(), 100);
}

TEST(ProgressLevel, StepsTotalsRoundingAndCaps)
{
    TProgressLevel big(150);
    EXPECT_EQ(big.Total(), 100);

    TProgressLevel steps(100);
    steps.BeginItem(100, 7);
    steps.Increment(1);
    EXPECT_EQ(steps.Current(), 14); // 100 / 7 = 14.28...
    steps.Increment(10);
    EXPECT_EQ(steps.Current(), 100); // capped, still open
    EXPECT_FALSE(steps.IsComplete());

    // s * total / 100 with halves to the even neighbour.
    TProgressLevel half(100);
    half.BeginItem(50, -1);
    half.Increment(5);
    EXPECT_EQ(half.Current(), 2); // 2.5
    half.Increment(2);
    EXPECT_EQ(half.Current(), 4); // 3.5

    TProgressLevel lone(40);
    lone.EndItem();
    EXPECT_TRUE(lone.IsComplete());
    EXPECT_EQ(lone.Current(), 40);
    lone.Increment(10); // a finished level stays as it is
    EXPECT_EQ(lone.Current(), 40);
    lone.Clear();
    EXPECT_FALSE(lone.IsComplete());
    EXPECT_EQ(lone.Current(), 0);
}

// ---- names and progress reports -------------------------------------------------------------------

TEST(GeneralReportBuilderNames, ByVersionAndMethod)
{
    struct TCase {
        bool Industrial;
        int Version;
        const char *Template;
        const char *Title;
    };
    const TCase cases[] = {
        {false, 1, "ReportTemplate.docx", "Title.docx"},
        {false, 2, "ReportTemplate002.docx", "Title002.docx"},
        {false, 12, "ReportTemplate012.docx", "Title012.docx"},
        {false, 1234, "ReportTemplate234.docx", "Title234.docx"},
        {true, 1, "PromReportTemplate.docx", "Title.docx"},
        {true, 2, "PromReportTemplate002.docx", "Title002.docx"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Version);
        EXPECT_EQ(TGeneralReportBuilder::TemplateName(c.Industrial, c.Version),
                  QString::fromUtf8(c.Template));
        EXPECT_EQ(TGeneralReportBuilder::TitleTemplateName(c.Version), QString::fromUtf8(c.Title));
    }
}

TEST_F(TReportBuilderTest, NamesComeFromTheProject)
{
    // A document made by this program (version 0) is version 2.
    EXPECT_EQ(Builder->GetTemplateName(), QStringLiteral("ReportTemplate002.docx"));
    Gp->Version = 12;
    EXPECT_EQ(Builder->GetTitleTemplateName(), QStringLiteral("Title012.docx"));
    Gp->SetZdanieClass(bcF5_1);
    EXPECT_EQ(Builder->GetTemplateName(), QStringLiteral("PromReportTemplate012.docx"));
}

// DoProgress inside a generation, as the bodies call it: the stop is the run control's.
TEST_F(TReportBuilderTest, ProgressValuesAndStop)
{
    Template(QStringLiteral("ReportTemplate002.docx"), GrbDocx::Para(QStringLiteral("Тело")));
    QList<int> seen; // what the bodies reported
    auto watch = [&](TTestReportBuilder &B) {
        B.OnProgress = [&](TGeneralReportBuilder *ASender, int AProgress, const QString &) {
            EXPECT_EQ(ASender, Builder.get());
            seen << AProgress;
        };
    };
    TRunControl control;
    Builder->Body = [&](TTestReportBuilder &B) {
        watch(B);
        EXPECT_TRUE(B.DoProgress(50, QString()));
        EXPECT_TRUE(B.DoProgress(100, QString()));
        EXPECT_TRUE(B.DoProgress(999, QString()));
        control.Stop();
        EXPECT_FALSE(B.DoProgress(10, QString()));
        B.OnProgress = {};
    };
    Builder->Generate(control);
    EXPECT_EQ(seen, (QList<int>{50, 99, 100, 10}));

    // A new run's control has no stop; nothing goes out after an error.
    TRunControl next;
    Builder->Body = [&](TTestReportBuilder &B) {
        watch(B);
        EXPECT_TRUE(B.DoProgress(-1, QStringLiteral("сбой")));
        EXPECT_FALSE(B.DoProgress(20, QString())); // nothing after an error
        B.OnProgress = {};
    };
    Builder->Generate(next);
    EXPECT_EQ(seen.size(), 5);
    EXPECT_EQ(next.Progress().Text, QStringLiteral("сбой"));
}

TEST_F(TReportBuilderTest, TemplatesFromTheFolderOnly)
{
    Template(QStringLiteral("Title.docx"), GrbDocx::Para(QStringLiteral("x")));
    EXPECT_EQ(Builder->FindTemplate(QStringLiteral("Title.docx")),
              TemplateDir() + QStringLiteral("/Title.docx"));
    EXPECT_TRUE(Builder->FindTemplate(QStringLiteral("Missing.docx")).isEmpty());
    // A name that would leave the template folder is no template.
    EXPECT_TRUE(Builder->FindTemplate(QStringLiteral("../templates/Title.docx")).isEmpty());
}

// ---- generation -----------------------------------------------------------------------------------

namespace {

QByteArray GrbMainBody()
{
    return GrbDocx::Paras({QStringLiteral("{Var_Title}"), QStringLiteral("Тело: {Var_Body}"),
                           QStringLiteral("{If_UsedYV}Поток{EndIf_UsedYV}"),
                           QStringLiteral("{If_UsedISM}Индивидуально{EndIf_UsedISM}"),
                           QStringLiteral("Конец")});
}

// The body's own mark filled, as a body fills its marks.
void GrbFillBody(TTestReportBuilder &B)
{
    B.Word()->ReplaceText(QStringLiteral("{Var_Body}"), QStringLiteral("заполнено"));
}

QByteArray GrbTitleBody(const QString &AMark)
{
    return GrbDocx::Paras(
        {AMark, QStringLiteral("У: {Var_ConfirmOrganization}|{Var_ConfirmPost}|{Var_ConfirmName}"),
         QStringLiteral("С: {Var_AgreeOrganization}|{Var_AgreePost}|{Var_AgreeName}"),
         QStringLiteral("{If_Calc1NotEmpty}Р1: {Var_Calc1Post}|{Var_Calc1Name}{EndIf_Calc1NotEmpty}"),
         QStringLiteral("{If_Calc2NotEmpty}Р2: {Var_Calc2Post}|{Var_Calc2Name}{EndIf_Calc2NotEmpty}"),
         QStringLiteral("{If_Calc3NotEmpty}Р3: {Var_Calc3Post}|{Var_Calc3Name}{EndIf_Calc3NotEmpty}")});
}

// Every value the builder reported, in order. AStopAt asks Control to stop when it holds for a
// value; the generation stops only when it runs over Control.
struct TGrbProgressLog {
    QList<int> Values;
    QStringList Texts;
    TRunControl Control;
    void Attach(TGeneralReportBuilder &ABuilder, std::function<bool(int)> AStopAt = {})
    {
        ABuilder.OnProgress = [this, AStopAt](TGeneralReportBuilder *, int AProgress, const QString &AText) {
            Values << AProgress;
            Texts << AText;
            if (AStopAt && AStopAt(AProgress))
                Control.Stop();
        };
    }
};

} // namespace

TEST_F(TReportBuilderTest, GeneratesTitleSignatoriesBodyAndClosingBlocks)
{
    Template(QStringLiteral("ReportTemplate002.docx"), GrbMainBody());
    Template(QStringLiteral("Title002.docx"), GrbTitleBody(QStringLiteral("Титул 002")));
    Template(QStringLiteral("TitleSample.docx"), GrbTitleBody(QStringLiteral("Образец")));
    TTitleReportInfo &t = Gp->TitleInfo;
    t.ConfirmInfo = {QStringLiteral("Орг"), QStringLiteral("Директор"), QStringLiteral("Иванов")};
    t.AgreeInfo = {QStringLiteral("Орг2"), QStringLiteral("Глава"), QString()};
    t.CalcInfo[0] = {QStringLiteral("Ф"), QStringLiteral("Инженер"), QStringLiteral("Петров")};
    t.CalcInfo[1] = {QString(), QStringLiteral("только должность"), QString()}; // empty entry
    t.CalcInfo[2] = {QStringLiteral("Ф"), QStringLiteral("Техник"), QString()};
    Builder->Body = [](TTestReportBuilder &B) {
        B.Word()->ReplaceText(QStringLiteral("{Var_Body}"), QStringLiteral("заполнено"));
        B.ProgressLevel().Increment(50);
        B.DoProgress(B.ProgressLevel().Current(), QStringLiteral("тело"));
    };
    TGrbProgressLog log;
    log.Attach(*Builder);

    Builder->Generate();

    ASSERT_EQ(Opened, QStringList{Builder->ReportFileName});
    EXPECT_EQ(Builder->PublicBodies, 1);
    EXPECT_EQ(Builder->IndustrialBodies, 0);
    EXPECT_EQ(Builder->Word(), nullptr);
    const QString story = Output();
    EXPECT_TRUE(story.contains(QStringLiteral("Титул 002"))) << story.toStdString();
    EXPECT_FALSE(story.contains(QStringLiteral("Образец")));
    EXPECT_TRUE(story.contains(QStringLiteral("У: Орг|Директор|Иванов")));
    EXPECT_TRUE(story.contains(QStringLiteral("С: Орг2|Глава|____________________")));
    // The first and third entries fill slots 1 and 2; slot 3 goes.
    EXPECT_TRUE(story.contains(QStringLiteral("Р1: Инженер|Петров")));
    EXPECT_TRUE(story.contains(QStringLiteral("Р2: Техник|____________________")));
    EXPECT_FALSE(story.contains(QStringLiteral("Р3")));
    EXPECT_TRUE(story.contains(QStringLiteral("Тело: заполнено")));
    // The base model has a flow network and no individual-flow model.
    EXPECT_TRUE(story.contains(QStringLiteral("Поток")));
    EXPECT_FALSE(story.contains(QStringLiteral("Индивидуально")));
    EXPECT_FALSE(story.contains(u'{')) << story.toStdString();

    ASSERT_FALSE(log.Values.isEmpty());
    EXPECT_EQ(log.Values.back(), 100);
    EXPECT_EQ(log.Values.count(100), 1);
    EXPECT_EQ(log.Values.front(), 0);
    EXPECT_EQ(log.Texts.front(), QStringLiteral("Инициализация..."));
    EXPECT_TRUE(log.Texts.contains(QStringLiteral("Формирование титульного листа")));
    EXPECT_TRUE(log.Texts.contains(QStringLiteral("Завершение построения отчета")));
    for (qsizetype i = 1; i < log.Values.size(); ++i)
        EXPECT_GE(log.Values[i], log.Values[i - 1]) << i;
    EXPECT_TRUE(log.Values.contains(5 + 3 + 45)); // the body's half of its weight
    ExpectConvertsToPdf(Builder->ReportFileName);
}

TEST_F(TReportBuilderTest, TitleFallsBackToTheSampleAndIndividualFlowSwapsTheBlocks)
{
    const TGrbNoBuiltInTemplates noBuiltIn;
    Gp->Version = 1;
    Gp->SetZdanieClass(bcF5_2);
    Project->BaseModel()->CommonOptions()->SetYVModelType(yvISM);
    Template(QStringLiteral("PromReportTemplate.docx"), GrbMainBody());
    Template(QStringLiteral("TitleSample.docx"), GrbTitleBody(QStringLiteral("Образец")));
    Builder->Body = GrbFillBody;
    Builder->Generate();
    EXPECT_EQ(Builder->IndustrialBodies, 1);
    EXPECT_EQ(Builder->PublicBodies, 0);
    const QString story = Output();
    EXPECT_TRUE(story.contains(QStringLiteral("Образец"))) << story.toStdString();
    EXPECT_TRUE(story.contains(QStringLiteral("У: ||____________________")));
    EXPECT_FALSE(story.contains(QStringLiteral("Р1")));
    EXPECT_FALSE(story.contains(QStringLiteral("Поток")));
    EXPECT_TRUE(story.contains(QStringLiteral("Индивидуально")));
}

// The signatories are left to the title: without one their marks stay, and a report holding them
// is not written.
TEST_F(TReportBuilderTest, WithoutATitleTheMarkGoesAndSignatoriesAreLeft)
{
    const TGrbNoBuiltInTemplates noBuiltIn;
    Template(QStringLiteral("ReportTemplate002.docx"),
             GrbMainBody() + GrbDocx::Para(QStringLiteral("{Var_ConfirmName}")));
    QString story;
    Builder->Body = [&story](TTestReportBuilder &B) {
        GrbFillBody(B);
        story = B.Word()->StoryText();
    };
    TGrbProgressLog log;
    log.Attach(*Builder);
    Builder->Generate();
    EXPECT_FALSE(story.contains(QStringLiteral("{Var_Title}")));
    EXPECT_TRUE(story.contains(QStringLiteral("{Var_ConfirmName}")));
    EXPECT_EQ(log.Values.back(), -1);
    EXPECT_TRUE(log.Texts.back().contains(QStringLiteral("{Var_ConfirmName}")))
        << log.Texts.back().toStdString();
    EXPECT_TRUE(Opened.isEmpty());
}

TEST_F(TReportBuilderTest, MissingTemplateIsToldAndEndsAt100)
{
    const TGrbNoBuiltInTemplates noBuiltIn;
    TRecordingPrompts prompts;
    TGrbProgressLog log;
    log.Attach(*Builder);
    Builder->Generate();
    EXPECT_EQ(prompts.Texts(),
              QStringList{QStringLiteral("Не найден шаблон отчета. Построение отчета прервано.")});
    EXPECT_EQ(log.Values, (QList<int>{0, 100}));
    EXPECT_TRUE(Opened.isEmpty());
    EXPECT_EQ(Builder->PublicBodies, 0);
}

TEST_F(TReportBuilderTest, UnreadableTemplateIsToldAndEndsAt100)
{
    TRecordingPrompts prompts;
    WriteTestFile(TemplateDir() + QStringLiteral("/ReportTemplate002.docx"), "not a package");
    TGrbProgressLog log;
    log.Attach(*Builder);
    Builder->Generate();
    const QStringList messages = prompts.Texts();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("ReportTemplate002.docx"))) << messages[0].toStdString();
    EXPECT_EQ(log.Values.back(), 100);
    EXPECT_TRUE(Opened.isEmpty());
}

// The part made before an error is no report: nothing is written or opened.
TEST_F(TReportBuilderTest, ErrorInTheBodyEndsAtMinusOneAndWritesNothing)
{
    Template(QStringLiteral("ReportTemplate002.docx"), GrbMainBody());
    Builder->Body = [](TTestReportBuilder &B) {
        B.Word()->ReplaceText(QStringLiteral("{Var_Body}"), QStringLiteral("половина"));
        throw EQvError(QStringLiteral("Нет данных сценария"));
    };
    TGrbProgressLog log;
    log.Attach(*Builder);
    Builder->Generate();
    ASSERT_FALSE(log.Values.isEmpty());
    EXPECT_EQ(log.Values.back(), -1);
    EXPECT_EQ(log.Texts.back(), QStringLiteral("Нет данных сценария"));
    EXPECT_FALSE(log.Values.contains(100));
    EXPECT_TRUE(Opened.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Builder->ReportFileName));
}

TEST_F(TReportBuilderTest, FailedSaveIsAnErrorNotASuccess)
{
    Template(QStringLiteral("ReportTemplate002.docx"), GrbMainBody());
    WriteTestFile(Dir.filePath(QStringLiteral("blocker")), "file");
    Builder->ReportFileName = Dir.filePath(QStringLiteral("blocker/report.docx"));
    TGrbProgressLog log;
    log.Attach(*Builder);
    Builder->Generate();
    ASSERT_FALSE(log.Values.isEmpty());
    EXPECT_EQ(log.Values.back(), -1);
    EXPECT_FALSE(log.Values.contains(100));
    EXPECT_FALSE(log.Texts.back().isEmpty());
    EXPECT_TRUE(Opened.isEmpty());
}

// The report is saved where an open of its name reads: through a folder linked elsewhere
// ("../mnt/Docs") and a relative link in it ("../Shared/report.docx") the shared file gets it and
// the file at the links' textual place stays; a pipe named as the report is refused with the
// reason and stays a pipe.
TEST_F(TReportBuilderTest, ThroughLinksTheFileTheSystemOpensGetsTheReportAndAPipeIsRefused)
{
    Template(QStringLiteral("ReportTemplate002.docx"), GrbMainBody());
    const QString root = Dir.filePath(QStringLiteral("disk")) + u'/';
    for (const char *folder : {"home/Shared", "mnt/Docs", "mnt/Shared"})
        ASSERT_TRUE(QDir().mkpath(root + QString::fromLatin1(folder)));
    ASSERT_TRUE(QFile::link(QStringLiteral("../mnt/Docs"), root + QStringLiteral("home/Docs")));
    ASSERT_TRUE(
        QFile::link(QStringLiteral("../Shared/report.docx"), root + QStringLiteral("mnt/Docs/report.docx")));
    WriteTestFile(root + QStringLiteral("home/Shared/report.docx"), "a file of the user's own");
    Builder->Body = [](TTestReportBuilder &B) {
        for (const char *field : {"{Var_Body}", "{Var_ObjectName}", "{Var_Year}"})
            B.Word()->ReplaceText(QString::fromLatin1(field), QStringLiteral("заполнено"));
    };
    Builder->ReportFileName = root + QStringLiteral("home/Docs/report.docx");
    Builder->Generate();
    EXPECT_EQ(Opened, QStringList{Builder->ReportFileName});
    EXPECT_TRUE(GrbDocx::Story(root + QStringLiteral("mnt/Shared/report.docx"))
                    .contains(QStringLiteral("заполнено")));
    EXPECT_EQ(ReadTestFile(root + QStringLiteral("home/Shared/report.docx")),
              QByteArray("a file of the user's own"));
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("mnt/Docs/report.docx")).isSymLink());

    const QString pipe = root + QStringLiteral("pipe.docx");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    Builder->ReportFileName = pipe;
    TGrbProgressLog log;
    log.Attach(*Builder);
    Builder->Generate();
    ASSERT_FALSE(log.Values.isEmpty());
    EXPECT_EQ(log.Values.back(), -1);
    EXPECT_TRUE(log.Texts.back().contains(
        QStringLiteral("Не удалось сохранить отчет в файл \"%1\": это именованный канал (FIFO), а не файл")
            .arg(pipe)))
        << log.Texts.back().toStdString();
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(pipe).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

TEST_F(TReportBuilderTest, StopSkipsTheRemainingStepsAndEndsAt100)
{
    Template(QStringLiteral("ReportTemplate002.docx"), GrbMainBody());
    Template(QStringLiteral("Title002.docx"), GrbTitleBody(QStringLiteral("Титул")));
    {
        // Stopped at the first report: nothing is opened.
        TGrbProgressLog log;
        log.Attach(*Builder, [](int) { return true; });
        Builder->Generate(log.Control);
        EXPECT_EQ(log.Values, (QList<int>{0, 100}));
        EXPECT_TRUE(Opened.isEmpty());
        EXPECT_EQ(Builder->PublicBodies, 0);
    }
    // Stopped in the body: the closing step is skipped, and the part made is no report.
    bool stop = false;
    QString story;
    Builder->Body = [&stop, &story](TTestReportBuilder &B) {
        stop = true;
        EXPECT_FALSE(B.DoProgress(B.ProgressLevel().Current(), QStringLiteral("тело")));
        story = B.Word()->StoryText();
    };
    TGrbProgressLog log;
    log.Attach(*Builder, [&stop](int) { return stop; });
    Builder->Generate(log.Control);
    EXPECT_EQ(log.Values.back(), 100);
    EXPECT_EQ(log.Values.count(100), 1);
    EXPECT_TRUE(story.contains(QStringLiteral("Титул")));
    EXPECT_TRUE(Opened.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Builder->ReportFileName));
}

// A generation given a run control reports into it, and a stop asked of the control holds for
// the rest of the generation: the closing step is skipped and no report is written.
TEST_F(TReportBuilderTest, GenerationReportsIntoTheRunControlAndHonoursItsStop)
{
    Template(QStringLiteral("ReportTemplate002.docx"), GrbMainBody());
    Template(QStringLiteral("Title002.docx"), GrbTitleBody(QStringLiteral("Титул")));
    TRunControl control;
    std::vector<TProgressData> inBody;
    std::vector<bool> stepsAfterStop;
    Builder->Body = [&](TTestReportBuilder &B) {
        B.ProgressLevel().Increment(40);
        B.DoProgress(B.ProgressLevel().Current(), QStringLiteral("тело"));
        inBody.push_back(control.Progress());
        control.Stop();
        stepsAfterStop.push_back(B.DoProgress(B.ProgressLevel().Current(), QStringLiteral("шаг 1")));
        stepsAfterStop.push_back(B.DoProgress(B.ProgressLevel().Current(), QStringLiteral("шаг 2")));
    };
    Builder->Generate(control);
    ASSERT_EQ(inBody.size(), 1u);
    EXPECT_EQ(inBody[0].Text, QStringLiteral("тело"));
    EXPECT_EQ(inBody[0].IterAll, 100);
    EXPECT_GT(inBody[0].Iteration, 8); // past the title's 5 + 3
    EXPECT_LT(inBody[0].Iteration, 99);
    EXPECT_EQ(inBody[0].Status, xqcsInProgress);
    EXPECT_EQ(stepsAfterStop, (std::vector<bool>{false, false}));
    EXPECT_EQ(control.Progress().Iteration, 100);
    EXPECT_EQ(control.Progress().Status, xqcsFinished);
    EXPECT_TRUE(Opened.isEmpty());

    // An error ends in the control with its text; a generation without a control leaves it be.
    TRunControl failing;
    Builder->Body = [](TTestReportBuilder &) { throw EQvError(QStringLiteral("Ошибка тела")); };
    Builder->Generate(failing);
    EXPECT_EQ(failing.Progress().Iteration, -1);
    EXPECT_EQ(failing.Progress().Status, xqcsError);
    EXPECT_EQ(failing.Progress().Text, QStringLiteral("Ошибка тела"));
    Builder->Body = {};
    Builder->Generate();
    EXPECT_EQ(failing.Progress().Text, QStringLiteral("Ошибка тела"));
}

// ---- the background run ---------------------------------------------------------------------------

TEST_F(TReportBuilderTest, RunOnTheWorkerEndsAt100WithMessagesOnTheGuiThread)
{
    const TGrbNoBuiltInTemplates noBuiltIn; // the title's marks are the real bodies' to fill
    Template(QStringLiteral("ReportTemplate002.docx"), GrbMainBody());
    QThread *gui = QThread::currentThread();
    std::atomic<bool> shown{false};
    bool messageOnGui = false;
    TRecordingPrompts prompts;
    prompts.Seen = [&](const TRecordingPrompts::TPrompt &) {
        messageOnGui = QThread::currentThread() == gui;
        QThread::msleep(20); // the worker must still be waiting afterwards
        shown.store(true);
    };
    bool bodyOnWorker = false;
    bool workerWaited = false;
    Builder->Body = [&](TTestReportBuilder &B) {
        bodyOnWorker = QThread::currentThread() != gui;
        B.ShowMessage(QStringLiteral("Вопрос из отчета"));
        workerWaited = shown.load();
        GrbFillBody(B);
    };
    TGeneralReportRun run(*Builder);
    QSignalSpy finished(&run, &TGeneralReportRun::Finished);
    ASSERT_TRUE(run.Start());
    EXPECT_TRUE(run.IsRunning());
    EXPECT_FALSE(run.Start());
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(finished[0][0].toInt(), 100) << finished[0][1].toString().toStdString();
    EXPECT_FALSE(run.IsRunning());
    EXPECT_EQ(run.Progress(), 100);
    EXPECT_TRUE(bodyOnWorker);
    EXPECT_TRUE(messageOnGui);
    EXPECT_TRUE(workerWaited);
    EXPECT_EQ(prompts.Texts(), QStringList{QStringLiteral("Вопрос из отчета")});
    EXPECT_EQ(Opened.size(), 1);
    // The builder's hooks are the caller's still, and the run can go once more.
    EXPECT_FALSE(Builder->OnProgress);
    Builder->Body = GrbFillBody;
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(finished[1][0].toInt(), 100);
    EXPECT_EQ(Opened.size(), 2);
}

TEST_F(TReportBuilderTest, RunReportsErrorsAndStops)
{
    Template(QStringLiteral("ReportTemplate002.docx"), GrbMainBody());
    Builder->Body = [](TTestReportBuilder &) { throw EQvError(QStringLiteral("Ошибка тела")); };
    TGeneralReportRun run(*Builder);
    QSignalSpy finished(&run, &TGeneralReportRun::Finished);
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(finished[0][0].toInt(), -1);
    EXPECT_EQ(finished[0][1].toString(), QStringLiteral("Ошибка тела"));
    EXPECT_EQ(run.StateText(), QStringLiteral("Ошибка тела"));

    // A body that works until it is told to stop; the stop comes from the GUI thread.
    std::atomic<int> steps{0};
    Builder->Body = [&steps](TTestReportBuilder &B) {
        B.ProgressLevel().BeginItem(100, 1000);
        for (int i = 0; i < 1000; ++i) {
            B.ProgressLevel().Increment(1);
            if (!B.DoProgress(B.ProgressLevel().Current(), QStringLiteral("шаг")))
                return;
            ++steps;
            QThread::msleep(5);
        }
    };
    QSignalSpy progress(&run, &TGeneralReportRun::ProgressChanged);
    ASSERT_TRUE(run.Start());
    QTRY_VERIFY_WITH_TIMEOUT(steps.load() > 2, 20000);
    run.Stop();
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(finished[1][0].toInt(), 100);
    EXPECT_LT(steps.load(), 1000);
    EXPECT_GT(progress.count(), 0);
}

TEST_F(TReportBuilderTest, RunDestroyedWhileTheWorkerWaitsOnAMessage)
{
    Template(QStringLiteral("ReportTemplate002.docx"), GrbMainBody());
    TRecordingPrompts prompts;
    std::atomic<bool> asked{false};
    Builder->Body = [&asked](TTestReportBuilder &B) {
        asked.store(true);
        B.ShowMessage(QStringLiteral("вопрос"));
    };
    {
        TGeneralReportRun run(*Builder);
        ASSERT_TRUE(run.Start());
        while (!asked.load())
            QThread::msleep(1);
        // No event loop ran: the worker is blocked on the message until the run goes away.
    }
    EXPECT_TRUE(prompts.Prompts.empty());
    EXPECT_FALSE(Builder->OnProgress);
}

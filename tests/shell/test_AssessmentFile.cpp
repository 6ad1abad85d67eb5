// The assessment travels with the project: the main window gives every new or opened project its
// assessment, saving writes the assessment file into the package and opening reads it back.
#include "ShellFixture.h"

#include "base/ZipArchive.h"
#include "base/u_GlobalState.h"
#include "common/RecordingPrompts.h"
#include "common/ZipByHand.h"
#include "project/u_FireModel_Scenario.h"
#include "risk/uGeneralProject.h"
#include "risk/uRClasses.h"
#include "risk/uScenario.h"
#include "shell/u_ProjectCommands.h"

#include <QFile>
#include <QFileInfo>

namespace {
// Stands in for the program's dialogs: every prompt is answered with No unless a test swaps the
// answer, and the texts of messages and questions are collected in Said, so a test can check both
// the wording and how many there were.
class TAssessmentDialogs : public IShellDialogs {
public:
    // The questions and messages of the commands, while the fake lives.
    TRecordingPrompts Prompts;
    TAssessmentDialogs()
    {
        // Other kinds of prompt are left out of Said, because the tests compare its exact size and
        // a file dialog must not count.
        Prompts.Seen = [this](const TRecordingPrompts::TPrompt &APrompt) {
            if (APrompt.Kind == TRecordingPrompts::TPrompt::Message ||
                APrompt.Kind == TRecordingPrompts::TPrompt::Question)
                Said << APrompt.Text;
        };
        Prompts.Answer = [](const TRecordingPrompts::TPrompt &) { return pbNo; };
        // The address is handed over, not the value: SaveName is still empty here, and each test
        // fills it in just before it saves.
        Prompts.AnswerProjectFiles(&SaveName, nullptr);
    }
    QStringList Said;
    QString SaveName;
    bool NewScenario(TFMScenario &, int &, int &, QString &) override { return false; }
    int GridMessageDlg(const QString &, const QStringList &) override { return -1; }
    bool ModalActive() override { return false; }
};

// The fake dialogs are a member of the fixture, so they outlive the window, which the base class
// takes down in TearDown.
class TAssessmentFile : public TShellTest {
protected:
    void SetUp() override
    {
        TShellTest::SetUp();
        // Installed before the tests call Start(), so the program has the fake from its first
        // prompt on.
        TActions_DataModule::SetShellDialogs(&dialogs);
    }
    void TearDown() override
    {
        TShellTest::TearDown();
        // Cleared only after the base class has finished, so prompts during the take-down still
        // reach the fake, and no pointer to it is left once the fixture is destroyed.
        TActions_DataModule::SetShellDialogs(nullptr);
    }
    TFMScenario &Project() { return *Window().FireModelScenario(); }
    TProjectCommands &Commands() { return *Actions().ProjectCommands(); }
    // Null both when there is no assessment and when it is of another type. It is looked up on
    // every call because a new or opened project brings another object, so the result must not be
    // kept across those commands.
    TGeneralProject *Report() { return dynamic_cast<TGeneralProject *>(Commands().Report()); }
    TAssessmentDialogs dialogs;
};
} // namespace

TEST_F(TAssessmentFile, OpenSaveAndReopenKeepTheAssessment)
{
    Start();
    ASSERT_NE(Report(), nullptr) << "the started project has its assessment";
    Project().AddNewModel(0, true, -1, -1);
    // Gives the assessment one scenario for the one model added above; the values set below need
    // that item to exist.
    Report()->SyncData(true);
    ASSERT_EQ(Report()->ScenarioList().Count(), 1);
    Report()->ObjectName = QStringLiteral("Цех № 3");
    Report()->GroupList().Add()->Name = QStringLiteral("Смена");
    Report()->ScenarioList().GetItem(0)->FireSite = QStringLiteral("Склад сырья");

    dialogs.SaveName = base.path() + QStringLiteral("/Цех.fmt");
    Act("act_FileSave1")->trigger();
    ASSERT_TRUE(Actions().ProjectCommands()->WaitForSave()); // written on its worker
    ASSERT_TRUE(QFileInfo::exists(dialogs.SaveName));

    // Empties the assessment in memory, so the values found after reopening can only have come
    // from the package.
    Act("act_FileNew")->trigger();
    ASSERT_NE(Report(), nullptr);
    EXPECT_TRUE(Report()->ObjectName.isEmpty()) << "a new project has a new assessment";

    ASSERT_TRUE(Commands().OpenProject(dialogs.SaveName));
    ASSERT_NE(Report(), nullptr);
    EXPECT_EQ(Report()->ObjectName, QStringLiteral("Цех № 3"));
    ASSERT_EQ(Report()->GroupList().Count(), 1);
    EXPECT_EQ(Report()->GroupList().Items(0)->Name, QStringLiteral("Смена"));
    ASSERT_EQ(Report()->ScenarioList().Count(), 1);
    // A pointer cannot come out of a file: opening has to tie the scenario to the newly loaded
    // model. Model 0 is the base model, so scenario 0 of the assessment belongs to model 1.
    EXPECT_EQ(Report()->ScenarioList().GetItem(0)->FireModel(), Project().GetModel(1)) << "synchronised";
    EXPECT_EQ(Report()->ScenarioList().GetItem(0)->FireSite, QStringLiteral("Склад сырья"));

    // "Сохранить" writes the changed assessment again, and it comes back once more.
    Report()->ObjectName = QStringLiteral("Цех № 4");
    Act("act_FileSave1")->trigger();
    ASSERT_TRUE(Actions().ProjectCommands()->WaitForSave()); // written on its worker
    ASSERT_TRUE(Commands().OpenProject(dialogs.SaveName));
    EXPECT_EQ(Report()->ObjectName, QStringLiteral("Цех № 4"));
    // Covers the whole test: neither the saves, the new project nor the two openings may have said
    // or asked anything.
    EXPECT_TRUE(dialogs.Said.isEmpty()) << dialogs.Said.join('\n').toStdString();
}

TEST_F(TAssessmentFile, ADamagedAssessmentFileOpensTheProjectWithAnEmptyAssessment)
{
    Start();
    Project().AddNewModel(0, true, -1, -1);
    // A package whose assessment file is damaged: nothing rewrites it before packing.
    Commands().SetReport(nullptr);
    // QFile creates the file but not missing folders, so the folder has to be there first.
    QDir().mkpath(Commands().ResultPath());
    {
        // The inner block closes the file, which flushes it to disk before the save packs it.
        QFile file(Commands().ReportFileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The text breaks off inside ObjectName with no closing tags, so the parser must fail
        // after it has already met a value.
        file.write("<?xml version=\"1.0\"?><Root><ObjectName>обрыв");
    }
    dialogs.SaveName = base.path() + QStringLiteral("/Повреждён.fmt");
    Act("act_FileSave1")->trigger();
    ASSERT_TRUE(Actions().ProjectCommands()->WaitForSave()); // written on its worker
    ASSERT_TRUE(QFileInfo::exists(dialogs.SaveName));

    ASSERT_TRUE(Commands().OpenProject(dialogs.SaveName));
    ASSERT_EQ(dialogs.Said.size(), 1);
    EXPECT_TRUE(dialogs.Said[0].startsWith(
        QStringLiteral("Оценка пожарного риска в файле проекта \"%1\" не прочитана: ошибка разбора XML")
            .arg(dialogs.SaveName)))
        << dialogs.Said[0].toStdString();
    // The failed read still leaves an assessment: its name is empty, without the piece before the
    // break, but it has one scenario for the one model.
    ASSERT_NE(Report(), nullptr);
    EXPECT_TRUE(Report()->ObjectName.isEmpty());
    EXPECT_EQ(Report()->ScenarioList().Count(), 1) << "synchronised to the models";
    EXPECT_TRUE(QFileInfo::exists(Commands().ReportFileName())) << "the damaged file stays";
}

namespace {

// The entry of the package AFileName that unpacks to APath: its declared size and check sum, and
// its bytes when it is small.
struct TStoredEntry {
    // The defaults describe an entry that was not found; -1 cannot be mistaken for a real size or
    // check sum.
    bool Found = false;
    qint64 Size = -1;
    qint64 Crc = -1;
    QByteArray Bytes;
};

TStoredEntry StoredEntry(const QString &AFileName, const QString &APath)
{
    TStoredEntry stored;
    TZipArchive zip(AFileName, TZipArchive::TMode::Read);
    // 1 GiB, well above the largest entry written here, which is 300 MiB.
    zip.SetUnpackLimit(qint64(1) << 30);
    for (const TZipEntry &entry : zip.Entries())
        if (ZipEntryPath(entry.Name) == APath) {
            stored.Found = true;
            stored.Size = entry.Size;
            stored.Crc = entry.Crc;
            // The entry of 64 MiB and 4096 bytes is below this 96 MiB limit and is compared byte
            // for byte. The 300 MiB one is not read: its Bytes stay empty, and size and check sum
            // stand for it.
            if (entry.Size < (qint64(96) << 20))
                stored.Bytes = zip.Read(entry, -1);
        }
    return stored;
}

} // namespace

// An assessment file the open cannot read (over its bound, with a text over the bound of a text,
// malformed, cut short) is said over the main window, naming the project file and the reason, and
// kept in the package byte for byte by every save, the user's and the automatic one, until the
// user starts a new assessment in its place.
TEST_F(TAssessmentFile, AnAssessmentTheOpenCannotReadIsKeptByEverySaveUntilTheUserReplacesIt)
{
    Start();
    Project().AddNewModel(0, true, -1, -1);
    Report()->SyncData(true);
    Report()->ObjectName = QStringLiteral("Цех № 3");
    dialogs.SaveName = base.path() + QStringLiteral("/Цех.fmt");
    Act("act_FileSave1")->trigger();
    ASSERT_TRUE(Commands().WaitForSave());
    const QString assessment = QStringLiteral("Report/Report.cmrep");
    const QByteArray good = StoredEntry(dialogs.SaveName, assessment).Bytes;
    // Also proves that the entry was found and read; with empty bytes the cut-short case below
    // would test an empty file instead.
    ASSERT_TRUE(good.contains("Цех № 3"));
    QList<TZipByHandEntry> others;
    {
        // Takes every file of the good package except the assessment, so the packages built below
        // differ from a working one in the assessment alone.
        const TZipArchive zip(dialogs.SaveName, TZipArchive::TMode::Read);
        for (const TZipEntry &entry : zip.Entries())
            if (!entry.IsDir && ZipEntryPath(entry.Name) != assessment)
                others.append({entry.Name, zip.Read(entry, -1)});
    }
    // A well-formed beginning with a filled ObjectName: if the open kept what it had read before
    // the failure, the check for an empty name below would catch it.
    const QByteArray head =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><Root><ObjectName>Цех № 3</ObjectName>";
    struct TCase {
        const char *Name;
        TZipByHandEntry Entry;
        QString Reason;
    };
    // The first two go over a bound: 300 MiB against 256 for the file, and 64 MiB plus 4096 bytes
    // against 64 for one text, in a file that is itself under 256. The third closes Year with
    // another tag, and the last is the first half of the good file.
    const QList<TCase> cases = {
        {"over the file's bound",
         {assessment, head, qint64(300) << 20},
         QStringLiteral("больше допустимых 256 МБ")},
        {"a text over its bound",
         {assessment, head + "<ObjectDescriptionRtf>" + QByteArray((qint64(64) << 20) + 4096, 'a') +
                          "</ObjectDescriptionRtf></Root>"},
         QStringLiteral("больше допустимых 64 МБ")},
        {"malformed",
         {assessment, head + "<Year>2024</Yaer></Root>"},
         QStringLiteral("ошибка разбора XML (позиция")},
        {"cut short",
         {assessment, good.left(good.size() / 2)},
         QStringLiteral("ошибка разбора XML (позиция")},
    };
    TAutoSaveParams automatic;
    automatic.Enabled = true;
    automatic.BeforeCalc = true;
    automatic.Blinking = false;
    automatic.Interval = 1;
    // The settings belong to the whole program, so they are kept here and put back right after
    // each automatic save.
    const TAutoSaveParams old = GlobalState().AutoSave();
    // Four cases by two kinds of save make eight rounds, all over the same file name. The last
    // round leaves the cut-short package open, and the checks after the loop go on from it.
    for (const TCase &c : cases)
        for (const bool autoSave : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (autoSave ? ", automatic save" : ", Ctrl+S"));
            const QString name = base.path() + QStringLiteral("/Оценка.fmt");
            QList<TZipByHandEntry> entries = others;
            entries.append(c.Entry);
            ASSERT_TRUE(WriteZipByHand(name, entries));
            // Taken before the open, so it shows the package as built by hand, untouched by the
            // program.
            const TStoredEntry kept = StoredEntry(name, assessment);
            ASSERT_TRUE(kept.Found);
            dialogs.Said.clear();
            ASSERT_TRUE(Commands().OpenProject(name));
            ASSERT_EQ(dialogs.Said.size(), 1);
            const QString said = dialogs.Said[0];
            EXPECT_TRUE(said.startsWith(
                QStringLiteral("Оценка пожарного риска в файле проекта \"%1\" не прочитана: ").arg(name)))
                << said.toStdString();
            EXPECT_TRUE(said.contains(c.Reason)) << said.toStdString();
            EXPECT_TRUE(said.contains(QStringLiteral("хранится в проекте без изменений")))
                << said.toStdString();
            // The message has to name the user's own file, not a path through the folder
            // tmp_Project.
            EXPECT_FALSE(said.contains(QStringLiteral("tmp_Project"))) << said.toStdString();
            ASSERT_NE(Report(), nullptr);
            EXPECT_TRUE(Report()->ObjectName.isEmpty());

            // The plan is changed and saved; the assessment goes as it was.
            Commands().RenameModel(Project().GetModel(1), QStringLiteral("Изменён"));
            // Without an unsaved change here, the later check that NeedSave is off would not show
            // that a save took place.
            ASSERT_TRUE(Project().NeedSave());
            if (autoSave) {
                GlobalState().SetAutoSave(automatic);
                Commands().AutoSaveExecute(true);
                GlobalState().SetAutoSave(old);
            } else {
                Act("act_FileSave1")->trigger();
            }
            ASSERT_TRUE(Commands().WaitForSave());
            // Shows that the save really went through, so the equal entries below are not just a
            // package nobody wrote.
            EXPECT_FALSE(Project().NeedSave());
            const TStoredEntry saved = StoredEntry(name, assessment);
            ASSERT_TRUE(saved.Found);
            EXPECT_EQ(saved.Size, kept.Size);
            EXPECT_EQ(saved.Crc, kept.Crc);
            EXPECT_EQ(saved.Bytes, kept.Bytes);
            // Still only the message of the open: saving adds no message and no question.
            EXPECT_TRUE(dialogs.Said.size() == 1) << dialogs.Said.join('\n').toStdString();
        }

    // Only the user's word replaces it: "Нет" keeps it, "Да" starts a new assessment that the next
    // save writes.
    const QString name = base.path() + QStringLiteral("/Оценка.fmt");
    const TStoredEntry kept = StoredEntry(name, assessment);
    // The fake still answers No, so the command is refused and the unread assessment stays.
    EXPECT_FALSE(Commands().TakeAssessmentForChange());
    ASSERT_EQ(dialogs.Said.size(), 2);
    EXPECT_TRUE(dialogs.Said[1].contains(QStringLiteral("Начать новую оценку?")))
        << dialogs.Said[1].toStdString();
    EXPECT_TRUE(dialogs.Said[1].contains(name)) << dialogs.Said[1].toStdString();
    dialogs.Prompts.Answer = [](const TRecordingPrompts::TPrompt &) { return pbYes; };
    EXPECT_TRUE(Commands().TakeAssessmentForChange());
    // The first Yes settled it, so this call succeeds without a prompt. Said then holds three
    // texts: the message of the open, the question answered No and the question answered Yes.
    EXPECT_TRUE(Commands().TakeAssessmentForChange()) << "asked once";
    EXPECT_EQ(dialogs.Said.size(), 3);
    Report()->ObjectName = QStringLiteral("Склад");
    Act("act_FileSave1")->trigger();
    ASSERT_TRUE(Commands().WaitForSave());
    const TStoredEntry replaced = StoredEntry(name, assessment);
    // The opposite of the checks in the loop: after the user's consent the save must write the new
    // assessment over the kept bytes.
    EXPECT_NE(replaced.Crc, kept.Crc);
    EXPECT_TRUE(replaced.Bytes.contains("Склад"));
}

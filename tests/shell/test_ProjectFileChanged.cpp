// A second copy of the program never replaces the first one's work unasked: a save onto a project
// file that another program changed since this copy opened or saved it asks first (before the save,
// or after it when the change came while it was written), the autosave leaves such a file alone and
// says so once, a save as onto a file another running copy has open asks first, and opening a file
// another copy has open says so. The project commands over a real project, its real package writer
// and the prompts recorded.
#include "ProjectCommandsFixture.h"
#include "base/FileUtils.h"
#include "common/LockHolder.h"
#include "common/ProjectReopen.h"
#include "common/TestHelpers.h"
#include "shell/u_OpenProjectMark.h"

#include <cstdio>

namespace project_file_changed_test {

using namespace project_commands_fixture;

class TFileChangedTest : public TProjectCommandsTest {
protected:
    void SetUp() override
    {
        TProjectCommandsTest::SetUp();
        // The project's own package writer and reader.
        cmds->Storage = TProjectCommands(project.get(), &dialogs).Storage;
        file = File(QStringLiteral("Проект.fmt"));
    }
    // An edit of this copy: the first floor's name.
    void Edit(const QString &AFloor)
    {
        project->FloorList()->GetItem(0)->SetName(AFloor);
        project->SetNeedSave(true);
    }
    // The project saved as AFile, written.
    void SaveAs(const QString &AFile)
    {
        dialogs.SaveName = AFile;
        ASSERT_TRUE(cmds->FileSaveAs());
        ASSERT_TRUE(cmds->WaitForSave());
    }
    // Ctrl+S answered Yes to the question about the changed file: asked once, this copy's first
    // floor AFloor in the file.
    void SaveSayingYes(const QString &AFloor)
    {
        dialogs.Asked.clear();
        dialogs.Answers = {pbYes};
        EXPECT_TRUE(cmds->FileSave());
        EXPECT_TRUE(cmds->WaitForSave());
        EXPECT_EQ(dialogs.Asked, QStringList{Changed(file)});
        EXPECT_EQ(FloorNameAt(file), AFloor);
    }
    // Another copy of the program opens AFile (a new one: AFloor alone), names its first floor
    // AFloor and saves it as AAs.
    static void OtherCopySaves(const QString &AFile, const QString &AFloor, const QString &AAs = QString())
    {
        QTemporaryDir temp;
        TFMScenario other(nullptr, temp.path());
        if (QFileInfo::exists(AFile))
            other.LoadFromFile(AFile);
        else
            other.New();
        other.FloorList()->GetItem(0)->SetName(AFloor);
        other.SaveToFile(AAs.isEmpty() ? AFile : AAs);
    }
    static QString Changed(const QString &AFile)
    {
        return QStringLiteral(
                   "Предупреждение|Файл \"%1\" изменён другой программой после открытия. Перезаписать?")
            .arg(QDir::toNativeSeparators(AFile));
    }

    QString file;
};

// Another copy saved the project after this one opened it: Ctrl+S asks, No keeps the other's file
// byte for byte and this copy's work modified (a close that was to save it does not go on), Yes
// replaces it with this copy's project, and the saves after that ask nothing until the file changes
// again.
TEST_F(TFileChangedTest, ASaveOntoAFileAnotherCopySavedAsksFirst)
{
    Edit(QStringLiteral("Старый"));
    SaveAs(file);
    for (const bool reopened : {false, true}) {
        SCOPED_TRACE(reopened ? "after an open" : "after a save");
        if (reopened) {
            ASSERT_TRUE(cmds->OpenProject(file));
            EXPECT_TRUE(dialogs.Messages.isEmpty()) << dialogs.Messages.join(QLatin1Char('\n')).toStdString();
        }
        Edit(QStringLiteral("Мой"));
        OtherCopySaves(file, QStringLiteral("Чужой"));
        const QByteArray others = ReadTestFile(file);
        dialogs.Asked.clear();
        dialogs.Answers = {pbNo};
        EXPECT_FALSE(cmds->FileSave());
        EXPECT_TRUE(cmds->WaitForSave());
        EXPECT_EQ(dialogs.Asked, QStringList{Changed(file)});
        EXPECT_TRUE(ReadTestFile(file) == others);
        EXPECT_TRUE(project->NeedSave());

        // Closing: the work is to be saved, the file is not to be replaced: the close stops.
        dialogs.Asked.clear();
        dialogs.Answers = {pbYes, pbNo};
        EXPECT_FALSE(cmds->AskSaveBeforeClose());
        ASSERT_EQ(dialogs.Asked.size(), 2);
        EXPECT_EQ(dialogs.Asked[1], Changed(file));
        EXPECT_TRUE(ReadTestFile(file) == others);

        SaveSayingYes(QStringLiteral("Мой"));
        EXPECT_FALSE(project->NeedSave());

        dialogs.Asked.clear();
        Edit(QStringLiteral("Мой, ещё раз"));
        EXPECT_TRUE(cmds->FileSave());
        EXPECT_TRUE(cmds->WaitForSave());
        EXPECT_TRUE(dialogs.Asked.isEmpty()) << dialogs.Asked.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(FloorNameAt(file), QStringLiteral("Мой, ещё раз"));
    }
}

// The autosave never replaces a file another program changed: it skips it and says so once, at
// the interval and before a calculation alike, until a save is written; a later change is told
// again.
TEST_F(TFileChangedTest, TheAutoSaveLeavesAChangedFileAloneAndSaysSoOnce)
{
    SetAutoSave(true, 1, true, false);
    Edit(QStringLiteral("Старый"));
    SaveAs(file);
    for (const QString &other : {QStringLiteral("Чужой"), QStringLiteral("Чужой, снова")}) {
        SCOPED_TRACE(other.toStdString());
        Edit(QStringLiteral("Мой"));
        OtherCopySaves(file, other);
        const QByteArray others = ReadTestFile(file);
        dialogs.Messages.clear();
        for (int minute = 1; minute <= 3; ++minute) {
            now = now.addSecs(61);
            EXPECT_TRUE(cmds->AutoSaveExecute(false));
            EXPECT_TRUE(cmds->WaitForSave());
        }
        EXPECT_TRUE(cmds->AutoSaveExecute(true));
        EXPECT_TRUE(cmds->WaitForSave());
        EXPECT_TRUE(ReadTestFile(file) == others);
        EXPECT_TRUE(project->NeedSave());
        EXPECT_EQ(
            dialogs.Messages,
            QStringList{QStringLiteral("Файл \"%1\" изменён другой программой после открытия, автосохранение "
                                       "его не перезаписывает. Сохраните проект командой «Сохранить» или "
                                       "«Сохранить как».")
                            .arg(QDir::toNativeSeparators(file))});
        EXPECT_TRUE(dialogs.Asked.isEmpty());
        // The user saves and says to replace it.
        SaveSayingYes(QStringLiteral("Мой"));
        dialogs.Asked.clear();
    }
    // Unchanged, the autosave writes.
    Edit(QStringLiteral("Мой, автосохранение"));
    now = now.addSecs(61);
    cmds->AutoSaveExecute(false);
    EXPECT_TRUE(cmds->WaitForSave());
    EXPECT_EQ(FloorNameAt(file), QStringLiteral("Мой, автосохранение"));
}

// Another copy saves while this copy's save is being written: the file is looked at again right
// before it is replaced, nothing is replaced and the user is asked after; No keeps the other's file
// and this copy's work modified, Yes writes it again (a wait for the save waits for that one too).
// The autosave says so once and leaves the file.
TEST_F(TFileChangedTest, AChangeWhileTheSaveIsWrittenIsNotReplacedUnasked)
{
    Edit(QStringLiteral("Старый"));
    SaveAs(file);
    const QString aside = File(QStringLiteral("чужой.fmt"));
    std::atomic<bool> once{false};
    // The other copy's save lands between this one's archive and its rename.
    project->OnPackageWritten = [&](const QString &) {
        if (!once.exchange(false))
            return;
        ASSERT_EQ(std::rename(QFile::encodeName(aside).constData(), QFile::encodeName(file).constData()), 0);
    };
    for (const TPromptButton answer : {pbNo, pbYes}) {
        SCOPED_TRACE(answer == pbYes ? "yes" : "no");
        OtherCopySaves(file, QStringLiteral("Чужой"), aside);
        const QByteArray others = ReadTestFile(aside);
        Edit(QStringLiteral("Мой"));
        once = true;
        dialogs.Asked.clear();
        dialogs.Answers = {answer};
        EXPECT_TRUE(cmds->FileSave()) << "started";
        EXPECT_EQ(cmds->WaitForSave(), answer == pbYes);
        EXPECT_EQ(dialogs.Asked, QStringList{Changed(file)});
        if (answer == pbNo) {
            EXPECT_TRUE(ReadTestFile(file) == others);
            EXPECT_TRUE(project->NeedSave());
            // Saved again, the change is asked about before the save.
            SaveSayingYes(QStringLiteral("Мой"));
        } else {
            EXPECT_EQ(FloorNameAt(file), QStringLiteral("Мой"));
            EXPECT_FALSE(project->NeedSave());
        }
    }
    SetAutoSave(true, 1, true, false);
    OtherCopySaves(file, QStringLiteral("Чужой"), aside);
    const QByteArray others = ReadTestFile(aside);
    Edit(QStringLiteral("Мой, автосохранение"));
    once = true;
    dialogs.Asked.clear();
    dialogs.Messages.clear();
    cmds->AutoSaveExecute(false);
    now = now.addSecs(61);
    cmds->AutoSaveExecute(false);
    EXPECT_FALSE(cmds->WaitForSave());
    EXPECT_TRUE(ReadTestFile(file) == others);
    EXPECT_TRUE(dialogs.Asked.isEmpty());
    ASSERT_EQ(dialogs.Messages.size(), 1);
    EXPECT_TRUE(dialogs.Messages[0].contains(QStringLiteral("автосохранение его не перезаписывает")));
    now = now.addSecs(61);
    cmds->AutoSaveExecute(false);
    EXPECT_EQ(dialogs.Messages.size(), 1) << "said once";
}

// "Сохранить как" onto the project file of another running copy asks first; a file nobody has open
// is replaced as the file dialog agreed. Other copies see the file this copy saved as its own.
TEST_F(TFileChangedTest, ASaveAsOntoAFileAnotherCopyHasOpenAsksFirst)
{
    OtherCopySaves(file, QStringLiteral("Чужой"));
    TOpenProjectMark otherCopy(GetAppTempPath());
    otherCopy.Hold(TFMScenario::SaveFileOf(file));
    const QByteArray others = ReadTestFile(file);
    Edit(QStringLiteral("Мой"));
    dialogs.SaveName = file;
    dialogs.Answers = {pbNo};
    EXPECT_FALSE(cmds->FileSaveAs());
    EXPECT_EQ(dialogs.Asked,
              QStringList{
                  QStringLiteral("Предупреждение|Файл \"%1\" открыт в другой копии программы. Перезаписать?")
                      .arg(QDir::toNativeSeparators(file))});
    EXPECT_TRUE(ReadTestFile(file) == others);
    EXPECT_TRUE(project->NeedSave());
    dialogs.Answers = {pbYes};
    EXPECT_TRUE(cmds->FileSaveAs());
    EXPECT_TRUE(cmds->WaitForSave());
    EXPECT_EQ(FloorNameAt(file), QStringLiteral("Мой"));
    EXPECT_TRUE(otherCopy.HeldByOther(otherCopy.File())) << "this copy has it now";

    // Nobody has it: no question.
    otherCopy.Release();
    const QString second = File(QStringLiteral("Второй.fmt"));
    OtherCopySaves(second, QStringLiteral("Чужой"));
    dialogs.Asked.clear();
    SaveAs(second);
    EXPECT_TRUE(dialogs.Asked.isEmpty()) << dialogs.Asked.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(FloorNameAt(second), QStringLiteral("Мой"));
    // Its old file is nobody's any more, the new one this copy's; a new project has none.
    EXPECT_FALSE(otherCopy.HeldByOther(TFMScenario::SaveFileOf(file)));
    EXPECT_TRUE(otherCopy.HeldByOther(TFMScenario::SaveFileOf(second)));
    dialogs.Answers = {pbNo};
    ASSERT_TRUE(cmds->FileNew());
    EXPECT_FALSE(otherCopy.HeldByOther(TFMScenario::SaveFileOf(second)));
}

// Opening a file another running copy has open says so, naming the file, and opens it; once that
// copy is killed, nobody has it.
TEST_F(TFileChangedTest, OpeningAFileAnotherRunningCopyHasOpenSaysSo)
{
    OtherCopySaves(file, QStringLiteral("Чужой"));
    const QString marks = GetAppTempPath();
    const QString key = TFMScenario::SaveFileOf(file);
    TForkedHolder otherCopy([&] { return !(new TOpenProjectMark(marks))->Hold(key); });
    ASSERT_TRUE(otherCopy.Locked());
    ASSERT_TRUE(cmds->OpenProject(file));
    EXPECT_EQ(project->FloorList()->GetItem(0)->Name(), QStringLiteral("Чужой"));
    EXPECT_EQ(
        dialogs.Messages,
        QStringList{QStringLiteral("Файл \"%1\" уже открыт в другой копии программы. Изменения, сохранённые "
                                   "одной копией, другая не перезапишет без вопроса.")
                        .arg(QDir::toNativeSeparators(file))});
    EXPECT_TRUE(dialogs.Asked.isEmpty());

    otherCopy.Kill();
    dialogs.Messages.clear();
    ASSERT_TRUE(cmds->OpenProject(file));
    EXPECT_TRUE(dialogs.Messages.isEmpty()) << dialogs.Messages.join(QLatin1Char('\n')).toStdString();
}

} // namespace project_file_changed_test

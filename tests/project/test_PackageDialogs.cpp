// The project file choices (titles, filters, results), the file dialogs the window makes of them
// and the background picture edit window.
#include "base/u_HostServices.h"
#include "common/RecordingPrompts.h"
#include "common/WindowPromptsScope.h"
#include "plan/u_BackImageList.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_ProjectFileDialogs.h"
#include "project/u_UnionModel.h"
#include "project/ui/u_BackImageEditForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// These tests check how a project, model or picture file is chosen and how a background picture is
// edited. The first group records each request the Select functions make and compares its caption,
// filter, folder and flags; one test swaps in the window's prompts and inspects the real Qt dialog
// instead. The second group runs the edit form inside a handler that plays the user, with host
// service hooks taking the place of outside programs. Answers and handlers must be set before the
// call under test, because that call runs the dialog to its end before it returns.
QString Touch(const QString &AFileName)
{
    QFile file(AFileName);
    file.open(QIODevice::WriteOnly);
    file.write("x");
    return AFileName;
}

// What a file dialog of the window's prompts showed.
struct TDialogSeen {
    QString Title;
    QStringList Filters;
    QString Filter;
    QString Directory;
    QStringList Selected;
    bool Save = false;
    bool ConfirmOverwrite = false;
    QString Suffix;
};

// The next file dialog the window's prompts show is inspected into ASeen and answered with
// AChoice (cancelled when empty).
void OnNextFileDialog(const QString &AChoice, TDialogSeen &ASeen)
{
    // The zero timer fires only when an event loop runs, and the modal dialog brings that loop. So
    // this must be queued before the call that opens the dialog, and ASeen, held by reference,
    // must still be alive then; AChoice is copied.
    QTimer::singleShot(0, [AChoice, &ASeen] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        ASeen.Title = dialog->windowTitle();
        ASeen.Filters = dialog->nameFilters();
        ASeen.Filter = dialog->selectedNameFilter();
        ASeen.Directory = dialog->directory().absolutePath();
        ASeen.Selected = dialog->selectedFiles();
        ASeen.Save = dialog->acceptMode() == QFileDialog::AcceptSave;
        // Qt's option is worded in the negative, so its absence means the overwrite question is
        // asked.
        ASeen.ConfirmOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        ASeen.Suffix = dialog->defaultSuffix();
        if (AChoice.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(AChoice);
        // QFileDialog declares accept as protected, while QDialog has it public. The cast lets the
        // call compile, and being virtual it still runs the file dialog's own version.
        static_cast<QDialog *>(dialog)->accept(); // as the dialog's own button does
    });
}

class TDialogsTest : public ::testing::Test {
protected:
    // The project's choices are asked of the prompts; what they asked is read from there.
    TRecordingPrompts Prompts;
    QTemporaryDir Dir;
    QString Answer; // the file the user picks; empty: cancelled
    // Gives the choice of the latest file prompt, so a Select function must have asked at least
    // once before this is called.
    TFileChoice Asked() const { return Prompts.OfKind(TRecordingPrompts::TPrompt::File).back().Choice; }
    void SetUp() override
    {
        // Answer is read at each prompt, not when the handler is set, so a test can change it
        // between two calls.
        Prompts.Files = [this](const TRecordingPrompts::TPrompt &) {
            return Answer.isEmpty() ? QStringList() : QStringList{Answer};
        };
    }
};

} // namespace

TEST(ToQtFileFilter, KeepsCaptionsAndSplitsPatterns)
{
    EXPECT_EQ(ToQtFileFilter(QString::fromUtf8(ProjectFilesFilter)),
              (QStringList{QStringLiteral("Все (*.fmt *.yvt *.xqt)"),
                           QStringLiteral("Новая версия проекта (*.fmt)"),
                           QStringLiteral("Старая версия Hollant (*.yvt)"),
                           QStringLiteral("Старая версия Ovindra (*.xqt)")}));
    // Using value instead of an index turns a list that is too short into a failed comparison, not
    // an access out of range.
    EXPECT_EQ(ToQtFileFilter(QString::fromUtf8(PictureFilesFilter)).value(2),
              QStringLiteral("JPEG Image File (*.jpg *.jpeg)"));
    EXPECT_EQ(ToQtFileFilter(QString::fromUtf8(PictureFilesFilter)).value(0),
              QStringLiteral("Все (*.png *.jpg *.jpeg *.bmp)"));
}

TEST_F(TDialogsTest, OpenChoicesTellLegacyFilesAndNeedAnExistingFile)
{
    const QString current = Touch(Dir.filePath(QStringLiteral("cur.fmt")));
    const QStringList projectFilters = ToQtFileFilter(QString::fromUtf8(ProjectFilesFilter));
    QString chosen;
    Answer = Touch(Dir.filePath(QStringLiteral("a.fmt")));
    ASSERT_TRUE(SelectOpenProjectFile(current, chosen));
    EXPECT_EQ(chosen, Answer);
    EXPECT_EQ(Asked().Mode, TFileChoice::Open);
    EXPECT_EQ(Asked().Caption, QStringLiteral("Открыть"));
    // The request carries its filters as one string joined by ";;", so it is split before it is
    // compared with the converted list.
    EXPECT_EQ(Asked().Filter.split(QStringLiteral(";;")), projectFilters);
    EXPECT_EQ(Asked().Directory, QDir(Dir.path()).absolutePath());

    // Starts as true so that the false expected below can only come from the call writing it.
    bool legacy = true;
    ASSERT_TRUE(SelectOpenModelFile(current, legacy, chosen));
    EXPECT_FALSE(legacy);
    EXPECT_TRUE(Asked().Caption.isEmpty());
    // The upper-case extension checks that an old file is recognised whatever the case of its
    // name.
    Answer = Touch(Dir.filePath(QStringLiteral("b.XQT")));
    ASSERT_TRUE(SelectOpenModelFile(current, legacy, chosen));
    EXPECT_TRUE(legacy);

    // Cancelled, or a file that is not there: nothing chosen, the name kept.
    chosen = QStringLiteral("kept");
    Answer.clear();
    EXPECT_FALSE(SelectOpenProjectFile(current, chosen));
    // This name is never created on disk, so the pick itself succeeds and the refusal comes from
    // the file not existing.
    Answer = Dir.filePath(QStringLiteral("missing.fmt"));
    EXPECT_FALSE(SelectOpenProjectFile(current, chosen));
    EXPECT_EQ(chosen, QStringLiteral("kept"));
    // Without a current file the dialog starts where the user last chose one.
    EXPECT_FALSE(SelectOpenProjectFile(QString(), chosen));
    EXPECT_TRUE(Asked().Directory.isEmpty());

    Answer = Touch(Dir.filePath(QStringLiteral("p.png")));
    ASSERT_TRUE(SelectPictureFile(QStringLiteral("Подложка"), QString(), chosen));
    EXPECT_EQ(Asked().Caption, QStringLiteral("Подложка"));
    EXPECT_EQ(Asked().Filter.split(QStringLiteral(";;")),
              ToQtFileFilter(QString::fromUtf8(PictureFilesFilter)));
}

TEST_F(TDialogsTest, SaveChoicesGiveTheProjectExtension)
{
    const QString old = Dir.filePath(QStringLiteral("old.fmt"));
    QString chosen;
    // The picked name has no extension, and the result must gain one: "new" comes back as
    // "new.fmt".
    Answer = Dir.filePath(QStringLiteral("new"));
    ASSERT_TRUE(SelectSaveProjectFile(old, chosen));
    EXPECT_EQ(chosen, Dir.filePath(QStringLiteral("new.fmt")));
    EXPECT_EQ(Asked().Mode, TFileChoice::Save);
    EXPECT_EQ(Asked().Caption, QStringLiteral("Сохранить"));
    EXPECT_EQ(Asked().Filter, QStringLiteral("Новая версия проекта (*.fmt)"));
    EXPECT_EQ(Asked().DefaultSuffix, QStringLiteral("fmt"));
    EXPECT_TRUE(Asked().ConfirmOverwrite);
    // For a project save, Directory holds the full path of the current file, not only its folder.
    // The model save below passes the folder alone.
    EXPECT_EQ(Asked().Directory, QFileInfo(old).absoluteFilePath()) << "the current name is offered";

    // A single model is saved without the overwrite question, starting in the folder.
    bool legacy = true;
    ASSERT_TRUE(SelectSaveModelFile(old, legacy, chosen));
    EXPECT_FALSE(legacy);
    EXPECT_FALSE(Asked().ConfirmOverwrite);
    EXPECT_EQ(Asked().Directory, QDir(Dir.path()).absolutePath());
    Answer.clear();
    EXPECT_FALSE(SelectSaveProjectFile(QString(), chosen));
}

// The window's prompts make the dialog the choice asks for.
TEST_F(TDialogsTest, TheWindowsFileDialogIsTheOneTheChoiceAsksFor)
{
    TWindowPromptsScope window;
    TDialogSeen seen;
    const QString old = Touch(Dir.filePath(QStringLiteral("old.fmt")));
    QString chosen;
    OnNextFileDialog(Dir.filePath(QStringLiteral("new.fmt")), seen);
    ASSERT_TRUE(SelectSaveProjectFile(old, chosen));
    EXPECT_EQ(QFileInfo(chosen).fileName(), QStringLiteral("new.fmt"));
    EXPECT_EQ(seen.Title, QStringLiteral("Сохранить"));
    EXPECT_EQ(seen.Filters, QStringList{QStringLiteral("Новая версия проекта (*.fmt)")});
    EXPECT_TRUE(seen.Save);
    EXPECT_TRUE(seen.ConfirmOverwrite);
    EXPECT_EQ(seen.Suffix, QStringLiteral("fmt"));
    // The single path in the request is split by the dialog: a path ending in old.fmt shows up as
    // its folder here and as the selected file old.fmt below.
    EXPECT_EQ(seen.Directory, QDir(Dir.path()).absolutePath());
    ASSERT_EQ(seen.Selected.size(), 1);
    EXPECT_EQ(QFileInfo(seen.Selected[0]).fileName(), QStringLiteral("old.fmt"));

    bool legacy = true;
    OnNextFileDialog(Dir.filePath(QStringLiteral("other.fmt")), seen);
    ASSERT_TRUE(SelectSaveModelFile(old, legacy, chosen));
    EXPECT_FALSE(seen.ConfirmOverwrite);

    const QString existing = Touch(Dir.filePath(QStringLiteral("a.fmt")));
    OnNextFileDialog(existing, seen);
    ASSERT_TRUE(SelectOpenProjectFile(old, chosen));
    // Canonical paths are compared because the temporary folder may be reached through a symbolic
    // link and so be spelled in two ways.
    EXPECT_EQ(QFileInfo(chosen).canonicalFilePath(), QFileInfo(existing).canonicalFilePath());
    EXPECT_EQ(seen.Title, QStringLiteral("Открыть"));
    EXPECT_FALSE(seen.Save);
    EXPECT_EQ(seen.Filters.size(), 4);
    EXPECT_EQ(seen.Filter, seen.Filters.value(0));
    EXPECT_EQ(seen.Directory, QDir(Dir.path()).absolutePath());

    OnNextFileDialog(QString(), seen);
    EXPECT_FALSE(SelectOpenProjectFile(old, chosen));
}

// ---- background picture editing ------------------------------------------------------------------

namespace {

// Each test starts from a new project whose picture 0 is 8 by 6 points. The outside editor's
// picture is 12 by 9, so the size alone tells whether the edit was taken over.
class TBackImageEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Project = std::make_unique<TFMScenario>(nullptr, Dir.path());
        Project->New();
        QImage picture(8, 6, QImage::Format_ARGB32);
        picture.fill(qRgb(255, 0, 0));
        Project->BackImages()->SetImage(0, picture);
        Original = Project->BackImages()->GetImageFileName(0);
        // Stands in for the desktop's editor: nothing is started, and the path of the copy is kept
        // in Edited for SaveInEditor to write to.
        HostServices().OpenWithDesktop = [this](const QUrl &AUrl) {
            Edited = AUrl.toLocalFile();
            return true;
        };
    }
    // The hook is global and captures this fixture, so it must be gone before the fixture is
    // destroyed.
    void TearDown() override { HostServices().OpenWithDesktop = nullptr; }

    // The outside editor saves a blue picture over the copy.
    void SaveInEditor()
    {
        QImage blue(12, 9, QImage::Format_ARGB32);
        blue.fill(qRgb(0, 0, 255));
        ASSERT_TRUE(blue.save(Edited, "BMP"));
        QFile file(Edited);
        // Opened for reading and writing because write-only would empty the picture just saved;
        // setFileTime needs an open file.
        file.open(QIODevice::ReadWrite);
        // Moves the time three seconds ahead, so the save is seen as newer even when it follows
        // the copy within the clock's resolution.
        file.setFileTime(QDateTime::currentDateTime().addSecs(3), QFileDevice::FileModificationTime);
    }

    // The editing window runs through the prompts.
    TRecordingPrompts Prompts;
    QTemporaryDir Dir;
    std::unique_ptr<TFMScenario> Project;
    QString Original;
    QString Edited;
};

} // namespace

TEST_F(TBackImageEditTest, AnAcceptedEditReplacesThePictureAndTheCopyGoes)
{
    // The handler runs in place of the user while the form is up, and the number it returns is the
    // form's result.
    Prompts.OnRun<TBackImageEditForm>([this](TBackImageEditForm &AForm) {
        EXPECT_EQ(AForm.windowTitle(), QStringLiteral("Редактировать изображения подложки"));
        EXPECT_EQ(AForm.StatusPanel()->text(), QStringLiteral("Изменений нет"));
        EXPECT_EQ(AForm.TimerUpdate()->interval(), 1000);
        EXPECT_FALSE(AForm.TimerUpdate()->isActive());
        AForm.EditButton()->click();
        EXPECT_TRUE(AForm.TimerUpdate()->isActive());
        EXPECT_TRUE(Edited.endsWith(QStringLiteral(".bmp")));
        // The test calls the check itself instead of waiting for the one-second timer. The copy is
        // open but not yet saved, so no change may be reported.
        AForm.CheckFile();
        EXPECT_FALSE(AForm.Changed());
        SaveInEditor();
        AForm.CheckFile(); // the next tick sees it
        EXPECT_TRUE(AForm.Changed());
        EXPECT_FALSE(AForm.TimerUpdate()->isActive());
        EXPECT_EQ(AForm.StatusPanel()->text(), QStringLiteral("Изображение изменено"));
        return int(QDialog::Accepted);
    });
    // Index -1 leads to picture 0 in this project, as the size check below shows.
    TBackImageEditForm::Execute(nullptr, Project->BaseModel(), -1);
    EXPECT_EQ(Project->BackImages()->GetImage(0)->size(), QSize(12, 9));
    EXPECT_FALSE(QFileInfo::exists(Edited));
}

TEST_F(TBackImageEditTest, OpenWithAsksForTheProgramAndNotTheDesktop)
{
    // The chosen file is no program: the user is told, nothing starts, nothing is watched.
    const QString notProgram = Dir.filePath(QStringLiteral("notes.txt"));
    {
        QFile text(notProgram);
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    }
    Prompts.Files = [&](const TRecordingPrompts::TPrompt &APrompt) {
        EXPECT_EQ(APrompt.Caption, QStringLiteral("Открыть с помощью"));
        return QStringList{notProgram};
    };
    QStringList opened;
    Prompts.OnRun<TBackImageEditForm>([&](TBackImageEditForm &AForm) {
        AForm.OpenWithButton()->click();
        // The refused pick must not start the timer; otherwise the check after the second click
        // would prove nothing.
        EXPECT_FALSE(AForm.TimerUpdate()->isActive());
        // A program that starts: the copy is watched from then on.
        HostServices().OpenWithProgram = [&](const QString &AFileName, QWidget *) {
            opened << AFileName;
            return true;
        };
        AForm.OpenWithButton()->click();
        EXPECT_TRUE(AForm.TimerUpdate()->isActive());
        return int(QDialog::Rejected);
    });
    TBackImageEditForm::Execute(nullptr, Project->BaseModel(), 0);
    // The hook refers to the local list opened, and TearDown clears only the desktop hook, so this
    // one is cleared here.
    HostServices().OpenWithProgram = nullptr;
    // Only the desktop hook fills Edited, so an empty value shows that neither click reached it.
    EXPECT_TRUE(Edited.isEmpty()) << "the desktop was asked";
    // Two clicks but one file prompt: the first asked for a program, the second went straight to
    // the hook.
    EXPECT_EQ(Prompts.OfKind(TRecordingPrompts::TPrompt::File).size(), 1u);
    EXPECT_TRUE(Prompts.Joined().contains(QStringLiteral("не является программой")))
        << Prompts.Joined().toStdString();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].endsWith(QStringLiteral(".bmp")));
}

TEST_F(TBackImageEditTest, CancelOrNoSaveLeavesThePicture)
{
    // Each pass lacks one of the two conditions for a replacement: first a saved copy with the
    // form cancelled, then an accepted form with nothing saved.
    for (const bool save : {true, false}) {
        Prompts.OnRun<TBackImageEditForm>([this, save](TBackImageEditForm &AForm) {
            AForm.EditButton()->click();
            if (save)
                SaveInEditor();
            return int(save ? QDialog::Rejected : QDialog::Accepted);
        });
        TBackImageEditForm::Execute(nullptr, Project->BaseModel(), 0);
        EXPECT_EQ(Project->BackImages()->GetImage(0)->size(), QSize(8, 6)) << save;
        // The copy must go on both ways out, not only after an accepted edit.
        EXPECT_FALSE(QFileInfo::exists(Edited)) << save;
    }
    // A floor without a picture: nothing is shown.
    bool shown = false;
    Prompts.OnRun<TBackImageEditForm>([&](TBackImageEditForm &) {
        shown = true;
        return int(QDialog::Rejected);
    });
    // Only picture 0 was set, so index 3 has nothing to edit and the handler must not run.
    TBackImageEditForm::Execute(nullptr, Project->BaseModel(), 3);
    EXPECT_FALSE(shown);
}

// The project file dialogs (titles, filters, results) and the background picture edit window.
#include "base/u_HostServices.h"
#include "common/RecordingPrompts.h"
#include "plan/u_BackImageList.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"
#include "project/ui/u_BackImageEditForm.h"
#include "project/ui/u_ProjectFileDialogs.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace {

QString Touch(const QString &AFileName)
{
    QFile file(AFileName);
    file.open(QIODevice::WriteOnly);
    file.write("x");
    return AFileName;
}

struct TDialogSeen {
    QString Title;
    QStringList Filters;
    QString Filter;
    QString Directory;
    bool Save = false;
    bool ConfirmOverwrite = false;
    QString Suffix;
};

// Answers every dialog with AChoice (nothing chosen when empty) and records what it saw.
void Answer(const QString &AChoice, TDialogSeen &ASeen)
{
    SetFileDialogRunner([AChoice, &ASeen](QFileDialog &ADialog) {
        ASeen.Title = ADialog.windowTitle();
        ASeen.Filters = ADialog.nameFilters();
        ASeen.Filter = ADialog.selectedNameFilter();
        ASeen.Directory = ADialog.directory().absolutePath();
        ASeen.Save = ADialog.acceptMode() == QFileDialog::AcceptSave;
        ASeen.ConfirmOverwrite = !ADialog.testOption(QFileDialog::DontConfirmOverwrite);
        ASeen.Suffix = ADialog.defaultSuffix();
        if (AChoice.isEmpty())
            return false;
        ADialog.selectFile(AChoice);
        return true;
    });
}

class TDialogsTest : public ::testing::Test {
protected:
    void TearDown() override { SetFileDialogRunner(nullptr); }
    QTemporaryDir Dir;
    TDialogSeen Seen;
};

} // namespace

TEST(ToQtFileFilter, KeepsCaptionsAndSplitsPatterns)
{
    EXPECT_EQ(ToQtFileFilter(QString::fromUtf8(ProjectFilesFilter)),
              (QStringList{QStringLiteral("Все (*.fmt *.yvt *.xqt)"),
                           QStringLiteral("Новая версия проекта (*.fmt)"),
                           QStringLiteral("Старая версия Hollant (*.yvt)"),
                           QStringLiteral("Старая версия Ovindra (*.xqt)")}));
    EXPECT_EQ(ToQtFileFilter(QString::fromUtf8(PictureFilesFilter)).value(2),
              QStringLiteral("JPEG Image File (*.jpg *.jpeg)"));
    EXPECT_EQ(ToQtFileFilter(QString::fromUtf8(PictureFilesFilter)).value(0),
              QStringLiteral("Все (*.png *.jpg *.jpeg *.bmp)"));
}

TEST_F(TDialogsTest, OpenDialogsTellLegacyFilesAndNeedAnExistingFile)
{
    const QString current = Touch(Dir.filePath(QStringLiteral("cur.fmt")));
    QString chosen;
    Answer(Touch(Dir.filePath(QStringLiteral("a.fmt"))), Seen);
    ASSERT_TRUE(SelectOpenProjectFile(current, chosen));
    EXPECT_EQ(chosen, Dir.filePath(QStringLiteral("a.fmt")));
    EXPECT_EQ(Seen.Title, QStringLiteral("Открыть"));
    EXPECT_EQ(Seen.Filters.size(), 4);
    EXPECT_EQ(Seen.Filter, Seen.Filters.value(0));
    EXPECT_EQ(Seen.Directory, QDir(Dir.path()).absolutePath());
    EXPECT_FALSE(Seen.Save);

    bool legacy = true;
    ASSERT_TRUE(SelectOpenModelFile(current, legacy, chosen));
    EXPECT_FALSE(legacy);
    EXPECT_TRUE(Seen.Title.isEmpty());
    Answer(Touch(Dir.filePath(QStringLiteral("b.XQT"))), Seen);
    ASSERT_TRUE(SelectOpenModelFile(current, legacy, chosen));
    EXPECT_TRUE(legacy);

    Answer(QString(), Seen);
    EXPECT_FALSE(SelectOpenProjectFile(current, chosen));
    Answer(Dir.filePath(QStringLiteral("missing.fmt")), Seen);
    EXPECT_FALSE(SelectOpenProjectFile(current, chosen));

    Answer(Touch(Dir.filePath(QStringLiteral("p.png"))), Seen);
    ASSERT_TRUE(SelectPictureFile(QStringLiteral("Подложка"), QString(), chosen));
    EXPECT_EQ(Seen.Title, QStringLiteral("Подложка"));
    EXPECT_EQ(Seen.Filters.size(), 4);
}

TEST_F(TDialogsTest, SaveDialogsGiveTheProjectExtension)
{
    QString chosen;
    Answer(Dir.filePath(QStringLiteral("new")), Seen);
    ASSERT_TRUE(SelectSaveProjectFile(Dir.filePath(QStringLiteral("old.fmt")), chosen));
    EXPECT_EQ(chosen, Dir.filePath(QStringLiteral("new.fmt")));
    EXPECT_EQ(Seen.Title, QStringLiteral("Сохранить"));
    EXPECT_EQ(Seen.Filters, QStringList{QStringLiteral("Новая версия проекта (*.fmt)")});
    EXPECT_TRUE(Seen.Save);
    EXPECT_TRUE(Seen.ConfirmOverwrite);
    EXPECT_EQ(Seen.Suffix, QStringLiteral("fmt"));

    bool legacy = true;
    ASSERT_TRUE(SelectSaveModelFile(QString(), legacy, chosen));
    EXPECT_FALSE(legacy);
    EXPECT_FALSE(Seen.ConfirmOverwrite);
    Answer(QString(), Seen);
    EXPECT_FALSE(SelectSaveProjectFile(QString(), chosen));
}

// ---- background picture editing ------------------------------------------------------------------

namespace {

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
        HostServices().OpenWithDesktop = [this](const QUrl &AUrl) {
            Edited = AUrl.toLocalFile();
            return true;
        };
    }
    void TearDown() override { HostServices().OpenWithDesktop = nullptr; }

    // The outside editor saves a blue picture over the copy.
    void SaveInEditor()
    {
        QImage blue(12, 9, QImage::Format_ARGB32);
        blue.fill(qRgb(0, 0, 255));
        ASSERT_TRUE(blue.save(Edited, "BMP"));
        QFile file(Edited);
        file.open(QIODevice::ReadWrite);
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
    Prompts.OnRun<TBackImageEditForm>([this](TBackImageEditForm &AForm) {
        EXPECT_EQ(AForm.windowTitle(), QStringLiteral("Редактировать изображения подложки"));
        EXPECT_EQ(AForm.StatusPanel()->text(), QStringLiteral("Изменений нет"));
        EXPECT_EQ(AForm.TimerUpdate()->interval(), 1000);
        EXPECT_FALSE(AForm.TimerUpdate()->isActive());
        AForm.EditButton()->click();
        EXPECT_TRUE(AForm.TimerUpdate()->isActive());
        EXPECT_TRUE(Edited.endsWith(QStringLiteral(".bmp")));
        AForm.CheckFile();
        EXPECT_FALSE(AForm.Changed());
        SaveInEditor();
        AForm.CheckFile(); // the next tick sees it
        EXPECT_TRUE(AForm.Changed());
        EXPECT_FALSE(AForm.TimerUpdate()->isActive());
        EXPECT_EQ(AForm.StatusPanel()->text(), QStringLiteral("Изображение изменено"));
        return int(QDialog::Accepted);
    });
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
    HostServices().OpenWithProgram = nullptr;
    EXPECT_TRUE(Edited.isEmpty()) << "the desktop was asked";
    EXPECT_EQ(Prompts.OfKind(TRecordingPrompts::TPrompt::File).size(), 1u);
    EXPECT_TRUE(Prompts.Joined().contains(QStringLiteral("не является программой")))
        << Prompts.Joined().toStdString();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].endsWith(QStringLiteral(".bmp")));
}

TEST_F(TBackImageEditTest, CancelOrNoSaveLeavesThePicture)
{
    for (const bool save : {true, false}) {
        Prompts.OnRun<TBackImageEditForm>([this, save](TBackImageEditForm &AForm) {
            AForm.EditButton()->click();
            if (save)
                SaveInEditor();
            return int(save ? QDialog::Rejected : QDialog::Accepted);
        });
        TBackImageEditForm::Execute(nullptr, Project->BaseModel(), 0);
        EXPECT_EQ(Project->BackImages()->GetImage(0)->size(), QSize(8, 6)) << save;
        EXPECT_FALSE(QFileInfo::exists(Edited)) << save;
    }
    // A floor without a picture: nothing is shown.
    bool shown = false;
    Prompts.OnRun<TBackImageEditForm>([&](TBackImageEditForm &) {
        shown = true;
        return int(QDialog::Rejected);
    });
    TBackImageEditForm::Execute(nullptr, Project->BaseModel(), 3);
    EXPECT_FALSE(shown);
}

// Closing a project with unsaved work as the user does («Файл → Новый», «Файл → Выход») and
// answering «Да» to the question about saving it: the project goes only once its save is written.
// A save that fails (the disk full while the package is written) is told over the main window and
// keeps the project open, its work unsaved, the old file as it was; with room on the disk the same
// answer saves the work into the file and then closes the project.
#include "acceptance/UserDriver.h"
#include "acceptance/WalkSteps.h"
#include "base/ZipArchive.h"
#include "common/FileSizeLimit.h"
#include "common/NoisePicture.h"
#include "plan/u_BackImageList.h"
#include "plan/u_GraphicXQ.h"
#include "project/u_FireModel_Scenario.h"

#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Acceptance;
using namespace WalkSteps;

// Named, not anonymous: the walks are built in unity batches.
namespace CloseWalks {

// A project of two floors, each over a picture that does not pack, written as the program saves
// one.
void WriteTwoPictureProject(const QString &AFile)
{
    QTemporaryDir work;
    TFMScenario project(nullptr, work.path());
    project.New();
    project.BaseModel()->Ovindra()->AddFloor();
    project.BackImages()->SetImage(0, NoisePicture(200, 1));
    project.BackImages()->SetImage(1, NoisePicture(200, 2));
    project.SaveToFile(AFile);
}

// The largest part of the package unpacked: what the program copies in one file as it takes a save.
qint64 LargestPart(const QString &AFile)
{
    QString reason;
    const auto zip = TZipArchive::TryOpen(AFile, TZipArchive::TMode::Read, reason);
    EXPECT_NE(zip, nullptr) << reason.toStdString();
    qint64 largest = 0;
    if (zip)
        for (const TZipEntry &entry : zip->Entries())
            largest = std::max(largest, entry.Size);
    return largest;
}

QByteArray FileBytes(const QString &AFile)
{
    QFile file(AFile);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace CloseWalks

class TCloseWalk : public TUserWalk {};

TEST_F(TCloseWalk, YesToTheSaveQuestionClosesOnlyOnceTheSaveIsWritten)
{
    using namespace CloseWalks;
    CurrentWalk() = QStringLiteral("«Да» на вопрос о сохранении при закрытии");
    const QString file = DocumentsFile(QStringLiteral("Закрытие.fmt"));
    const QString scenario = QStringLiteral("Пожар в подвале");
    WriteTwoPictureProject(file);
    NewProject();
    Step(QStringLiteral("открыть проект с двумя этажами"), [&] {
        Answer(QStringLiteral("Откр"), FileName(file));
        ASSERT_TRUE(MenuCommand({QStringLiteral("Файл"), QStringLiteral("Открыть")}));
        Settle(200);
    });
    AddScenarioFromTree(scenario);
    const QByteArray old = FileBytes(file);
    ASSERT_FALSE(SavedDescription(file).contains(scenario.toUtf8()));
    // Each picture fits the file-size limit, the package holding both does not: the save fails as
    // the package is written, after the question was answered.
    const rlim_t diskFull = rlim_t(LargestPart(file) * 3 / 2);

    // The box a save that takes a moment shows while the close waits for it: the user watches it.
    const auto watchTheSave = [] {
        TModalScript::Instance().Allow(QStringLiteral("Сохранение проекта"), [](TForm &) {});
    };
    // What the error box said; the box may come late, after its step.
    QString error;
    for (const QString &command : {QStringLiteral("Новый"), QStringLiteral("Выход")})
        Step(QStringLiteral("диск полон: «%1», «Да»").arg(command), [&] {
            error.clear();
            watchTheSave();
            Answer(QStringLiteral("сохранить работу"), [](TForm &f) { f.Press(QStringLiteral("Да")); });
            Answer(QStringLiteral("Не удалось сохранить проект"), [&error](TForm &f) {
                error = f.Text();
                f.Press(QStringLiteral("OK|ОК|Ок"));
            });
            {
                const TFileSizeLimit limit(diskFull);
                ASSERT_TRUE(MenuCommand({QStringLiteral("Файл"), command}));
            }
            EXPECT_TRUE(error.contains(QFileInfo(file).fileName())) << error.toStdString();
            EXPECT_TRUE(error.contains(QStringLiteral("файл больше, чем позволено записывать")))
                << error.toStdString();
            // The project stays open with the work, and the file as it was.
            EXPECT_TRUE(MainWindow()->isVisible()) << "программа закрылась, не сохранив работу";
            EXPECT_NE(TreeItem(scenario), nullptr) << TreeTexts().join(QStringLiteral(" / ")).toStdString();
            EXPECT_TRUE(FileBytes(file) == old) << "файл проекта изменился";
        });

    Step(QStringLiteral("место есть: «Новый», «Да»: работа в файле, открыт новый проект"), [&] {
        watchTheSave();
        Answer(QStringLiteral("сохранить работу"), [](TForm &f) { f.Press(QStringLiteral("Да")); });
        ASSERT_TRUE(MenuCommand({QStringLiteral("Файл"), QStringLiteral("Новый")}));
        EXPECT_TRUE(SavedDescription(file).contains(scenario.toUtf8())) << "сценария нет в файле";
        EXPECT_EQ(TreeItem(scenario), nullptr) << TreeTexts().join(QStringLiteral(" / ")).toStdString();
    });
}

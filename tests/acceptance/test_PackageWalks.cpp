// The project file as the user meets it: an assessment damaged by another program is said once over
// the window, and every save, the user's and the automatic one, keeps it as it was; a save of large
// stored runs and attachments gives the window back at once.
#include "acceptance/UserDriver.h"
#include "acceptance/WalkSteps.h"
#include "base/ZipArchive.h"
#include "base/u_GlobalState.h"
#include "project/u_AttachList.h"
#include "project/u_FireModel_Scenario.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>

using namespace Acceptance;
using namespace WalkSteps;

namespace {

class TPackageWalk : public TAutoSaveWalk {};

// Inner path of the entry the first walk truncates and reads back. StoredAssessment matches it
// against ZipEntryPath(entry.Name), not the raw name.
const QString AssessmentEntry = QStringLiteral("Report/Report.cmrep");

// The assessment entry of the project file: empty when it holds none.
QByteArray StoredAssessment(const QString &AFileName)
{
    // Opened afresh on every call, so the result is what lies on disk at that moment; after a
    // save, wait for SaveEnded first.
    const TZipArchive zip(AFileName, TZipArchive::TMode::Read);
    for (const TZipEntry &entry : zip.Entries())
        if (ZipEntryPath(entry.Name) == AssessmentEntry)
            return zip.Read(entry, -1);
    return QByteArray();
}

// A room drawn on the plan with two clicks.
void DrawRoomAt(int AX)
{
    // A failed ASSERT here leaves only this helper; the calling step goes on without the room.
    ASSERT_TRUE(ToolButton(QStringLiteral("act_ViewOvindra")));
    ASSERT_TRUE(ToolButton(QStringLiteral("act_XQ_AddRoomRect")));
    // Opposite corners, 120 by 100 pixels: AX = 420 spans x 420 to 520, so the later room at 600
    // stays clear of it.
    Click(PlanArea(), QPoint(AX, 380));
    Click(PlanArea(), QPoint(AX + 120, 480));
    ToolButton(QStringLiteral("act_EditCancel"));
}

} // namespace

// The steps build on each other: save, truncate, open, save by key, save by timer, decline a new
// assessment, open again. The bytes in damaged are the reference for every later comparison, and
// nothing may change them after the truncation.
TEST_F(TPackageWalk, AnAssessmentTheOpenCannotReadIsKeptByEverySave)
{
    CurrentWalk() = QStringLiteral("оценка, которую открытие не прочитало");
    const QString file = DocumentsFile(QStringLiteral("Склад с оценкой.fmt"));
    const QString summary = QStringLiteral("Сводный отчет – расчет пожарного риска");
    NewProject();
    DrawRooms();
    Step(QStringLiteral("«Сохранить как...»"), [&] {
        Answer(QStringLiteral("Сохран"), FileName(file));
        ASSERT_TRUE(MenuCommand({QStringLiteral("Файл"), QStringLiteral("Сохранить как...")}));
        ASSERT_TRUE(SaveEnded());
    });
    // Another program cut the project's assessment in half.
    QByteArray damaged;
    Step(QStringLiteral("файл оценки в проекте обрезан другой программой"), [&] {
        const QByteArray whole = StoredAssessment(file);
        // Guarantees a cut worth testing: 101 bytes would leave 50, so damaged is never empty and
        // cannot equal the empty result StoredAssessment gives for a missing entry.
        ASSERT_GT(whole.size(), 100);
        // Half an XML document lacks its closing tags, which gives the parse error the next steps
        // look for.
        damaged = whole.left(whole.size() / 2);
        TZipArchive zip(file, TZipArchive::TMode::Update);
        zip.Write(AssessmentEntry, damaged, 1);
        zip.Commit();
    });
    // The window still holds the project with its whole assessment; it is put aside so that the
    // open below starts from the changed file.
    NewProject();

    Step(QStringLiteral("открыт: сказано, что оценка не прочитана и хранится как была"), [&] {
        QString said;
        QWidget *over = nullptr;
        // Set up before the file dialog's answer although the message comes after it: answers are
        // found by their text, not by their order. Text and parent are copied out before the press
        // closes the box; if no box comes, said stays empty and the checks fail.
        Answer(QStringLiteral("не прочитана"), [&](TForm &box) {
            said = box.Text();
            over = box.Widget()->parentWidget();
            box.Press(QStringLiteral("OK|Ок|ОК"));
        });
        Answer(QStringLiteral("Откр"), FileName(file));
        ASSERT_TRUE(MenuCommand({QStringLiteral("Файл"), QStringLiteral("Открыть")}));
        Settle(200);
        EXPECT_TRUE(said.contains(QStringLiteral("\"%1\"").arg(file))) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("ошибка разбора XML (позиция"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("хранится в проекте без изменений"))) << said.toStdString();
        // The message names the file the user chose, not a path containing tmp_Project.
        EXPECT_FALSE(said.contains(QStringLiteral("tmp_Project"))) << said.toStdString();
        EXPECT_EQ(over, static_cast<QWidget *>(MainWindow()));
    });

    Step(QStringLiteral("помещение добавлено, Ctrl+S: оценка в файле та же"), [&] {
        DrawRoomAt(420);
        KeyTo(MainWindow(), Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(SaveEnded());
        // Compared inside EXPECT_TRUE so that a failure prints the short message instead of both
        // byte arrays.
        EXPECT_TRUE(StoredAssessment(file) == damaged) << "оценка в файле заменена";
    });

    Step(QStringLiteral("автосохранение раз в минуту: оценка в файле та же"), [&] {
        // The user's settings: the automatic save every minute; it counts from the last save.
        AutoSaveEveryMinute();
        KeyTo(MainWindow(), Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(SaveEnded());
        // Drawn after the save, so the project has an unsaved change when the automatic save falls
        // due.
        DrawRoomAt(600);
        // Taken once the Ctrl+S save has ended, so a different time can come only from a later
        // write.
        const QDateTime before = QFileInfo(file).lastModified();
        // The minute from the last save, then the save written on its worker.
        AMinuteLater();
        const bool saved = WaitFor([&] { return QFileInfo(file).lastModified() != before; }, 30'000);
        // Waited for before the assertion on saved, so a write still running does not reach into
        // the next step.
        EXPECT_TRUE(SaveEnded());
        ASSERT_TRUE(saved) << "автосохранение не записало файл";
        EXPECT_TRUE(StoredAssessment(file) == damaged) << "оценка в файле заменена";
    });

    Step(QStringLiteral("«Сводный отчет»: «Нет» оставляет оценку как была"), [&] {
        QString asked;
        Answer(QStringLiteral("Начать новую оценку"), [&](TForm &box) {
            asked = box.Text();
            box.Press(QStringLiteral("Нет"));
        });
        ASSERT_TRUE(MenuCommand({QStringLiteral("Проект"), summary}));
        Settle(200);
        EXPECT_TRUE(asked.contains(file)) << asked.toStdString();
        // Declining must leave no assessment window; the file itself is compared again after the
        // reopening below.
        EXPECT_EQ(Window(summary), nullptr) << "окно оценки открыто без согласия";
    });

    Step(QStringLiteral("открыт снова: четыре помещения, оценка та же"), [&] {
        NewProject();
        QString said;
        Answer(QStringLiteral("не прочитана"), [&](TForm &box) {
            said = box.Text();
            box.Press(QStringLiteral("OK|Ок|ОК"));
        });
        Answer(QStringLiteral("Откр"), FileName(file));
        ASSERT_TRUE(MenuCommand({QStringLiteral("Файл"), QStringLiteral("Открыть")}));
        Settle(200);
        EXPECT_TRUE(said.contains(QStringLiteral("ошибка разбора XML"))) << said.toStdString();
        // Two rooms come from DrawRooms, the third was saved by Ctrl+S, and the fourth was drawn
        // after the last Ctrl+S, so it is in the file only through the automatic save.
        EXPECT_NE(TreeItem(QStringLiteral("Помещения (4)")), nullptr)
            << TreeTexts().join(QStringLiteral(" / ")).toStdString();
        EXPECT_TRUE(StoredAssessment(file) == damaged);
    });
}

// A project with four stored runs and four attachments of 25 MB each: Ctrl+S gives the window back
// at once, whatever their size, and the file holds them whole, taken over as they were.
TEST_F(TPackageWalk, CtrlSGivesTheWindowBackWhateverTheSizeOfRunsAndAttachments)
{
    CurrentWalk() = QStringLiteral("сохранение проекта с большими расчетами и вложениями");
    const QString file = DocumentsFile(QStringLiteral("Склад с расчетами.fmt"));
    QMap<QString, qint64> stored; // the runs' and attachments' check sums in the file
    {
        // Declared before the project that works in it, so the folder is removed after the project
        // is destroyed.
        QTemporaryDir temp;
        TFMScenario project(nullptr, temp.path());
        project.New();
        for (int i = 1; i <= 4; ++i) {
            TFireModel *scenario = project.AddNewModel(0, false, -1, -1);
            scenario->SetID(project.ModelList()->AddID(0));
            QFile run(project.GetXqResultFileName(scenario));
            // QFile creates the file but not its folder.
            QDir().mkpath(QFileInfo(run).path());
            // 25 << 20 is 26,214,400 bytes. Runs are filled with 'b' to 'e' and attachments with
            // 'l' to 'o', so each has its own check sum and swapped contents would show.
            ASSERT_TRUE(run.open(QIODevice::WriteOnly) && run.write(QByteArray(25 << 20, char('a' + i))) > 0);
            run.close();
            const QString attachment = DocumentsFile(QStringLiteral("Вложение %1.bin").arg(i));
            QFile source(attachment);
            ASSERT_TRUE(source.open(QIODevice::WriteOnly) &&
                        source.write(QByteArray(25 << 20, char('k' + i))) > 0);
            // Closing flushes the buffered bytes before the attachment is taken from the file.
            source.close();
            ASSERT_NE(project.AttachList()->AddFromFile(attachment), nullptr);
        }
        project.SaveToFile(file);
    }
    const auto checkSums = [&file] {
        QMap<QString, qint64> sums;
        const TZipArchive zip(file, TZipArchive::TMode::Read);
        // Only the check sums listed with the entries are used; the large contents are not read
        // out here.
        for (const TZipEntry &entry : zip.Entries())
            if (entry.Name.startsWith(QStringLiteral("Report/XqScen")) ||
                entry.Name.startsWith(QStringLiteral("Attachments/")))
                sums.insert(entry.Name, entry.Crc);
        return sums;
    };
    stored = checkSums();
    // Four runs and four attachments; without this, two empty maps would compare as equal at the
    // end.
    ASSERT_EQ(stored.size(), 8);

    NewProject();
    Step(QStringLiteral("открыт"), [&] {
        Answer(QStringLiteral("Откр"), FileName(file));
        ASSERT_TRUE(MenuCommand({QStringLiteral("Файл"), QStringLiteral("Открыть")}));
        Settle(200);
    });
    Step(QStringLiteral("помещение добавлено, Ctrl+S: окно свободно сразу"), [&] {
        DrawRoomAt(420);
        QElapsedTimer clock;
        clock.start();
        KeyTo(MainWindow(), Qt::Key_S, Qt::ControlModifier);
        // Covers only the handling of the key press. The wait for the written file comes later and
        // is not counted, so the limit of 1000 ms applies to the window, not to the whole save.
        const qint64 held = clock.elapsed();
        std::printf("Ctrl+S занял окно на %lld мс\n", static_cast<long long>(held));
        EXPECT_LT(held, 1000);
        ASSERT_TRUE(SaveEnded());
        // Names and check sums are compared together: a lost, added, renamed or altered entry
        // fails.
        EXPECT_EQ(checkSums(), stored);
    });
}

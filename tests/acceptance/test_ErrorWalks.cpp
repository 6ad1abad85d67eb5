// What fails is told on top of the window the user acted in and in words: a report the results
// window cannot write or keep, a summary report the system refuses (its own file named with the
// system's reason), a save into a folder nobody may write to (an ordinary error, not the box that
// asks the user to send it to the developer), "Открыть" on a pipe or a link that leads nowhere
// (said over the file dialog, which stays). A project whose name takes a whole file name gets
// every report. A look at the summary report changes nothing to save.
#include "acceptance/UserDriver.h"
#include "acceptance/WalkSteps.h"
#include "base/FileUtils.h"
#include "base/u_YV_GrTempFiles.h"
#include "common/ProcessWrites.h"
#include "common/ZipSound.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <gtest/gtest.h>

#include <iostream>

#include <sys/stat.h>

using namespace Acceptance;
using namespace WalkSteps;

namespace {

// The crash box's plea, which an expected failure never makes.
const QString ToDeveloper = QStringLiteral("Отправьте данную информацию разработчику");

// What the user saw of one box: its title, text and the window it stands over.
struct TBoxSeen {
    QString Title;
    QString Text;
    QWidget *Over = nullptr;
};

// The next box whose title or text holds AMatch is read and closed with APress.
void ReadBox(const QString &AMatch, TBoxSeen &ASeen, const QString &APress)
{
    Answer(AMatch, [&ASeen, APress](TForm &box) {
        ASeen.Title = box.Title();
        ASeen.Text = box.Text();
        ASeen.Over = box.Widget()->parentWidget();
        box.Press(APress);
    });
}

// Whether this user's writes are refused in a folder without write permission (root's are not):
// a refusal that cannot happen is said so, not passed as checked.
bool FolderPermissionsHold(const QString &AFolder)
{
    const QString probe = AFolder + QStringLiteral("/.запись");
    QFile file(probe);
    const bool written = file.open(QIODevice::WriteOnly);
    file.close();
    QFile::remove(probe);
    if (written)
        std::cout << "[ SKIPPED  ] " << CurrentStep().toStdString()
                  << ": этот пользователь пишет в папку без права записи (root)\n";
    return !written;
}

const auto ReadOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner;
const auto Writable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// The zone results window opened from its tool button, AInWindow done in it, the window closed.
void InResultsWindow(const std::function<void(TForm &)> &AInWindow)
{
    bool seen = false;
    Answer(QStringLiteral("результаты расчета"), [&](TForm &f) {
        seen = true;
        AInWindow(f);
        // Still answering the user after the boxes: it closes.
        f.Widget()->close();
    });
    // The fire plan's view shows the command.
    ASSERT_TRUE(ToolButton(QStringLiteral("act_ViewOvindra")));
    ASSERT_TRUE(WaitFor([] { return ToolButtonEnabled(QStringLiteral("acXqOpenResult")); }, 5000));
    ASSERT_TRUE(ToolButton(QStringLiteral("acXqOpenResult")));
    ASSERT_TRUE(WaitFor([&] { return seen; }, 10000)) << "окно результатов не открылось";
}

} // namespace

class TErrorWalk : public TUserWalk {};

TEST_F(TErrorWalk, FailuresAreToldOverTheWindowInWordsAndAProjectOfALongNameGetsItsReports)
{
    CurrentWalk() = QStringLiteral("ошибки поверх окна");
    const QString room = QStringLiteral("Зал заседаний");
    const QString scenario = QStringLiteral("Пожар в зале");
    // 125 Cyrillic letters and ".fmt": 254 bytes, as long as a file name may be.
    const QString name = QString(125, QChar(u'Ж'));
    const QString file = DocumentsFile(name + QStringLiteral(".fmt"));
    const QString folder = QFileInfo(file).absolutePath();
    const QString summary = QStringLiteral("Сводный отчет – расчет пожарного риска");
    ASSERT_EQ(QFile::encodeName(QFileInfo(file).fileName()).size(), 254);
    PublicBuildingToFire(room, file, scenario);
    FlowCalculation();

    Step(QStringLiteral("окно результатов: отчет сохранен в папке проекта, сообщение поверх окна"), [&] {
        TBoxSeen kept;
        QWidget *results = nullptr;
        InResultsWindow([&](TForm &f) {
            results = f.Widget();
            ReadBox(QStringLiteral("отчет не открыт"), kept, QStringLiteral("Закрыть"));
            f.Press(QStringLiteral("Сформировать отчет"));
        });
        EXPECT_EQ(kept.Over, results) << kept.Text.toStdString();
        EXPECT_TRUE(kept.Text.contains(QDir::toNativeSeparators(folder + QStringLiteral("/Отчет.rtf"))))
            << kept.Text.toStdString();
        EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/Отчет.rtf")).isFile());
    });

    Step(QStringLiteral("окно результатов: на месте папки временных отчетов файл"), [&] {
        // A file where the program's folder of temporary reports should be: the report cannot be
        // written at all.
        const QString reports = QDir::cleanPath(TGrTemp::ReportPath());
        const QString aside = reports + QStringLiteral(".в стороне");
        QDir().rename(reports, aside);
        {
            QFile blocker(reports);
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        TBoxSeen error;
        QWidget *results = nullptr;
        InResultsWindow([&](TForm &f) {
            results = f.Widget();
            ReadBox(QStringLiteral("Не удалось сохранить отчет"), error, QStringLiteral("OK|ОК|Ок"));
            f.Press(QStringLiteral("Сформировать отчет"));
        });
        QFile::remove(reports);
        QDir().rename(aside, reports);
        EXPECT_EQ(error.Over, results) << "сообщение не поверх окна результатов";
        EXPECT_EQ(error.Title, QStringLiteral("Ошибка"));
        EXPECT_FALSE(error.Text.contains(ToDeveloper)) << error.Text.toStdString();
        // The program's folder and why, never the temporary file the next start deletes.
        EXPECT_TRUE(error.Text.contains(FileWriteErrorText(ENOTDIR, reports))) << error.Text.toStdString();
        EXPECT_FALSE(error.Text.contains(QStringLiteral("Отчет.rtf"))) << error.Text.toStdString();
    });

    Step(QStringLiteral("окно результатов: папка проекта только для чтения"), [&] {
        QFile::setPermissions(folder, ReadOnly);
        if (FolderPermissionsHold(folder)) {
            TBoxSeen error;
            QWidget *results = nullptr;
            InResultsWindow([&](TForm &f) {
                results = f.Widget();
                ReadBox(QStringLiteral("не удалось сохранить в папке"), error, QStringLiteral("OK|ОК|Ок"));
                f.Press(QStringLiteral("Сформировать отчет"));
            });
            EXPECT_EQ(error.Over, results) << "сообщение не поверх окна результатов";
            EXPECT_TRUE(error.Text.contains(FileWriteErrorText(EACCES, folder))) << error.Text.toStdString();
        }
        QFile::setPermissions(folder, Writable);
    });

    QString docx;
    Step(QStringLiteral("сводный отчет для проекта с именем во всю длину имени файла"), [&] {
        docx = SummaryReportFromMenu(file);
        ASSERT_FALSE(docx.isEmpty());
        const QString made = QFileInfo(docx).fileName();
        EXPECT_TRUE(made.startsWith(name.left(100))) << made.toStdString();
        EXPECT_LE(QFile::encodeName(made).size(), MaxFileNameBytes);
        EXPECT_FALSE(DocxText(docx).isEmpty());
    });

    // The summary dialog's "Создать отчет" with AInWay done to the project's folder first; the box
    // that tells of the failure.
    const auto refusedSummary = [&](const std::function<void()> &AInWay, const std::function<void()> &AUndo) {
        TBoxSeen error;
        QWidget *dialog = nullptr;
        Answer(QStringLiteral("Сводный отчет"), [&](TForm &f) {
            dialog = f.Widget();
            AInWay();
            Answer(QStringLiteral("Незаполненные данные"),
                   [](TForm &box) { box.Press(QStringLiteral("Да|Yes")); });
            ReadBox(QStringLiteral("Ошибка при построении отчета"), error, QStringLiteral("OK|ОК|Ок"));
            QAbstractButton *create = f.Button(QStringLiteral("Создать отчет"));
            ASSERT_NE(create, nullptr);
            f.Press(QStringLiteral("Создать отчет"));
            EXPECT_TRUE(WaitFor([&] { return !error.Text.isEmpty(); }, 240000))
                << "построение не закончилось";
            WaitFor([create] { return create->isVisible() && create->isEnabled(); }, 10000);
            AUndo();
            f.Press(QStringLiteral("Закрыть"));
        });
        EXPECT_TRUE(MenuCommand({QStringLiteral("Проект"), summary}));
        EXPECT_EQ(error.Over, dialog) << "сообщение не поверх окна сводного отчета";
        EXPECT_FALSE(error.Text.contains(ToDeveloper)) << error.Text.toStdString();
        // The report's own file, never the hidden one it is made in.
        EXPECT_TRUE(error.Text.contains(QStringLiteral("Не удалось сохранить отчет в файл \"%1/%2")
                                            .arg(QDir::toNativeSeparators(folder), name.left(100))))
            << error.Text.toStdString();
        EXPECT_FALSE(error.Text.contains(QStringLiteral("/.") + name.left(20))) << error.Text.toStdString();
        return error.Text;
    };

    Step(QStringLiteral("сводный отчет: папка проекта только для чтения"), [&] {
        QFile::setPermissions(folder, ReadOnly);
        if (FolderPermissionsHold(folder)) {
            QFile::setPermissions(folder, Writable);
            const QString text = refusedSummary([&] { QFile::setPermissions(folder, ReadOnly); },
                                                [&] { QFile::setPermissions(folder, Writable); });
            EXPECT_TRUE(text.contains(FileWriteErrorText(EACCES, folder))) << text.toStdString();
        }
        QFile::setPermissions(folder, Writable);
    });

    Step(QStringLiteral("сводный отчет: на месте папки проекта файл"), [&] {
        const QString aside = folder + QStringLiteral(".в стороне");
        const QString text = refusedSummary(
            [&] {
                QDir().rename(folder, aside);
                QFile blocker(folder);
                blocker.open(QIODevice::WriteOnly);
            },
            [&] {
                QFile::remove(folder);
                QDir().rename(aside, folder);
            });
        EXPECT_TRUE(text.contains(FileWriteErrorText(ENOTDIR, folder))) << text.toStdString();
        ASSERT_TRUE(QFileInfo(file).isFile());
    });

    Step(QStringLiteral("открыт снова; сводный отчет и значение риска только просмотрены"), [&] {
        ASSERT_TRUE(MenuCommand({QStringLiteral("Файл"), QStringLiteral("Сохранить")}));
        ASSERT_TRUE(SaveEnded());
        Answer(QStringLiteral("Откр"), FileName(file));
        ASSERT_TRUE(MenuCommand({QStringLiteral("Файл"), QStringLiteral("Открыть")}));
        Settle(200);
        Answer(QStringLiteral("Сводный отчет"), [&](TForm &f) {
            Answer(QStringLiteral("Индивидуальный пожарный риск"),
                   [](TForm &box) { box.Press(QStringLiteral("Ок|ОК|OK")); });
            f.Press(QStringLiteral("Значение риска"));
            f.Press(QStringLiteral("Закрыть"));
        });
        ASSERT_TRUE(MenuCommand({QStringLiteral("Проект"), summary}));
        // Nothing was changed: a new project is started without a question.
        TModalScript::Instance().TakeBoxTexts();
        TModalScript::Instance().Allow(QStringLiteral("сохранить работу"),
                                       [](TForm &box) { box.Press(QStringLiteral("Нет")); });
        ASSERT_TRUE(MenuCommand({QStringLiteral("Файл"), QStringLiteral("Новый")}));
        const QString asked = TModalScript::Instance().TakeBoxTexts().join(u'\n');
        EXPECT_FALSE(asked.contains(QStringLiteral("сохранить работу"))) << asked.toStdString();
    });

    Step(QStringLiteral("сохранение под именем длиннее допустимого"), [&] {
        // 130 Cyrillic letters and ".fmt": 264 bytes, past what a file name may be. (Not a folder
        // of the system nobody may write into: the file dialog stays where the user saved last and
        // would list it on the next choice.)
        const QString target = DocumentsFile(QString(130, QChar(u'Ф')) + QStringLiteral(".fmt"));
        TBoxSeen error;
        Answer(QStringLiteral("Сохран"), FileName(target));
        ReadBox(QStringLiteral("Не удалось сохранить проект"), error, QStringLiteral("OK|ОК|Ок"));
        ASSERT_TRUE(MenuCommand({QStringLiteral("Файл"), QStringLiteral("Сохранить как...")}));
        // Whether refused at once or as the package is written, the box comes when the save ends.
        ASSERT_TRUE(SaveEnded());
        EXPECT_EQ(error.Title, QStringLiteral("Ошибка"));
        EXPECT_EQ(error.Over, MainWindow());
        EXPECT_FALSE(error.Text.contains(ToDeveloper)) << error.Text.toStdString();
        EXPECT_TRUE(error.Text.contains(QFileInfo(target).fileName().left(40))) << error.Text.toStdString();
        EXPECT_TRUE(QDir(QFileInfo(target).absolutePath())
                        .entryList({QStringLiteral("ФФФ*")}, QDir::AllEntries | QDir::Hidden | QDir::System)
                        .isEmpty());
    });

    Step(QStringLiteral("открытие канала и ссылки в никуда: сказано словами, окно выбора файла остается"),
         [&] {
             const QString pipe = DocumentsFile(QStringLiteral("канал.fmt"));
             ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
             const QString lost = DocumentsFile(QStringLiteral("потерян.fmt"));
             ASSERT_TRUE(QFile::link(QStringLiteral("нет.fmt"), lost));
             TBoxSeen seen[2];
             QWidget *dialog = nullptr;
             bool stayed[2] = {false, false};
             Answer(QStringLiteral("Откр"), [&](TForm &f) {
                 dialog = f.Widget();
                 ReadBox(QStringLiteral("канал.fmt"), seen[0], QStringLiteral("OK|ОК|Ок"));
                 FileName(pipe)(f);
                 stayed[0] = WaitFor([&] { return !seen[0].Text.isEmpty(); }, 5000) && dialog->isVisible();
                 ReadBox(QStringLiteral("потерян.fmt"), seen[1], QStringLiteral("OK|ОК|Ок"));
                 FileName(lost)(f);
                 stayed[1] = WaitFor([&] { return !seen[1].Text.isEmpty(); }, 5000) && dialog->isVisible();
                 f.Press(QStringLiteral("Отмена|Cancel"));
             });
             ASSERT_TRUE(MenuCommand({QStringLiteral("Файл"), QStringLiteral("Открыть")}));
             ASSERT_TRUE(WaitFor([&] { return !seen[1].Text.isEmpty(); }, 20000));
             const QString reasons[] = {
                 QStringLiteral("Это именованный канал (FIFO), а не файл."),
                 QStringLiteral("Символическая ссылка %1 указывает на нет.fmt, а файла %2 нет.")
                     .arg(QDir::toNativeSeparators(lost),
                          QDir::toNativeSeparators(DocumentsFile(QStringLiteral("нет.fmt"))))};
             for (int i = 0; i < 2; ++i) {
                 SCOPED_TRACE(i);
                 EXPECT_EQ(seen[i].Title, QStringLiteral("Ошибка"));
                 EXPECT_EQ(seen[i].Over, dialog);
                 EXPECT_TRUE(stayed[i]) << "окно выбора файла закрылось";
                 EXPECT_EQ(seen[i].Text.trimmed(),
                           QStringLiteral("Ошибка при открытии файла: %1\n%2")
                               .arg(QDir::toNativeSeparators(i == 0 ? pipe : lost), reasons[i]))
                     << seen[i].Text.toStdString();
             }
             QFile::remove(pipe);
             QFile::remove(lost);
         });
}

// The walk sets the autosave and moves the clock, as the walks after it expect them.
class TPictureKeptWalk : public TAutoSaveWalk {};

// A project whose floor picture is larger than a picture may be (its entry declares 1 GiB): it
// opens, the floor without it, told once over the main window, and nothing of it is written. A save
// keeps the picture's entry byte for byte; the project opened again still goes without it and
// says so, and saves it again as it was, by hand and by the autosave. Once the user removed the
// floor's picture, the save leaves it out.
TEST_F(TPictureKeptWalk, APictureLeftInTheProjectFileIsToldAndKeptBySaving)
{
    CurrentWalk() = QStringLiteral("подложка больше допустимой");
    const QString file = DocumentsFile(QStringLiteral("Большая подложка.fmt"));
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile::remove(file);
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(QV_SOURCE_DIR "/tests/fuzz/corpus/fmt/picture_claims_1GiB.fmt"), file));
    const QString entry = QStringLiteral("tmp_Images_0/tmp_Img_0.bimg");
    const TZipStoredEntry picture = ZipStoredEntry(file, entry);
    ASSERT_EQ(picture.Size, qint64(1) << 30);

    // The open from «Файл» → «Открыть»: the box over the main window, naming the bound.
    const auto open = [&] {
        TBoxSeen told;
        Answer(QStringLiteral("Откр"), FileName(file));
        ReadBox(QStringLiteral("без подложек"), told, QStringLiteral("OK|ОК|Ок"));
        const qint64 written = ProcessBytesWritten();
        ASSERT_TRUE(MenuCommand({QStringLiteral("Файл"), QStringLiteral("Открыть")}));
        ASSERT_TRUE(WaitFor([&] { return !told.Text.isEmpty(); }, 10000)) << "сообщения нет";
        EXPECT_EQ(told.Over, MainWindow());
        EXPECT_TRUE(told.Text.contains(QDir::toNativeSeparators(file))) << told.Text.toStdString();
        EXPECT_TRUE(told.Text.contains(QStringLiteral("размером 1024 МБ больше допустимых 129 МБ")))
            << told.Text.toStdString();
        EXPECT_LT(ProcessBytesWritten() - written, qint64(16) << 20);
    };
    // «Файл» → «Сохранить», waited for until the file is written anew.
    const auto save = [&] {
        const TFileStamp before = FileStampOf(file);
        ASSERT_TRUE(MenuCommand({QStringLiteral("Файл"), QStringLiteral("Сохранить")}));
        ASSERT_TRUE(WaitFor([&] { return !FileStampOf(file).SameAs(before); }, 60000)) << "не сохранено";
        ASSERT_TRUE(SaveEnded());
    };

    NewProject();
    Step(QStringLiteral("открыть: этаж без подложки, сказано поверх окна"), open);

    Step(QStringLiteral("сохранить: подложка в файле та же, байт в байт"), [&] {
        ASSERT_NO_FATAL_FAILURE(save());
        EXPECT_EQ(ZipStoredEntry(file, entry), picture);
    });

    Step(QStringLiteral("открыть снова: этаж по-прежнему без подложки, сказано"), open);

    Step(QStringLiteral("сохранить ещё раз: подложка та же"), [&] {
        ASSERT_NO_FATAL_FAILURE(save());
        EXPECT_EQ(ZipStoredEntry(file, entry), picture);
    });

    Step(QStringLiteral("этаж добавлен, автосохранение через минуту: подложка та же"), [&] {
        AutoSaveEveryMinute();
        ASSERT_TRUE(
            MenuCommand({QStringLiteral("Схема"), QStringLiteral("Этаж"), QStringLiteral("Добавить этаж")}));
        const TFileStamp before = FileStampOf(file);
        AMinuteLater();
        ASSERT_TRUE(WaitFor([&] { return !FileStampOf(file).SameAs(before); }, 30000))
            << "автосохранение не записало файл";
        ASSERT_TRUE(SaveEnded());
        EXPECT_EQ(ZipStoredEntry(file, entry), picture);
    });

    Step(QStringLiteral("первый этаж: удалить подложку и сохранить: её нет в файле"), [&] {
        ShowFloor(QStringLiteral("Этаж №1"));
        ASSERT_TRUE(MenuCommand(
            {QStringLiteral("Схема"), QStringLiteral("Подложка"), QStringLiteral("Удалить подложку")}));
        ASSERT_NO_FATAL_FAILURE(save());
        EXPECT_EQ(ZipStoredEntry(file, entry).Method, -1);
    });
}

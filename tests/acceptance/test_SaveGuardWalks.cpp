// What a save is kept from, walked as the user goes: the summary report's editor refuses a text that
// would take the report's texts together past what the project file holds (so every save after it
// writes), and a second copy of the program never has its work replaced unasked (its open is told,
// a save onto what it saved asks, the autosave leaves it and says so once, a save as onto the file
// it has open asks). Each state is saved, by hand and by the autosave at its one-minute interval,
// and the file read back.
#include "acceptance/UserDriver.h"
#include "acceptance/WalkSteps.h"
#include "base/FileUtils.h"
#include "base/ZipArchive.h"
#include "base/u_DateTime.h"
#include "base/u_Floors.h"
#include "base/u_GlobalState.h"
#include "common/LockHolder.h"
#include "project/u_FireModel_Scenario.h"
#include "risk/uGReportSerializer.h"
#include "risk/uGeneralProject.h"
#include "shell/u_OpenProjectMark.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace Acceptance;
using namespace WalkSteps;

// Named, not anonymous: the walks are built in unity batches.
namespace SaveGuardWalks {

const QString Section = QStringLiteral("Комплекс мероприятий:");
const QString Summary = QStringLiteral("Сводный отчет – расчет пожарного риска");

// A project of one floor named AFloor as the program saves one; with ADescription, its assessment
// holds that object description.
void WriteProject(const QString &AFile, const QString &AFloor, const QString &ADescription = QString())
{
    QTemporaryDir work;
    TFMScenario project(nullptr, work.path());
    project.New();
    project.FloorList()->GetItem(0)->SetName(AFloor);
    if (!ADescription.isEmpty()) {
        TGeneralProject assessment(&project);
        assessment.ObjectDescriptionRtf = ADescription;
        assessment.SaveToFile(project.GetReportFileName());
    }
    project.SaveToFile(AFile);
}

// The project at AFile as the next session reads it: its floors' names.
QStringList FloorsAt(const QString &AFile)
{
    QTemporaryDir work;
    TFMScenario project(nullptr, work.path());
    project.LoadFromFile(AFile);
    QStringList names;
    for (int i = 0; i < project.FloorList()->Count(); ++i)
        names << project.FloorList()->GetItem(i)->Name();
    return names;
}

// Another running copy of the program that opened AFile (a process of its own: killed, it ends
// as a power cut ends it), and its save of it with the first floor named AFloor.
std::unique_ptr<TForkedHolder> OtherCopyOpens(const QString &AFile)
{
    const QString marks = GetAppTempPath();
    const QString file = TFMScenario::SaveFileOf(AFile);
    return std::make_unique<TForkedHolder>([marks, file] {
        (new TOpenProjectMark(marks))->Hold(file); // held until the process is killed
        return true;
    });
}
void OtherCopySaves(const QString &AFile, const QString &AFloor)
{
    QTemporaryDir work;
    TFMScenario other(nullptr, work.path());
    other.LoadFromFile(AFile);
    other.FloorList()->GetItem(0)->SetName(AFloor);
    other.SaveToFile(AFile);
}

QByteArray ReadTestFile(const QString &AFile)
{
    QFile file(AFile);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The assessment file inside the project package AFile, as stored.
QByteArray PackedAssessment(const QString &AFile)
{
    TZipArchive package(AFile, TZipArchive::TMode::Read);
    package.SetUnpackLimit(TGReportSerializer::MaxFileBytes);
    for (const TZipEntry &entry : package.Entries())
        if (entry.Name == QStringLiteral("Report/Report.cmrep"))
            return package.Read(entry);
    return QByteArray();
}

// The text of the element ATag in AXml (the first one).
QByteArray Element(const QByteArray &AXml, const QByteArray &ATag)
{
    const qsizetype start = AXml.indexOf("<" + ATag + ">");
    const qsizetype end = AXml.indexOf("</" + ATag + ">");
    if (start < 0 || end < start)
        return QByteArray();
    return AXml.mid(start + ATag.size() + 2, end - start - ATag.size() - 2);
}

// The "Изменить" button in the row of the label ALabel, where the user sees it.
QAbstractButton *ButtonOfRow(QWidget *AWindow, const QString &ALabel)
{
    for (QLabel *label : AWindow->findChildren<QLabel *>()) {
        if (!label->isVisible() || Plain(label->text()) != ALabel)
            continue;
        const int middle = label->mapTo(AWindow, label->rect().center()).y();
        for (QPushButton *b : AWindow->findChildren<QPushButton *>()) {
            const QRect r(b->mapTo(AWindow, QPoint(0, 0)), b->size());
            if (b->isVisible() && Plain(b->text()) == QStringLiteral("Изменить") && r.top() <= middle &&
                r.bottom() >= middle)
                return b;
        }
    }
    return nullptr;
}

// "Добавить этаж" from the menu: the floors' list grows by one.
void AddFloor()
{
    auto *floors = MainWindow()->findChild<QComboBox *>(QStringLiteral("ComboBox_Floors"));
    ASSERT_NE(floors, nullptr);
    const int before = floors->count();
    ASSERT_TRUE(
        MenuCommand({QStringLiteral("Схема"), QStringLiteral("Этаж"), QStringLiteral("Добавить этаж")}));
    Settle();
    EXPECT_EQ(floors->count(), before + 1);
}

// Ctrl+S in the main window, as the user presses it after a click into the plan's free part.
void CtrlS()
{
    Click(PlanArea(), QPoint(800, 650));
    Settle(50);
    KeyTo(PlanArea(), Qt::Key_S, Qt::ControlModifier);
}

} // namespace SaveGuardWalks

class TSaveGuardWalk : public TAutoSaveWalk {};

// The report's texts 313 bytes short of what the project file holds: "abc" typed in another section
// of the summary report is refused there with the bound and the total, the text kept for the user
// to shorten; taken out, the dialog closes, Ctrl+S and the autosave write, and the file read back
// holds the description byte for byte.
TEST_F(TSaveGuardWalk, TheReportEditorTakesNoTextTheSaveCouldNotWrite)
{
    using namespace SaveGuardWalks;
    CurrentWalk() = QStringLiteral("тексты сводного отчета у границы файла");
    const QString file = DocumentsFile(QStringLiteral("Длинное описание.fmt"));
    constexpr qint64 Bound = TGReportSerializer::MaxRichTextBytes;
    const QString description =
        QStringLiteral("{\\rtf1 ") + QString(Bound - 313 - 8, QLatin1Char('x')) + u'}';
    WriteProject(file, QStringLiteral("Этаж 1"), description);
    const QByteArray stored = Element(PackedAssessment(file), "ObjectDescriptionRtf");
    ASSERT_EQ(stored.size(), Bound - 313);
    NewProject();

    Step(QStringLiteral("открыть проект, описание объекта без 313 байт у границы"), [&] {
        TModalScript::Instance().TakeBoxTexts();
        Answer(QStringLiteral("Откр"), FileName(file));
        ASSERT_TRUE(MenuCommand({QStringLiteral("Файл"), QStringLiteral("Открыть")}));
        Settle(200);
        const QStringList boxes = TModalScript::Instance().TakeBoxTexts();
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
    });

    Step(QStringLiteral("«Комплекс мероприятий»: набрано «abc», ОК отказан, текст оставлен, стерт"), [&] {
        QString refusal, kept;
        bool seen = false;
        Answer(QStringLiteral("Сводный отчет"), [&](TForm &report) {
            Answer(Section, [&](TForm &editor) {
                seen = true;
                auto *text = editor.Widget()->findChild<QTextEdit *>();
                ASSERT_NE(text, nullptr);
                Click(text->viewport(), QPoint(40, 20));
                QTest::keyClicks(text, QStringLiteral("abc"));
                Answer(QStringLiteral("тексты разделов вместе"), [&](TForm &box) {
                    refusal = box.Text();
                    box.Press(QStringLiteral("OK|ОК|Ок"));
                });
                editor.Press(QStringLiteral("ОК"));
                kept = text->toPlainText();
                // The user takes the text out again and closes the editor.
                KeyTo(text, Qt::Key_A, Qt::ControlModifier);
                KeyTo(text, Qt::Key_Delete);
                editor.Press(QStringLiteral("ОК"));
            });
            QAbstractButton *change = ButtonOfRow(report.Widget(), Section);
            ASSERT_NE(change, nullptr) << "нет кнопки «Изменить» у раздела";
            QTest::mouseClick(change, Qt::LeftButton);
            report.Press(QStringLiteral("Закрыть"));
        });
        ASSERT_TRUE(MenuCommand({QStringLiteral("Проект"), Summary}));
        ASSERT_TRUE(seen) << "редактор раздела не открылся";
        EXPECT_TRUE(refusal.contains(QStringLiteral("Текст «%1» не сохранён").arg(Section)))
            << refusal.toStdString();
        EXPECT_TRUE(refusal.contains(QStringLiteral("больше допустимых 67\u00A0108\u00A0864 байта (64 МБ)")))
            << refusal.toStdString();
        EXPECT_TRUE(refusal.contains(QStringLiteral("этому тексту остаётся 313 байт")))
            << refusal.toStdString();
        EXPECT_EQ(kept, QStringLiteral("abc"));
        // Closing the summary dialog wrote the assessment: no failure was said.
        const QStringList boxes = TModalScript::Instance().TakeBoxTexts();
        for (const QString &box : boxes)
            EXPECT_FALSE(box.contains(QStringLiteral("Не удалось сохранить"))) << box.toStdString();
    });

    Step(QStringLiteral("Ctrl+S: записан, описание объекта байт в байт"), [&] {
        AddFloor();
        const TFileStamp before = FileStampOf(file);
        CtrlS();
        ASSERT_TRUE(WaitFor([&] { return !FileStampOf(file).SameAs(before); }, 60000))
            << "сохранение не записано";
        ASSERT_TRUE(SaveEnded());
        EXPECT_EQ(FloorsAt(file).size(), 2);
        const QByteArray saved = PackedAssessment(file);
        EXPECT_TRUE(Element(saved, "ObjectDescriptionRtf") == stored);
        EXPECT_TRUE(Element(saved, "ComplexEventsRtf").isEmpty());
    });

    Step(QStringLiteral("автосохранение через минуту: записано, описание байт в байт"), [&] {
        TModalScript::Instance().TakeBoxTexts();
        AutoSaveEveryMinute();
        AddFloor();
        const TFileStamp before = FileStampOf(file);
        AMinuteLater();
        ASSERT_TRUE(WaitFor([&] { return !FileStampOf(file).SameAs(before); }, 60000))
            << "автосохранения не было";
        ASSERT_TRUE(SaveEnded());
        EXPECT_EQ(FloorsAt(file).size(), 3);
        EXPECT_TRUE(Element(PackedAssessment(file), "ObjectDescriptionRtf") == stored);
        const QStringList boxes = TModalScript::Instance().TakeBoxTexts();
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
    });

    Step(QStringLiteral("открыт снова: три этажа, описание то же"), [&] {
        NewProject();
        Answer(QStringLiteral("Откр"), FileName(file));
        ASSERT_TRUE(MenuCommand({QStringLiteral("Файл"), QStringLiteral("Открыть")}));
        Settle(200);
        auto *floors = MainWindow()->findChild<QComboBox *>(QStringLiteral("ComboBox_Floors"));
        ASSERT_NE(floors, nullptr);
        EXPECT_EQ(floors->count(), 3);
        NewProject();
    });
}

// Two copies of the program with one project. Opened here while the other has it: said, over the
// main window, naming the file. The other saves; Ctrl+S here asks and No keeps the other's file
// byte for byte; the autosave a minute later leaves it too and says so once; Ctrl+S and Yes write
// this copy's work, which the file read back holds. A save as onto the file the other copy has open
// asks first. Once the other copy is killed, the open says nothing.
TEST_F(TSaveGuardWalk, ASecondCopyNeverHasItsWorkReplacedUnasked)
{
    using namespace SaveGuardWalks;
    CurrentWalk() = QStringLiteral("две копии программы с одним проектом");
    const QString file = DocumentsFile(QStringLiteral("Общий проект.fmt"));
    const QString theirs = DocumentsFile(QStringLiteral("Проект другой копии.fmt"));
    WriteProject(file, QStringLiteral("Этаж 1"));
    WriteProject(theirs, QStringLiteral("Их этаж"));
    std::unique_ptr<TForkedHolder> other = OtherCopyOpens(file);
    ASSERT_TRUE(other->Locked());
    NewProject();

    Step(QStringLiteral("открыть проект, открытый другой копией: сказано"), [&] {
        QString said;
        QWidget *over = nullptr;
        Answer(QStringLiteral("Откр"), FileName(file));
        Answer(QStringLiteral("другой копии программы"), [&](TForm &box) {
            said = box.Text();
            over = box.Widget()->parentWidget();
            box.Press(QStringLiteral("OK|ОК|Ок"));
        });
        ASSERT_TRUE(MenuCommand({QStringLiteral("Файл"), QStringLiteral("Открыть")}));
        Settle(200);
        EXPECT_TRUE(said.contains(QStringLiteral("Файл \"%1\" уже открыт в другой копии программы.")
                                      .arg(QDir::toNativeSeparators(file))))
            << said.toStdString();
        EXPECT_EQ(over, MainWindow());
    });

    QByteArray others;
    Step(QStringLiteral("этаж добавлен; другая копия сохранила; Ctrl+S, «Нет»: её файл цел"), [&] {
        AddFloor();
        OtherCopySaves(file, QStringLiteral("Этаж другой копии"));
        others = ReadTestFile(file);
        QString asked;
        Answer(QStringLiteral("изменён другой программой"), [&](TForm &box) {
            asked = box.Text();
            box.Press(QStringLiteral("Нет"));
        });
        CtrlS();
        Settle(300);
        ASSERT_TRUE(SaveEnded());
        EXPECT_TRUE(asked.contains(
            QStringLiteral("Файл \"%1\" изменён другой программой после открытия. Перезаписать?")
                .arg(QDir::toNativeSeparators(file))))
            << asked.toStdString();
        EXPECT_TRUE(ReadTestFile(file) == others);
    });

    Step(QStringLiteral("автосохранение через минуту: файл другой копии не тронут, сказано один раз"), [&] {
        AutoSaveEveryMinute();
        QString said;
        Answer(QStringLiteral("автосохранение"), [&](TForm &box) {
            said = box.Text();
            box.Press(QStringLiteral("OK|ОК|Ок"));
        });
        AMinuteLater();
        ASSERT_TRUE(WaitFor([&] { return !said.isEmpty(); }, 10000)) << "автосохранение ничего не сказало";
        EXPECT_TRUE(said.contains(QStringLiteral("Файл \"%1\" изменён другой программой после открытия, "
                                                 "автосохранение его не перезаписывает")
                                      .arg(QDir::toNativeSeparators(file))))
            << said.toStdString();
        TModalScript::Instance().TakeBoxTexts();
        AMinuteLater();
        Settle(1500);
        EXPECT_TRUE(TModalScript::Instance().TakeBoxTexts().isEmpty()) << "сказано второй раз";
        EXPECT_TRUE(ReadTestFile(file) == others);
    });

    Step(QStringLiteral("Ctrl+S, «Да»: записана работа этой копии"), [&] {
        Answer(QStringLiteral("изменён другой программой"),
               [](TForm &box) { box.Press(QStringLiteral("Да")); });
        CtrlS();
        Settle(300);
        ASSERT_TRUE(SaveEnded());
        const QStringList floors = FloorsAt(file);
        EXPECT_EQ(floors.size(), 2);
        EXPECT_EQ(floors.value(0), QStringLiteral("Этаж 1")) << "не работа этой копии";
    });

    Step(QStringLiteral("«Сохранить как» на файл, открытый другой копией: спрошено"), [&] {
        std::unique_ptr<TForkedHolder> holder = OtherCopyOpens(theirs);
        ASSERT_TRUE(holder->Locked());
        const QByteArray before = ReadTestFile(theirs);
        QString asked;
        Answer(QStringLiteral("Сохран"), FileName(theirs));
        // The file dialog's own question about a file that is there.
        TModalScript::Instance().Allow(QStringLiteral("существует"),
                                       [](TForm &box) { box.Press(QStringLiteral("Yes|Да")); });
        Answer(QStringLiteral("открыт в другой копии"), [&](TForm &box) {
            asked = box.Text();
            box.Press(QStringLiteral("Нет"));
        });
        ASSERT_TRUE(MenuCommand({QStringLiteral("Файл"), QStringLiteral("Сохранить как...")}));
        Settle(300);
        EXPECT_TRUE(
            asked.contains(QStringLiteral("Файл \"%1\" открыт в другой копии программы. Перезаписать?")
                               .arg(QDir::toNativeSeparators(theirs))))
            << asked.toStdString();
        EXPECT_TRUE(ReadTestFile(theirs) == before);
    });

    Step(QStringLiteral("другая копия убита; открыть снова: не сказано, этажи этой копии"), [&] {
        other->Kill();
        NewProject();
        TModalScript::Instance().TakeBoxTexts();
        Answer(QStringLiteral("Откр"), FileName(file));
        ASSERT_TRUE(MenuCommand({QStringLiteral("Файл"), QStringLiteral("Открыть")}));
        Settle(200);
        EXPECT_TRUE(TModalScript::Instance().TakeBoxTexts().isEmpty());
        auto *floors = MainWindow()->findChild<QComboBox *>(QStringLiteral("ComboBox_Floors"));
        ASSERT_NE(floors, nullptr);
        EXPECT_EQ(floors->count(), 2);
        NewProject();
    });
}

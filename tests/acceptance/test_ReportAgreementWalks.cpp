// The summary report agrees with what the program calculated and shows, walked through the
// running program: a stored zone run of a plan with a union of rooms is still the plan's run after
// the project is opened again, so the report is made whole; and the start of evacuation the
// report's risk derivation prints after a switch from Ф5.1 to Ф3 is the one the window shows.
#include "acceptance/UserDriver.h"
#include "acceptance/WalkSteps.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace Acceptance;
using namespace WalkSteps;

namespace {

const QString RaSummaryCommand = QStringLiteral("Сводный отчет – расчет пожарного риска");

// The two rooms as DrawRooms draws them: the rectangle and the pentagon right of it.
QPoint RaInWorkshop()
{
    return OnPlan(QPoint(200, 175));
}
QPoint RaInStore()
{
    return OnPlan(QPoint(420, 175));
}

void RaNameRoom(QPoint AAt, const QString &AName)
{
    Answer(QStringLiteral("Свойства помещения"), [=](TForm &f) {
        f.Type(QStringLiteral("Наименование помещения:"), AName);
        f.Press(QStringLiteral("ОК|OK|Принять"));
    });
    DoubleClick(PlanArea(), AAt);
    Settle(100);
}

// Every template field a reader of the DOCX still sees.
QStringList RaFieldsLeft(const QString &AText)
{
    static const QRegularExpression field(QStringLiteral("\\{(?:Var|If)_[^}\\s]*\\}?"));
    QStringList found;
    for (const auto &m : field.globalMatch(AText))
        found << m.captured(0);
    return found;
}

// The first group of APattern in AText ("0,105"); empty when it does not match.
QString RaNumberAfter(const QString &AText, const QString &APattern)
{
    const QRegularExpressionMatch m = QRegularExpression(APattern).match(AText);
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

class TReportAgreementWalk : public TUserWalk {};

// Цех and Склад joined by a door, united; the fire in Цех, the zone model run by Ctrl+F5, saved,
// "Файл → Новый", opened again: the report takes the stored run as the plan's and is written whole.
TEST_F(TReportAgreementWalk, AStoredRunOfAUnionIsAcceptedAfterTheProjectIsOpenedAgain)
{
    CurrentWalk() = QStringLiteral("объединение помещений, расчет, повторное открытие, отчет");
    const QString file = DocumentsFile(QStringLiteral("Объединение.fmt"));
    const QString scenario = QStringLiteral("Пожар в цехе");
    NewProject();
    ScaleByTwoClicks();
    DrawRooms();
    DoorAndWindow();

    Step(QStringLiteral("помещения «Цех» и «Склад», объединенные в одно"), [&] {
        RaNameRoom(RaInWorkshop(), QStringLiteral("Цех"));
        RaNameRoom(RaInStore(), QStringLiteral("Склад"));
        // Clicked away from their names: a click on a name takes the name alone.
        Click(PlanArea(), OnPlan(QPoint(130, 120)));
        Click(PlanArea(), OnPlan(QPoint(470, 120)), Qt::LeftButton, Qt::ControlModifier);
        Settle(100);
        ASSERT_TRUE(MenuCommand({QStringLiteral("Операции"),
                                 QStringLiteral("Создать объединенное помещение на основе выделенных")}));
        Settle(100);
    });

    SaveCloseReopen(file, QStringLiteral("Цех"));
    Step(QStringLiteral("сохраненный проект хранит объединение"), [&] {
        const QString xml = QString::fromUtf8(SavedPart(file, QStringLiteral("fireModel.xml")));
        EXPECT_EQ(xml.count(QStringLiteral("<RoomUnion ")), 1)
            << xml.mid(xml.indexOf(QStringLiteral("RoomUnion")) - 100, 600).toStdString();
    });
    AddScenarioFromTree(scenario);
    FireRoomAndLoad(QStringLiteral("1"), scenario, QStringLiteral("Цех"));

    Step(QStringLiteral("расчет ОФП по Ctrl+F5"), [&] {
        // The user clicks into the plan's free part and presses the keys there.
        Click(PlanArea(), QPoint(700, 600));
        Settle(100);
        KeyTo(PlanArea(), Qt::Key_F5, Qt::ControlModifier);
        const bool done = WaitFor(
            [] {
                const QString all = TreeTexts().join(QLatin1Char('\n'));
                return all.contains(QStringLiteral("Выполнено")) || all.contains(QStringLiteral("Ошибка")) ||
                       all.contains(QStringLiteral("Прервано"));
            },
            150000);
        ASSERT_TRUE(done) << TreeTexts().join(QStringLiteral(" / ")).toStdString();
        EXPECT_NE(TreeItem(QStringLiteral("Выполнено")), nullptr)
            << TreeTexts().join(QStringLiteral(" / ")).toStdString();
    });

    EvacuationNetwork(scenario);
    FlowCalculation();
    Step(QStringLiteral("сохранить, «Файл → Новый», открыть снова"), [&] {
        ASSERT_TRUE(MenuCommand({QStringLiteral("Файл"), QStringLiteral("Сохранить")}));
        ASSERT_TRUE(SaveEnded());
        ASSERT_TRUE(MenuCommand({QStringLiteral("Файл"), QStringLiteral("Новый")}));
        EXPECT_EQ(TreeItem(QStringLiteral("Цех")), nullptr);
        Answer(QStringLiteral("Откр"), [&](TForm &f) {
            auto *field = f.Widget()->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(field, nullptr);
            f.TypeInto(field, file);
            QTest::keyClick(field, Qt::Key_Return);
        });
        ASSERT_TRUE(MenuCommand({QStringLiteral("Файл"), QStringLiteral("Открыть")}));
        Settle(200);
        EXPECT_NE(TreeItem(scenario), nullptr) << TreeTexts().join(QStringLiteral(" / ")).toStdString();
    });

    Step(QStringLiteral("«Создать отчет»: отчет построен целиком"), [&] {
        TModalScript::Instance().TakeBoxTexts();
        const QString docx = SummaryReportFromMenu(file);
        const QString shown = TModalScript::Instance().TakeBoxTexts().join(u'\n');
        EXPECT_FALSE(shown.contains(QStringLiteral("Ошибка при построении отчета"))) << shown.toStdString();
        EXPECT_FALSE(shown.contains(QStringLiteral("не соответствуют текущему плану")))
            << shown.toStdString();
        ASSERT_FALSE(docx.isEmpty());
        const QString text = DocxText(docx);
        EXPECT_EQ(RaFieldsLeft(text).join(QStringLiteral(", ")).toStdString(), "");
    });
}

// A Ф5.1 report starts the fire room's people after 0,5 min; switched to Ф3, the report's risk
// derivation prints the start of evacuation the window shows for the point (the fire room's
// 5 + 0,01 · F seconds) and the evacuation probability the window gives it.
TEST_F(TReportAgreementWalk, AfterASwitchFromF51ToF3TheDerivationTakesTheStartTheWindowShows)
{
    CurrentWalk() = QStringLiteral("Ф5.1, затем Ф3: время начала эвакуации в выводе риска");
    const QString room = QStringLiteral("Зал заседаний");
    const QString scenario = QStringLiteral("Пожар в зале");
    const QString file = DocumentsFile(QStringLiteral("Смена класса.fmt"));
    const QString point = QStringLiteral("1");
    RoomsToFireRoom(room, file, scenario);
    Step(QStringLiteral("расчетная точка «1» в зале сценария"), [&] {
        ASSERT_TRUE(MenuCommand({QStringLiteral("Элементы"), QStringLiteral("Расчётная точка")}));
        Click(PlanArea(), OnPlan(QPoint(250, 220)));
        Settle(100);
        ToolButton(QStringLiteral("act_EditCancel"));
        EXPECT_NE(TreeItem(QStringLiteral("Расчетные точки (1)")), nullptr)
            << TreeTexts().join(QStringLiteral(" / ")).toStdString();
    });
    ZoneCalculation();
    EvacuationNetwork(scenario);
    Step(QStringLiteral("расчетная точка «1» на участке сети"),
         [&] { MarkCalculationPointOnSegment(QPoint(150, 300)); });
    FlowCalculation();

    QString windowStart, windowPe, derivation;
    Step(QStringLiteral("отчет для Ф5.1, затем Ф3 и снова отчет"), [&] {
        QString industrial, docx;
        Answer(QStringLiteral("Сводный отчет"), [&](TForm &f) {
            QWidget *w = f.Widget();
            TypeWorkingHours(f, QStringLiteral("08:00"), QStringLiteral("20:00"));
            ClickRadio(w, QStringLiteral("Ф5.1"));
            QStringList boxes;
            industrial = GenerateSummaryReport(f, file, boxes);
            // The user switches the class and makes the report again straight away.
            ClickRadio(w, QStringLiteral("Ф3"));
            boxes.clear();
            docx = GenerateSummaryReport(f, file, boxes);
            // What the window shows for the point.
            OpenTab(w, QStringLiteral("Исходные данные"));
            OpenTabWith(w, scenario);
            OpenTab(w, QStringLiteral("Результаты расчетов"));
            QTableView *grid = Grid(w, QStringLiteral("Время начала эвакуации, мин"));
            ASSERT_NE(grid, nullptr);
            const int row = GridRow(grid, QStringLiteral("Номер"), point);
            ASSERT_GE(row, 0) << TableTexts(w).join(u'\n').toStdString();
            windowStart = CellText(grid, row, QStringLiteral("Время начала эвакуации, мин"));
            windowPe = CellText(grid, row, QStringLiteral("Вероятность эвакуации"));
            f.Press(QStringLiteral("Закрыть"));
        });
        ASSERT_TRUE(MenuCommand({QStringLiteral("Проект"), RaSummaryCommand}));
        ASSERT_FALSE(industrial.isEmpty());
        ASSERT_FALSE(docx.isEmpty());
        ASSERT_NE(docx, industrial);
        derivation = DocxText(docx).simplified();
    });

    Step(QStringLiteral("вывод риска: tнэ и Pэ окна"), [&] {
        ASSERT_FALSE(windowStart.isEmpty());
        ASSERT_FALSE(windowPe.isEmpty());
        EXPECT_NE(windowStart, QStringLiteral("0,5")) << "the window keeps the industrial start";
        const QString tne = RaNumberAfter(
            derivation,
            QStringLiteral("t\\s*нэ\\s*=\\s*([0-9]+(?:,[0-9]+)?)\\s*мин\\s*-\\s*время начала эвакуации"));
        EXPECT_EQ(tne, windowStart) << derivation.toStdString();
        const QString formula = RaNumberAfter(
            derivation, QStringLiteral("5 \\+ 0,01 · F = [^=]*= [0-9,]+ с = ([0-9]+(?:,[0-9]+)?) мин"));
        EXPECT_EQ(formula, windowStart) << derivation.toStdString();
        const QString pe = RaNumberAfter(
            derivation,
            QStringLiteral("Вероятность эвакуации[^:]*равна:\\s*P\\s*э,1\\s*=[^,]*?([0-9]+(?:,[0-9]+)?),"));
        EXPECT_EQ(pe, windowPe) << derivation.toStdString();
    });
}

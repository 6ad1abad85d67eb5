// The risk page of the summary dialog, walked through the running program: the public building
// whose most critical point is blocked first by the heat flux shows that factor as «Самый опасный
// фактор пожара», keeps it while the user scrolls the page with the wheel over the closed list,
// and shows it again when the dialog is opened again.
#include "acceptance/UserDriver.h"
#include "acceptance/WalkSteps.h"
#include "common/UserWheel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

using namespace Acceptance;
using namespace WalkSteps;

namespace {

const QString HeatFlux = QStringLiteral("Q - Тепловой поток, Вт/м2");
const QString FactorLabel = QStringLiteral("Самый опасный фактор пожара");

// The critical heat flux of the scenario's fire model lowered to 1 W/m2, so that the heat flux
// blocks every point first; the results the change makes stale are dropped, as the program asks.
void LowCriticalHeatFlux()
{
    Step(QStringLiteral("предельный тепловой поток 1 Вт/м2 в параметрах модели пожара"), [&] {
        Answer(QStringLiteral("Параметры"), [=](TForm &f) {
            OpenTab(f.Widget(), QStringLiteral("Модель пожара"));
            OpenTab(f.Widget(), QStringLiteral("Дополнительно"));
            f.Type(QStringLiteral("Тепловой поток, Вт/м2"), QStringLiteral("1"));
            f.Press(QStringLiteral("Принять"));
        });
        TModalScript::Instance().Allow(QStringLiteral("Были выполнены расчеты"),
                                       [](TForm &box) { box.Press(QStringLiteral("Да")); });
        ASSERT_TRUE(MenuCommand({QStringLiteral("Проект"), QStringLiteral("Параметры проекта")}));
    });
}

// A calculation point in the fire room on the scenario's fire plan, and the point of the same
// name on the evacuation network's segment that leaves the room: the point the risk is judged at.
void CalculationPoint()
{
    Step(QStringLiteral("расчетная точка в помещении очага"), [&] {
        TModalScript::Instance().Allow(QStringLiteral("Были выполнены расчеты"),
                                       [](TForm &box) { box.Press(QStringLiteral("Да")); });
        ASSERT_TRUE(ToolButton(QStringLiteral("act_ViewOvindra")));
        Settle(100);
        ASSERT_TRUE(ToolButton(QStringLiteral("act_XQ_AddCalcPoint")));
        Click(PlanArea(), OnPlan(QPoint(200, 175)));
        ToolButton(QStringLiteral("act_EditCancel"));
        Settle(100);
    });
    Step(QStringLiteral("расчетная точка на участке сети"), [&] {
        ASSERT_TRUE(ToolButton(QStringLiteral("act_ViewHollant")));
        Settle(100);
        MarkCalculationPointOnSegment(QPoint(150, 300));
    });
}

void ZoneCalculationAgain()
{
    Step(QStringLiteral("расчет ОФП заново до конца"), [&] {
        const auto status = [] { return TreeTexts().join(QLatin1Char('\n')); };
        ASSERT_FALSE(status().contains(QStringLiteral("Выполнено")))
            << "результаты прежнего расчета не сброшены: " << status().toStdString();
        // The fire calculation is a command of the fire plan's view.
        ASSERT_TRUE(ToolButton(QStringLiteral("act_ViewOvindra")));
        Settle(100);
        ASSERT_TRUE(MenuCommand({QStringLiteral("Проект"), QStringLiteral("Расчет времени ОФП")}));
        const bool done = WaitFor(
            [&] {
                const QString all = status();
                return all.contains(QStringLiteral("Выполнено")) || all.contains(QStringLiteral("Ошибка")) ||
                       all.contains(QStringLiteral("Прервано"));
            },
            150000);
        ASSERT_TRUE(done) << "расчет не закончился: " << status().toStdString();
        EXPECT_TRUE(status().contains(QStringLiteral("Выполнено"))) << status().toStdString();
    });
}

// The risk page of AScenario opened as the user opens it, for class Ф2 (whose page shows the
// evacuation parameters); ARead gets the page's window and the factor list.
void OnRiskPage(const QString &AScenario, const std::function<void(TForm &, QComboBox *)> &ARead)
{
    Answer(QStringLiteral("Сводный отчет"), [=](TForm &f) {
        ClickRadio(f.Widget(), QStringLiteral("Ф2"));
        OpenTab(f.Widget(), QStringLiteral("Исходные данные"));
        OpenTabWith(f.Widget(), AScenario);
        OpenTab(f.Widget(), QStringLiteral("Расчет рисков"));
        auto *list = qobject_cast<QComboBox *>(f.Field(FactorLabel));
        EXPECT_NE(list, nullptr) << "нет списка «" << FactorLabel.toStdString()
                                 << "»: " << f.Text().toStdString();
        if (list != nullptr)
            ARead(f, list);
        f.Press(QStringLiteral("Закрыть"));
    });
    ASSERT_TRUE(
        MenuCommand({QStringLiteral("Проект"), QStringLiteral("Сводный отчет – расчет пожарного риска")}));
}

} // namespace

class TRiskPageWalk : public TUserWalk {};

TEST_F(TRiskPageWalk, TheHeatFluxFirstIsTheMostDangerousFactorAndTheWheelLeavesIt)
{
    CurrentWalk() = QStringLiteral("самый опасный фактор пожара");
    const QString room = QStringLiteral("Зал заседаний");
    const QString scenario = QStringLiteral("Пожар в зале");
    PublicBuildingToFire(room, DocumentsFile(QStringLiteral("Тепловой поток.fmt")), scenario);
    LowCriticalHeatFlux();
    CalculationPoint();
    ZoneCalculationAgain();
    Step(QStringLiteral("вид сети эвакуации"),
         [] { ASSERT_TRUE(ToolButton(QStringLiteral("act_ViewHollant"))); });
    FlowCalculation();

    Step(QStringLiteral("страница риска: тепловой поток"), [&] {
        QString shown;
        OnRiskPage(scenario, [&](TForm &, QComboBox *list) { shown = list->currentText(); });
        EXPECT_EQ(shown.toStdString(), HeatFlux.toStdString());
    });

    Step(QStringLiteral("колесо мыши над закрытым списком"), [&] {
        QString before, after;
        bool focused = true, overList = false;
        OnRiskPage(scenario, [&](TForm &f, QComboBox *list) {
            before = list->currentText();
            // The user scrolls the page down with the wheel, the mouse resting in the column of the
            // list, until the list comes under the mouse, and turns the wheel on over it.
            QWidget *top = f.Widget();
            const auto under = [top](QPoint AGlobal) { return top->childAt(top->mapFromGlobal(AGlobal)); };
            QScrollArea *area = nullptr;
            for (QWidget *w = list->parentWidget(); w != nullptr && area == nullptr; w = w->parentWidget())
                area = qobject_cast<QScrollArea *>(w);
            ASSERT_NE(area, nullptr);
            QWidget *port = area->viewport();
            const QPoint mouse(port->mapFromGlobal(list->mapToGlobal(list->rect().center())).x(),
                               port->height() * 2 / 3);
            for (int i = 0; i < 60; ++i) {
                QWidget *at = under(port->mapToGlobal(mouse));
                if (at == list || list->isAncestorOf(at)) {
                    overList = true;
                    break;
                }
                const int was = area->verticalScrollBar()->value();
                TurnWheel(port, mouse, -1);
                Settle(10);
                if (area->verticalScrollBar()->value() == was)
                    break;
            }
            if (!overList && !list->visibleRegion().isEmpty())
                overList = true; // the page ends before the list reaches the mouse: the mouse goes to it
            if (overList) {
                const QPoint onList = list->mapFromGlobal(port->mapToGlobal(mouse));
                TurnWheel(list, list->rect().contains(onList) ? onList : list->rect().center(), -3);
            }
            Settle(50);
            after = list->currentText();
            focused = list->hasFocus();
        });
        EXPECT_TRUE(overList) << "список не попал под мышь";
        EXPECT_EQ(before.toStdString(), HeatFlux.toStdString());
        EXPECT_EQ(after.toStdString(), HeatFlux.toStdString()) << "колесо мыши изменило значение списка";
        EXPECT_FALSE(focused) << "колесо мыши дало списку фокус";
    });

    Step(QStringLiteral("сохранение и снова страница риска"), [&] {
        ASSERT_TRUE(MenuCommand({QStringLiteral("Файл"), QStringLiteral("Сохранить")}));
        ASSERT_TRUE(SaveEnded());
        QString shown;
        OnRiskPage(scenario, [&](TForm &, QComboBox *list) { shown = list->currentText(); });
        EXPECT_EQ(shown.toStdString(), HeatFlux.toStdString());
    });
}

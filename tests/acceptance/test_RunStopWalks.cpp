// Stopping a background zone run from its window, as the user does: «Закрыть» and Esc ask the same
// question, «Нет» lets the run go on, «Да» to Esc stops it and the window goes; all the while the
// project tree shows the percentage the window shows.
#include "acceptance/UserDriver.h"
#include "acceptance/WalkSteps.h"

#include <QAbstractButton>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

using namespace Acceptance;
using namespace WalkSteps;

namespace {

const QString RunWindowTitle = QStringLiteral("расчет времени ОФП");
const QString StopQuestion = QStringLiteral("Вы действительно хотите прервать расчет?");

QProgressBar *Bar(QWidget *AWindow)
{
    return AWindow ? AWindow->findChild<QProgressBar *>() : nullptr;
}

// The percentage and the status the tree shows beside the scenario ("" while running); -1 when
// it shows none.
int TreePercent(const QString &AScenario, QString *AStatus = nullptr)
{
    QTreeWidgetItem *node = TreeItem(AScenario);
    if (node == nullptr)
        return -1;
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("\\((\\d+)%( [^)]*)?\\)$")).match(node->text(0));
    if (!m.hasMatch())
        return -1;
    if (AStatus)
        *AStatus = m.captured(2).trimmed();
    return m.captured(1).toInt();
}

// The step the window shows right of "Текущая итерация:"; -1 when none.
qlonglong IterationShown(QWidget *AWindow)
{
    const QList<QLabel *> labels = AWindow->findChildren<QLabel *>();
    QLabel *caption = nullptr;
    for (QLabel *l : labels)
        if (l->text() == QStringLiteral("Текущая итерация:"))
            caption = l;
    if (caption == nullptr)
        return -1;
    QLabel *value = nullptr;
    for (QLabel *l : labels)
        if (l->isVisible() && l->geometry().center().y() == caption->geometry().center().y() &&
            l->x() > caption->x() && (value == nullptr || l->x() < value->x()))
            value = l;
    bool ok = false;
    const qlonglong step = value ? value->text().toLongLong(&ok) : -1;
    return ok ? step : -1;
}

// Where the user's keys go in the run's window.
QWidget *KeyTarget(QWidget *AWindow)
{
    QWidget *focus = AWindow->focusWidget();
    return focus ? focus : AWindow;
}

} // namespace

class TRunStopWalk : public TUserWalk {};

TEST_F(TRunStopWalk, EscOnTheZoneRunWindowAsksAsCloseDoesAndStopsTheRun)
{
    CurrentWalk() = QStringLiteral("остановка расчета ОФП клавишей Esc");
    const QString room = QStringLiteral("Склад");
    const QString scenario = QStringLiteral("Пожар на складе");
    RoomsToFireRoom(room, DocumentsFile(QStringLiteral("Остановка расчета.fmt")), scenario);

    // A run that goes on through the walk on a fast machine, and whose percentage moves on a slow
    // one.
    Step(QStringLiteral("время моделирования 7200 с: долгий расчет"), [&] {
        Answer(QStringLiteral("Параметры"), [=](TForm &f) {
            OpenTab(f.Widget(), QStringLiteral("Модель пожара"));
            OpenTab(f.Widget(), QStringLiteral("Начальные условия"));
            f.Type(QStringLiteral("Время моделирования"), QStringLiteral("7200"));
            f.Press(QStringLiteral("Принять"));
        });
        ASSERT_TRUE(MenuCommand({QStringLiteral("Проект"), QStringLiteral("Параметры проекта")}));
    });

    QWidget *window = nullptr;
    Step(QStringLiteral("расчет ОФП в фоне: дерево показывает процент окна"), [&] {
        ASSERT_TRUE(MenuCommand({QStringLiteral("Проект"), QStringLiteral("Расчет времени ОФП")}));
        ASSERT_TRUE(WaitFor([&] { return (window = Window(RunWindowTitle)) != nullptr; }, 20000))
            << "окно хода расчета не открылось";
        // The tree shows a figure from the window's first one on; read at moments when the program
        // is idle, both show the same.
        ASSERT_TRUE(WaitFor([&] { return TreePercent(scenario) >= 0; }, 20000))
            << "дерево не показывает процент расчета: " << TreeItem(scenario)->text(0).toStdString();
        for (int i = 0; i < 6; ++i) {
            Settle(300);
            QProgressBar *bar = Bar(window);
            ASSERT_NE(bar, nullptr);
            EXPECT_EQ(TreePercent(scenario), bar->value())
                << "окно: " << bar->value() << " %, дерево: " << TreeItem(scenario)->text(0).toStdString();
        }
    });

    QStringList closeBox, escBox;
    Step(QStringLiteral("«Закрыть», «Нет»: расчет идет дальше"), [&] {
        ASSERT_NE(window, nullptr);
        Answer(StopQuestion, [](TForm &box) { box.Press(QStringLiteral("Нет")); });
        TModalScript::Instance().TakeBoxTexts();
        QAbstractButton *close = nullptr;
        for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
            if (Plain(b->text()) == QStringLiteral("Закрыть"))
                close = b;
        ASSERT_NE(close, nullptr);
        Click(close, close->rect().center());
        Settle(100);
        closeBox = TModalScript::Instance().TakeBoxTexts();
        EXPECT_EQ(closeBox.size(), 1) << closeBox.join(QStringLiteral(" / ")).toStdString();
        EXPECT_TRUE(closeBox.join(QString()).contains(StopQuestion))
            << closeBox.join(QString()).toStdString();
        EXPECT_TRUE(window->isVisible()) << "окно хода расчета закрылось после «Нет»";
        QString status;
        EXPECT_LT(TreePercent(scenario, &status), 100);
        EXPECT_TRUE(status.isEmpty()) << status.toStdString();
    });

    Step(QStringLiteral("Esc, «Нет»: тот же вопрос, расчет идет дальше"), [&] {
        Answer(StopQuestion, [](TForm &box) { box.Press(QStringLiteral("Нет")); });
        const qlonglong before = IterationShown(window);
        KeyTo(KeyTarget(window), Qt::Key_Escape);
        Settle(100);
        escBox = TModalScript::Instance().TakeBoxTexts();
        EXPECT_EQ(escBox, closeBox) << "Esc спросил не то, что «Закрыть»";
        EXPECT_TRUE(window->isVisible());
        // The run goes on: the window's step keeps moving.
        EXPECT_TRUE(WaitFor([&] { return IterationShown(window) > before; }, 60000))
            << "расчет остановился после «Нет»";
    });

    Step(QStringLiteral("Esc, «Да»: расчет прерван, окно закрыто"), [&] {
        Answer(StopQuestion, [](TForm &box) { box.Press(QStringLiteral("Да")); });
        const int shown = Bar(window)->value();
        KeyTo(KeyTarget(window), Qt::Key_Escape);
        EXPECT_EQ(TModalScript::Instance().TakeBoxTexts(), closeBox);
        QString status;
        ASSERT_TRUE(WaitFor(
            [&] {
                TreePercent(scenario, &status);
                return !status.isEmpty();
            },
            30000))
            << "дерево не показало конец расчета: " << TreeItem(scenario)->text(0).toStdString();
        EXPECT_EQ(status, QStringLiteral("Прервано")) << TreeItem(scenario)->text(0).toStdString();
        const int percent = TreePercent(scenario);
        EXPECT_GE(percent, shown);
        EXPECT_LT(percent, 100);
        EXPECT_TRUE(WaitFor([] { return Window(RunWindowTitle) == nullptr; }, 5000))
            << "окно хода расчета осталось";
    });
}

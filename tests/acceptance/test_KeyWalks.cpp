// The keyboard of the main window, pressed as a user presses it: Alt+A, Alt+Z and Alt+G switch the
// plan's view and open no menu; every title of the menu bar, in every view, opens with Alt and the
// key of its underlined letter under a Latin layout (the key's Latin letter) and under the Russian
// one (the letter itself); the bar's own command "Параметры" answers its letter as the menus do.
#include "acceptance/UserDriver.h"
#include "acceptance/WalkSteps.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace Acceptance;
using namespace WalkSteps;

namespace {

// The standard Russian layout over the Latin keys, row by row.
const QString RussianRows = QStringLiteral("йцукенгшщзхъфывапролджэячсмитьбю");
const QString LatinRows = QStringLiteral("qwertyuiop[]asdfghjkl;'zxcvbnm,.");

// The key (Latin code) a letter of either layout is typed with; 0 when none.
int KeyOfLetter(QChar ALetter)
{
    const QChar lower = ALetter.toLower();
    qsizetype at = RussianRows.indexOf(lower);
    if (at < 0)
        at = LatinRows.indexOf(lower);
    if (at < 0)
        return 0;
    const QChar latin = LatinRows[at];
    return latin.isLetter() ? Qt::Key_A + (latin.unicode() - u'a') : latin.unicode();
}

// The letter a title shows underlined; null when none.
QChar Underlined(const QString &ATitle)
{
    const qsizetype at = ATitle.indexOf(QLatin1Char('&'));
    return at < 0 || at + 1 >= ATitle.size() ? QChar() : ATitle[at + 1];
}

// Where the user's keys go: the widget with the focus in the main window, else the plan.
QWidget *KeyTarget()
{
    QWidget *focus = QApplication::focusWidget();
    return focus && focus->window() == MainWindow() ? focus : PlanArea();
}

// Alt with the key of ALetter: under a Latin layout the key's Latin letter arrives, under the
// Russian one the letter itself.
void AltKey(QChar ALetter, bool ARussianLayout)
{
    QWidget *to = KeyTarget();
    if (!ARussianLayout) {
        QTest::keyClick(to, Qt::Key(KeyOfLetter(ALetter)), Qt::AltModifier);
        return;
    }
    const QChar lower = ALetter.toLower();
    const auto key = Qt::Key(lower.toUpper().unicode());
    QTest::sendKeyEvent(QTest::Press, to, key, QString(lower), Qt::AltModifier);
    QTest::sendKeyEvent(QTest::Release, to, key, QString(lower), Qt::AltModifier);
}

QMenu *OpenMenu()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *menu = qobject_cast<QMenu *>(w); menu && menu->isVisible())
            return menu;
    return nullptr;
}

// Escape until no menu is open and the bar has left its keyboard mode.
void CloseMenus()
{
    for (int i = 0; i < 3 && OpenMenu(); ++i) {
        QTest::keyClick(OpenMenu(), Qt::Key_Escape);
        Settle(20);
    }
    if (MainWindow()->menuBar()->activeAction())
        QTest::keyClick(MainWindow()->menuBar(), Qt::Key_Escape);
    Settle(20);
}

// The entries of the bar's menu captioned ATitle as shown, accelerator marks removed.
QStringList MenuEntries(const QString &ATitle)
{
    QStringList entries;
    for (QAction *a : MainWindow()->menuBar()->actions())
        if (a->isVisible() && a->menu() && Plain(a->text()) == ATitle)
            for (QAction *item : a->menu()->actions())
                if (item->isVisible() && !item->isSeparator())
                    entries << Plain(item->text()).section(QLatin1Char('\t'), 0, 0);
    return entries;
}

// The view the menu bar shows: its "Элементы" menu is the fire plan's or the network's, or absent.
QString ShownView()
{
    const QStringList elements = MenuEntries(QStringLiteral("Элементы"));
    if (elements.isEmpty())
        return QStringLiteral("всё");
    if (elements.contains(QStringLiteral("Помещение")))
        return QStringLiteral("пожар");
    if (elements.contains(QStringLiteral("Вход")))
        return QStringLiteral("эвакуация");
    return elements.join(QStringLiteral(", "));
}

} // namespace

class TKeyWalk : public TUserWalk {};

TEST_F(TKeyWalk, ViewKeysSwitchTheViewAndEveryMenuOpensWithAltAndItsLetterUnderBothLayouts)
{
    CurrentWalk() = QStringLiteral("клавиши главного окна");
    NewProject();
    const struct {
        Qt::Key Key;
        QString View;
    } views[] = {
        {Qt::Key_Z, QStringLiteral("пожар")},
        {Qt::Key_G, QStringLiteral("эвакуация")},
        {Qt::Key_A, QStringLiteral("всё")},
    };
    for (const auto &view : views) {
        Step(QStringLiteral("Alt+") + QChar(char16_t(view.Key)) + QStringLiteral(": вид «") + view.View +
                 QStringLiteral("»"),
             [&] {
                 Click(PlanArea(), QPoint(40, 40));
                 QTest::keyClick(KeyTarget(), view.Key, Qt::AltModifier);
                 Settle(50);
                 EXPECT_EQ(ShownView(), view.View);
                 EXPECT_EQ(OpenMenu(), nullptr)
                     << "клавиша вида открыла меню «" << Plain(OpenMenu()->title()).toStdString() << "»";
                 CloseMenus();
             });

        for (const bool russian : {false, true}) {
            const QString layout = russian ? QStringLiteral("русская раскладка") : QStringLiteral("латиница");
            Step(QStringLiteral("вид «") + view.View + QStringLiteral("», ") + layout +
                     QStringLiteral(": Alt и буква каждого меню"),
                 [&] {
                     QStringList titles;
                     for (QAction *a : MainWindow()->menuBar()->actions())
                         if (a->isVisible())
                             titles << a->text();
                     ASSERT_GE(titles.size(), 8) << titles.join(QStringLiteral(" | ")).toStdString();
                     for (const QString &title : titles) {
                         const QString plain = Plain(title);
                         const QChar letter = Underlined(title);
                         ASSERT_FALSE(letter.isNull()) << "у «" << plain.toStdString() << "» нет буквы";
                         ASSERT_NE(KeyOfLetter(letter), 0) << plain.toStdString();
                         QMenu *menu = nullptr;
                         for (QAction *a : MainWindow()->menuBar()->actions())
                             if (a->isVisible() && Plain(a->text()) == plain)
                                 menu = a->menu();
                         // The user works in the plan between the keys (and the window is the
                         // active one again once a menu has closed).
                         Click(PlanArea(), QPoint(40, 40));
                         if (menu == nullptr) {
                             // A command on the bar: its window opens and is closed again.
                             Answer(plain, [](TForm &f) { f.Press(QStringLiteral("Отменить|Отмена")); });
                             AltKey(letter, russian);
                             Settle(50);
                             continue;
                         }
                         AltKey(letter, russian);
                         EXPECT_TRUE(WaitFor([menu] { return menu->isVisible(); }, 1000))
                             << "Alt+" << QString(letter).toStdString() << " не открыло «"
                             << plain.toStdString() << "»";
                         EXPECT_EQ(ShownView(), view.View) << "буква меню переключила вид";
                         CloseMenus();
                     }
                 });
        }
    }
}

// The two dialog entries callers use by name: the HTML message and the check list. Both run
// through the window's prompts; the tests answer them through the recording prompts.
#include "base/u_UserPrompts.h"
#include "base/ui/DlgUtils.h"
#include "common/RecordingPrompts.h"

#include <QAction>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBrowser>
#include <gtest/gtest.h>

namespace {

// Compares captions without the "&" that marks a shortcut key; text() returns a copy, so the
// button keeps its own. A missing button is recorded as a non-fatal failure, and the handler goes
// on to return the dialog's unchanged result.
void PressButton(QWidget *AWindow, const QString &AText)
{
    for (auto *button : AWindow->findChildren<QPushButton *>())
        if (button->text().remove(QLatin1Char('&')) == AText) {
            button->click();
            return;
        }
    ADD_FAILURE() << "no button " << AText.toStdString();
}

// The menu entries are the grid's own actions, so triggering one runs its code without opening a
// menu.
void TriggerMenu(QTableWidget *AGrid, const QString &AText)
{
    for (QAction *action : AGrid->actions())
        if (action->text() == AText) {
            action->trigger();
            return;
        }
    ADD_FAILURE() << "no menu entry " << AText.toStdString();
}

} // namespace

TEST(ShowHtmlMessage, ShowsTheTextAndAnswersThePressedButton)
{
    TRecordingPrompts prompts;
    QString shown;
    QString press = QStringLiteral("Нет");
    // One handler serves all the cases below, because it reads press by reference each time a
    // dialog is run. It returns the dialog's result after the click, in place of a real modal
    // loop.
    prompts.OnRun<THtmlMessageDlg>([&](THtmlMessageDlg &ADialog) {
        shown = ADialog.Browser()->toPlainText();
        PressButton(&ADialog, press);
        return ADialog.result();
    });
    const struct {
        const char *Press;
        // The expected answer is the position of the pressed button in the comma-separated list,
        // counted from 0.
        int Expected;
    } cases[] = {{"Да", 0}, {"Нет", 1}, {"Отмена", 2}};
    for (const auto &c : cases) {
        press = QString::fromUtf8(c.Press);
        EXPECT_EQ(ShowHtmlMessage(nullptr, QStringLiteral("Риск"),
                                  QStringLiteral("<p><b>10<sup>-6</sup></b></p>"),
                                  QStringLiteral("Да,Нет,Отмена"), 0),
                  c.Expected)
            << c.Press;
        // Plain text drops the superscript markup, so 10<sup>-6</sup> reads as 10-6.
        EXPECT_EQ(shown, QStringLiteral("10-6"));
    }
    ASSERT_FALSE(prompts.Prompts.empty());
    EXPECT_EQ(prompts.Prompts.back().Caption, QStringLiteral("Риск"));

    // Closed without a button: negative.
    prompts.OnRun<THtmlMessageDlg>([](THtmlMessageDlg &ADialog) {
        ADialog.reject();
        return ADialog.result();
    });
    EXPECT_LT(ShowHtmlMessage(nullptr, QString(), QStringLiteral("x"), QStringLiteral("Ок")), 0);
}

TEST(SelectFromCheckList, OkReplacesTheListByTheCheckedRowsAndCancelKeepsIt)
{
    TRecordingPrompts prompts;
    const QStringList rows{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                           QStringLiteral("d")};
    QList<int> startChecked;
    struct TCase {
        const char *Case;
        const char *Menu; // nullptr: no menu entry
        QList<int> Click; // check cells clicked
        const char *Button;
        bool Expected;
        QList<int> After;
    };
    // Rows 0 and 2 start checked. In "toggled" the click on 0 clears it and the click on 1 sets
    // it, leaving 1 and 2. An accepted list comes back ascending, while a cancelled one keeps its
    // original order 2, 0 although "select all" had already changed the dialog.
    const TCase cases[] = {
        {"as it starts", nullptr, {}, "ОК", true, {0, 2}},
        {"select all", "Выбрать все", {}, "ОК", true, {0, 1, 2, 3}},
        {"clear then one", "Очистить выбор", {3}, "ОК", true, {3}},
        {"toggled", nullptr, {0, 1}, "ОК", true, {1, 2}},
        {"cancel", "Выбрать все", {}, "Отмена", false, {2, 0}},
    };
    for (const TCase &c : cases) {
        prompts.OnRun<TGridMessageDlg>([&](TGridMessageDlg &ADialog) {
            startChecked = ADialog.CheckedRows();
            // The menu entry has to run before the clicks: "clear then one" ends with row 3 only
            // because the clearing comes first.
            if (c.Menu != nullptr)
                TriggerMenu(ADialog.Grid(), QString::fromUtf8(c.Menu));
            // Emitting the grid's signal takes the same path as a mouse click; column 0 holds the
            // check cells.
            for (int row : c.Click)
                emit ADialog.Grid()->cellClicked(row, 0);
            PressButton(&ADialog, QString::fromUtf8(c.Button));
            return ADialog.result();
        });
        QList<int> selected{2, 0};
        EXPECT_EQ(SelectFromCheckList(nullptr, QStringLiteral("Выбор"), rows, {120}, QStringLiteral("Имя"),
                                      selected),
                  c.Expected)
            << c.Case;
        EXPECT_EQ(startChecked, (QList<int>{0, 2})) << c.Case << ": the rows of the list start checked";
        EXPECT_EQ(selected, c.After) << c.Case;
    }
}

// Every box stands over the window the user acted in: a box asked over a window under the open
// modal one (a results window kept on top, a property dialog) comes up over that modal window, or
// the user could neither see nor answer it.
#include "base/u_UserPrompts.h"
#include "base/ui/u_WindowPrompts.h"
#include "common/WindowPromptsScope.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct TWindows {
    QMainWindow Main;
    // A window kept on top of the others, opened from the main one, and a dialog opened from it.
    QDialog Results{&Main, Qt::WindowStaysOnTopHint};
    QLineEdit *Field = new QLineEdit(&Results);
    QDialog Inner{&Results};
    // A window of its own, not opened from the results.
    QDialog Other{&Main};

    TWindows()
    {
        Main.show();
        Results.setWindowModality(Qt::ApplicationModal);
    }
};

} // namespace

TEST(PromptOwner, ABoxAskedUnderTheOpenModalWindowGoesOverItAndOneAskedInsideItStays)
{
    TWindows w;
    // No modal window: the box stands over the window asked for, or the active one.
    EXPECT_EQ(PromptOwner(&w.Main), &w.Main);

    w.Results.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &w.Results);
    const struct {
        const char *What;
        QWidget *Asked;
        QWidget *Owner;
    } cases[] = {
        {"the main window under the results", &w.Main, &w.Results},
        {"a window not opened from the results", &w.Other, &w.Results},
        {"no window", nullptr, &w.Results},
        {"the results window itself", &w.Results, &w.Results},
        {"a field of the results window", w.Field, w.Field},
        {"a dialog opened from the results window", &w.Inner, &w.Inner},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PromptOwner(c.Asked), c.Owner) << c.What;
    w.Results.hide();
}

// The window's own message box, asked over the main window while the results window is open, is
// a child of the results window: the window system keeps it on top of that window.
TEST(PromptOwner, TheMessageBoxOfAReportCommandIsTheResultsWindowsChild)
{
    const TWindowPromptsScope prompts;
    TWindows w;
    w.Results.show();
    QPointer<QWidget> parent;
    QString text;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        parent = box->parentWidget();
        text = box->text();
        box->accept();
    });
    UserPrompts().Message(&w.Main, TPromptIcon::Critical, QString(), QStringLiteral("Отчет не сохранен"));
    EXPECT_EQ(text, QStringLiteral("Отчет не сохранен"));
    EXPECT_EQ(parent.data(), &w.Results);
    w.Results.hide();
}

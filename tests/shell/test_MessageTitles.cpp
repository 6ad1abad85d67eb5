// Message boxes that their caller gives no caption carry the program's title, never the bare
// application name ("quorvantile") that the window system would show otherwise.
#include "base/u_Version.h"
#include "base/ui/u_WindowPrompts.h"

#include <QApplication>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Shows the box through AShow and answers the title it had, closing it.
QString TitleOfBoxShownBy(const std::function<void()> &AShow)
{
    QString title = QStringLiteral("<нет окна>");
    QTimer::singleShot(0, [&title] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            box->done(0);
        }
    });
    AShow();
    return title;
}

} // namespace

TEST(MessageTitles, BoxesWithoutACaptionCarryTheProgramsTitle)
{
    // The window's own prompts, as the start-up installs them.
    TWindowPrompts window;
    IUserPrompts *const before = CurrentUserPrompts();
    SetUserPrompts(&window);
    const auto restore = qScopeGuard([before] { SetUserPrompts(before); });
    const std::pair<const char *, std::function<void()>> shows[] = {
        {"information",
         [] {
             UserPrompts().Message(nullptr, TPromptIcon::Information, QString(), QStringLiteral("Текст"));
         }},
        {"warning",
         [] { UserPrompts().Message(nullptr, TPromptIcon::Warning, QString(), QStringLiteral("Текст")); }},
        {"plain",
         [] { UserPrompts().Message(nullptr, TPromptIcon::NoIcon, QString(), QStringLiteral("Текст")); }},
        {"question",
         [] {
             UserPrompts().Question(nullptr, TPromptIcon::Question, QString(), QStringLiteral("Текст"),
                                    pbYes | pbNo, pbNone);
         }},
    };
    for (const auto &[name, show] : shows) {
        SCOPED_TRACE(name);
        EXPECT_EQ(TitleOfBoxShownBy(show), QvApplicationTitle());
    }
    EXPECT_TRUE(QvApplicationTitle().startsWith(QStringLiteral("Quorvantile - Расчет пожарного риска - ")));
}

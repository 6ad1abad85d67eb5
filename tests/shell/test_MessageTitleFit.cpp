// A message box with a short text is still wide enough for the window system to write the
// program's title whole ("Quorvantile - Расчет пожарного риска - 1.0.0.0"), beside the icon and
// the buttons of the title bar: the zone run's warnings are such boxes.
#include "ShellFixture.h"

#include "base/u_Version.h"
#include "base/ui/u_WindowPrompts.h"
#include "project/u_FireModel_Scenario.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTimer>

namespace {

struct TShownBox {
    QString Title;
    QString Text;
    int Width = 0;
};

// The first message box ARun shows: its title, text and width as shown; closed at once.
TShownBox FirstBoxShownBy(const std::function<void()> &ARun)
{
    TShownBox seen;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&seen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible())
            return;
        if (seen.Title.isEmpty()) {
            seen.Title = box->windowTitle();
            seen.Text = box->text();
            seen.Width = box->width();
        }
        box->done(QMessageBox::Cancel);
    });
    timer.start();
    ARun();
    return seen;
}

// What a title bar needs at least: the title in a bold font and room for its icon and buttons.
int TitleBarNeeds(const QString &ATitle)
{
    QFont bold = QApplication::font();
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(ATitle) + 3 * 32 + 24;
}

} // namespace

class TMessageTitleFit : public TShellTest {};

TEST_F(TMessageTitleFit, TheZoneRunsWarningIsWideEnoughForTheProgramsTitle)
{
    Start();
    TWindowPrompts window;
    IUserPrompts *const before = CurrentUserPrompts();
    SetUserPrompts(&window);
    const auto restore = qScopeGuard([before] { SetUserPrompts(before); });
    Window().show();

    // The fire-hazard run of a scenario of a project never saved: the run refuses in a box that
    // carries no caption of its own.
    TFMScenario &project = *Window().FireModelScenario();
    project.AddNewModel(0, true, -1, -1);
    project.SetActiveModelIndex(1);
    Act("act_ViewOvindra")->trigger();
    const TShownBox warning = FirstBoxShownBy([&] { Act("acXqCalcInThread")->trigger(); });
    ASSERT_EQ(warning.Text, QStringLiteral("Перед расчетом необходимо сохранить проект"));
    EXPECT_EQ(warning.Title, QvApplicationTitle());
    EXPECT_GE(warning.Width, TitleBarNeeds(warning.Title));

    // Any box of the prompts, a question with a one-word text and a caption of its own alike.
    const TShownBox question = FirstBoxShownBy([] {
        UserPrompts().Question(nullptr, TPromptIcon::Question, QStringLiteral("Предупреждение"),
                               QStringLiteral("Продолжить?"), pbYes | pbNo, pbNo);
    });
    EXPECT_EQ(question.Title, QStringLiteral("Предупреждение"));
    EXPECT_GE(question.Width, TitleBarNeeds(question.Title));
}

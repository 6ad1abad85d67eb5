// The calculation progress window: stop requests, shown figures, closing and modality.
#include "base/ui/u_progress.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Answers the stop question with AButton once it is up.
void AnswerStopQuestion(QMessageBox::StandardButton AButton, bool *AAsked = nullptr)
{
    auto *timer = new QTimer;
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [=] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box || ++*ticks > 500) {
            timer->stop();
            timer->deleteLater();
        }
        if (box) {
            if (AAsked)
                *AAsked = box->text() == QStringLiteral("Вы действительно хотите прервать расчет?") &&
                          box->windowTitle() == QStringLiteral("Внимание!");
            box->button(AButton)->click();
        }
    });
    timer->start(10);
}

TXqProgressData Report(int iteration, int iterAll, int modelTime = 0, uint32_t start = 0, uint32_t now = 0)
{
    TXqProgressData d;
    d.Iteration = iteration;
    d.IterAll = iterAll;
    d.ModelTimeSeconds = modelTime;
    d.StartTickCount = start;
    d.CurrentTickCount = now;
    return d;
}

} // namespace

TEST(Tf_progress, ShowsTheReportWhileVisibleOnly)
{
    Tf_progress form;
    TXqProgressSender sender;
    form.MathProgress(&sender, Report(5, 10, 42));
    EXPECT_EQ(form.TextIter->text(), QStringLiteral("0")); // hidden: nothing shown

    form.show();
    form.MathProgress(&sender, Report(1, 200, 3, 1000, 2000));
    EXPECT_EQ(form.ProgressBar->value(), 0); // 0.5 % rounds to the even 0
    EXPECT_EQ(form.TextIter->text(), QStringLiteral("1"));
    EXPECT_EQ(form.TextTime->text(), QStringLiteral("3"));
    EXPECT_EQ(form.TextIterAll->text(), QStringLiteral("200"));
    EXPECT_TRUE(form.lblLeft->text().isEmpty()); // times from the second iteration on

    form.MathProgress(&sender, Report(50, 200, 30, 1000, 61000));
    EXPECT_EQ(form.ProgressBar->value(), 25);
    EXPECT_EQ(form.lblLeft->text(), QStringLiteral("01:00"));
    EXPECT_EQ(form.lblAll->text(), QStringLiteral("04:00"));
    EXPECT_EQ(form.lblRemainsTime->text(), QStringLiteral("03:00"));

    // A run without steps shows 0 %, never a division by zero.
    form.MathProgress(&sender, Report(3, 0, 1, 1000, 2000));
    EXPECT_EQ(form.ProgressBar->value(), 0);
    EXPECT_FALSE(sender.FIsStopCalc);
    // Missing sender: nothing at all.
    form.MathProgress(nullptr, Report(7, 10));
    EXPECT_EQ(form.TextIter->text(), QStringLiteral("3"));
}

TEST(Tf_progress, StopRequestReachesTheSenderAndStaysSet)
{
    Tf_progress form;
    form.show();
    bool asked = false;
    AnswerStopQuestion(QMessageBox::No, &asked);
    form.Button1->click();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.IsStopCalc());

    AnswerStopQuestion(QMessageBox::Yes);
    form.close();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.IsStopCalc());

    TXqProgressSender sender;
    form.MathProgress(&sender, Report(2, 10));
    EXPECT_TRUE(sender.FIsStopCalc);
    // Showing the window again clears its own flag but never the model's.
    form.show();
    EXPECT_FALSE(form.IsStopCalc());
    form.MathProgress(&sender, Report(3, 10));
    EXPECT_TRUE(sender.FIsStopCalc);
}

TEST(Tf_progress, HiddenWindowClosesWithoutAskingAndSetsTheFlag)
{
    Tf_progress form;
    form.close();
    EXPECT_TRUE(form.IsStopCalc());
}

TEST(Tf_progress, ForegroundWindowIsModalOverItsOwnerAndMinimisesIt)
{
    QMainWindow main;
    main.show();
    Tf_progress startup(&main, true);
    Tf_progress background;
    EXPECT_FALSE(startup.IsInThread());
    EXPECT_TRUE(background.IsInThread());
    EXPECT_EQ(startup.windowModality(), Qt::WindowModal);
    EXPECT_EQ(background.windowModality(), Qt::NonModal);

    startup.show();
    EXPECT_EQ(QApplication::activeModalWidget(), &startup);
    startup.btMinimize->click();
    EXPECT_TRUE(main.isMinimized());

    background.show();
    background.btMinimize->click();
    EXPECT_FALSE(background.isVisible());
    EXPECT_FALSE(background.IsStopCalc());
    startup.hide();
}

TEST(Tf_progress, NestedReportDoesNotPumpEventsAgain)
{
    QMainWindow main;
    Tf_progress form(&main, true);
    form.show();
    TXqProgressSender sender;
    bool insideNested = false;
    bool laterRanInsideNested = false;
    bool laterRan = false;
    QTimer::singleShot(0, &form, [&] {
        insideNested = true;
        QTimer::singleShot(0, &form, [&] {
            laterRan = true;
            laterRanInsideNested = insideNested;
        });
        form.MathProgress(&sender, Report(2, 10));
        insideNested = false;
    });
    for (int i = 0; i < 5 && !laterRan; ++i)
        form.MathProgress(&sender, Report(1, 10));
    EXPECT_TRUE(laterRan);
    EXPECT_FALSE(laterRanInsideNested);
    form.hide();
}

TEST(Tf_progress, WindowRendersToPng)
{
    Tf_progress form;
    form.show();
    TXqProgressSender sender;
    form.MathProgress(&sender, Report(120, 600, 6, 0, 12000));
    const QImage shot = form.grab().toImage();
    EXPECT_FALSE(shot.isNull());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Вычисление..."));
}

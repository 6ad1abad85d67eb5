// The calculation progress window: stop requests, shown figures, closing, modality, and the
// foreground wait for a run on a worker.
#include "base/ui/u_progress.h"

#include "base/u_BackgroundRun.h"
#include "common/WindowPromptsScope.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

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

TProgressData Report(int iteration, int iterAll, int modelTime = 0, uint32_t start = 0, uint32_t now = 0)
{
    TProgressData d;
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
    form.ShowProgress(Report(5, 10, 42));
    EXPECT_EQ(form.TextIter->text(), QStringLiteral("0")); // hidden: nothing shown

    form.show();
    form.ShowProgress(Report(1, 200, 3, 1000, 2000));
    EXPECT_EQ(form.ProgressBar->value(), 0); // 0.5 % rounds to the even 0
    EXPECT_EQ(form.TextIter->text(), QStringLiteral("1"));
    EXPECT_EQ(form.TextTime->text(), QStringLiteral("3"));
    EXPECT_EQ(form.TextIterAll->text(), QStringLiteral("200"));
    EXPECT_TRUE(form.lblLeft->text().isEmpty()); // times from the second iteration on

    form.ShowProgress(Report(50, 200, 30, 1000, 61000));
    EXPECT_EQ(form.ProgressBar->value(), 25);
    EXPECT_EQ(form.lblLeft->text(), QStringLiteral("01:00"));
    EXPECT_EQ(form.lblAll->text(), QStringLiteral("04:00"));
    EXPECT_EQ(form.lblRemainsTime->text(), QStringLiteral("03:00"));

    // A run without steps shows 0 %, never a division by zero.
    form.ShowProgress(Report(3, 0, 1, 1000, 2000));
    EXPECT_EQ(form.ProgressBar->value(), 0);
    EXPECT_EQ(form.TextIter->text(), QStringLiteral("3"));
    EXPECT_FALSE(form.IsStopCalc());
}

TEST(Tf_progress, StopRequestReachesTheRunAndStaysSet)
{
    const TWindowPromptsScope prompts;
    Tf_progress form;
    TBackgroundRun run;
    form.Follow(run);
    form.show();
    bool asked = false;
    AnswerStopQuestion(QMessageBox::No, &asked);
    form.Button1->click();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.IsStopCalc());
    EXPECT_FALSE(run.StopRequested());

    AnswerStopQuestion(QMessageBox::Yes);
    form.close();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.IsStopCalc());
    EXPECT_TRUE(run.StopRequested());

    // Showing the window again clears its own flag but never the run's.
    form.show();
    EXPECT_FALSE(form.IsStopCalc());
    EXPECT_TRUE(run.StopRequested());
    form.hide();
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

TEST(Tf_progress, ShowingProgressNeverPumpsEvents)
{
    QMainWindow main;
    Tf_progress form(&main, true);
    form.show();
    bool ran = false;
    QTimer::singleShot(0, &form, [&] { ran = true; });
    form.ShowProgress(Report(2, 10));
    EXPECT_FALSE(ran);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);
    form.hide();
}

TEST(Tf_progress, WindowRendersToPng)
{
    Tf_progress form;
    form.show();
    form.ShowProgress(Report(120, 600, 6, 0, 12000));
    const QImage shot = form.grab().toImage();
    EXPECT_FALSE(shot.isNull());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Вычисление..."));
}

// A foreground run: the job works on a worker while the caller waits in the window's own loop,
// modal over the owner, with the progress shown as it arrives.
TEST(Tf_progress, ForegroundWaitShowsProgressAndHonoursAStop)
{
    const TWindowPromptsScope prompts;
    QMainWindow main;
    main.show();
    Tf_progress form(&main, true);
    TBackgroundRun run;
    std::atomic<int> reports{0};
    run.Start([&reports](TRunControl &AControl) {
        // Reports until stopped, as the zone model does once a second.
        for (int i = 1; !AControl.StopRequested(); ++i) {
            AControl.ReportProgress(Report(i, 1000000, i / 10));
            reports = i;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });

    bool modal = false;
    QString shownIteration;
    auto *poll = new QTimer(&form);
    QObject::connect(poll, &QTimer::timeout, [&] {
        if (form.TextIter->text() == QStringLiteral("0"))
            return; // nothing shown yet
        poll->stop();
        modal = QApplication::activeModalWidget() == &form;
        shownIteration = form.TextIter->text();
        AnswerStopQuestion(QMessageBox::Yes);
        form.close();
    });
    poll->start(5);

    form.WaitFor(run); // the job returns normally after the stop: a success
    EXPECT_TRUE(modal);
    EXPECT_GT(shownIteration.toInt(), 0);
    EXPECT_TRUE(run.StopRequested());
    EXPECT_TRUE(run.Succeeded());
    EXPECT_FALSE(form.isVisible());
    EXPECT_GE(reports.load(), shownIteration.toInt());
}

TEST(Tf_progress, ForegroundWaitEndsWithTheLastReportShownOrRaisesTheError)
{
    Tf_progress form;
    {
        TBackgroundRun run;
        run.Start([](TRunControl &AControl) {
            for (int i = 1; i <= 50; ++i)
                AControl.ReportProgress(Report(i, 50, i));
        });
        form.WaitFor(run);
        EXPECT_TRUE(run.Succeeded());
        EXPECT_EQ(form.TextIter->text(), QStringLiteral("50"));
        EXPECT_EQ(form.ProgressBar->value(), 100);
        EXPECT_FALSE(form.isVisible());
    }
    {
        TBackgroundRun run;
        run.Start([](TRunControl &) { throw EQvError(QStringLiteral("Ошибка: нет данных")); });
        try {
            form.WaitFor(run);
            ADD_FAILURE() << "no error";
        } catch (const EQvRunStopped &) {
            ADD_FAILURE() << "reported as a stop";
        } catch (const EQvError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Ошибка: нет данных"));
        }
        EXPECT_FALSE(form.isVisible());
    }
    {
        // A job that gives up on a stop raises the stop, not a plain error.
        TBackgroundRun run;
        run.Stop();
        run.Start([](TRunControl &AControl) { AControl.CheckStop(); });
        EXPECT_THROW(form.WaitFor(run), EQvRunStopped);
    }
}

// Esc on the window does what «Закрыть» does: the same question, «Нет» keeps the run, «Да» stops it.
TEST(Tf_progress, EscAsksTheStopQuestionAsCloseDoes)
{
    const TWindowPromptsScope prompts;
    Tf_progress form;
    TBackgroundRun run;
    form.Follow(run);
    form.show();
    const auto esc = [&form] {
        QWidget *to = form.focusWidget() ? form.focusWidget() : &form;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(to, &press);
    };
    bool asked = false;
    AnswerStopQuestion(QMessageBox::No, &asked);
    esc();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(run.StopRequested());

    asked = false;
    AnswerStopQuestion(QMessageBox::Yes, &asked);
    form.Button1->setFocus();
    esc();
    EXPECT_TRUE(asked);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(run.StopRequested());
}

// The run ends while the stop question is up: the window and the question's box (its child) stay
// until the question is answered, then the window goes, whatever the answer.
TEST(Tf_progress, WindowOfAnEndedRunGoesOnlyOnceItsQuestionIsAnswered)
{
    const TWindowPromptsScope prompts;
    for (const QMessageBox::StandardButton answer : {QMessageBox::Yes, QMessageBox::No}) {
        SCOPED_TRACE(answer == QMessageBox::Yes ? "Да" : "Нет");
        auto owned = std::make_unique<Tf_progress>();
        QPointer<Tf_progress> form = owned.get();
        form->show();
        bool disposedUnderQuestion = false;
        QTimer::singleShot(0, [&] {
            // The question is up: the run's end hands the window over.
            EXPECT_NE(qobject_cast<QMessageBox *>(QApplication::activeModalWidget()), nullptr);
            Tf_progress::Dispose(std::move(owned));
            disposedUnderQuestion = form != nullptr;
            AnswerStopQuestion(answer);
        });
        form->Button1->click();
        EXPECT_TRUE(disposedUnderQuestion) << "the window went with its question up";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(form, nullptr);
    }
    // Without a question the window goes at once.
    auto owned = std::make_unique<Tf_progress>();
    QPointer<Tf_progress> form = owned.get();
    Tf_progress::Dispose(std::move(owned));
    EXPECT_EQ(form, nullptr);
}

// A second close while the stop question is up («Закрыть», Esc, the window closed again or a close
// event sent to it) asks nothing more: the one question stays, and its answer decides. (Qt itself
// passes over close() of a window whose close is under way; a close event sent to the window
// reaches it, and the window's own guard answers it.)
TEST(Tf_progress, ASecondCloseWhileTheQuestionIsUpAsksNothingMore)
{
    const TWindowPromptsScope prompts;
    struct TSecondClose {
        const char *Name;
        std::function<void(Tf_progress &)> Close;
    };
    const TSecondClose seconds[] = {
        {"«Закрыть»", [](Tf_progress &AForm) { AForm.Button1->click(); }},
        {"Esc",
         [](Tf_progress &AForm) {
             QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QCoreApplication::sendEvent(AForm.focusWidget() ? AForm.focusWidget() : &AForm, &press);
         }},
        {"closed again", [](Tf_progress &AForm) { AForm.close(); }},
        {"a close event sent to it",
         [](Tf_progress &AForm) {
             QCloseEvent close;
             QCoreApplication::sendEvent(&AForm, &close);
         }},
    };
    for (const TSecondClose &second : seconds)
        for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
            SCOPED_TRACE(std::string(second.Name) + (answer == QMessageBox::Yes ? ", Да" : ", Нет"));
            Tf_progress form;
            TBackgroundRun run;
            form.Follow(run);
            form.show();
            // Every question box seen; the first is answered once the second close has come.
            QList<QPointer<QMessageBox>> asked;
            bool secondDone = false;
            QTimer answering;
            QObject::connect(&answering, &QTimer::timeout, [&] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                if (box == nullptr)
                    return;
                if (!asked.contains(box))
                    asked << box;
                if (box != asked.first()) {
                    box->button(QMessageBox::No)->click();
                } else if (!secondDone) {
                    secondDone = true;
                    // Away from this timer's own call, which a second question would hold.
                    QTimer::singleShot(0, &form, [&] { second.Close(form); });
                } else {
                    box->button(answer)->click();
                }
            });
            answering.start(5);
            form.Button1->click();
            answering.stop();
            EXPECT_TRUE(secondDone);
            EXPECT_EQ(asked.size(), 1) << "questions asked";
            EXPECT_EQ(form.isVisible(), answer == QMessageBox::No);
            EXPECT_EQ(run.StopRequested(), answer == QMessageBox::Yes);
        }
}

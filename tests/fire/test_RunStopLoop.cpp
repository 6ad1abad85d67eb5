// Background zone-model runs stopped at random moments, 84 times, as the user and the
// program stop them: «Закрыть» or Esc on the run's window with the real question answered after a
// random wait (the run may end while it is up), the quiet stop of an edit, and the stop of every
// run when the project closes. Each run either ends stopped, the project's description as it was
// and no result file left, or completes with its files; the window and the question are gone
// afterwards. Run under the sanitizers, a freed window, box or model shows as a report.
#include "fire/XqProcProject.h"

#include "base/ui/u_progress.h"
#include "common/WindowPromptsScope.h"
#include "fire/ui/uXqCalc.h"
#include "project/u_FireModelXml.h"
#include "zone/u_Ovindra.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <cmath>
#include <memory>
#include <mutex>
#include <random>

#include <pthread.h>
#include <sched.h>

namespace {

// How the run is stopped. The question of the window is answered after a random wait, or, for the
// "late" ways, only once the run has ended under it (the user answers after the run's last step).
enum class TStopWay { Close, Esc, CloseNo, CloseLate, EscLateNo, QuietStop, StopAll };

struct TWayInfo {
    const char *Name;
    bool ByWindow;   // the window's «Закрыть» or Esc, with the question
    bool Esc;        // by Esc rather than «Закрыть»
    bool Yes;        // «Да» to the question
    bool LateAnswer; // answered once the run has ended
};

TWayInfo Way(TStopWay AWay)
{
    switch (AWay) {
    case TStopWay::Close:
        return {"«Закрыть», «Да»", true, false, true, false};
    case TStopWay::Esc:
        return {"Esc, «Да»", true, true, true, false};
    case TStopWay::CloseNo:
        return {"«Закрыть», «Нет»", true, false, false, false};
    case TStopWay::CloseLate:
        return {"«Закрыть», «Да» after the run's end", true, false, true, true};
    case TStopWay::EscLateNo:
        return {"Esc, «Нет» after the run's end", true, true, false, true};
    case TStopWay::QuietStop:
        return {"quiet stop of an edit", false, false, false, false};
    case TStopWay::StopAll:
        return {"every run stopped as the project closes", false, false, false, false};
    }
    return {};
}

QMessageBox *StopQuestion()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w);
            box && box->isVisible() &&
            box->text() == QStringLiteral("Вы действительно хотите прервать расчет?"))
            return box;
    return nullptr;
}

// The worker of a background run works at the idle priority, which on a machine busy with other
// test programs waits for a free processor; the loop's runs take a normal share, the clock being
// read first on the worker.
void AtNormalPriority(TZoneMath &AZoneMath)
{
    AZoneMath.TickCount = [clock = AZoneMath.TickCount, first = std::make_shared<std::once_flag>()] {
        std::call_once(*first, [] {
            sched_param param{};
            pthread_setschedparam(pthread_self(), SCHED_OTHER, &param);
        });
        return clock();
    };
}

// What a save would write of the project, but for the moment of the save and the time of the
// program's file (which a build may change meanwhile).
QString Description(TFMScenario &AProject)
{
    return QString::fromUtf8(FMScenarioXmlBytes(&AProject))
        .replace(QRegularExpression(QStringLiteral(" (SaveDate|CreateDate)=\"[^\"]*\"")), QString());
}

// The first line where two descriptions differ, both ways.
QString FirstDifference(const QString &ABefore, const QString &AAfter)
{
    const QStringList a = ABefore.split(QLatin1Char('\n')), b = AAfter.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i)
        if (a.value(i) != b.value(i))
            return QStringLiteral("line %1 was «%2», is «%3»").arg(i + 1).arg(a.value(i), b.value(i));
    return QString();
}

int ProgressWindows()
{
    int count = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<Tf_progress *>(w))
            ++count;
    return count;
}

class TRunStopLoop : public ::testing::Test {
protected:
    // A 3-room project saved once, ATmodel seconds of model time at the finest step.
    struct TCase {
        TXqProcProject P;
        explicit TCase(int ATmodel)
        {
            const QString name = P.Dir.filePath(QStringLiteral("проект.fmt"));
            QFile file(name);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            P.Project->StoreSavedFileName(name);
            P.Scenario()->Ovindra()->XQOptions()->ModelParams.Tmodel = ATmodel;
            P.Scenario()->Ovindra()->XQOptions()->ModelParams.step = 0.0001;
        }
        QStringList ResultFiles()
        {
            const QString folder = QFileInfo(P.Project->GetXqResultFileName(P.Scenario())).absolutePath();
            return QDir(folder).entryList(QDir::Files | QDir::Hidden);
        }
    };

    // The model time that makes a run last about 40 ms here (sanitized builds are slower).
    static int TmodelForRun()
    {
        static const int tmodel = [] {
            TCase c(10);
            TXqCalcTask task(c.P.Scenario(), c.P.Project.get());
            task.OnPrepared = AtNormalPriority;
            QElapsedTimer elapsed;
            elapsed.start();
            EXPECT_TRUE(task.Start()) << c.P.Boxes.join(QLatin1Char(' ')).toStdString();
            EXPECT_TRUE(PumpEventsUntil([&] { return task.State() == stNone; }));
            const double ms = std::max<double>(1, double(elapsed.elapsed()));
            return std::max(1, int(std::lround(10 * 40 / ms)));
        }();
        return tmodel;
    }
};

TEST_F(TRunStopLoop, RunsStoppedAtRandomMomentsLeaveTheProjectAndTheWindowsWhole)
{
    const int tmodel = TmodelForRun();
    std::mt19937 random(20240611);
    const TStopWay ways[] = {TStopWay::Close,     TStopWay::Esc,       TStopWay::CloseNo, TStopWay::CloseLate,
                             TStopWay::EscLateNo, TStopWay::QuietStop, TStopWay::StopAll};
    int stopped = 0, completed = 0, endedUnderQuestion = 0;
    constexpr int Runs = 84; // 12 of each way
    for (int i = 0; i < Runs; ++i) {
        const TStopWay way = ways[size_t(i) % std::size(ways)];
        const TWayInfo info = Way(way);
        SCOPED_TRACE(QStringLiteral("run %1: %2").arg(i).arg(QString::fromUtf8(info.Name)).toStdString());
        TCase c(tmodel);
        const TWindowPromptsScope prompts; // the real question, over the case's recording prompts
        const QString description = Description(*c.P.Project);
        TXqCalcTaskDict dict;
        TXqCalcTask *task = dict.Add(c.P.Scenario(), c.P.Project.get());
        task->OnPrepared = AtNormalPriority;
        ASSERT_TRUE(task->Start());
        const QPointer<Tf_progress> window = task->FormProgress();
        ASSERT_NE(window, nullptr);

        // The stop comes within about the run's length; the answer to the question within as much
        // again, so that some runs end while the question is up.
        const int stopAt = std::uniform_int_distribution<int>(0, 50)(random);
        const int answerAfter = std::uniform_int_distribution<int>(0, 50)(random);
        const auto ended = [&] { return task == nullptr || task->State() == stNone; };
        bool asked = false;
        bool ranOutUnderQuestion = false;
        QTimer answer;
        answer.setSingleShot(true);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            QMessageBox *box = StopQuestion();
            if (box == nullptr || (info.LateAnswer && !ended())) {
                answer.start(1);
                return;
            }
            asked = true;
            ranOutUnderQuestion = ended();
            box->button(info.Yes ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        QTimer stop; // goes with the run when it ended first
        stop.setSingleShot(true);
        QObject::connect(&stop, &QTimer::timeout, [&] {
            if (info.ByWindow) {
                if (!window)
                    return; // the run ended first: nothing to close
                answer.start(answerAfter);
                if (info.Esc) {
                    QWidget *focus = window->focusWidget() ? window->focusWidget() : window.data();
                    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                    QCoreApplication::sendEvent(focus, &press);
                } else {
                    window->Button1->click();
                }
            } else if (way == TStopWay::QuietStop) {
                dict.StopProcess(c.P.Scenario(), true);
            } else {
                dict.StopAllProcessesAndWait();
                task = nullptr;
            }
        });
        stop.start(stopAt);
        ASSERT_TRUE(PumpEventsUntil([&] {
            return (task == nullptr || task->State() == stNone) && !answer.isActive() &&
                   StopQuestion() == nullptr;
        })) << "the run or its question did not end";
        // Once more, for a window freed after its question.
        ASSERT_TRUE(PumpEventsUntil([] { return ProgressWindows() == 0; })) << "the run's window stays";
        EXPECT_EQ(window, nullptr);
        if (ranOutUnderQuestion)
            ++endedUnderQuestion;

        const bool kept = !c.P.Scenario()->Ovindra()->XqResultInfo()->IsEmpty();
        if (kept) {
            // Completed before any stop reached it: both files, nothing half-written beside them.
            ++completed;
            EXPECT_EQ(c.ResultFiles().size(), 2) << c.ResultFiles().join(QLatin1Char(' ')).toStdString();
            if (task) {
                EXPECT_FALSE(task->IsError()) << task->FErrorMessage.toStdString();
                EXPECT_EQ(task->ProgressData().ProgressAsProcent(), 100);
            }
        } else {
            ++stopped;
            const QString after = Description(*c.P.Project);
            EXPECT_TRUE(after == description) << FirstDifference(description, after).toStdString();
            EXPECT_TRUE(c.ResultFiles().isEmpty()) << c.ResultFiles().join(QLatin1Char(' ')).toStdString();
            if (task) {
                EXPECT_FALSE(task->IsError()) << task->FErrorMessage.toStdString();
            }
        }
        if (info.ByWindow && !info.Yes && asked) {
            EXPECT_TRUE(kept) << "«Нет» let the run go on to its end";
        }
        dict.RemoveTerminated();
        EXPECT_EQ(dict.Count(), 0);
        if (::testing::Test::HasFailure())
            break;
    }
    // The loop met both ends of the race.
    EXPECT_GE(stopped, Runs / 10) << stopped << " stopped, " << completed << " completed";
    EXPECT_GT(completed, 0) << stopped << " stopped, " << completed << " completed";
    EXPECT_GE(endedUnderQuestion, Runs / 7) << "the runs answered late did not end under the question";
    std::printf("%d runs stopped, %d completed, %d ended while the stop question was up\n", stopped,
                completed, endedUnderQuestion);
}

} // namespace

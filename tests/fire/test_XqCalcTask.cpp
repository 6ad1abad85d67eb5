// Background zone-model runs on a real 3-room project: a completed run writes its files and fills
// the plan, a stopped or failed one writes nothing, a plan edited during the run keeps its values,
// and the task table frees finished tasks and stops every running one.
#include "fire/XqProcProject.h"

#include "base/ui/u_progress.h"
#include "fire/uZoneMathResultStreamSerializer.h"
#include "fire/u_XQ_ProcCore.h"
#include "fire/ui/uXqCalc.h"
#include "project/u_OvindraXml.h"
#include "zone/u_Ovindra.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <memory>

namespace {

// Fixture with a fresh project per test. The tests start calculation tasks that work on another
// thread, while the end of a run is delivered through this thread's event queue. A test therefore
// has to pump events, usually through WaitEnd, before it can look at final files or plan values.
class TXqCalcTaskTest : public ::testing::Test {
protected:
    // A member, so it outlives the tasks and tables local to a test body, which are handed
    // pointers to the project and its scenario.
    TXqProcProject P;

    TGraphicXQ *Plan(TFireModel *AModel = nullptr) { return (AModel ? AModel : P.Scenario())->Ovindra(); }
    QString ResultFile(TFireModel *AModel = nullptr)
    {
        return P.Project->GetXqResultFileName(AModel ? AModel : P.Scenario());
    }
    QString ShortFile(TFireModel *AModel = nullptr)
    {
        return P.Project->GetXqResultShortXmlFileName(AModel ? AModel : P.Scenario());
    }
    QStringList ResultFolderFiles()
    {
        return QDir(QFileInfo(ResultFile()).absolutePath()).entryList(QDir::Files);
    }
    // Gives the project a saved file name, without which Start refuses the run. The file itself
    // stays empty. A failed ASSERT here leaves only this helper, so the calling test still goes
    // on.
    void MarkSaved()
    {
        const QString name = P.Dir.filePath(QStringLiteral("проект.fmt"));
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        P.Project->StoreSavedFileName(name);
    }
    // 3600 s at 0.001 s per step is 3,600,000 steps, which keeps the run busy long enough for a
    // stop to reach it. Set it before Start.
    void MakeLong(TFireModel *AModel = nullptr)
    {
        Plan(AModel)->XQOptions()->ModelParams.Tmodel = 3600;
        Plan(AModel)->XQOptions()->ModelParams.step = 0.001;
    }
    // A copy of the values in the plan's room order, so a list taken before a run can be compared
    // with one taken after it.
    QList<double> RoomTimes()
    {
        QList<double> times;
        for (TGraphicRoom *room : Plan()->Rooms)
            times << room->Tofp();
        return times;
    }
    // Processes events until the task has ended; false after a minute.
    static bool WaitEnd(const TXqCalcTask &ATask)
    {
        QDeadlineTimer deadline(60000);
        while (ATask.State() != stNone && !deadline.hasExpired()) {
            // Delivers the queued end of the run. Sleeping alone would leave the state unchanged
            // until the deadline.
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        // Reads the state again instead of the deadline, so a task that ended on the very last
        // pass still counts as ended.
        return ATask.State() == stNone;
    }
};

TEST_F(TXqCalcTaskTest, CompletedRunWritesItsFilesAndFillsThePlan)
{
    MarkSaved();
    TXqCalcTask task(P.Scenario(), P.Project.get());
    ASSERT_TRUE(task.Start());
    EXPECT_EQ(task.State(), stProcess);
    ASSERT_NE(task.FormProgress(), nullptr);
    EXPECT_EQ(task.FormProgress()->windowTitle(),
              P.Scenario()->Name() + QStringLiteral(" - расчет времени ОФП"));
    EXPECT_TRUE(task.FormProgress()->IsInThread());
    // The digest is taken at the start, which is what lets the end of the run notice a plan edited
    // in between.
    EXPECT_EQ(task.FXqHash, GetXqHash(Plan()));
    ASSERT_TRUE(WaitEnd(task));

    EXPECT_FALSE(task.IsError()) << task.FErrorMessage.toStdString();
    EXPECT_EQ(task.FormProgress(), nullptr);
    EXPECT_EQ(task.ProgressData().Status, xqcsFinished);
    EXPECT_TRUE(QFileInfo(ShortFile()).isFile());
    EXPECT_TRUE(QFileInfo(ResultFile()).isFile());
    // nothing half-written stays behind
    EXPECT_EQ(ResultFolderFiles().size(), 2) << ResultFolderFiles().join(QLatin1Char(' ')).toStdString();
    for (double t : RoomTimes())
        EXPECT_GT(t, 0);
    EXPECT_FALSE(Plan()->XqResultInfo()->IsEmpty());
    // Filling the plan counts as a change to the project. The flag is cleared afterwards so that
    // the project is torn down as unmodified.
    EXPECT_TRUE(P.Project->NeedSave());
    P.Project->SetNeedSave(false);
}

TEST_F(TXqCalcTaskTest, WorkerWritesTheResultFileWhileTheGuiThreadWaits)
{
    MarkSaved();
    TXqCalcTask task(P.Scenario(), P.Project.get());
    ASSERT_TRUE(task.Start());
    // No event is processed here, so nothing of the end of the run can happen on this thread.
    const QString written = QFileInfo(ResultFile()).fileName() + QStringLiteral(".run.part");
    QDeadlineTimer deadline(60000);
    // Sleeps without pumping events on purpose: WaitEnd here would let the run finish, and the
    // partial file would be gone before it was seen.
    while (!ResultFolderFiles().contains(written) && !deadline.hasExpired())
        QThread::msleep(5);
    ASSERT_TRUE(ResultFolderFiles().contains(written))
        << ResultFolderFiles().join(QLatin1Char(' ')).toStdString();
    // The final names appear only after this thread has handled the end of the run, so until then
    // neither may exist.
    EXPECT_FALSE(QFileInfo(ResultFile()).exists());
    EXPECT_FALSE(QFileInfo(ShortFile()).exists());
    ASSERT_TRUE(WaitEnd(task));
    EXPECT_FALSE(task.IsError()) << task.FErrorMessage.toStdString();
    QStringList expected{QFileInfo(ResultFile()).fileName(), QFileInfo(ShortFile()).fileName()};
    QStringList files = ResultFolderFiles();
    // The expected names are listed by hand, so both lists are sorted to make the comparison
    // independent of order.
    expected.sort();
    files.sort();
    EXPECT_EQ(files, expected) << files.join(QLatin1Char(' ')).toStdString();
    // the file is the run's own: it loads back with the digest of the start
    TZoneMath loaded;
    TZoneMathResultStreamSerializer reader(&loaded);
    reader.LoadMetaFromFile(ResultFile());
    EXPECT_EQ(reader.FMeta.FGraphicXqHash, task.FXqHash);
    EXPECT_EQ(reader.FMeta.FRoomCount, Plan()->Rooms.Count());
}

TEST_F(TXqCalcTaskTest, ModelThatCannotBePreparedStartsNothing)
{
    // never saved: the checks refuse the run with their message
    TXqCalcTask task(P.Scenario(), P.Project.get());
    // MarkSaved is left out here, so Start returns false and the task stays idle without a
    // progress form.
    EXPECT_FALSE(task.Start());
    EXPECT_EQ(task.State(), stNone);
    EXPECT_EQ(task.FormProgress(), nullptr);
    // Comparing the whole list also proves that the message was shown just once.
    EXPECT_EQ(P.Boxes, QStringList{QStringLiteral("|Перед расчетом необходимо сохранить проект")});
}

TEST_F(TXqCalcTaskTest, UnsavedProjectGetsTheShortResultOnly)
{
    TZoneMath zoneMath;
    PrepareZoneMath(*Plan(), zoneMath);
    // Calculated directly on this thread, without a task, because Start would refuse an unsaved
    // project.
    ASSERT_TRUE(zoneMath.iCalc());
    SaveZoneResultStream(P.Scenario(), P.Project.get(), &zoneMath, GetXqHash(Plan()));
    EXPECT_FALSE(QFileInfo(ResultFile()).exists());
    SaveZoneShortXmlResult(P.Scenario(), P.Project.get(), &zoneMath);
    EXPECT_TRUE(QFileInfo(ShortFile()).isFile());
    EXPECT_EQ(ResultFolderFiles().size(), 1);
}

TEST_F(TXqCalcTaskTest, StoppedRunSavesNothing)
{
    MarkSaved();
    MakeLong();
    // Taken once for both passes: neither stopped run may change the times, so the same list
    // serves as the reference twice.
    const QList<double> times = RoomTimes();
    for (bool quiet : {true, false}) {
        SCOPED_TRACE(quiet ? "quiet" : "not quiet");
        TXqCalcTaskDict dict;
        TXqCalcTask *task = dict.Add(P.Scenario(), P.Project.get());
        // A scenario has one task in the table, so adding it again returns the existing one.
        EXPECT_EQ(dict.Add(P.Scenario(), P.Project.get()), task);
        ASSERT_TRUE(task->Start());
        // Stop only asks the run to end and returns at once. A quiet stop shows as stBreak
        // immediately, the other leaves stProcess until the run has ended.
        task->Stop(quiet);
        EXPECT_EQ(task->State(), quiet ? stBreak : stProcess);
        // still running: nothing to free
        dict.RemoveTerminated();
        ASSERT_EQ(dict.Count(), 1);
        ASSERT_TRUE(WaitEnd(*task));
        EXPECT_FALSE(task->IsError()) << task->FErrorMessage.toStdString();
        EXPECT_TRUE(ResultFolderFiles().isEmpty())
            << ResultFolderFiles().join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(RoomTimes(), times);
        EXPECT_TRUE(Plan()->XqResultInfo()->IsEmpty());
        // Frees the ended task, so the pointer must not be used after this call.
        dict.RemoveTerminated();
        EXPECT_EQ(dict.Count(), 0);
        EXPECT_FALSE(dict.HaveInProgress());
    }
}

TEST_F(TXqCalcTaskTest, FailureIsReportedWithItsIteration)
{
    MarkSaved();
    TXqCalcTask task(P.Scenario(), P.Project.get());
    // The run reads the clock about once a millisecond: the failure comes at the first reading
    // from step 120 on, and the message names that step.
    auto failedAt = std::make_shared<std::atomic<int>>(0);
    // Wraps the run's clock to throw from inside the calculation. The step number is atomic and
    // shared because the calculation thread writes it and the test reads it.
    task.OnPrepared = [failedAt](TZoneMath &AZoneMath) {
        // The original clock is copied first. Calling AZoneMath.TickCount inside the wrapper would
        // call the wrapper itself.
        const TZoneMath::TTickSource clock = AZoneMath.TickCount;
        AZoneMath.TickCount = [clock, failedAt, zm = &AZoneMath] {
            if (zm->Currstep >= 120) {
                failedAt->store(zm->Currstep);
                throw EQvError(QStringLiteral("сбой датчика"));
            }
            return clock();
        };
    };
    ASSERT_TRUE(task.Start());
    ASSERT_TRUE(WaitEnd(task));
    ASSERT_GE(failedAt->load(), 120);
    // The clock is not read on each step, so the failing step varies. With a first reading at step
    // 137, for example, 137 is stored and the message must name 137; anything up to 184 is
    // accepted.
    ASSERT_LE(failedAt->load(), 120 + 64);
    EXPECT_EQ(task.FErrorMessage, QStringLiteral("Ошибка при выполнении расчета \r\nна итерации №") +
                                      QString::number(failedAt->load()) + QStringLiteral("\r\nсбой датчика"));
    EXPECT_TRUE(ResultFolderFiles().isEmpty());
    EXPECT_TRUE(Plan()->XqResultInfo()->IsEmpty());
    // a new start clears the old failure
    task.OnPrepared = nullptr;
    Plan()->XQOptions()->ModelParams.Tmodel = 10;
    ASSERT_TRUE(task.Start());
    // Checked before any event is pumped, so it is Start itself that has cleared the failure, not
    // the end of the second run.
    EXPECT_FALSE(task.IsError());
    ASSERT_TRUE(WaitEnd(task));
    EXPECT_FALSE(task.IsError()) << task.FErrorMessage.toStdString();
}

TEST_F(TXqCalcTaskTest, PlanEditedDuringTheRunKeepsItsValues)
{
    MarkSaved();
    const QList<double> times = RoomTimes();
    TXqCalcTask task(P.Scenario(), P.Project.get());
    ASSERT_TRUE(task.Start());
    // the end of the run comes through the GUI thread's queue, so this edit is always before it
    Plan()->Rooms.GetItem(1)->Height = 3.5;
    // Guards the test: if the edit did not change the digest, the checks below would prove
    // nothing.
    ASSERT_NE(GetXqHash(Plan()), task.FXqHash);
    ASSERT_TRUE(WaitEnd(task));
    EXPECT_TRUE(
        task.FErrorMessage.startsWith(QStringLiteral("Исходные данные модели изменились во время расчета.")))
        << task.FErrorMessage.toStdString();
    // the file is kept and carries the digest of the data it was calculated from
    EXPECT_TRUE(QFileInfo(ResultFile()).isFile());
    EXPECT_TRUE(QFileInfo(ShortFile()).isFile());
    // The results go to the files but not into the edited plan, whose room times stay as they were
    // before the start.
    EXPECT_EQ(RoomTimes(), times);
    EXPECT_TRUE(Plan()->XqResultInfo()->IsEmpty());
}

TEST_F(TXqCalcTaskTest, StopAllWaitsForEveryRunningTask)
{
    MarkSaved();
    {
        TXqCalcTaskDict empty;
        // With no tasks there is nothing to wait for, and the call must simply return.
        empty.StopAllProcessesAndWait();
        EXPECT_FALSE(empty.HaveInProgress());
    }
    P.Project->AddNewModel(0, true, -1, -1)->SetID(P.Project->ModelList()->AddID(0));
    TFireModel *second = P.Project->GetModel(2);
    ASSERT_NE(second, nullptr);
    // The table finds tasks by scenario, so two distinct scenarios are needed to get two tasks.
    ASSERT_NE(second, P.Scenario());
    MakeLong();
    MakeLong(second);
    TXqCalcTaskDict dict;
    TXqCalcTask *first = dict.Add(P.Scenario(), P.Project.get());
    TXqCalcTask *other = dict.Add(second, P.Project.get());
    ASSERT_TRUE(first->Start());
    ASSERT_TRUE(other->Start());
    EXPECT_TRUE(dict.IsInProgress(second));
    EXPECT_EQ(dict.Count(), 2);
    // each run has its own stop
    dict.StopProcess(second, true);
    EXPECT_EQ(other->State(), stBreak);
    EXPECT_EQ(first->State(), stProcess);
    // Covers both the running task and the one already stopping. It returns with the table
    // emptied, so no WaitEnd is needed and both task pointers are invalid afterwards.
    dict.StopAllProcessesAndWait();
    EXPECT_EQ(dict.Count(), 0);
    EXPECT_FALSE(dict.IsInProgress(P.Scenario()));
    EXPECT_TRUE(ResultFolderFiles().isEmpty()) << ResultFolderFiles().join(QLatin1Char(' ')).toStdString();
    // The folder listing above is that of the first scenario's result file, so the second scenario
    // is checked by its own path.
    EXPECT_FALSE(QFileInfo(ShortFile(second)).exists());
}

TEST_F(TXqCalcTaskTest, TableFreedDuringARunStopsIt)
{
    MarkSaved();
    MakeLong();
    {
        // The inner scope destroys the table while its task is still running and the project is
        // still alive.
        TXqCalcTaskDict dict;
        ASSERT_TRUE(dict.Add(P.Scenario(), P.Project.get())->Start());
    }
    // Handles whatever the ended run may have left in the queue, so a late event that wrote files
    // or filled the plan would show in the checks below.
    QCoreApplication::processEvents();
    EXPECT_TRUE(ResultFolderFiles().isEmpty());
    EXPECT_TRUE(Plan()->XqResultInfo()->IsEmpty());
}

} // namespace

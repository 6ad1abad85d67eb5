// The zone model run through the background-run helper: the same results as on the calling
// thread, progress forwarded, and a stop of the run reaching the model.
#include "ZoneTestModel.h"

#include "base/u_BackgroundRun.h"

#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstring>

namespace {

// Runs AModel's iCalc on a worker and waits for the end on this thread.
bool RunInBackground(TZoneMath &AModel, TBackgroundRun &ARun)
{
    QEventLoop loop;
    int notices = 0;
    QObject::connect(&ARun, &TBackgroundRun::ProgressChanged, &loop, [&notices] { ++notices; });
    QObject::connect(&ARun, &TBackgroundRun::Finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    ARun.Start([&AModel](TRunControl &AControl) {
        AModel.FOnProgress = ProgressEventFor(AControl);
        AModel.iCalc();
    });
    loop.exec();
    return ARun.IsFinished() && notices > 0;
}

} // namespace

TEST(TZoneMathInBackground, ResultsEqualTheRunOnTheCallingThread)
{
    TModelParams p = TypicalModelParams();
    p.Tmodel = 5;
    auto here = MakeGrid(2, 2, p);
    ASSERT_TRUE(here->iCalc());

    auto there = MakeGrid(2, 2, p);
    TBackgroundRun run;
    ASSERT_TRUE(RunInBackground(*there, run));
    EXPECT_TRUE(run.Succeeded()) << run.ErrorText().toStdString();
    const TProgressData last = run.Progress();
    EXPECT_EQ(last.Status, xqcsFinished);
    EXPECT_EQ(last.Iteration, here->Currstep);

    ASSERT_EQ(there->Room.size(), here->Room.size());
    for (size_t r = 0; r < here->Room.size(); ++r)
        for (size_t e = 0; e < here->Room[r]->FDataList.size(); ++e) {
            const TiParamsArray &a = there->Room[r]->FDataList[e]->iParams_res;
            const TiParamsArray &b = here->Room[r]->FDataList[e]->iParams_res;
            ASSERT_EQ(a.size(), b.size());
            EXPECT_TRUE(a == b) << r << " " << e;
        }
}

TEST(TZoneMathInBackground, StopOfTheRunReachesTheModel)
{
    TModelParams p = TypicalModelParams();
    p.Tmodel = 60;
    auto m = MakeCorridor(2, p);
    TBackgroundRun run;
    run.Stop(); // seen at the report of the set-up: no step is made
    ASSERT_TRUE(RunInBackground(*m, run));
    // The model ends a stopped run normally, with what it has computed so far.
    EXPECT_TRUE(run.Succeeded());
    EXPECT_EQ(m->Currstep, 0);
    EXPECT_EQ(run.Progress().Status, xqcsFinished);
}

// The run: counters and stored points, progress and stop, refusals, critical times, the
// failure that names the room, and the results' independence of step size and room storage.
#include "ZoneTestModel.h"

#include "base/u_Errors.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>
#include <random>

namespace {

// Records every progress report of a model.
std::vector<TProgressData> &Listen(TZoneMath &m, std::vector<TProgressData> &log)
{
    m.FOnProgress = [&log](TXqProgressSender *, const TProgressData &d) { log.push_back(d); };
    return log;
}

size_t ProemCount(const TZoneMath &m)
{
    return m.Proems.Count();
}

} // namespace

TEST(TZoneMath, RunCountersAndStoredPointsFollowTheStep)
{
    const struct {
        double step;
        int Steps, StepsInPoint, ResultPoints;
    } table[] = {
        {0.05, 12001, 10, 1201},
        {0.5, 1201, 1, 1201},
        {0.04, 15001, 12, 1250}, // 1 / 2 / 0.04 = 12.5 rounds to 12: the store covers point 1250
        {0.07, 8572, 7, 1224},
    };
    for (const auto &c : table) {
        SCOPED_TRACE(c.step);
        TModelParams p = TypicalModelParams();
        p.Tmodel = 600;
        p.step = c.step;
        p.PSIud_orig = 0.0005; // a slow fire: the room must not fill in this test
        auto m = MakeCorridor(1, p, 40);
        ASSERT_TRUE(m->iCalc());
        EXPECT_EQ(m->Steps, c.Steps);
        EXPECT_EQ(m->StepsInPoint, c.StepsInPoint);
        EXPECT_EQ(m->ResultPoints, c.ResultPoints);
        const TRoomData &d = *m->Room[0]->FDataList[0];
        ASSERT_EQ(d.iParams_res.size(), size_t(c.ResultPoints) + 1);
        EXPECT_EQ(m->Room[0]->FDataList[1]->iParams_res.size(), size_t(c.ResultPoints) + 1);
        EXPECT_EQ(d.iParams_res[0].Yk, 3); // the initial state
        EXPECT_EQ(d.iParams_res[0].OFP_L, 50);
        // Point k >= 1 holds the state after step k * StepsInPoint - 1: its fire area tells.
        for (int k : {1, 2, 100}) {
            const double tau = (k * c.StepsInPoint - 1) * c.step;
            if (k == 1 && c.StepsInPoint == 1) {
                EXPECT_EQ(d.iParams_res[1].Fp, 0) << "point 1 keeps the initial state";
                continue;
            }
            EXPECT_NEAR(d.iParams_res[size_t(k)].Fp, std::numbers::pi * std::pow(0.0108 * tau, 2), 1e-9) << k;
        }
        // The last point is written by the run or carries the final state, never zeros.
        const int lastStep = std::min(c.ResultPoints * c.StepsInPoint - 1, c.Steps - 1);
        const TiParams &last = d.iParams_res.back();
        EXPECT_NEAR(last.Fp, std::numbers::pi * std::pow(0.0108 * lastStep * c.step, 2), 1e-6);
        EXPECT_GT(last.T2, 0);
        EXPECT_NEAR(m->Tau, (c.Steps - 1) * c.step, 1e-6);
        EXPECT_EQ(m->Currstep, c.Steps - 1);
        // The temporary leak is gone.
        EXPECT_EQ(ProemCount(*m), 1u);
    }
}

TEST(TZoneMath, ProgressReportsOnStartStepOneEverySecondAndEnd)
{
    TModelParams p = TypicalModelParams();
    p.Tmodel = 5;
    p.step = 0.05; // 101 steps
    auto m = MakeCorridor(2, p);
    std::vector<TProgressData> log;
    Listen(*m, log);
    // A clock 400 ms per call that wraps around during the run.
    uint32_t clock = 0xFFFFFFFFu - 2000;
    std::vector<uint32_t> ticks;
    m->TickCount = [&] {
        clock += 400;
        ticks.push_back(clock);
        return clock;
    };
    m->FIsStopCalc = true; // cleared by the run
    ASSERT_TRUE(m->iCalc());

    ASSERT_GE(log.size(), 4u);
    const uint32_t start = ticks[0];
    EXPECT_EQ(m->StartTickCount, start);
    EXPECT_EQ(log[0].Iteration, 0);
    EXPECT_EQ(log[0].IterAll, 101);
    EXPECT_EQ(log[0].Status, xqcsInProgress);
    EXPECT_EQ(log[0].Text, QStringLiteral("Подготовка к первой итерации"));
    EXPECT_EQ(log[0].CurrentTickCount, start);
    EXPECT_EQ(log[1].Iteration, 1);
    EXPECT_EQ(log[1].Text, QStringLiteral("В процессе..."));
    EXPECT_EQ(log[1].ModelTimeSeconds, 0);
    // Then one report per more than 1000 ms: every third step with 400 ms per step.
    for (size_t k = 2; k + 1 < log.size(); ++k) {
        EXPECT_EQ(log[k].Iteration, log[k - 1].Iteration + 3) << k;
        // Whole seconds of the accumulated model time, cut towards zero.
        EXPECT_LE(log[k].ModelTimeSeconds, log[k].Iteration * 0.05 + 1e-9) << k;
        EXPECT_GE(log[k].ModelTimeSeconds, log[k].Iteration * 0.05 - 1) << k;
        EXPECT_EQ(log[k].StartTickCount, start);
    }
    const TProgressData &end = log.back();
    EXPECT_EQ(end.Status, xqcsFinished);
    EXPECT_EQ(end.Text, QStringLiteral("Успешно завершено"));
    EXPECT_EQ(end.Iteration, 100);
    EXPECT_EQ(end.ModelTimeSeconds, 5);
    EXPECT_EQ(end.CurrentTickCount, log[log.size() - 2].CurrentTickCount);
    EXPECT_EQ(m->Iteration, 100);
    EXPECT_EQ(m->EndTickCount, ticks.back());
    EXPECT_FALSE(m->FIsStopCalc);
}

// A clock that moves by whole seconds between readings is read at every step (the test above);
// one that stands still between readings, as a real one does over fast steps, is read ever more
// rarely, and a second that passes is still reported within 64 steps.
TEST(TZoneMath, ClockStandingStillIsReadRarelyAndASecondPassedIsReportedSoon)
{
    TModelParams p = TypicalModelParams();
    p.Tmodel = 100;
    p.step = 0.01; // 10,001 steps
    auto m = MakeCorridor(2, p);
    std::vector<TProgressData> log;
    Listen(*m, log);
    const struct {
        int Step;
        uint32_t Tick;
    } jumps[] = {{3000, 1001}, {5000, 999}, {7000, 1001}}; // the second alone: not yet a second
    int readings = 0;
    m->TickCount = [&] {
        ++readings;
        uint32_t now = 0;
        for (const auto &j : jumps)
            if (m->Currstep >= j.Step)
                now += j.Tick;
        return now;
    };
    ASSERT_TRUE(m->iCalc());
    std::vector<int> reported;
    for (const TProgressData &d : log)
        if (d.Status == xqcsInProgress && d.Iteration > 1)
            reported.push_back(d.Iteration);
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_GE(reported[0], 3000);
    EXPECT_LT(reported[0], 3000 + 64);
    EXPECT_GE(reported[1], 7000);
    EXPECT_LT(reported[1], 7000 + 64);
    EXPECT_LT(readings, 10000 / 16) << "a clock that stands still must not be read at every step";
}

TEST(TZoneMath, StopSeenAtTheFirstReportEndsTheRunAfterOneStep)
{
    TModelParams p = TypicalModelParams();
    p.Tmodel = 60;
    auto m = MakeCorridor(2, p);
    std::vector<TProgressData> log;
    m->FOnProgress = [&](TXqProgressSender *sender, const TProgressData &d) {
        log.push_back(d);
        if (d.Iteration == 1)
            static_cast<TZoneMath *>(sender)->FIsStopCalc = true;
    };
    const size_t proems = ProemCount(*m);
    ASSERT_TRUE(m->iCalc());
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[2].Status, xqcsBraked);
    EXPECT_EQ(log[2].Text, QStringLiteral("Расчет прерван пользователем"));
    EXPECT_EQ(log[3].Status, xqcsFinished);
    EXPECT_EQ(m->Currstep, 1);
    EXPECT_EQ(ProemCount(*m), proems);
    // Points after the stop keep zero.
    EXPECT_EQ(m->Room[0]->FDataList[0]->iParams_res[5].T2, 0);
}

TEST(TZoneMath, RunIsRefusedBeforeItStartsWithAClearMessage)
{
    const struct {
        const char *what;
        std::function<void(TZoneMath &)> spoil;
        const char *text;
    } table[] = {
        {"step 1 s", [](TZoneMath &m) { m.ModelParams.step = 1; }, "Шаг моделирования"},
        {"step 1.5 s", [](TZoneMath &m) { m.ModelParams.step = 1.5; }, "Шаг моделирования"},
        {"step 0", [](TZoneMath &m) { m.ModelParams.step = 0; }, "Шаг моделирования"},
        {"negative step", [](TZoneMath &m) { m.ModelParams.step = -0.1; }, "Шаг моделирования"},
        {"step NaN", [](TZoneMath &m) { m.ModelParams.step = std::nan(""); }, "Шаг моделирования"},
        {"negative time", [](TZoneMath &m) { m.ModelParams.Tmodel = -5; }, "Время моделирования"},
        {"steps overflow",
         [](TZoneMath &m) {
             m.ModelParams.Tmodel = 2000000000;
             m.ModelParams.step = 0.5;
         },
         "Слишком много шагов"},
        {"steps overflow at a tiny step", [](TZoneMath &m) { m.ModelParams.step = 1e-9; },
         "Слишком много шагов"},
        {"stored points need too much memory",
         [](TZoneMath &m) {
             m.ModelParams.Tmodel = 300000000;
             m.ModelParams.step = 0.9;
         },
         "памяти"},
        {"no area", [](TZoneMath &m) { m.Room[1]->FDataList[0]->FS = 0; }, "Площадь помещения \"П2\""},
        {"negative height", [](TZoneMath &m) { m.Room[0]->FDataList[0]->Height = -3; },
         "Высота помещения \"П1\""},
        {"no light", [](TZoneMath &m) { m.Room[1]->FDataList[0]->Lux = 0; }, "Освещенность помещения \"П2\""},
        {"no spread", [](TZoneMath &m) { m.ModelParams.Vlin = 0; }, "скорость распространения"},
        {"no spread along a strip",
         [](TZoneMath &m) {
             m.ModelParams.GorNagruzka = gnHardLinear;
             m.ModelParams.Vlin = -1;
             m.FModelParamsEx->WidthOfStripOfCombustibleLoad_b = 1;
         },
         "скорость распространения"},
        {"strip of no width", [](TZoneMath &m) { m.ModelParams.GorNagruzka = gnHardLinear; },
         "Ширина полосы"},
        {"no fire room", [](TZoneMath &m) { m.ochag_room = 2; }, "очага"},
        // McCaffrey's plume of a fire that cannot spread is 0 / 0 at the first step.
        {"no load per area",
         [](TZoneMath &m) {
             m.ModelParams.mf = 0;
             m.ModelParams.ProizvodKol = mccefry;
         },
         "Пожарная нагрузка в помещении очага пожара \"П1\" должна быть больше 0 кг/м²"},
        {"negative load per area, named",
         [](TZoneMath &m) {
             m.ochag_room = 1;
             m.Room[1]->FDataList[0]->IsOchag = true;
             m.ModelParams.mf = -5;
             m.ModelParams.GorNagruzkaText = QStringLiteral("Мебель ");
         },
         "Пожарная нагрузка \"Мебель\" в помещении очага пожара \"П2\" должна быть больше 0 кг/м²"},
        {"load per area not a number", [](TZoneMath &m) { m.ModelParams.mf = std::nan(""); }, "П1"},
        {"no burning rate", [](TZoneMath &m) { m.ModelParams.PSIud_orig = 0; },
         "Удельная скорость выгорания пожарной нагрузки в помещении очага пожара \"П1\" должна быть больше "
         "0"},
    };
    for (const auto &c : table) {
        SCOPED_TRACE(c.what);
        auto m = MakeCorridor(2, TypicalModelParams());
        c.spoil(*m);
        std::vector<TProgressData> log;
        Listen(*m, log);
        const size_t proems = ProemCount(*m);
        try {
            m->iCalc();
            ADD_FAILURE() << "ran";
        } catch (const EQvAssertion &e) {
            ADD_FAILURE() << e.message().toStdString();
        } catch (const EQvError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.text))) << e.message().toStdString();
            ASSERT_EQ(log.size(), 1u);
            EXPECT_EQ(log[0].Status, xqcsError);
            EXPECT_EQ(log[0].Text, e.message());
        }
        EXPECT_EQ(ProemCount(*m), proems);
        EXPECT_TRUE(m->Room[0]->FDataList[0]->iParams_res.empty()) << "nothing allocated";
    }
    // A liquid fire needs no spread speed, and neither it nor a strip needs a load per area.
    TModelParams p = TypicalModelParams();
    p.GorNagruzka = gnAqua;
    p.Vlin = 0;
    p.mf = 0;
    p.Tmodel = 2;
    p.ProizvodKol = mccefry;
    EXPECT_TRUE(MakeCorridor(2, p)->iCalc());
    p.GorNagruzka = gnHardLinear;
    p.Vlin = 0.01;
    auto strip = MakeCorridor(2, p);
    strip->FModelParamsEx->WidthOfStripOfCombustibleLoad_b = 1;
    EXPECT_TRUE(strip->iCalc());
}

TEST(TZoneMath, LiquidFireBurnsTheFloorAreaAndItsRateKeepsGrowing)
{
    TModelParams p = TypicalModelParams();
    p.GorNagruzka = gnAqua;
    p.FpMax = 0; // the floor of the fire room
    p.Tmodel = 10;
    p.step = 0.5;
    auto m = MakeCorridor(2, p, 4);
    ASSERT_TRUE(m->iCalc());
    const TRoomData &fire = *m->Room[0]->FDataList[0];
    const TRoomData &other = *m->Room[1]->FDataList[0];
    for (int k : {2, 10, 21}) {
        const double tau = (k - 1) * 0.5;
        EXPECT_EQ(fire.iParams_res[size_t(k)].Fp, 16) << k;
        EXPECT_NEAR(fire.iParams_res[size_t(k)].PSIud, std::sqrt(tau / 1800) * 0.95 * 0.0145 * 16, 1e-15)
            << k;
        EXPECT_EQ(other.iParams_res[size_t(k)].Fp, 0);
    }
    EXPECT_NEAR(fire.Qpozh, std::sqrt(10.0 / 1800) * 0.95 * 0.0145 * 16 * 13.8e6, 1e-6);
    EXPECT_NEAR(fire.Qw2, 0.55 * fire.Qpozh, 1e-9);
    EXPECT_EQ(other.Qpozh, 0);
    EXPECT_EQ(other.Qw2, 0);
}

TEST(TZoneMath, ExtinguishingInTheFireRoomDoublesTheSwitchTime)
{
    TModelParams p = TypicalModelParams();
    p.Vlin = 0.01;
    p.mf = 10;
    p.PSIud_orig = 0.02;
    p.Qn = 1e5; // a small heat release keeps the big room calm
    p.Tmodel = 600;
    p.step = 0.5;
    for (bool autoPAvl : {false, true}) {
        auto m = MakeCorridor(1, p, 40);
        m->Room[0]->AutoPAvl = autoPAvl;
        SetProtectParams(*m);
        ASSERT_TRUE(m->iCalc());
        const double Fp = m->Room[0]->FDataList[0]->iParams_res.back().Fp; // Tau 600 s
        EXPECT_NEAR(Fp, autoPAvl ? 36 * std::numbers::pi : 35 * std::numbers::pi, 1e-9) << autoPAvl;
    }
}

TEST(TZoneMath, CriticalTimeIsRecordedOnceAtTheFirstStepThatReachesIt)
{
    TModelParams p = TypicalModelParams();
    p.Tmodel = 300;
    p.step = 0.5; // every step is stored: point k holds step k - 1
    p.T_pred = 400;
    auto m = MakeCorridor(3, p);
    ASSERT_TRUE(m->iCalc());
    const TRoomData &e = *m->Room[0]->FDataList[1];
    int first = -1;
    bool droppedLater = false;
    for (int k = 2; k <= m->ResultPoints; ++k) {
        const double t = e.iParams_res[size_t(k)].OFP_T;
        if (first < 0 && t >= p.T_pred)
            first = k;
        else if (first >= 0 && t < p.T_pred)
            droppedLater = true;
    }
    ASSERT_GT(first, 0);
    ASSERT_TRUE(droppedLater) << "the fixture must cool below the limit again";
    EXPECT_EQ(e.t_OFP_T, (first - 1) * 0.5);
    EXPECT_GE(e.t_OFP_max, e.t_OFP_T);
    EXPECT_EQ(
        e.t_OFP_max,
        std::max({e.t_OFP_T, e.t_OFP_L, e.t_OFP_RoO2, e.t_OFP_q, e.t_OFP_Roi[0] < 300 ? e.t_OFP_Roi[0] : 0,
                  e.t_OFP_Roi[1] < 300 ? e.t_OFP_Roi[1] : 0, e.t_OFP_Roi[2] < 300 ? e.t_OFP_Roi[2] : 0}));
    // A factor that never became critical keeps Tmodel.
    p.T_pred = 5000;
    auto calm = MakeCorridor(3, p);
    ASSERT_TRUE(calm->iCalc());
    EXPECT_EQ(calm->Room[2]->FDataList[1]->t_OFP_T, 300);
    EXPECT_EQ(calm->Room[2]->FDataList[1]->t_OFP_q, 300);
}

TEST(TZoneMath, EntriesOutsideTheLayerSeeAmbientAirAndValuesStayInRange)
{
    for (bool mean : {false, true}) {
        SCOPED_TRACE(mean);
        TModelParams p = TypicalModelParams();
        p.Tmodel = 120;
        p.step = 0.1;
        p.sredneobyem_ofp = mean;
        auto m = MakeCorridor(3, p);
        // A second point high under the ceiling and one at the floor of the middle room.
        TRoom *r = m->Room[1].get();
        r->FCalcPointCount = 3;
        r->FDataList.resize(4);
        r->AddCalcPoint(1, 2.9, QStringLiteral("под потолком"), 0);
        r->AddCalcPoint(2, 0, QStringLiteral("у пола"), 0);
        ASSERT_TRUE(m->iCalc());
        const double ro0 = m->ModelParams.Ro0;
        int inLayer = 0, outside = 0;
        for (const auto &room : m->Room)
            for (const auto &e : room->FDataList)
                for (size_t k = 2; k < e->iParams_res.size(); ++k) {
                    const TiParams &x = e->iParams_res[k];
                    EXPECT_GE(x.Yk, 0);
                    EXPECT_LE(x.OFP_L, 50);
                    if (x.Yk > e->hr) {
                        ++outside;
                        EXPECT_EQ(x.OFP_T, 293);
                        EXPECT_EQ(x.OFP_L, 50);
                        EXPECT_EQ(x.OFP_RoO2, 0.23 * ro0);
                        EXPECT_EQ(x.OFP_Roi[0] + x.OFP_Roi[1] + x.OFP_Roi[2], 0);
                    } else {
                        ++inLayer;
                        if (mean) {
                            EXPECT_EQ(x.OFP_T, x.T2);
                        }
                    }
                }
        EXPECT_GT(inLayer, 0);
        EXPECT_GT(outside, 0);
        // Under the ceiling the profile is hotter than at the working height.
        const TRoomData &high = *r->FDataList[2];
        const TRoomData &work = *r->FDataList[1];
        const TiParams &h = high.iParams_res.back(), &w = work.iParams_res.back();
        if (mean) {
            EXPECT_EQ(h.OFP_T, w.OFP_T);
        } else {
            EXPECT_GT(h.OFP_T, w.OFP_T);
        }
        EXPECT_LE(high.t_OFP_L, work.t_OFP_L);
    }
}

TEST(TZoneMath, ProfileAtTheBoundaryOrInALayerOfNoThicknessGivesAmbientValues)
{
    TZoneMath m;
    m.ModelParams = TypicalModelParams();
    m.ModelParams.Ro0 = 353.5138 / 293;
    m.ModelParams.L_pred = 20;
    m.ModelParams.Tmodel = 60;
    m.AddRoom(25, 20, 3, 50, 0, 1.7, QStringLiteral("Очаг"), 0, false, true, 0, 1);
    TRoom *r = m.AddRoom(25, 20, 3, 50, 0, 1.7, QStringLiteral("Зал"), 0, false, false, 2, 2);
    r->AddCalcPoint(0, 2.0, QStringLiteral("на границе"), 0);
    r->AddCalcPoint(1, 3.5, QStringLiteral("над потолком"), 0);
    SetProtectParams(m);
    for (const auto &e : r->FDataList) {
        e->iParams_i0.Ro2 = 0.9;
        e->iParams_i0.T2 = 390;
        e->Sopt = 50;
        e->M = 0.5;
        e->t_OFP_L = 60;
        e->t_OFP_T = 60;
    }
    r->FDataList[1]->iParams_i0.Yk = 2.0; // exactly at the point: w = 0
    r->FDataList[2]->iParams_i0.Yk = 3.0; // no layer at all, the point above the ceiling
    m.ochag_room = 0;
    m.Currstep = 10;
    m.CalcOFP(1, true);
    for (int k : {1, 2}) {
        const TiParams &x = r->FDataList[size_t(k)]->iParams_i0;
        EXPECT_EQ(x.OFP_T, 293) << k;
        EXPECT_EQ(x.OFP_L, 50) << k;
        EXPECT_EQ(x.OFP_RoO2, 0.23 * m.ModelParams.Ro0) << k;
        EXPECT_EQ(x.OFP_Roi[0], 0) << k;
        EXPECT_EQ(r->FDataList[size_t(k)]->t_OFP_L, 60) << k;
    }
}

TEST(TZoneMath, HeatFluxReachesPointsExposedToTheFireOnly)
{
    TModelParams p = TypicalModelParams();
    p.Tmodel = 20;
    p.step = 0.5;
    p.Dist2Evak = 2;
    auto m = MakeCorridor(2, p);
    TRoom *r = m->Room[1].get();
    r->FCalcPointCount = 2;
    r->FDataList.resize(3);
    r->AddCalcPoint(1, 1.7, QStringLiteral("у очага"), 5);
    ASSERT_TRUE(m->iCalc());
    const TRoomData &fire = *m->Room[0]->FDataList[0];
    for (size_t k = 2; k < fire.iParams_res.size(); ++k) {
        const double Q = fire.iParams_res[k].PSIud * p.Qn;
        EXPECT_NEAR(fire.iParams_res[k].OFP_q, 0.35 * Q / (4 * std::numbers::pi * 1), 1e-9 * Q) << k;
        EXPECT_NEAR(r->FDataList[2]->iParams_res[k].OFP_q, 0.35 * Q / (4 * std::numbers::pi * 6.25), 1e-9 * Q)
            << k;
        EXPECT_EQ(r->FDataList[1]->iParams_res[k].OFP_q, 0) << k;
        EXPECT_EQ(r->FDataList[0]->iParams_res[k].OFP_q, 0) << k;
    }
}

TEST(TZoneMath, SmokeExhaustTakesNoMoreThanEnteredInTheStep)
{
    TModelParams p = TypicalModelParams();
    p.Tmodel = 30;
    p.step = 0.5;
    p.Td = 5;
    auto m = MakeCorridor(1, p);
    m->Room[0]->FDataList[0]->Gd = 1e9; // far more than the plume brings
    ASSERT_TRUE(m->iCalc());
    const TRoomData &d = *m->Room[0]->FDataList[0];
    for (size_t k = 2; k < d.iParams_res.size(); ++k) {
        const TiParams &x = d.iParams_res[k];
        if ((k - 1) * 0.5 > 5 + 1e-9) {
            EXPECT_EQ(x.Gd, x.Gk) << k; // the plume is all that entered
        } else {
            EXPECT_EQ(x.Gd, 0) << k;
        }
    }
}

TEST(TZoneMath, NonNumberEndsTheRunWithAnErrorNamingTheRoom)
{
    const struct {
        const char *what;
        std::function<void(TZoneMath &)> spoil;
        const char *room;
    } table[] = {
        // A gas yield that is not a number: the fire room's layer reaches the whole room height.
        {"fire room",
         [](TZoneMath &m) {
             m.ModelParams.Li[1] = std::nan("");
             m.Room[0]->FDataList[0]->hr = 3;
         },
         "Склад №1"},
        {"neighbour",
         [](TZoneMath &m) {
             for (auto &e : m.Room[1]->FDataList)
                 e->Gd = std::nan("");
         },
         "П2"},
    };
    for (const auto &c : table) {
        SCOPED_TRACE(c.what);
        auto m = MakeCorridor(2, TypicalModelParams());
        m->Room[0]->FDataList[0]->name = QStringLiteral("Склад №1");
        c.spoil(*m);
        std::vector<TProgressData> log;
        Listen(*m, log);
        const size_t proems = ProemCount(*m);
        const QString expected =
            QStringLiteral("Критическая ошибка при выполнении расчета ОФП. Помещение \"%1\"")
                .arg(QString::fromUtf8(c.room));
        try {
            m->iCalc();
            ADD_FAILURE() << "ran";
        } catch (const EQvError &e) {
            EXPECT_EQ(e.message(), expected);
        }
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back().Status, xqcsError);
        EXPECT_EQ(log.back().Text, expected);
        EXPECT_EQ(ProemCount(*m), proems);
    }
}

TEST(TZoneMath, VisibilityBlockingTimesDoNotDependOnTheStep)
{
    TModelParams p = TypicalModelParams();
    p.Tmodel = 90;
    std::vector<double> times[2];
    int n = 0;
    for (double step : {0.0002, 0.0001}) {
        p.step = step;
        auto m = MakeCorridor(3, p, 4);
        ASSERT_TRUE(m->iCalc());
        for (const auto &room : m->Room)
            for (const auto &e : room->FDataList)
                times[n].push_back(e->t_OFP_L);
        ++n;
    }
    for (size_t k = 0; k < times[0].size(); ++k) {
        EXPECT_LT(times[1][k], 90) << k << ": every room must block within the run";
        EXPECT_NEAR(times[0][k], times[1][k], 0.02 * times[1][k]) << k;
    }
}

namespace {

// 30 rooms of random size joined at random, two calculation points each, some with exhaust, some
// openings that close or open only for hot smoke; 40 s at 0.01 s, so that the last step is not
// a stored one.
std::unique_ptr<TZoneMath> RandomZoneModel(std::mt19937 gen)
{
    auto rnd = [&] { return std::uniform_real_distribution<double>(0, 1)(gen); };
    TModelParams p = TypicalModelParams();
    p.Tmodel = 40;
    p.step = 0.01;
    p.ProizvodKol = TproizvodKol(int(rnd() * 3));
    auto m = std::make_unique<TZoneMath>();
    m->ModelParams = p;
    const int n = 30;
    // Every value is drawn in a statement of its own, so that the model does not depend on the
    // order in which a compiler evaluates the arguments of a call.
    for (int i = 0; i < n; ++i) {
        double a = 2 + 6 * rnd();
        double b = 2 + 6 * rnd();
        double height = 2.5 + rnd();
        if (i == 7) { // a small fire room: its smoke reaches the doors within the run
            a = 3;
            b = 3;
            height = 2.5;
        }
        const double lux = 20 + 100 * rnd();
        const double exhaust = rnd() < 0.2 ? 5000 : 0;
        TRoom *r = m->AddRoom(a * b, 2 * (a + b), height, lux, exhaust, 1.7, QStringLiteral("R%1").arg(i), 0,
                              false, i == 7, 2, uint32_t(i + 1));
        const double hrA = rnd() < 0.5 ? 1.7 : 1.5 + rnd(); // often at the room's height
        r->AddCalcPoint(0, hrA, QStringLiteral("a"), 0);
        const double hrB = 0.5 + 2 * rnd();
        const double distB = rnd() < 0.2 ? 3 : 0;
        r->AddCalcPoint(1, hrB, QStringLiteral("b"), distB);
    }
    for (int k = 0; k < 70; ++k) {
        const int a = int(rnd() * n);
        const int b = int(rnd() * n);
        const double h = 1.5 + rnd();
        const double w = 0.6 + rnd();
        const double tv = rnd() < 0.3 ? 300 + 50 * rnd() : 0;
        const double tz = rnd() < 0.2 ? 20 * rnd() : 0;
        if (a == b) {
            const double bottom = rnd();
            m->AddProem(a, a, h, w, bottom, tv, tz, 100, 0, uint32_t(k));
        } else {
            const double bottomA = 0.3 * rnd();
            const uint8_t openA = uint8_t(50 + 50 * rnd());
            m->AddProem(a, b, h, w, bottomA, tv, tz, openA, 0, uint32_t(k));
            const double bottomB = 0.3 * rnd();
            const uint8_t openB = uint8_t(50 + 50 * rnd());
            m->AddProem(b, a, h, w, bottomB, tv, tz, openB, 0, uint32_t(k));
        }
    }
    // Whatever was drawn, the fire room opens into a neighbour that opens outside.
    m->AddProem(7, 8, 2, 0.9, 0, 0, 0, 100, 0, 70);
    m->AddProem(8, 7, 2, 0.9, 0, 0, 0, 100, 0, 70);
    m->AddProem(8, 8, 2, 0.9, 0, 0, 0, 100, 0, 71);
    m->ochag_room = 7;
    SetProtectParams(*m);
    return m;
}

} // namespace

// Runs the model as the program does and in reference mode; every stored point, critical time
// and balance must be the same bit for bit. Returns the rooms whose layer took in smoke.
std::vector<int> ExpectTheResultsOfTheReferenceRun(const std::function<std::unique_ptr<TZoneMath>()> &build)
{
    auto sparse = build();
    auto full = build();
    full->ReferenceMode = true;
    EXPECT_TRUE(sparse->iCalc());
    EXPECT_TRUE(full->iCalc());
    std::vector<int> reached;
    for (size_t i = 0; i < sparse->Room.size(); ++i) {
        for (size_t k = 0; k < sparse->Room[i]->FDataList.size(); ++k) {
            const TRoomData &a = *sparse->Room[i]->FDataList[k];
            const TRoomData &b = *full->Room[i]->FDataList[k];
            EXPECT_EQ(a.iParams_res.size(), b.iParams_res.size());
            if (a.iParams_res.size() != b.iParams_res.size())
                continue;
            EXPECT_TRUE(a.iParams_res == b.iParams_res) << i << "/" << k;
            EXPECT_EQ(std::memcmp(&a.t_OFP_T, &b.t_OFP_T, sizeof(double) * 8), 0) << i << "/" << k;
            const double balances[2][8] = {{a.M, a.Sopt, a.xO2, a.mO2, a.Gkm, a.Gmm, a.xi[1], a.mi[1]},
                                           {b.M, b.Sopt, b.xO2, b.mO2, b.Gkm, b.Gmm, b.xi[1], b.mi[1]}};
            EXPECT_EQ(std::memcmp(balances[0], balances[1], sizeof(balances[0])), 0) << i << "/" << k;
        }
        EXPECT_EQ(sparse->Room[i]->calculated_step, full->Room[i]->calculated_step) << i;
        if (int(i) != sparse->ochag_room && sparse->Room[i]->FDataList[0]->iParams_res.back().Gk > 0)
            reached.push_back(int(i));
    }
    return reached;
}

TEST(TZoneMath, SparseNeighbourListsAndSharedPointValuesGiveTheResultsOfAFullScanBitForBit)
{
    std::mt19937 rng(20261214);
    const std::mt19937 seed = rng;
    const auto reached = ExpectTheResultsOfTheReferenceRun([&] { return RandomZoneModel(seed); });
    EXPECT_FALSE(reached.empty()) << "the fixture must spread smoke between rooms";
}

// Rooms that smoke has not reached yet are left out of the steps until it comes. A corridor in
// which the smoke reaches one room after another; among them rooms that always take part: one
// whose opening reaches above its ceiling, one with a point exposed to the fire (its first or its
// second point), one with smoke exhaust from the start (an exhaust alone does not wake a room).
TEST(TZoneMath, RoomsThatSmokeHasNotReachedGiveTheResultsOfStepsTakenInFull)
{
    const struct {
        int Room;  // the room with a point exposed to the fire
        int Point; // which of its two points
    } cases[] = {{4, 1}, {4, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("room %1, point %2").arg(c.Room).arg(c.Point).toStdString());
        const auto build = [&c] {
            TModelParams p = TypicalModelParams();
            p.Tmodel = 120;
            p.step = 0.01;
            auto m = std::make_unique<TZoneMath>();
            m->ModelParams = p;
            for (int i = 0; i < 7; ++i) {
                const double exhaust = i == 3 ? 3000 : 0;
                TRoom *r = m->AddRoom(16, 16, 3, 50, exhaust, 1.7, QStringLiteral("П%1").arg(i + 1), 0, false,
                                      i == 0, 2, uint32_t(i + 1));
                r->AddCalcPoint(0, 1.7, QStringLiteral("т1"), i == c.Room && c.Point == 0 ? 2.5 : 0);
                r->AddCalcPoint(1, 1.2, QStringLiteral("т2"), i == c.Room && c.Point == 1 ? 2.5 : 0);
            }
            for (int i = 0; i + 1 < 7; ++i)
                AddDoor(*m, i, i + 1);
            AddDoor(*m, 6, -1);
            m->AddProem(5, 5, 3.2, 0.5, 0, 0, 0, 100, 0, 77); // a slot up to 3.2 m in a 3 m room
            m->ochag_room = 0;
            SetProtectParams(*m);
            return m;
        };
        const auto reached = ExpectTheResultsOfTheReferenceRun(build);
        // The smoke must reach rooms that could rest, in the middle of the run.
        EXPECT_GE(reached.size(), 3u);
    }
}

// Between stored points only the factors whose critical time is still open are evaluated: a run
// stopped at a report must leave the state of that step, as the reference run does.
TEST(TZoneMath, RunStoppedBetweenStoredPointsKeepsTheStateOfItsLastStep)
{
    TModelParams p = TypicalModelParams();
    p.Tmodel = 60;
    p.step = 0.01;
    const auto build = [&] {
        auto m = MakeCorridor(4, p, 3);     // small rooms: most critical times come early
        m->Room[1]->FDataList[1]->hr = 0.8; // a point of its own, lower than the room's
        return m;
    };
    auto sparse = build();
    auto full = build();
    full->ReferenceMode = true;
    for (TZoneMath *m : {sparse.get(), full.get()}) {
        auto ticks = std::make_shared<uint32_t>(0);
        m->TickCount = [ticks] { return *ticks += 7; }; // a report every 143 steps
        m->FOnProgress = [](TXqProgressSender *ASender, const TProgressData &AData) {
            if (AData.Iteration > 5000)
                ASender->FIsStopCalc.store(true);
        };
        ASSERT_TRUE(m->iCalc());
        ASSERT_GT(m->Currstep, 5000);
        ASSERT_NE((m->Currstep + 1) % m->StepsInPoint, 0) << "the stop must fall between stored points";
    }
    ASSERT_EQ(sparse->Currstep, full->Currstep);
    int found = 0;
    for (size_t i = 0; i < sparse->Room.size(); ++i)
        for (size_t k = 0; k < sparse->Room[i]->FDataList.size(); ++k) {
            const TRoomData &a = *sparse->Room[i]->FDataList[k];
            const TRoomData &b = *full->Room[i]->FDataList[k];
            EXPECT_EQ(std::memcmp(&a.iParams_i1, &b.iParams_i1, sizeof(TiParams)), 0) << i << "/" << k;
            EXPECT_EQ(std::memcmp(&a.t_OFP_T, &b.t_OFP_T, sizeof(double) * 8), 0) << i << "/" << k;
            EXPECT_GT(a.iParams_i1.OFP_RoO2, 0) << i << "/" << k;
            for (const double t : {a.t_OFP_T, a.t_OFP_L, a.t_OFP_RoO2, a.t_OFP_q})
                if (t < 50)
                    ++found;
        }
    EXPECT_GE(found, 4) << "critical times must be found early enough to leave factors unevaluated";
}

TEST(TZoneMath, TemporaryLeakExistsOnlyDuringTheRun)
{
    auto m = MakeCorridor(2, TypicalModelParams());
    m->ModelParams.Tmodel = 1;
    std::vector<TProem> seen;
    m->FOnProgress = [&](TXqProgressSender *, const TProgressData &d) {
        if (d.Iteration == 1)
            seen = m->Proems.Cell(0, 0);
    };
    ASSERT_TRUE(m->iCalc());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].FId, 0xFFFFFFFFu);
    EXPECT_EQ(seen[0].Height, 0.2);
    EXPECT_DOUBLE_EQ(seen[0].Width, 0.3 * 20 / 2);
    EXPECT_DOUBLE_EQ(seen[0].Mu, 0.64);
    EXPECT_EQ(seen[0].Bottom, 0);
    EXPECT_TRUE(m->Proems.Cell(0, 0).empty());
    EXPECT_EQ(m->Proems.Cell(1, 1).size(), 1u); // the plan's door to the outside
    EXPECT_NE(m->Proems.Cell(1, 1)[0].FId, 0xFFFFFFFFu);
}

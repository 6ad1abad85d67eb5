// The results window over a stored run of 500 rooms with 1,000 calculation points: opening it,
// and redrawing when the room or the factor changes. Real widgets, offscreen.
#include "fire/ui/u_ShowResult.h"
#include "zone/u_Ovindra.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QTabWidget>
#include <benchmark/benchmark.h>

namespace {

// Fills in a finished run by hand, with no calculation, so the window has full series to show.
struct TShowResultBigRun {
    TZoneMath Run;

    TShowResultBigRun()
    {
        Run.ModelParams.step = 0.5;
        Run.ModelParams.Tmodel = 600;
        Run.ModelParams.T0 = 293;
        Run.StepsInPoint = 2;
        // 600 / (0.5 * 2) = 600 intervals plus the starting point; the series below must have the
        // same length.
        Run.ResultPoints = 601;
        for (int r = 0; r < 500; ++r) {
            TRoom *room =
                Run.AddRoom(30, 22, 3, 50, r % 7 == 0 ? 1000 : 0, 1.7,
                            QStringLiteral("Помещение %1").arg(r + 1), 0, false, r == 0, 2, uint32_t(r + 1));
            for (int k = 0; k < 2; ++k)
                room->AddCalcPoint(k, 1.7, QString::number(k + 1), 0);
            for (auto &e : room->FDataList) {
                // Sized first, because Set then writes by index from 0 to 600.
                e->iParams_res.resize(601);
                for (int s = 0; s < 601; ++s) {
                    TiParams v;
                    // The slope grows with the room number, so curves differ: at s = 600 the first
                    // room reaches 893 and the last about 1192.
                    v.T2 = v.OFP_T = 293 + s * (1 + r * 0.001);
                    v.Yk = 3 - s * 0.002;
                    // Only the first room, also the one flagged by r == 0 in AddRoom, gets a
                    // nonzero value, up to 60.
                    v.Fp = r == 0 ? s * 0.1 : 0;
                    v.OFP_L = 30 - s * 0.01;
                    v.OFP_RoO2 = 0.27;
                    e->iParams_res.Set(size_t(s), v);
                }
                // Runs from 100 to 399, then starts again at 100 for r = 300.
                e->t_OFP_T = e->t_OFP_max = 100 + r % 300;
                e->t_OFP_L = e->t_OFP_RoO2 = e->t_OFP_q = 600;
                e->t_OFP_Roi[0] = e->t_OFP_Roi[1] = e->t_OFP_Roi[2] = 600;
            }
        }
    }
};

bool ShowResultHaveWidgets(benchmark::State &state)
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr)
        return true;
    state.SkipWithError("needs a QApplication");
    return false;
}

} // namespace

static void BM_ShowResultOpen500Rooms(benchmark::State &state)
{
    if (!ShowResultHaveWidgets(state))
        return;
    TShowResultBigRun big;
    for (auto _ : state) {
        // Created and destroyed in each round, so closing the window is timed too.
        TF_ShowResult form(nullptr, QString(), 1, nullptr);
        form.InitForm(&big.Run, nullptr);
        form.show();
        // show() leaves painting to the event loop; without this call the drawing would fall
        // outside the measurement.
        QApplication::processEvents();
    }
}
BENCHMARK(BM_ShowResultOpen500Rooms)->Unit(benchmark::kMillisecond);

static void BM_ShowResultSwitch500Rooms(benchmark::State &state)
{
    if (!ShowResultHaveWidgets(state))
        return;
    TShowResultBigRun big;
    // Declared after the run it points to, so the form is destroyed first.
    TF_ShowResult form(nullptr, QString(), 1, nullptr);
    form.InitForm(&big.Run, nullptr);
    form.show();
    // Finishes the first drawing before the clock starts.
    QApplication::processEvents();
    int i = 0;
    for (auto _ : state) {
        // Alternately another room and another factor, on the chart and on the table.
        ++i;
        if (i % 2 == 0)
            form.ComboResultRooms->setCurrentIndex(1 + (i * 37) % 500);
        else
            form.RadioResultsGroup->button((i / 2) % 6)->click();
        // Flips between pages 0 and 1 every tenth round, on top of that round's room change.
        if (i % 10 == 0)
            form.InnerResults->setCurrentIndex(1 - form.InnerResults->currentIndex());
        QApplication::processEvents();
    }
}
BENCHMARK(BM_ShowResultSwitch500Rooms)->Unit(benchmark::kMillisecond);

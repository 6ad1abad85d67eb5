// The individual-flow calculation window over a project whose base model holds persons with
// stored histories: the step slider, the log filter, the result summary, the idle and running
// states, the blocked run that keeps the stored results, and the single window of the shell.
#include "base/u_BackgroundRun.h"
#include "common/HostServicesScope.h"
#include "common/RecordingPrompts.h"
#include "common/TestHelpers.h"
#include "fire/ui/ChartView.h"
#include "ism/DensityMap.h"
#include "ism/IsmReportParams.h"
#include "ism/ui/u_IsmCalculate.h"
#include "ism/ui/u_IsmOptions.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_XqIsmClasses.h"
#include "project/ProjectFakes.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"
#include "test_IsmReportFixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>

namespace {

// Fixture of one project whose base model is of the individual-flow kind. Two hooks capture the
// object's address, so it must stay where it was built; tests use it as a local variable.
// Messages, opened reports and option warnings land in lists that the tests compare.
struct TIsmCalcProject {
    // Declared first, so it exists before the constructor fills in ShowReport and is destroyed
    // after all the other members.
    THostServicesScope Host;
    QTemporaryDir Dir;
    TFakeQuestion Question;
    std::unique_ptr<TFMScenario> Project;
    TRecordingPrompts Prompts;
    QStringList Messages;       // the window's message boxes
    QStringList OptionMessages; // the options form's
    QStringList Reports;        // the written reports opened
    // Points at the inspector added last; the model's inspector list owns it.
    TXqInspector *Inspector = nullptr;

    TIsmCalcProject()
    {
        Project = std::make_unique<TFMScenario>(nullptr, Dir.path());
        Project->SetOnModelBeforeChange(&Question);
        Project->New();
        Model()->CommonOptions()->SetYVModelType(yvISM);
        // Five is the baseline for the option tests: one edits it to 7 and expects it stored,
        // another enters 0 and expects 5 to remain.
        Xq()->IsmOptions()->SetCellOnMetr(5);
        // The options form warns under "Предупреждение", the window informs under its own title.
        Prompts.Seen = [this](const TRecordingPrompts::TPrompt &APrompt) {
            // Prompts of other kinds are left out of both lists, so the message counts in the
            // tests cover plain messages only.
            if (APrompt.Kind != TRecordingPrompts::TPrompt::Message)
                return;
            // Both icon and caption must match. A warning under another caption therefore counts
            // as one of the window's own messages.
            if (APrompt.Icon == TPromptIcon::Warning && APrompt.Caption == QStringLiteral("Предупреждение"))
                OptionMessages << APrompt.Text;
            else
                Messages << APrompt.Text;
        };
        // Nothing is opened: the file name is only recorded, and the report test reads that file
        // itself.
        HostServices().ShowReport = [this](const QString &AFileName) { Reports << AFileName; };
    }

    TFireModel *Model() { return Project->BaseModel(); }
    TGraphicXQ *Xq() { return Model()->Ovindra(); }

    // A vertical inspector line at x = 50.
    void AddInspector(const QString &AName)
    {
        auto inspector = std::make_unique<TXqInspector>(0);
        inspector->Bounds = QPolygon{QPoint(50, 0), QPoint(50, 200)};
        // The list takes ownership and returns the plain pointer that is used from here on; the
        // unique_ptr is empty after the move.
        Inspector = Xq()->InspectorList().Add(std::move(inspector));
        Xq()->SetupParent(Inspector);
        Inspector->SetName(AName);
    }

    // A person walking right one pixel a second from x = 10 at height AY: ASteps steps, so a
    // history of ASteps + 1 items. Steps 1..ACrowdSteps are in a crowd; step 5 loses ALost s.
    TXqPerson *AddWalker(const QString &AName, int AY, int ASteps, TPersonState AState = psInEnd,
                         int ACrowdSteps = 0, double ALost = 0)
    {
        auto fresh = std::make_unique<TXqPerson>(0);
        fresh->SetName(AName);
        fresh->SetStartPos(QPoint(10, AY));
        fresh->SetSquareProj(0.125);
        TXqPerson *person = Xq()->PersonList().Add(std::move(fresh));
        Xq()->SetupParent(person);
        // Leaves the start position as the single first item, which is why ASteps steps give
        // ASteps + 1 items. With ASteps = 0 only this item exists.
        person->InitHistory(false);
        TXqHistoryList &h = person->History();
        for (int k = 1; k <= ASteps; ++k) {
            h.AddPoint(QPoint(10 + k, AY), 1, false);
            // Completes the step whose point was just added. The lost time hangs on step 5 alone,
            // so a walker of fewer than five steps loses nothing whatever ALost says.
            h.AddHistory(0, 0, k <= ACrowdSteps ? 0.6 : 0, 0, k == 5 ? ALost : 0, false, false, nullptr);
        }
        person->SetState(AState);
        return person;
    }

    // Two persons who reached the exit (120 and 60 s) and one still on the way, results stamped.
    void AddResults()
    {
        // The order of the additions matters: the persons get list indices 0, 1 and 2, and the
        // tests address them, and the log rows, by these numbers.
        AddInspector(QStringLiteral("Коридор"));
        AddWalker(QStringLiteral("Петров"), 50, 120);
        AddWalker(QStringLiteral("Сидоров"), 100, 60, psInEnd, 3, 2.5);
        // With ten steps from x = 10 this person ends at x = 20, so he neither finishes nor gets
        // as far as the inspector at x = 50.
        AddWalker(QStringLiteral("Козлов"), 150, 10, psMoving);
        Xq()->PersonList().StoreCurrentPosIndex(0);
        Xq()->IsmResultInfo()->Setup();
        // Comes last, because building the data may mark the model as modified. From here a raised
        // flag can be put down to the window under test.
        Model()->SetNeedSave(false);
    }
};

// Returns the captions of the shown or of the hidden pages in tab order; an empty list for
// AVisible = false means that every page is shown.
QStringList TabTexts(QTabWidget *ATabs, bool AVisible)
{
    QStringList texts;
    for (int i = 0; i < ATabs->count(); ++i)
        if (ATabs->isTabVisible(i) == AVisible)
            texts << ATabs->tabText(i);
    return texts;
}

QStringList MemoLines(QPlainTextEdit *AMemo)
{
    const QString text = AMemo->toPlainText();
    // Splitting an empty text would give a list holding one empty string, so an empty memo is
    // turned into an empty list first.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

} // namespace

// Drives the step from both ends, first the spin box and then the slider, and checks that the
// other control and the stored position index follow.
TEST(IsmCalculate, TheStepSliderCoversTheStoredHistoryAndMovesThePersons)
{
    TIsmCalcProject p;
    p.AddResults();
    TfrmIsmCalculate w;
    w.SetFireModel(p.Model());

    // The longest history has 121 items.
    EXPECT_EQ(w.tbStep->minimum(), 0);
    // 121 items have the indices 0 to 120, so the maximum is the item count less one.
    EXPECT_EQ(w.tbStep->maximum(), 120);
    EXPECT_EQ(w.seStep->maximum(), 120);
    EXPECT_EQ(w.tbStep->value(), 0);
    EXPECT_TRUE(w.tbStep->isEnabled());
    EXPECT_TRUE(w.acReport->isEnabled());
    EXPECT_EQ(w.pcIsm->currentWidget(), w.tsResult);
    // Opening the window moves nobody and changes nothing.
    EXPECT_FALSE(p.Model()->NeedSave());

    w.seStep->setValue(37);
    EXPECT_EQ(w.tbStep->value(), 37);
    TXqPersonList &persons = p.Xq()->PersonList();
    EXPECT_EQ(persons.CurrentPosIndex(), 37);
    // Step 37 puts the first walker at 10 + 37 = 47. The third one has only the indices 0 to 10
    // and so stays at 10 + 10 = 20.
    EXPECT_EQ(persons.GetItem(0)->CurrentPos(), QPoint(47, 50));
    // The short history stops at its end.
    EXPECT_EQ(persons.GetItem(2)->CurrentPos(), QPoint(20, 150));

    w.tbStep->setValue(120);
    EXPECT_EQ(w.seStep->value(), 120);
    EXPECT_EQ(persons.GetItem(0)->CurrentPos(), QPoint(130, 50));
    EXPECT_EQ(w.tbStep->toolTip(), QStringLiteral("120"));

    // The stored step is shown again when the model is set anew.
    w.SetFireModel(p.Model());
    EXPECT_EQ(w.tbStep->value(), 120);
}

// Covers two kinds of emptiness: a model whose one person has no steps and no stamped result, then
// no model at all.
TEST(IsmCalculate, AModelWithoutResultsOrPlanLeavesTheSliderAtZero)
{
    TIsmCalcProject p;
    // Zero steps leave one history item, so the highest index is 0 and there is nothing to slide
    // over.
    p.AddWalker(QStringLiteral("Один"), 50, 0, psMoving);
    TfrmIsmCalculate w;
    w.SetFireModel(p.Model());
    EXPECT_EQ(w.tbStep->maximum(), 0);
    EXPECT_FALSE(w.tbStep->isEnabled());
    EXPECT_FALSE(w.seStep->isEnabled());
    EXPECT_FALSE(w.acReport->isEnabled());
    EXPECT_EQ(TabTexts(w.pcIsm, false),
              (QStringList{QStringLiteral("Графики динамики"), QStringLiteral("Графики плотности"),
                           QStringLiteral("Карта плотности")}));
    EXPECT_EQ(w.pcIsm->currentWidget(), w.tsSourceData);
    EXPECT_TRUE(w.mmRes->toPlainText().isEmpty());

    // A null model is a valid argument. It empties the ranges and leaves just the "<Все>" entry in
    // the person box.
    w.SetFireModel(nullptr);
    EXPECT_EQ(w.tbStep->maximum(), 0);
    EXPECT_EQ(w.seStep->maximum(), 0);
    EXPECT_EQ(w.cbLogPerson->count(), 1);
    // Nothing to run without a plan.
    w.acCalculate->trigger();
    EXPECT_TRUE(p.Messages.isEmpty());
}

// The second field of a log row is the person's list index, or -1 for a general row. Entry 0 of
// the box is "<Все>", so entry n selects person n - 1: entry 2 shows the rows marked 1, those of
// Сидоров, among the general ones and in their logged order.
TEST(IsmCalculate, TheLogFilterShowsThePersonsLinesWithTheGeneralOnes)
{
    TIsmCalcProject p;
    p.AddResults();
    TfrmIsmCalculate w;
    w.SetFireModel(p.Model());
    EXPECT_EQ(w.cbLogPerson->count(), 4);
    EXPECT_EQ(w.cbLogPerson->itemText(0), QStringLiteral("<Все>"));
    EXPECT_EQ(w.cbLogPerson->itemText(2), QStringLiteral("Сидоров"));

    // The log is assigned directly, which does not refresh the memo; the changes of the box below
    // do that.
    w.FLog = {{QStringLiteral("начало"), -1},
              {QStringLiteral("Петров: шаг"), 0},
              {QStringLiteral("Сидоров: шаг"), 1},
              {QStringLiteral("Козлов: шаг"), 2},
              {QStringLiteral("конец"), -1}};
    struct TCase {
        int Entry;
        QStringList Lines;
    };
    // Entry 0 stands last on purpose: Qt sends no change signal when the current index is set
    // again, so each case has to differ from the one before. Going from one person to another also
    // shows that the memo is rebuilt, not appended to.
    const TCase cases[] = {
        {2, {"начало", "Сидоров: шаг", "конец"}},
        {1, {"начало", "Петров: шаг", "конец"}},
        {0, {"начало", "Петров: шаг", "Сидоров: шаг", "Козлов: шаг", "конец"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Entry);
        w.cbLogPerson->setCurrentIndex(c.Entry);
        EXPECT_EQ(MemoLines(w.mmoLog), c.Lines);
    }

    // Another model starts a fresh log and a fresh person list.
    TIsmCalcProject other;
    other.AddWalker(QStringLiteral("Новиков"), 50, 3);
    // Replacing the model while a filled log is on display must drop the old rows, since their
    // person indices would point into the new model's list.
    w.SetFireModel(other.Model());
    EXPECT_TRUE(w.FLog.empty());
    EXPECT_TRUE(w.mmoLog->toPlainText().isEmpty());
    ASSERT_EQ(w.cbLogPerson->count(), 2);
    EXPECT_EQ(w.cbLogPerson->itemText(1), QStringLiteral("Новиков"));
    EXPECT_EQ(w.cbLogPerson->currentIndex(), 0);
}

// The expected figures follow from the walkers. The evacuation time is that of the slower
// finisher, 120 s. Both finishers reach x = 50 at 10 + 40, so after 40 s, or 40 / 60 = 0.667 min,
// and the 3 s of crowding are 3 / 60 = 0.05 min. Of the lost times only the non-zero one is
// listed. The numbers are written with a decimal comma.
TEST(IsmCalculate, TheResultSummaryListsEvacuationCrowdingAndLostTime)
{
    TIsmCalcProject p;
    p.AddResults();
    TfrmIsmCalculate w;
    w.SetFireModel(p.Model());
    // Both walkers cross the inspector at x = 50 after 40 s; the second stood 3 s in a crowd.
    EXPECT_EQ(MemoLines(w.mmRes),
              (QStringList{
                  QStringLiteral("Эвакуация произведена за 120 секунд."),
                  QStringLiteral("Эвакуировались 2 из 3 чел."),
                  QStringLiteral("Скопления по расчетным точкам: "),
                  QStringLiteral("РТ Коридор: 2 чел. Скопление = 3 сек (0,05 мин), Время эвакуации = 40 сек "
                                 "(0,667 мин)"),
                  QStringLiteral("Потери времени: "),
                  QStringLiteral("Человек Сидоров = 2,5 сек"),
              }));

    // Nobody finished: no summary at all.
    TIsmCalcProject none;
    none.AddInspector(QStringLiteral("Коридор"));
    // This walker does lose one second at step 5, yet the summary stays empty because he is still
    // moving. The text of the previous model has to go as well.
    none.AddWalker(QStringLiteral("Козлов"), 150, 10, psMoving, 0, 1);
    w.SetFireModel(none.Model());
    EXPECT_TRUE(w.mmRes->toPlainText().isEmpty());
}

// Takes a snapshot of results, log, step and date stamp, triggers the run and compares all of them
// afterwards. The second half repeats the run with one edited option.
TEST(IsmCalculate, TheBlockedRunKeepsTheStoredResults)
{
    TIsmCalcProject p;
    p.AddResults();
    TfrmIsmCalculate w;
    int repaints = 0;
    // Counts the calls of the callback: the blocked run still makes one, while a run refused for
    // invalid options makes none.
    w.OnAfterCalculate = [&repaints] { ++repaints; };
    w.SetFireModel(p.Model());
    w.FLog = {{QStringLiteral("строка"), -1}};
    w.ShowLog(-1);
    // A step other than 0, so that a reset of the slider or of the persons would be noticed.
    w.tbStep->setValue(37);
    const QString summary = w.mmRes->toPlainText();
    // Copied before the run; a run that stamped its results anew would change the stored value.
    const TDateTime stamp = p.Xq()->IsmResultInfo()->DateTimeOfCalc();

    w.acCalculate->trigger();

    EXPECT_EQ(p.Messages, QStringList{QStringLiteral("Расчет заблокирован.")});
    EXPECT_EQ(repaints, 1);
    EXPECT_FALSE(p.Model()->NeedSave());
    EXPECT_EQ(p.Xq()->IsmResultInfo()->DateTimeOfCalc(), stamp);
    EXPECT_EQ(p.Xq()->PersonList().MaxHistoryCount(), 121);
    // Sixty steps plus the start item: the histories are neither cleared nor extended.
    EXPECT_EQ(p.Xq()->PersonList().GetItem(1)->History().size(), 61);
    EXPECT_EQ(p.Xq()->PersonList().CurrentPosIndex(), 37);
    EXPECT_EQ(w.tbStep->maximum(), 120);
    EXPECT_EQ(w.tbStep->value(), 37);
    EXPECT_EQ(w.mmRes->toPlainText(), summary);
    EXPECT_EQ(w.mmoLog->toPlainText(), QStringLiteral("строка"));
    EXPECT_EQ(w.FLog.size(), 1u);
    // Back in the idle state with the results shown.
    EXPECT_TRUE(w.acCalculate->isEnabled());
    EXPECT_FALSE(w.acStop->isEnabled());
    EXPECT_TRUE(w.acReport->isEnabled());
    EXPECT_TRUE(TabTexts(w.pcIsm, false).isEmpty());
    EXPECT_EQ(w.pcIsm->currentWidget(), w.tsResult);
    EXPECT_FALSE(w.FSrcDataForm->ReadOnly());

    // An edited option is stored, and only then is the project modified.
    w.FSrcDataForm->edCellOnMetr->setText(QStringLiteral("7"));
    // The options are stored before the run is refused, so the new value survives although nothing
    // is calculated.
    w.acCalculate->trigger();
    EXPECT_EQ(p.Xq()->IsmOptions()->CellOnMetr(), 7);
    EXPECT_TRUE(p.Model()->NeedSave());
    EXPECT_FALSE(p.Xq()->IsmResultInfo()->IsEmpty());
    // One refusal from each of the two runs.
    EXPECT_EQ(p.Messages.size(), 2);
}

// The blocked run returns at once, so the running state is set by hand between the two runs.
TEST(IsmCalculate, TheStopCommandStopsTheRunControlAndTheNextRunStartsAfresh)
{
    TIsmCalcProject p;
    TfrmIsmCalculate w;
    w.SetFireModel(p.Model());
    w.acCalculate->trigger();
    // Valid for the first run only. After the next run has been started the control is fetched
    // again through RunControl() instead of through this reference.
    TRunControl &first = w.RunControl();
    EXPECT_FALSE(first.StopRequested());
    // Enables the stop action; Qt ignores trigger() on an action that has been disabled.
    w.SetRunning();
    w.acStop->trigger();
    EXPECT_TRUE(first.StopRequested());
    EXPECT_TRUE(w.RunControl().StopRequested());
    // Needed for the same reason in the other direction: the running state disables acCalculate,
    // and its trigger would do nothing.
    w.SetIdle();
    w.acCalculate->trigger();
    EXPECT_FALSE(w.RunControl().StopRequested());
}

TEST(IsmCalculate, InvalidOptionsStopTheRunWithTheFormsMessage)
{
    TIsmCalcProject p;
    p.AddResults();
    TfrmIsmCalculate w;
    int repaints = 0;
    w.OnAfterCalculate = [&repaints] { ++repaints; };
    w.SetFireModel(p.Model());
    w.FSrcDataForm->edCellOnMetr->setText(QStringLiteral("0"));
    // A second edit beside the invalid one. It must not be stored either: options are taken over
    // all together or not at all, so MinWidthArea stays 0.
    w.FSrcDataForm->edMinWidthArea->setText(QStringLiteral("3"));

    w.acCalculate->trigger();

    EXPECT_EQ(p.OptionMessages, QStringList{TIsmOptionsForm::ZeroCellsMessage});
    EXPECT_TRUE(p.Messages.isEmpty());
    // The run ends before the callback and before the "blocked" message, hence no call and an
    // empty message list.
    EXPECT_EQ(repaints, 0);
    EXPECT_EQ(p.Xq()->IsmOptions()->CellOnMetr(), 5);
    EXPECT_EQ(p.Xq()->IsmOptions()->MinWidthArea(), 0);
    EXPECT_FALSE(p.Model()->NeedSave());
    EXPECT_FALSE(p.Xq()->IsmResultInfo()->IsEmpty());
    EXPECT_TRUE(w.acCalculate->isEnabled());
    EXPECT_FALSE(w.FSrcDataForm->ReadOnly());
}

TEST(IsmCalculate, TheRunningStateLocksTheWindowAndRefusesToClose)
{
    TIsmCalcProject p;
    p.AddResults();
    QWidget owner;
    // Owned by its parent widget, which deletes it at the end of the test.
    auto *w = new TfrmIsmCalculate(&owner);
    w->SetFireModel(p.Model());
    w->show();

    w->SetRunning();
    EXPECT_FALSE(w->acCalculate->isEnabled());
    EXPECT_TRUE(w->acStop->isEnabled());
    EXPECT_FALSE(w->acReport->isEnabled());
    EXPECT_TRUE(w->FSrcDataForm->ReadOnly());
    EXPECT_FALSE(w->tbStep->isEnabled());
    EXPECT_FALSE(w->seStep->isEnabled());
    EXPECT_EQ(w->pcIsm->currentWidget(), w->tsLog);
    EXPECT_FALSE(w->cbLogPerson->isEnabled());
    // Only the two chart pages are hidden during a run; the density map page keeps its tab.
    EXPECT_EQ(TabTexts(w->pcIsm, false),
              (QStringList{QStringLiteral("Графики динамики"), QStringLiteral("Графики плотности")}));
    // QWidget::close() returns false when the close event is refused.
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    // A model set meanwhile keeps the running state.
    w->SetFireModel(p.Model());
    EXPECT_FALSE(w->acCalculate->isEnabled());

    w->SetIdle();
    EXPECT_TRUE(w->cbLogPerson->isEnabled());
    EXPECT_TRUE(w->tbStep->isEnabled());
    // The window is still read after closing, so closing may only hide it and must not delete it.
    EXPECT_TRUE(w->close());
    EXPECT_FALSE(w->isVisible());
}

// Uses one unnamed and one named exit to check the series titles, then compares series addresses
// to tell a kept chart from a rebuilt one.
TEST(IsmCalculate, ChartPagesAreBuiltOnceForTheirModel)
{
    TIsmCalcProject p;
    p.AddResults();
    TSafeArea *named = nullptr;
    // The unnamed area gets a title made from its position, "Выход 1"; the named one keeps its own
    // name.
    for (const char *name : {"", "Главный выход"}) {
        auto safe = std::make_unique<TSafeArea>(0);
        safe->SetName(QString::fromUtf8(name));
        safe->Bounds = QPolygon{QPoint(200, 0), QPoint(240, 0), QPoint(240, 200), QPoint(200, 200)};
        named = p.Xq()->SafeAreaList().Add(std::move(safe));
        p.Xq()->SetupParent(named);
    }
    // After the loop this is the area added last, "Главный выход".
    p.Xq()->PersonList().GetItem(0)->SetSafeArea(named);
    TfrmIsmCalculate w;
    w.SetFireModel(p.Model());

    w.pcIsm->setCurrentWidget(w.tsDinamicChart);
    const TChartModel &chart = w.DinamicChart();
    // One series for the total and one for each of the two safe areas.
    ASSERT_EQ(chart.Series.size(), 3u);
    EXPECT_EQ(chart.Title, QStringLiteral("Графики динамики эвакуации"));
    EXPECT_EQ(chart.Series[0]->Title, QStringLiteral("Общий"));
    EXPECT_EQ(chart.Series[0]->Color, QColor(Qt::red));
    EXPECT_EQ(chart.Series[1]->Title, QStringLiteral("Выход 1"));
    EXPECT_EQ(chart.Series[2]->Title, QStringLiteral("Главный выход"));
    EXPECT_NE(chart.Series[1]->Color, chart.Series[2]->Color);
    // 120 one-second intervals, two points each; at first both finished persons are counted.
    ASSERT_EQ(chart.Series[0]->Count(), 240);
    // The person still on the way is not part of the total, so the curve starts at 2 and not at 3.
    EXPECT_EQ(chart.Series[0]->Y(0), 2);

    w.pcIsm->setCurrentWidget(w.tsDensityChart);
    EXPECT_EQ(w.DensityChart().Title, QStringLiteral("Плотность людского потока на путях эвакуации"));

    // The same model keeps its charts while the slider moves; another model gets its own.
    w.pcIsm->setCurrentWidget(w.tsDinamicChart);
    // Kept for comparing addresses only. Once another model is set, this pointer must not be
    // followed.
    const TChartSeries *first = chart.Series[0].get();
    w.tbStep->setValue(5);
    EXPECT_EQ(chart.Series[0].get(), first);

    TIsmCalcProject other;
    other.AddWalker(QStringLiteral("Новиков"), 50, 3);
    // Without stamped results the chart pages would stay hidden for this model.
    other.Xq()->IsmResultInfo()->Setup();
    w.SetFireModel(other.Model());
    w.pcIsm->setCurrentWidget(w.tsDinamicChart);
    ASSERT_EQ(w.DinamicChart().Series.size(), 1u);
    // Three steps give three one-second intervals with two points each. The model has no safe
    // area, so the total is its only series.
    EXPECT_EQ(w.DinamicChart().Series[0]->Count(), 6);
}

// Goes through three states of the report command: enabled but failing for want of a scale,
// succeeding, and disabled after the model has changed its kind.
TEST(IsmCalculate, TheReportNeedsResultsOfAnIndividualFlowModel)
{
    TIsmCalcProject p;
    p.AddResults();
    TfrmIsmCalculate w;
    w.SetFireModel(p.Model());
    ASSERT_TRUE(w.acReport->isEnabled());
    // A report that cannot be built says why.
    w.acReport->trigger();
    EXPECT_TRUE(p.Reports.isEmpty());
    ASSERT_EQ(p.Messages.size(), 1);
    EXPECT_TRUE(p.Messages[0].startsWith(QStringLiteral("Не задан масштаб первого этажа")))
        << p.Messages[0].toStdString();

    // The scale of the first floor is what the failed attempt asked for. Points and length are
    // both set before Update() works with them.
    TScale *scale = p.Model()->FloorList()->GetItem(0)->Scale();
    scale->Points = {QPoint(0, 0), QPoint(100, 0)};
    scale->SetLength(1);
    scale->Update();
    w.acReport->trigger();
    ASSERT_EQ(p.Reports.size(), 1) << p.Messages.join(QLatin1Char('\n')).toStdString();
    // Still the one message of the failed attempt: a successful report adds none.
    EXPECT_EQ(p.Messages.size(), 1);
    QFile written(p.Reports[0]);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray rtf = written.readAll();
    EXPECT_TRUE(rtf.startsWith("{\\rtf"));
    EXPECT_TRUE(RtfBracesBalanced(rtf));

    // Results stored while the model was of the individual-flow kind, shown after it changed
    // kind: the report and the map would have no model to read.
    p.Model()->CommonOptions()->SetYVModelType(yvHollant);
    // The window is given the model again so that it looks at the changed kind; the stored results
    // themselves are still there.
    w.SetFireModel(p.Model());
    EXPECT_FALSE(w.acReport->isEnabled());
    // The action is disabled, so this trigger has no effect and the number of reports stays at
    // one.
    w.acReport->trigger();
    EXPECT_EQ(p.Reports.size(), 1);
    w.resize(400, 300);
    w.pcIsm->setCurrentWidget(w.tsDensityMap);
    // The map page can still be selected, and must then show no text in place of the picture.
    EXPECT_TRUE(w.imDensityMap->text().isEmpty());
}

// Looks for the colour of a given person count among the pixels shown, rather than at fixed
// positions, so the test does not depend on how the map is scaled into the label.
TEST(IsmCalculate, TheDensityMapShowsTheActiveFloorAtTheSlidersSecond)
{
    // A 10 x 10 m room; three persons stand together at first, then two walk away.
    TIsmModelFixture f;
    f.AddRoom(QStringLiteral("Зал"), RectOutline(0, 0, 1000, 1000));
    f.AddWalker(QStringLiteral("А"), {QPoint(500, 500), QPoint(700, 500), QPoint(900, 500)});
    f.AddWalker(QStringLiteral("Б"), {QPoint(520, 500), QPoint(720, 500), QPoint(920, 500)});
    f.AddStanding(QPoint(500, 520), 0, QStringLiteral("В"));
    // The stamp makes the results count as present; without it the density map page would be
    // hidden.
    f.Plan->IsmResultInfo()->Setup();
    TfrmIsmCalculate w;
    w.resize(600, 600);
    w.show();
    w.SetFireModel(f.Model.get());
    w.pcIsm->setCurrentWidget(w.tsDensityMap);
    QApplication::processEvents();

    // Returns the set of colours inside the frame. Its size and frame checks run again at each
    // call, so they cover the picture after the step change too.
    const auto coloured = [&w] {
        const QImage shown = w.imDensityMap->pixmap().toImage();
        EXPECT_EQ(shown.size(), w.imDensityMap->size());
        // A frame of 5 pixels around the map keeps the page's colour.
        EXPECT_EQ(shown.pixelColor(2, 2), w.imDensityMap->palette().color(QPalette::Window));
        QSet<QRgb> colours;
        for (int y = 5; y < shown.height() - 5; ++y)
            for (int x = 5; x < shown.width() - 5; ++x)
                colours.insert(shown.pixel(x, y));
        return colours;
    };
    // Cells near all three persons at first; two seconds later the walkers stand 4 m away.
    const TColor three = TDensityMap::DensityColor(3, false);
    // A TColor holds red in its lowest byte and blue in the third, the reverse of QRgb, so the
    // channels are taken apart and put together anew. qRgb() also sets full opacity, as the pixels
    // read from the label have.
    const QRgb threeRgb = qRgb(three & 0xFF, (three >> 8) & 0xFF, (three >> 16) & 0xFF);
    EXPECT_TRUE(coloured().contains(threeRgb));
    // At second 2 the walkers stand at x = 900 and 920, beyond the 1.5 m within which persons
    // count for a cell near x = 500. They are still 20 cm apart, so cells with two persons remain
    // while those with three are gone.
    w.tbStep->setValue(2);
    const QSet<QRgb> later = coloured();
    EXPECT_FALSE(later.contains(threeRgb));
    const TColor two = TDensityMap::DensityColor(2, false);
    EXPECT_TRUE(later.contains(qRgb(two & 0xFF, (two >> 8) & 0xFF, (two >> 16) & 0xFF)));
    EXPECT_TRUE(w.imDensityMap->text().isEmpty());
}

// Follows the one window through opening, closing, reopening for another model and losing that
// model. The same pointer has to stay valid throughout.
TEST(IsmCalculate, TheShellOpensOneWindowOverTheMainWindow)
{
    TIsmCalcProject p;
    p.AddResults();
    TIsmReportParams params;
    QWidget mainWindow;
    mainWindow.setGeometry(100, 100, 1400, 1000);
    mainWindow.show();

    ShowIsmCalculateWindow(&mainWindow, p.Model(), &params);
    TfrmIsmCalculate *w = IsmCalculateWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isModal());
    EXPECT_EQ(w->parentWidget(), &mainWindow);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Расчет эвакуации"));
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(w->FireModel(), p.Model());
    EXPECT_EQ(w->FReportParams, &params);
    // The horizontal and vertical offsets of the two centres may add up to 8 pixels at most.
    EXPECT_LE((w->frameGeometry().center() - mainWindow.frameGeometry().center()).manhattanLength(), 8);
    EXPECT_TRUE(w->acReport->isEnabled());

    TIsmCalcProject other;
    w->close();
    // Opening again reuses the hidden window and replaces both the model and the report
    // parameters; the null given here clears the earlier ones.
    ShowIsmCalculateWindow(&mainWindow, other.Model(), nullptr);
    EXPECT_EQ(IsmCalculateWindow(), w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->FireModel(), other.Model());
    EXPECT_EQ(w->FReportParams, nullptr);
    // Without results there is no report to make.
    EXPECT_FALSE(w->acReport->isEnabled());

    // A model going away takes itself out of the window; another model does not.
    ForgetIsmCalculateModel(p.Model());
    EXPECT_EQ(w->FireModel(), other.Model());
    // Must come before the end of the test: "other" is destroyed before mainWindow and the window
    // it owns, which would otherwise be left holding a pointer to a deleted model.
    ForgetIsmCalculateModel(other.Model());
    EXPECT_EQ(w->FireModel(), nullptr);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->cbLogPerson->count(), 1);
}

// Walks through the pages, grabs the whole window on each and saves the picture, so a page that
// fails to paint or changes the window's size is noticed.
TEST(IsmCalculate, EveryPageDraws)
{
    TIsmCalcProject p;
    p.AddResults();
    TfrmIsmCalculate w;
    w.SetFireModel(p.Model());
    w.FLog = {{QStringLiteral("Начало расчета"), -1}, {QStringLiteral("Петров: вышел"), 0}};
    w.ShowLog(-1);
    w.show();
    QTemporaryDir dir;
    // Set QV_ISM_SCREENSHOT to keep the pictures.
    dir.setAutoRemove(qEnvironmentVariable("QV_ISM_SCREENSHOT").isEmpty());
    for (int i = 0; i < w.pcIsm->count(); ++i) {
        SCOPED_TRACE(i);
        w.pcIsm->setCurrentIndex(i);
        // Lets the pending layout and paint events of the newly shown page run before it is
        // grabbed.
        QApplication::processEvents();
        const QImage shot = w.grab().toImage();
        // The size is in device pixels, so the figures hold for a device pixel ratio of 1.
        ASSERT_EQ(shot.size(), QSize(962, 707));
        EXPECT_TRUE(shot.save(dir.filePath(QStringLiteral("ism_calculate_%1.png").arg(i + 1))));
        if (w.pcIsm->currentWidget() == w.tsDinamicChart) {
            // The red line of "Общий" is drawn.
            const QImage page = w.ChartResult->grab().toImage();
            bool red = false;
            // Looks for one pixel of exactly pure red and stops at the first. Blended edge pixels
            // of the line do not match.
            for (int y = 0; y < page.height() && !red; ++y)
                for (int x = 0; x < page.width() && !red; ++x)
                    red = page.pixelColor(x, y) == QColor(Qt::red);
            EXPECT_TRUE(red);
        }
    }
    // The path is printed only when the folder is kept, as otherwise it would name a folder about
    // to be deleted.
    if (!dir.autoRemove())
        std::cout << "pages in " << dir.path().toStdString() << std::endl;
}

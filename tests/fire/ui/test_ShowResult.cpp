// The results window through its real widgets: the boxes, the radio items that follow the
// selection, the tables' row limits and headers, the caption, and accepting, declining or only
// viewing a run.
#include "base/FloatUtils.h"
#include "base/misc.h"
#include "common/RecordingPrompts.h"
#include "fire/XqReport.h"
#include "fire/test_XqReportModel.h"
#include "fire/ui/ChartView.h"
#include "fire/ui/u_ShowResult.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString ShowResultCaption = QStringLiteral(" - результаты расчета модели пожара");

// The window's questions and messages recorded; the answer to the question is set by the test.
struct TShowResultHookScope {
    int Asked = 0;
    bool Answer = false;
    QStringList Messages;
    TRecordingPrompts Prompts;
    TShowResultHookScope()
    {
        Prompts.Answer = [this](const TRecordingPrompts::TPrompt &APrompt) {
            EXPECT_EQ(APrompt.Text, QStringLiteral("Сохранить результаты расчета зонной модели?"));
            EXPECT_EQ(APrompt.Buttons, pbYes | pbNo);
            ++Asked;
            return Answer ? pbYes : pbNo;
        };
        Prompts.Seen = [this](const TRecordingPrompts::TPrompt &APrompt) {
            if (APrompt.Kind == TRecordingPrompts::TPrompt::Message)
                Messages << APrompt.Text;
        };
    }
};

// Three rooms in a row, the fire in the last one, a computed run.
struct TShowResultRun {
    TXqReportRunModel Model{
        {QStringLiteral("Зал"), QStringLiteral("Холл"), QStringLiteral("Склад")}, 120, 0.5};
    TZoneMath Run;
    TXqReportParams Params;
    QTemporaryDir Dir;

    TShowResultRun()
    {
        Model.Plan->SetFireRoom(Model.Rooms.back());
        Model.Compute(Run);
        Model.Model->SetName(QStringLiteral("Вариант 1"));
    }
    QString ShortFile() const { return Dir.filePath(QStringLiteral("нет/папки/short.xml")); }
};

// A run made by hand without a plan: one room (the fire room) with APoints calculation points
// whose values are given by AValue of the point index.
void HandRun(TZoneMath &ARun, int APoints, const std::function<double(int)> &AValue)
{
    ARun.ModelParams = TXqReportRunModel::Params(60, 0.5);
    ARun.StepsInPoint = 2;
    ARun.ResultPoints = 61;
    TRoom *room = ARun.AddRoom(30, 22, 3, 50, 0, 1.7, QStringLiteral("Зал"), 0, false, true, APoints, 1);
    for (int i = 0; i < APoints; ++i)
        room->AddCalcPoint(i, 1.7, QString::number(i + 1), 0);
    for (auto &e : room->FDataList) {
        e->iParams_res.resize(61);
        for (int s = 0; s < 61; ++s) {
            TiParams p;
            p.OFP_T = p.T2 = AValue(s);
            e->iParams_res.Set(size_t(s), p);
        }
        e->t_OFP_T = e->t_OFP_L = e->t_OFP_RoO2 = e->t_OFP_q = e->t_OFP_max = 60;
        e->t_OFP_Roi[0] = e->t_OFP_Roi[1] = e->t_OFP_Roi[2] = 60;
    }
}

QStringList BoxTexts(const QComboBox *ABox)
{
    QStringList texts;
    for (int i = 0; i < ABox->count(); ++i)
        texts << ABox->itemText(i);
    return texts;
}

} // namespace

TEST(ShowResult, FireRoomComesFirstInBothBoxes)
{
    TShowResultRun r;
    TF_ShowResult form(nullptr, QString(), 1, &r.Params);
    form.InitForm(&r.Run, r.Model.Model.get());
    const QStringList rooms = BoxTexts(form.ComboResultRooms);
    ASSERT_EQ(rooms.size(), 4);
    EXPECT_EQ(rooms[0], QStringLiteral("<По всем помещениям>"));
    EXPECT_TRUE(rooms[1].startsWith(QStringLiteral("Помещение \"Склад"))) << rooms[1].toStdString();
    EXPECT_TRUE(rooms[1].endsWith(QStringLiteral(" (очаг)\"")));
    EXPECT_TRUE(rooms[2].startsWith(QStringLiteral("Помещение \"Зал")));
    const QStringList points = BoxTexts(form.ComboOFPRooms);
    ASSERT_EQ(points.size(), 4);
    EXPECT_EQ(points[0], QStringLiteral("<По всем расчетным точкам>"));
    EXPECT_TRUE(points[1].startsWith(QStringLiteral("Расчетная точка \"3 / Склад")))
        << points[1].toStdString();
    // The mean temperature chart of "all" holds every room.
    form.RadioResultsGroup->button(4)->click();
    EXPECT_EQ(form.Chart().Series.size(), 3u);
}

TEST(ShowResult, RoomWithoutPointsShowsOnlyTheAllEntryAndAnEmptyChart)
{
    TZoneMath run;
    HandRun(run, 0, [](int s) { return 293.0 + s; });
    TF_ShowResult form(nullptr, QString(), 1, nullptr);
    form.InitForm(&run, nullptr);
    EXPECT_EQ(BoxTexts(form.ComboOFPRooms), QStringList{QStringLiteral("<По всем расчетным точкам>")});
    form.PageControl->setCurrentIndex(1);
    EXPECT_TRUE(form.Chart().Series.empty());
}

TEST(ShowResult, RadioItemsFollowTheSelectedRoom)
{
    TShowResultRun r;
    TF_ShowResult form(nullptr, QString(), 1, &r.Params);
    form.InitForm(&r.Run, r.Model.Model.get());
    form.show();
    // The heat-flux item is chosen, so its removal must move the choice.
    form.PageControl->setCurrentIndex(1);
    QTest::mouseClick(form.RadioOFPGroup->button(6), Qt::LeftButton);
    form.PageControl->setCurrentIndex(0);
    QTest::mouseClick(form.RadioResultsGroup->button(4), Qt::LeftButton);
    const struct {
        int Index;
        bool Fire;
    } cases[] = {{2, false}, {1, true}, {3, false}, {0, true}};
    for (const auto &c : cases) {
        form.ComboResultRooms->setCurrentIndex(c.Index);
        EXPECT_EQ(form.RadioResultsGroup->button(1)->text(),
                  c.Fire ? QStringLiteral("Производительность конвективной колонки")
                         : QStringLiteral("Поступление газа через проемы"))
            << c.Index;
        EXPECT_EQ(form.RadioOFPGroup->button(6)->isHidden(), !c.Fire) << c.Index;
        // No room has smoke exhaust: its item is there for "all" only.
        EXPECT_EQ(form.RadioResultsGroup->button(6)->isHidden(), c.Index != 0) << c.Index;
        if (!c.Fire)
            EXPECT_NE(form.RadioOFPGroup->checkedId(), 6);
        EXPECT_EQ(form.Chart().Series.size(), c.Index == 0 ? 3u : 1u);
    }
}

TEST(ShowResult, HazardTableStartsWhereTheValuesBeginToChange)
{
    const struct {
        int FirstChange; // index of the last equal value; -1: constant
        QString FirstTime;
    } cases[] = {{-1, QStringLiteral("0")}, {10, QStringLiteral("7")}, {0, QStringLiteral("0")}};
    for (const auto &c : cases) {
        TZoneMath run;
        HandRun(run, 1, [&c](int s) { return c.FirstChange < 0 || s <= c.FirstChange ? 293.0 : 293.0 + s; });
        TF_ShowResult form(nullptr, QString(), 1, nullptr);
        form.InitForm(&run, nullptr);
        form.PageControl->setCurrentIndex(1);
        form.ComboOFPRooms->setCurrentIndex(1);
        form.InnerOFP->setCurrentIndex(1);
        const QAbstractItemModel *grid = form.GridResult->model();
        ASSERT_GT(grid->rowCount(), 0) << c.FirstChange;
        EXPECT_EQ(grid->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Время (t), с."));
        EXPECT_EQ(grid->headerData(1, Qt::Horizontal).toString(), QStringLiteral("T, °K."));
        EXPECT_EQ(grid->index(0, 0).data().toString(), c.FirstTime) << c.FirstChange;
        // Nothing critical: the rows run to the end of the modelling time.
        EXPECT_EQ(grid->index(grid->rowCount() - 1, 0).data().toString(), QStringLiteral("60"));
    }
}

TEST(ShowResult, MeanTableStopsAtTheCriticalTimeWithMargin)
{
    TZoneMath run;
    HandRun(run, 1, [](int s) { return 293.0 + s; });
    run.Room[0]->FDataList[0]->t_OFP_max = 20; // point 20, with the margin 21
    TF_ShowResult form(nullptr, QString(), 1, nullptr);
    form.InitForm(&run, nullptr);
    form.ComboResultRooms->setCurrentIndex(1);
    form.RadioResultsGroup->button(4)->click();
    form.InnerResults->setCurrentIndex(1);
    const QAbstractItemModel *grid = form.GridResult->model();
    ASSERT_EQ(grid->rowCount(), 21);
    EXPECT_EQ(grid->headerData(1, Qt::Horizontal).toString(), QStringLiteral("T2, °K."));
    EXPECT_EQ(grid->index(20, 0).data().toString(), QStringLiteral("20"));
    EXPECT_EQ(grid->index(20, 1).data().toString(), QStringLiteral("313"));
}

// The window says why a chart's series or a table stops before the end of the run (60 s), and
// says nothing when they reach it.
TEST(ShowResult, ChartAndTableSayWhyTheyEndBeforeTheRun)
{
    const TFormatSettingsScope comma(QLatin1Char(','));
    TZoneMath run;
    // Rising to 20 s, then the same: the flat end is cut at 1.15 x 20 s.
    HandRun(run, 1, [](int s) { return 293.0 + std::min(s, 20); });
    TF_ShowResult form(nullptr, QString(), 1, nullptr);
    form.InitForm(&run, nullptr);
    form.RadioResultsGroup->button(4)->click();
    EXPECT_FALSE(form.SeriesEndLabel->isHidden());
    EXPECT_EQ(form.SeriesEndLabel->text(),
              QStringLiteral("Ряд помещения \"Зал\" завершен на 23 с: далее значения не изменяются."));

    // The room's table ends 5 % past its latest critical time.
    run.Room[0]->FDataList[0]->t_OFP_max = 20;
    form.ComboResultRooms->setCurrentIndex(1);
    form.InnerResults->setCurrentIndex(1);
    EXPECT_FALSE(form.TableEndLabel->isHidden());
    EXPECT_EQ(
        form.TableEndLabel->text(),
        QStringLiteral("Таблица завершена на 20 с: последнее критическое значение достигнуто на 20 с."));

    // A series that changes up to the end of the run needs no word.
    TZoneMath whole;
    HandRun(whole, 1, [](int s) { return 293.0 + s; });
    TF_ShowResult other(nullptr, QString(), 1, nullptr);
    other.InitForm(&whole, nullptr);
    other.RadioResultsGroup->button(4)->click();
    EXPECT_TRUE(other.SeriesEndLabel->isHidden());
    other.ComboResultRooms->setCurrentIndex(1);
    other.InnerResults->setCurrentIndex(1);
    EXPECT_TRUE(other.TableEndLabel->isHidden());
}

// "All" in the table lists every room mean (every point on the hazard page) side by side; values
// read in Russian format to four decimals, a tiny one in exponent form.
TEST(ShowResult, TheAllEntryTabulatesEveryRecordInReadableNumbers)
{
    TZoneMath run;
    HandRun(run, 2, [](int s) { return s == 0 ? 1.234567e-5 : 293.123456789012 + s; });
    TF_ShowResult form(nullptr, QString(), 1, nullptr);
    form.InitForm(&run, nullptr);
    form.RadioResultsGroup->button(4)->click();
    form.InnerResults->setCurrentIndex(1);
    const QAbstractItemModel *grid = form.GridResult->model();
    ASSERT_EQ(grid->columnCount(), 2); // time and the one room
    ASSERT_EQ(grid->rowCount(), 61);
    EXPECT_TRUE(grid->headerData(1, Qt::Horizontal).toString().startsWith(QStringLiteral("T2, °K.\nЗал")));
    EXPECT_EQ(grid->index(0, 1).data().toString(), QStringLiteral("1,235E-5"));
    EXPECT_EQ(grid->index(3, 0).data().toString(), QStringLiteral("3"));
    EXPECT_EQ(grid->index(3, 1).data().toString(), QStringLiteral("296,1235"));

    form.PageControl->setCurrentIndex(1);
    form.InnerOFP->setCurrentIndex(1);
    grid = form.GridResult->model();
    ASSERT_EQ(grid->columnCount(), 3); // time and both points
    EXPECT_TRUE(grid->headerData(1, Qt::Horizontal).toString().startsWith(QStringLiteral("T, °K.\n1 / Зал")))
        << grid->headerData(1, Qt::Horizontal).toString().toStdString();
    EXPECT_TRUE(grid->headerData(2, Qt::Horizontal).toString().startsWith(QStringLiteral("T, °K.\n2 / Зал")));
    EXPECT_EQ(grid->index(60, 0).data().toString(), QStringLiteral("60"));
    EXPECT_EQ(grid->index(60, 2).data().toString(), QStringLiteral("353,1235"));
    // With points the hazard page needs no hint.
    EXPECT_FALSE(form.NoPointsLabel->isVisibleTo(&form));
}

// Without calculation points the hazard page says why its chart and table are empty.
TEST(ShowResult, WithoutPointsTheHazardPageSaysWhyItIsEmpty)
{
    TZoneMath run;
    HandRun(run, 0, [](int s) { return 293.0 + s; });
    TF_ShowResult form(nullptr, QString(), 1, nullptr);
    form.InitForm(&run, nullptr);
    form.PageControl->setCurrentIndex(1);
    EXPECT_TRUE(form.NoPointsLabel->isVisibleTo(&form));
    EXPECT_EQ(form.NoPointsLabel->text(), TF_ShowResult::NoCalcPointsText());
    EXPECT_TRUE(form.NoPointsLabel->text().contains(QStringLiteral("нет расчетных точек")));
    form.InnerOFP->setCurrentIndex(1);
    EXPECT_EQ(form.GridResult->model()->rowCount(), 0);
}

TEST(ShowResult, CaptionCarriesTheDurationOnlyWithAStartTick)
{
    TShowResultRun r;
    const struct {
        uint32_t Start, End;
        QString Tail;
    } cases[] = {{0, 5000, QString()},
                 {1000, 66000, QStringLiteral(" (") + MSecToTimeStr(65000) + QLatin1Char(')')}};
    for (const auto &c : cases) {
        r.Run.StartTickCount = c.Start;
        r.Run.EndTickCount = c.End;
        TF_ShowResult form(nullptr, QString(), 1, &r.Params);
        form.InitForm(&r.Run, r.Model.Model.get());
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Вариант 1") + ShowResultCaption + c.Tail);
    }
}

TEST(ShowResult, OkWritesTheShortResultIntoAMissingFolderAndTheTimesIntoThePlan)
{
    TShowResultRun r;
    TShowResultHookScope hooks;
    TF_ShowResult form(nullptr, r.ShortFile(), 1, &r.Params);
    form.InitForm(&r.Run, r.Model.Model.get());
    form.show();
    ASSERT_TRUE(form.ButtonSave->isEnabled());
    QTest::mouseClick(form.ButtonSave, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(hooks.Asked, 0);
    QFile file(r.ShortFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("<Root"));
    for (size_t i = 0; i < r.Model.Rooms.size(); ++i)
        EXPECT_DOUBLE_EQ(r.Model.Rooms[i]->Tofp(), r.Run.Room[i]->FDataList[0]->t_OFP_max) << i;
}

TEST(ShowResult, ClosingAfterAForegroundRunAsks)
{
    for (const bool yes : {false, true}) {
        TShowResultRun r;
        TShowResultHookScope hooks;
        hooks.Answer = yes;
        for (TGraphicRoom *room : r.Model.Rooms)
            room->SetTofp(-1);
        TF_ShowResult form(nullptr, r.ShortFile(), 1, &r.Params);
        form.InitForm(&r.Run, r.Model.Model.get());
        form.show();
        form.close();
        EXPECT_EQ(hooks.Asked, 1);
        EXPECT_EQ(form.result(), yes ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(QFileInfo::exists(r.ShortFile()), yes);
        EXPECT_EQ(r.Model.Rooms[0]->Tofp() == -1, !yes);
    }
}

TEST(ShowResult, ViewOnlyWindowsOfferNothingToSaveAndAskNothing)
{
    // Stored results; a run the user stopped; stored results of an earlier state of the plan.
    enum TKind { kStored, kStopped, kOutOfDate };
    for (const TKind kind : {kStored, kStopped, kOutOfDate}) {
        TShowResultRun r;
        TShowResultHookScope hooks;
        TZoneMath other;
        if (kind == kOutOfDate)
            HandRun(other, 1, [](int s) { return 293.0 + s; });
        for (TGraphicRoom *room : r.Model.Rooms)
            room->SetTofp(-1);
        TF_ShowResult form(nullptr, kind == kStored ? QString() : r.ShortFile(), 1, &r.Params,
                           kind == kStopped);
        form.InitForm(kind == kOutOfDate ? &other : &r.Run, r.Model.Model.get());
        form.show();
        EXPECT_TRUE(form.IsForView()) << kind;
        EXPECT_FALSE(form.ButtonSave->isEnabled()) << kind;
        EXPECT_EQ(form.OutOfDateLabel->isVisible(), kind == kOutOfDate) << kind;
        if (kind == kOutOfDate)
            EXPECT_TRUE(form.OutOfDateLabel->text().startsWith(
                QStringLiteral("Результаты расчета не соответствуют текущему плану.")));
        form.accept(); // even a programmatic OK writes nothing
        EXPECT_EQ(hooks.Asked, 0) << kind;
        EXPECT_FALSE(QFileInfo::exists(r.ShortFile())) << kind;
        EXPECT_EQ(r.Model.Rooms[0]->Tofp(), -1) << kind;
    }
}

TEST(ShowResult, AFailedWriteKeepsTheWindowOpenAndSaysWhy)
{
    TShowResultRun r;
    TShowResultHookScope hooks;
    // A file stands where the folder should be.
    const QString blocker = r.Dir.filePath(QStringLiteral("file"));
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    TF_ShowResult form(nullptr, blocker + QStringLiteral("/short.xml"), 1, &r.Params);
    form.InitForm(&r.Run, r.Model.Model.get());
    form.show();
    QTest::mouseClick(form.ButtonSave, Qt::LeftButton);
    ASSERT_EQ(hooks.Messages.size(), 1);
    EXPECT_TRUE(hooks.Messages[0].startsWith(QStringLiteral("Не удалось сохранить результаты расчета")));
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(r.Model.Rooms[0]->Tofp(), 0);
}

TEST(ShowResult, DrawingMarksTheRecordsOfTheReportChoice)
{
    TShowResultRun r;
    r.Params.ReportItem = riCalcPoint;
    TF_ShowResult form(nullptr, QString(), 1, &r.Params);
    form.InitForm(&r.Run, r.Model.Model.get());
    // The first drawing marks the room means.
    for (const auto &room : r.Run.Room) {
        EXPECT_TRUE(room->FDataList[0]->in_report);
        EXPECT_FALSE(room->FDataList[1]->in_report);
    }
    EXPECT_EQ(form.ReportItemChoice(), 1);
    form.ComboResultRooms->setCurrentIndex(1);
    for (const auto &room : r.Run.Room) {
        EXPECT_FALSE(room->FDataList[0]->in_report);
        EXPECT_TRUE(room->FDataList[1]->in_report);
    }
}

TEST(ShowResult, WindowPictureIsWritten)
{
    TShowResultRun r;
    TF_ShowResult form(nullptr, QString(), 1, &r.Params);
    form.InitForm(&r.Run, r.Model.Model.get());
    form.PageControl->setCurrentIndex(1);
    form.show();
    const QString png = r.Dir.filePath(QStringLiteral("ShowResult.png"));
    ASSERT_TRUE(form.grab().save(png));
    EXPECT_GT(QFileInfo(png).size(), 1000);
}

// On a 1024×768 screen every column header of the table reads whole: its section is at least as
// wide as the widest line of its text in the header's font, and the header as tall as its lines.
// The fire room's name is long, and a stretched last column must not take its width.
TEST(ShowResult, EveryColumnHeaderIsAsWideAsItsText)
{
    TXqReportRunModel model{
        {QStringLiteral("Складское помещение готовой продукции"), QStringLiteral("Холл")}, 120, 0.5};
    TZoneMath run;
    model.Compute(run);
    TXqReportParams params;
    TF_ShowResult form(nullptr, QString(), 1, &params);
    form.InitForm(&run, model.Model.get());
    form.resize(1024, 768);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const struct {
        int Page;  // results or hazards
        int Entry; // 0: all, 1: the fire room (its first point)
    } cases[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.Page << ", entry " << c.Entry);
        form.PageControl->setCurrentIndex(c.Page);
        (c.Page == 0 ? form.ComboResultRooms : form.ComboOFPRooms)->setCurrentIndex(c.Entry);
        (c.Page == 0 ? form.InnerResults : form.InnerOFP)->setCurrentIndex(1);
        QCoreApplication::processEvents();
        const QHeaderView *header = form.GridResult->horizontalHeader();
        const QFontMetrics metrics(header->font());
        ASSERT_EQ(header->count(), form.GridResult->model()->columnCount());
        ASSERT_GE(header->count(), c.Entry == 0 ? 3 : 2);
        for (int i = 0; i < header->count(); ++i) {
            const QString text = form.GridResult->model()->headerData(i, Qt::Horizontal).toString();
            const QRect needed = metrics.boundingRect(QRect(0, 0, 4000, 4000), Qt::AlignLeft, text);
            EXPECT_GE(header->sectionSize(i), needed.width()) << text.toStdString();
            EXPECT_GE(header->height(), needed.height()) << text.toStdString();
        }
        // In the "all" table the fire room's column is the first of the rooms, and not the last.
        if (c.Entry == 0) {
            const QString fire = form.GridResult->model()->headerData(1, Qt::Horizontal).toString();
            EXPECT_TRUE(fire.contains(QStringLiteral("Складское помещение готовой продукции")))
                << fire.toStdString();
        }
    }
}

// The left axis of the window's chart: a label whose power of ten lies below -15 is rounding
// noise and reads "0"; every other label stays as the axis format made it.
TEST(ShowResult, LeftAxisLabelsOfPowersBelowMinusFifteenReadZero)
{
    const struct {
        const char *Text, *Shown;
    } labels[] = {{"1*10E-16", "0"},      {"2,5*10E-20", "0"},      {"1*10E-15", "1*10E-15"},
                  {"3*10E-7", "3*10E-7"}, {"1*10E+20", "1*10E+20"}, {"1 000", "1 000"},
                  {"0,0001", "0,0001"}};
    for (const auto &l : labels)
        EXPECT_EQ(TF_ShowResult::ChartResultGetAxisLabel(QString::fromUtf8(l.Text)),
                  QString::fromUtf8(l.Shown))
            << l.Text;

    // The window's own chart: a chart whose values lie far below what the stored values can
    // tell apart shows them as 0; one of ordinary small values keeps its powers of ten.
    TZoneMath run;
    HandRun(run, 0, [](int s) { return 293.0 + s; });
    TF_ShowResult form(nullptr, QString(), 1, nullptr);
    form.InitForm(&run, nullptr);
    for (const double scale : {1e-18, 1e-8}) {
        SCOPED_TRACE(scale);
        TChartModel chart;
        chart.Left.ValueFormat = QStringLiteral("0.###\"*10\"E-");
        auto series = std::make_unique<TChartSeries>();
        for (int i = 0; i <= 5; ++i)
            series->Points.emplace_back(i, (i + 1) * scale);
        chart.Add(std::move(series));
        form.ChartResult->ShowModel(chart);
        const QStringList shown = form.ChartResult->LeftAxisLabels();
        ASSERT_GE(shown.size(), 3);
        if (scale < 1e-15)
            EXPECT_EQ(shown.count(QStringLiteral("0")), shown.size()) << shown.join(u' ').toStdString();
        else
            EXPECT_EQ(shown.filter(QStringLiteral("E-")).size(), shown.size())
                << shown.join(u' ').toStdString();
    }
}

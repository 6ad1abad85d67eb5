// The scenario page driven through its widgets on a fixture assessment: the calculation-point
// grid and what its edits write back, the public-building inputs, the pages by building class,
// the start-type dialog and the rooms of the zone report.
#include "GeneralProjectFixture.h"
#include "base/FloatUtils.h"
#include "common/HostServicesScope.h"
#include "common/RecordingPrompts.h"
#include "fire/XqReport.h"
#include "risk/uGReportSerializer.h"
#include "risk/uZdanie.h"
#include "risk/ui/FrameRisks.h"
#include "risk/ui/fScenarioReportParams.h"
#include "risk/ui/fTableResultItem.h"
#include "risk/ui/frPromRisks.h"
#include "risk/ui/frScenario.h"
#include "risk/ui/uRiskEditorKit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

namespace {

// Drives the scenario page as a user would, through its grid, edits, buttons and dialogs, and
// checks what reaches the scenario, its calculation points and the building data. A test first
// adds points or sets fields on the scenario, then calls Open for a building class, then edits
// through the widgets or the grid model. Open clears the changed mark and expects it to stay
// clear, so a later mark comes from the test's own edit. Messages are gathered in Shown, and
// dialogs are answered by Run, so nothing waits for a person.
class TScenarioPageTest : public TAssessTest {
protected:
    TScenarioPageTest()
    {
        // Keeps the texts of messages alone; other kinds of prompt are not counted, so the size of
        // Shown is the number of messages.
        Prompts.Seen = [this](const TRecordingPrompts::TPrompt &APrompt) {
            if (APrompt.Kind == TRecordingPrompts::TPrompt::Message)
                Shown << APrompt.Text;
        };
        // The lambda looks Run up at each dialog, so a test may set or replace it at any time.
        // With no Run set the dialog counts as cancelled.
        Prompts.Run = [this](QDialog &ADialog) { return Run ? Run(ADialog) : int(QDialog::Rejected); };
        AddModels(1);
        // The sync comes after the model is added and before RiskRoom is used, which reads the
        // risk room from its plan room's link.
        Gp().SyncData(true);
        TGraphicXQ &plan = *Project->GetModel(1)->Ovindra();
        // Room 0 becomes the fire room, both by its own mark and as the plan's fire room. AddPoint
        // follows this by flagging the points of room 0 as lying in it.
        plan.Rooms.GetItem(0)->SetFire(true);
        plan.SetFireRoom(plan.Rooms.GetItem(0));
        // The delay is 5 s plus 0.01 s per m²: 5 + 0.01 · 3000 = 35 s.
        S().FireSiteSquare = 3000; // a checked point starts after 5 + 30 s
    }
    // Page is declared before Prompts, Shown and Run and would be destroyed after them. Freeing it
    // here closes the page while the objects its prompts may reach are still alive.
    ~TScenarioPageTest() override { Page.reset(); }

    TScenario &S() { return *Scen(0); }
    // The plan room holds its extension under a more general type; the cast gives null if it is no
    // risk room.
    TRoomR *RiskRoom(int AIndex)
    {
        return dynamic_cast<TRoomR *>(BasePlan().Rooms.GetItem(AIndex)->RoomExt());
    }
    // Evacuation 60 s and blocking 100 s: on time when starting at once, late after 35 s.
    TResultItem *AddPoint(const QString &AName, int ARoom, int APersons = 10)
    {
        auto item = std::make_unique<TResultItem>(RiskRoom(ARoom), AName, 100, ARoom == 0);
        item->EvacTime = 60;
        item->PersonCount = APersons;
        return S().CalcPointList().Add(std::move(item));
    }

    // Builds a new page for the class and lets the old one go, so references taken from an earlier
    // Open are dead after the next call. The class is set on the project before the page exists,
    // and the changed mark is cleared after SetScenario, so the loading and the switching of
    // inputs are what the check at the end covers.
    TScenarioFrame &Open(TBuildingClass AClass = bcF1_1)
    {
        Gp().SetZdanieClass(AClass);
        Page = std::make_unique<TScenarioFrame>();
        Page->resize(1000, 700);
        Page->show();
        Page->SetScenario(&S());
        S().SetChanged(false);
        Page->Load();
        Page->RisksFrame().ShowInputsForSelectedF(AClass);
        Page->UpdateIsPromRisks();
        Page->ShowInputsForSelectedF(AClass);
        EXPECT_FALSE(S().Changed()) << "opening the page is no edit";
        return *Page;
    }
    QAbstractItemModel *Grid() { return Page->grdCalcPoint->model(); }
    QString Cell(int ARow, int AColumn) { return Grid()->index(ARow, AColumn).data().toString(); }
    // Writes through the grid model, the way an edit in the view does, and returns false when the
    // model refuses the value.
    bool SetCell(int ARow, int AColumn, const QVariant &AValue, int ARole = Qt::EditRole)
    {
        return Grid()->setData(Grid()->index(ARow, AColumn), AValue, ARole);
    }

    std::unique_ptr<TScenarioFrame> Page;
    TRecordingPrompts Prompts;
    QStringList Shown;
    std::function<int(QDialog &)> Run;
};

using C = TCalcPointModel;

} // namespace

TEST_F(TScenarioPageTest, GridShowsEveryPointByPosition)
{
    AddPoint(QStringLiteral("1"), 0);
    AddPoint(QStringLiteral("2"), 1, 4);
    TScenarioFrame &page = Open();
    ASSERT_EQ(Grid()->rowCount(), 2);
    ASSERT_EQ(Grid()->columnCount(), 16);
    EXPECT_EQ(Grid()->headerData(C::colFactEvacTime, Qt::Horizontal).toString(),
              QStringLiteral("Время эвакуации, мин"));
    EXPECT_EQ(Grid()->headerData(C::colStartEvacTime, Qt::Horizontal).toString(),
              QStringLiteral("Время начала эвакуации, мин"));
    EXPECT_EQ(Cell(1, C::colName), QStringLiteral("2"));
    // The id column counts from 0 while the names were given from 1, so the row named 2 shows 1.
    EXPECT_EQ(Cell(1, C::colId), QStringLiteral("1"));
    // Times are kept in seconds and shown in minutes: 60 s reads as 1.
    EXPECT_EQ(Cell(1, C::colFactEvacTime), QStringLiteral("1"));
    EXPECT_EQ(Cell(1, C::colBlockTime08), FloatToShortStr(S().CalcPointList()[1]->NeedTimeMin()));
    EXPECT_EQ(Cell(1, C::colPersoncount), QStringLiteral("4"));
    EXPECT_EQ(Cell(1, C::colCondition), QStringLiteral("Выполняется"));
    // The first point was created in room 0 and so carries the fire-room flag.
    EXPECT_EQ(Grid()->index(0, C::colIsOchag).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_TRUE(page.grdCalcPoint->isEnabled());
    EXPECT_TRUE(page.grdCalcPoint->isColumnHidden(C::colId));
    // Only the check, the crowd time and the user's count are edited in the grid.
    EXPECT_FALSE(Grid()->flags(Grid()->index(0, C::colStartEvacTime)) & Qt::ItemIsEditable);
    EXPECT_FALSE(Grid()->flags(Grid()->index(0, C::colIsOchag)) & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(Grid()->flags(Grid()->index(0, C::colChecked)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(S().Changed());
}

TEST_F(TScenarioPageTest, ScenarioWithoutPointsShowsAnEmptyDisabledGrid)
{
    TScenarioFrame &page = Open();
    EXPECT_EQ(Grid()->rowCount(), 0);
    EXPECT_FALSE(page.grdCalcPoint->isEnabled());
    // With no point to take times from, a refresh must leave what the user typed; the 7 would be
    // lost if it wrote zeros or blanks.
    page.RisksFrame().Social()->edBlockTime->setText(QStringLiteral("7"));
    page.RefreshRiskParams();
    EXPECT_EQ(page.RisksFrame().Social()->edBlockTime->text(), QStringLiteral("7"));
}

TEST_F(TScenarioPageTest, TogglingACheckRecomputesThePointsAndKeepsTheRow)
{
    AddPoint(QStringLiteral("1"), 1);
    AddPoint(QStringLiteral("2"), 2);
    TScenarioFrame &page = Open();
    // The second row is made current so that the check after the recalculation can tell a kept row
    // from a jump back to the first.
    page.grdCalcPoint->setCurrentIndex(Grid()->index(1, C::colName));
    ASSERT_EQ(Cell(1, C::colStartEvacTime), QStringLiteral("0"));
    ASSERT_EQ(Cell(1, C::colNeevacCount), QStringLiteral("0"));

    ASSERT_TRUE(SetCell(1, C::colChecked, Qt::Checked, Qt::CheckStateRole));
    // The toggle is posted by the timer, not inside the edit.
    EXPECT_FALSE(S().CalcPointList()[1]->Checked);
    // Runs the event loop until the timer has fired. The checks below would see the old values
    // without this wait.
    QTRY_VERIFY(S().CalcPointList()[1]->Checked);

    const TResultItem &item = *S().CalcPointList()[1];
    // 5 + 0.01 · 3000 = 35 s, against the 0 s shown before the check was set.
    EXPECT_NEAR(item.StartEvacTime, 35, 0.05);
    // Start and evacuation take 35 + 60 = 95 s. That is still under the blocking time of 100 s,
    // yet the point fails with all 10 people counted, so it is judged against a shorter limit than
    // the blocking time itself.
    EXPECT_EQ(item.NeevacCount, 10);
    EXPECT_EQ(Cell(1, C::colStartEvacTime), FloatToShortStr(item.StartEvacTimeMin()));
    EXPECT_EQ(Cell(1, C::colNeevacCount), QStringLiteral("10"));
    EXPECT_EQ(Cell(1, C::colCondition), QStringLiteral("Не выполняется"));
    EXPECT_EQ(page.mdCalcPoint->CellTextColor(1, C::colCondition), QColor(Qt::red));
    EXPECT_EQ(page.mdCalcPoint->CellBackground(1, C::colNeevacCount), QColor(255, 182, 193));
    EXPECT_EQ(page.mdCalcPoint->CellBackground(1, C::colName), QColor(255, 165, 0)); // now the critical point
    // An invalid colour means the cell has no background of its own; the first point is neither
    // late nor the critical one.
    EXPECT_FALSE(page.mdCalcPoint->CellBackground(0, C::colName).isValid());
    EXPECT_EQ(page.grdCalcPoint->currentIndex().row(), 1);
    // The first point was not checked, so the delay from the area of the fire room does not reach
    // it.
    EXPECT_EQ(S().CalcPointList()[0]->StartEvacTime, 0);
    EXPECT_TRUE(S().Changed());
    // The public inputs follow the most critical point.
    EXPECT_EQ(page.RisksFrame().Social()->edStartEvacTime->text(), FloatToShortStr(item.StartEvacTimeMin()));
    EXPECT_TRUE(S().Zdanie().IsOchag);
}

TEST_F(TScenarioPageTest, UserCountsDecideTheNonEvacuatedInput)
{
    AddPoint(QStringLiteral("1"), 0);
    AddPoint(QStringLiteral("2"), 1);
    TScenarioFrame &page = Open(bcF1_1);
    EXPECT_FALSE(page.grdCalcPoint->isColumnHidden(C::colNeevacCountByUser));
    QLineEdit *nneev = page.RisksFrame().Social()->Edit_Nneev;
    struct TStep {
        int First, Second;
        int Expected;
        const char *Shown;
    };
    // A sum above 0 stores -1, which shows as an empty edit, while a sum of exactly 0 stores 0 and
    // shows it. The zero step stands between the two others so that the field is seen to change
    // both ways. The last step leaves 5 and 0 in the points for the checks after the loop.
    const TStep steps[] = {{2, 3, -1, ""}, {0, 0, 0, "0"}, {5, 0, -1, ""}};
    for (const TStep &s : steps) {
        ASSERT_TRUE(SetCell(0, C::colNeevacCountByUser, QString::number(s.First)));
        ASSERT_TRUE(SetCell(1, C::colNeevacCountByUser, QString::number(s.Second)));
        EXPECT_EQ(S().CalcPointList().SumNeevacCountByUser(), s.First + s.Second);
        EXPECT_EQ(S().Zdanie().FNneev, s.Expected) << s.First << "+" << s.Second;
        EXPECT_EQ(nneev->text(), QString::fromUtf8(s.Shown));
    }
    EXPECT_EQ(S().CalcPointList()[0]->NeevacCountByUser, 5);
    EXPECT_EQ(page.mdCalcPoint->CellBackground(0, C::colNeevacCountByUser), QColor(255, 182, 193));
    EXPECT_FALSE(page.mdCalcPoint->CellBackground(1, C::colNeevacCountByUser).isValid());

    // A count that is no whole number is refused with a message, the point untouched.
    EXPECT_FALSE(SetCell(0, C::colNeevacCountByUser, QStringLiteral("2,5")));
    EXPECT_FALSE(SetCell(0, C::colNeevacCountByUser, QStringLiteral("-1")));
    EXPECT_EQ(S().CalcPointList()[0]->NeevacCountByUser, 5);
    EXPECT_EQ(Shown.size(), 2);

    // Other classes have no such columns.
    page.ShowInputsForSelectedF(bcF2);
    EXPECT_TRUE(page.grdCalcPoint->isColumnHidden(C::colNeevacCount));
    EXPECT_TRUE(page.grdCalcPoint->isColumnHidden(C::colNeevacCountByUser));
}

// The grid shows start times rounded to 0.001 min; writing a row back must not turn that
// rounding into a start time of the user's own.
TEST_F(TScenarioPageTest, WriteBackKeepsTheStartTypeAndExactTime)
{
    struct TCase {
        std::int8_t Type;
        double Start; // s
    };
    // 37 s is 0.61667 min and shows as 0.617, which would come back as 37.02 s; 37.4 s shows as
    // 0.623 and would come back as 37.38 s. The types cover a preset choice, the user's own time
    // and the value -1.
    const TCase cases[] = {{1, 37}, {5, 37}, {-1, 37.4}};
    for (const TCase &c : cases) {
        TResultItem *p = AddPoint(QStringLiteral("%1").arg(S().CalcPointCount() + 1), 1);
        p->StartEvacTimeCalcType = c.Type;
        p->StartEvacTime = c.Start;
    }
    Open(bcF5_1);
    for (int row = 0; row < 3; ++row) {
        // The edit is in another column on purpose: writing it back must not carry the rounded
        // start time of the same row along.
        ASSERT_TRUE(SetCell(row, C::colVrSk, QStringLiteral("1,5")));
        const TResultItem &p = *S().CalcPointList()[row];
        EXPECT_EQ(p.VrSk, 1.5);
        EXPECT_EQ(p.StartEvacTimeCalcType, cases[row].Type) << row;
        // Exact equality is meant here, since even a shift of 0.02 s would show that the displayed
        // text was read back.
        EXPECT_EQ(p.StartEvacTime, cases[row].Start) << row;
    }
    EXPECT_TRUE(S().Changed());
    EXPECT_FALSE(SetCell(0, C::colVrSk, QStringLiteral("abc")));
    EXPECT_EQ(S().CalcPointList()[0]->VrSk, 1.5);
}

TEST_F(TScenarioPageTest, StartTimeEditMovesEveryUncheckedPoint)
{
    AddPoint(QStringLiteral("1"), 1);
    TScenarioFrame &page = Open(bcF2);
    // Setting the text is enough, no Save is called: 0.5 min goes to the scenario and, as 30 s, to
    // the unchecked point.
    page.edStartEvacTime->setText(QStringLiteral("0,5"));
    EXPECT_DOUBLE_EQ(S().StartEvacTimeMin(), 0.5);
    EXPECT_DOUBLE_EQ(S().CalcPointList()[0]->StartEvacTime, 30);
    EXPECT_EQ(Cell(0, C::colStartEvacTime), FloatToShortStr(0.5));
    EXPECT_TRUE(S().Changed());
    // A lone separator is no number: a message, and the scenario keeps its time.
    page.edStartEvacTime->setText(QStringLiteral(","));
    EXPECT_DOUBLE_EQ(S().StartEvacTimeMin(), 0.5);
    EXPECT_EQ(Shown.size(), 1);

    // Fire-room area: a checked point starts after 5 + 0.01 F s.
    S().CalcPointList()[0]->Checked = true;
    page.edtFireSiteSquare->setValue(1000);
    EXPECT_DOUBLE_EQ(double(S().FireSiteSquare), 1000);
    // 5 + 0.01 · 1000 = 15 s replaces the 30 s typed before, as a checked point goes by the area.
    EXPECT_NEAR(S().CalcPointList()[0]->StartEvacTime, 15, 0.05);
}

TEST_F(TScenarioPageTest, PublicInputsAreCheckedBeforeAnyIsWritten)
{
    TScenarioFrame &page = Open(bcF2);
    TfrRisks &r = *page.RisksFrame().Social();
    TZdanie &z = S().Zdanie();
    // The building gets known values and Load puts them into the edits, so that the refused save
    // can be checked against them.
    z.FQp = 0.01;
    z.FTbl = 3;
    r.Load();
    r.QpEdit->setText(QStringLiteral("0,02"));
    r.edBuildingName->setText(QStringLiteral("Музей"));
    // The name and the frequency typed above are valid. They must still not be stored, because
    // this one field fails and the page is saved whole or not at all.
    r.edBlockTime->setText(QStringLiteral("1.2.3"));
    EXPECT_FALSE(page.Save());
    ASSERT_EQ(Shown.size(), 1);
    EXPECT_TRUE(Shown[0].contains(QStringLiteral("Время блокирования путей эвакуации")));
    EXPECT_EQ(z.FQp, 0.01);
    EXPECT_EQ(z.FTbl, 3);
    EXPECT_TRUE(z.BuildingName().isEmpty());

    // This save takes «0,02» and «2.5» together, so both separators are read whatever the current
    // one is.
    r.edBlockTime->setText(QStringLiteral("2.5"));
    r.edVrSk->clear();
    ASSERT_TRUE(page.Save());
    EXPECT_EQ(z.FQp, 0.02);
    EXPECT_EQ(z.FTbl, 2.5);
    EXPECT_EQ(z.FTsk, 0); // empty is 0
    EXPECT_EQ(z.BuildingName(), QStringLiteral("Музей"));
}

// "Общее количество неэвакуировавшихся" is refused above "Количество эвакуирующихся людей",
// naming both; at the count itself and below it is taken. Classes without these fields take any.
TEST_F(TScenarioPageTest, NonEvacuatedAboveThePeopleEvacuatingIsRefused)
{
    TScenarioFrame &page = Open(bcF1_1);
    TfrRisks &r = *page.RisksFrame().Social();
    TZdanie &z = S().Zdanie();
    // This count is the bound that each row of the table is held against.
    r.Edit_Ne->setValue(50);
    const struct {
        const char *Typed;
        int Stored; // -2: refused
    } cases[] = {{"60", -2}, {"51", -2}, {"50", 50}, {"0", 0}, {"", -1}};
    // 51 is the nearest value above the bound and 50 the bound itself. An empty text is accepted
    // as well and is stored as -1, which keeps it apart from a typed 0.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Typed);
        // 7 is not among the values of the table, so finding it after a save proves the field was
        // not written. The messages are cleared as well, to count them for each case alone.
        z.FNneev = 7;
        Shown.clear();
        r.Edit_Nneev->setText(QString::fromUtf8(c.Typed));
        const bool saved = page.Save();
        EXPECT_EQ(saved, c.Stored != -2);
        if (c.Stored == -2) {
            ASSERT_EQ(Shown.size(), 1);
            EXPECT_TRUE(Shown[0].contains(
                QStringLiteral("«Общее количество неэвакуировавшихся» (%1)").arg(QString::fromUtf8(c.Typed))))
                << Shown[0].toStdString();
            EXPECT_TRUE(Shown[0].contains(QStringLiteral("«Количество эвакуирующихся людей» (50)")));
            EXPECT_EQ(z.FNneev, 7) << "nothing is stored";
        } else {
            EXPECT_TRUE(Shown.isEmpty()) << Shown.join(u'|').toStdString();
            EXPECT_EQ(z.FNneev, c.Stored);
        }
    }
    // A class that takes the times, not the counts, has no use for the field's bound.
    Open(bcF2);
    TfrRisks &f2 = *Page->RisksFrame().Social();
    f2.Edit_Ne->setValue(50);
    // The same 60 against 50 was refused for F1.1.
    f2.Edit_Nneev->setText(QStringLiteral("60"));
    EXPECT_TRUE(Page->Save());
}

// A point the fire plan lacks (no blocking time) and one without an evacuation path show
// "не рассчитано" in their times, probability, count and condition; the others are judged as
// before, and neither is the most critical point the risk takes its times from.
TEST_F(TScenarioPageTest, TimesThatWereNotCalculatedAreSaidSo)
{
    AddPoint(QStringLiteral("1"), 1);
    // This point has no room and no blocking time, but does have an evacuation time and people.
    auto flowOnly = std::make_unique<TResultItem>(nullptr, QStringLiteral("1T1"));
    flowOnly->SetNoZoneResult(true);
    flowOnly->EvacTime = 90;
    flowOnly->PersonCount = 50;
    S().CalcPointList().Add(std::move(flowOnly));
    // The opposite gap: a blocking time of 100 s and no evacuation time set.
    S().CalcPointList().Add(std::make_unique<TResultItem>(RiskRoom(2), QStringLiteral("2"), 100, false));
    S().CalcPointList().SortByCalcPointName();
    // The counts are worked out after all three points are in the list and before the page reads
    // them.
    S().CalcNeevacCount(true);
    TScenarioFrame &page = Open(bcF1_1);
    ASSERT_EQ(Grid()->rowCount(), 3);
    const QString nc = QStringLiteral("не рассчитано");
    const struct {
        const char *Name;
        bool Block, Evac;
    } rows[] = {{"1", true, true}, {"1T1", false, true}, {"2", true, false}};
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(rows[r].Name);
        ASSERT_EQ(Cell(r, C::colName), QString::fromUtf8(rows[r].Name));
        // Either time can be shown alone, but the probability, the count and the condition need
        // the two together.
        const bool both = rows[r].Block && rows[r].Evac;
        // Comparing two truth values checks both directions: the text must stand where the time is
        // missing and must not stand where it is known.
        EXPECT_EQ(Cell(r, C::colBlockTime) == nc, !rows[r].Block);
        EXPECT_EQ(Cell(r, C::colBlockTime08) == nc, !rows[r].Block);
        EXPECT_EQ(Cell(r, C::colFactEvacTime) == nc, !rows[r].Evac);
        EXPECT_EQ(Cell(r, C::colProbabilityOfEvacuation) == nc, !both);
        EXPECT_EQ(Cell(r, C::colNeevacCount) == nc, !both);
        EXPECT_EQ(Cell(r, C::colCondition) == nc, !both);
        if (both)
            EXPECT_EQ(Cell(r, C::colCondition), QStringLiteral("Выполняется"));
    }
    EXPECT_EQ(Cell(1, C::colPersoncount), QStringLiteral("50"));
    EXPECT_EQ(Cell(1, C::colNeevacCountByUser), QStringLiteral("0"))
        << "nobody counted on a blocking time of 0";
    // The risk inputs come from the judged point only.
    EXPECT_EQ(S().CalcPointList().FindMinItem(), S().CalcPointList().FindByName(QStringLiteral("1")));
}

TEST_F(TScenarioPageTest, PublicInputsMapToTheBuildingRiskFields)
{
    TScenarioFrame &page = Open(bcF1_1);
    TfrRisks &r = *page.RisksFrame().Social();
    TZdanie &z = S().Zdanie();
    struct TCase {
        int Item;
        double Aup, Other;
    };
    // Not required counts as a compliant system; "Иное" as none.
    const TCase cases[] = {{0, 0.9, 0.8}, {1, 0.9, 0.8}, {2, 0, 0}};
    for (const TCase &c : cases) {
        // All four groups are set to the same item, so one save fills the four coefficients of a
        // row.
        for (TRadioGroup *g : {r.RadioGroup2, r.RadioGroup3, r.RadioGroup4, r.RadioGroup5})
            g->SetItemIndex(c.Item);
        ASSERT_TRUE(r.Save());
        EXPECT_EQ(z.FRap, c.Aup) << c.Item;
        EXPECT_EQ(z.FRobn, c.Other) << c.Item;
        EXPECT_EQ(z.FRsoue, c.Other) << c.Item;
        EXPECT_EQ(z.FRpdz, c.Other) << c.Item;
        EXPECT_EQ(z.RadioGroup5, c.Item);
    }
    // No statistics: 0.04 whatever the edit holds.
    r.QpEdit->setText(QStringLiteral("не число"));
    r.RadioGroup1->SetItemIndex(1);
    ASSERT_TRUE(r.Save());
    EXPECT_EQ(z.FQp, 0.04);
    // An empty non-evacuated count is -1 and shows empty again.
    r.Edit_Nneev->clear();
    r.Edit_Ne->setValue(12);
    r.CBavarvih->setChecked(true);
    ASSERT_TRUE(r.Save());
    EXPECT_EQ(z.FNneev, -1);
    EXPECT_EQ(z.FNe, 12);
    EXPECT_TRUE(z.avarvih);
    r.Load();
    EXPECT_TRUE(r.Edit_Nneev->text().isEmpty());
    // The click on the first choice writes 0.04 and marks the scenario changed.
    S().SetChanged(false);
    r.RadioGroup1->findChildren<QRadioButton *>().at(1)->click();
    EXPECT_EQ(r.QpEdit->text(), FloatToShortStr(0.04));
    EXPECT_TRUE(S().Changed());
}

// What each class shows, and a picture of the page for a look by eye (kept in
// QV_RISK_SCREENSHOT when it names a folder).
TEST_F(TScenarioPageTest, PagePerBuildingClass)
{
    AddPoint(QStringLiteral("1"), 0);
    AddPoint(QStringLiteral("2"), 1);
    struct TCase {
        TBuildingClass Class;
        const char *File;
        bool Prom, Counts;
    };
    // F1.1 asks for counts of people, F2 for times, and F5.1 has the industrial inputs in place of
    // the public ones.
    const TCase cases[] = {{bcF1_1, "scenario_page_F1_1.png", false, true},
                           {bcF2, "scenario_page_F2.png", false, false},
                           {bcF5_1, "scenario_page_F5_1.png", true, false}};
    for (const TCase &c : cases) {
        TScenarioFrame &page = Open(c.Class);
        page.show();
        EXPECT_EQ(page.RisksFrame().IsPromRisks(), c.Prom);
        // The risk tab and the group tab exclude each other: the industrial method shows the
        // groups, the others the risks.
        EXPECT_EQ(page.pcMain->isTabVisible(page.pcMain->indexOf(page.tsRisks)), !c.Prom);
        EXPECT_EQ(page.pcMain->isTabVisible(page.pcMain->indexOf(page.tsGroup)), c.Prom);
        EXPECT_EQ(page.grdCalcPoint->isColumnHidden(C::colPep), !c.Prom);
        EXPECT_EQ(page.grdCalcPoint->isColumnHidden(C::colNeevacCountByUser), !c.Counts);
        EXPECT_EQ(page.pnlStartEvacTime->isVisible(), !c.Prom);
        // Lets pending layout and paint events run before the picture is taken.
        QCoreApplication::processEvents();
        const QImage image = page.grab().toImage();
        ASSERT_FALSE(image.isNull());
        const QString folder = qEnvironmentVariable("QV_RISK_SCREENSHOT");
        // Does nothing without a folder, so a normal run writes no files. The suffix replaces the
        // extension: with "_groups.png" the name scenario_page_F5_1.png becomes
        // scenario_page_F5_1_groups.png.
        const auto keep = [&folder, &page, &c](const char *ASuffix) {
            if (!folder.isEmpty())
                EXPECT_TRUE(page.grab().save(QDir(folder).filePath(
                    QString::fromLatin1(c.File).replace(".png", QString::fromLatin1(ASuffix)))));
        };
        keep(".png");
        if (c.Prom) {
            EXPECT_EQ(page.RisksFrame().Prom()->rgObjectType, 0);
            // With the groups in front the page must not report its risk tab as the active one.
            page.pcMain->setCurrentWidget(page.tsGroup);
            EXPECT_FALSE(page.RiskIsActive());
            keep("_groups.png");
        } else {
            TfrRisks &r = *page.RisksFrame().Social();
            // isHidden asks for the widget's own state. isVisible would be false for all of these
            // while another tab is in front.
            EXPECT_EQ(r.GroupBox1->isHidden(), c.Counts);
            EXPECT_EQ(r.GroupBox2->isHidden(), !c.Counts);
            EXPECT_EQ(r.GroupBox3->isHidden(), !c.Counts);
            EXPECT_EQ(r.RadioGroup2->isHidden(), c.Counts);
            EXPECT_EQ(S().Zdanie().FClass, c.Class);
            page.pcMain->setCurrentWidget(page.tsRisks);
            EXPECT_TRUE(page.RiskIsActive());
            keep("_risks.png");
        }
    }
    // The loop ended on F5.1, whose object type is 0; the switch to F5.2 on the same page has to
    // move it to 1.
    Page->RisksFrame().ShowInputsForSelectedF(bcF5_2);
    EXPECT_EQ(Page->RisksFrame().Prom()->rgObjectType, 1);
}

TEST_F(TScenarioPageTest, IndustrialPageHandsItsPointsToTheRiskInputs)
{
    // The first point is both checked and in the fire room, the second is neither.
    AddPoint(QStringLiteral("1"), 0)->Checked = true;
    AddPoint(QStringLiteral("2"), 1);
    TScenarioFrame &page = Open(bcF5_1);
    // The text is set before the hand-over, because the rows built from the points carry it as
    // their second column.
    page.RisksFrame().Prom()->SetPdvText(QStringLiteral("0,05"));
    page.MoveCalcPointDataToPromRisksFrame();
    const QList<QStringList> &grid = page.RisksFrame().Prom()->StringGrid1;
    // One heading row and one row for each of the two points.
    ASSERT_EQ(grid.size(), 3);
    EXPECT_EQ(grid[1], (QStringList{"1", "0,05", "1", FloatToShortStr(S().CalcPointList()[0]->BlockTimeMin()),
                                    FloatToShortStr(S().CalcPointList()[0]->StartEvacTimeMin()), "*"}));
    // The last column is marked with an asterisk for the first point and stays empty for the
    // second.
    EXPECT_EQ(grid[2][5], QString());
}

TEST_F(TScenarioPageTest, DescriptionRoundTripsAndMarksTheScenario)
{
    S().FireSite = QStringLiteral("Зал");
    // Set on the scenario before the page opens, to show that loading ticks the box and that this
    // does not count as an edit.
    S().FireDangerSet.Include(fdMass);
    TScenarioFrame &page = Open(bcF2);
    EXPECT_EQ(page.edtFireSite->text(), QStringLiteral("Зал"));
    EXPECT_EQ(page.clbFireDanger->item(fdMass)->checkState(), Qt::Checked);
    EXPECT_FALSE(S().Changed());
    // The rows of the check lists are addressed by the enum value itself, so their order has to
    // follow the enum.
    page.clbBlock->item(ebStairWayNear)->setCheckState(Qt::Checked);
    EXPECT_TRUE(S().Changed());
    page.clbFireDanger->item(fdMass)->setCheckState(Qt::Unchecked);
    page.memEvacCond->setPlainText(QStringLiteral("Ночь"));
    // The unticked danger leaves an empty set behind, so saving replaces the stored set instead of
    // adding to it.
    ASSERT_TRUE(page.Save());
    EXPECT_TRUE(S().EvacBlockSet.Included(ebStairWayNear));
    EXPECT_TRUE(S().FireDangerSet.IsEmpty());
    EXPECT_EQ(S().ScenarioEvacCond, QStringLiteral("Ночь"));

    // The text editor lives in a higher layer: without it the page says so.
    page.btnEvacDescriptionRtf->click();
    EXPECT_EQ(Shown, QStringList{RiskNotAvailableText()});
    THostServicesScope host;
    // The editor gets the room the assessment's other texts leave this one.
    qint64 given = -1;
    HostServices().EditRtf = [&given](QWidget *, const QString &, QString &ARtf, qint64 AOtherTextBytes) {
        given = AOtherTextBytes;
        ARtf = QStringLiteral("{\\rtf1 Пути}");
        return true;
    };
    // This text is 77 characters long and the object description below 1000, all of them
    // single-byte, so the two alone make 1077 bytes.
    S().ScenarioEvacDescriptionRtf = QString(77, QLatin1Char('x'));
    S().OwnerReport()->ObjectDescriptionRtf = QString(1000, QLatin1Char('x'));
    const qint64 all = TGReportSerializer::RichTextBytes(*S().OwnerReport());
    // Guards the comparison below: a total that left out either text would be smaller than this.
    ASSERT_GE(all, 1077);
    S().SetChanged(false);
    page.btnEvacDescriptionRtf->click();
    // The text being edited is subtracted, because its old length is about to be replaced and must
    // not use up the room for the new one.
    EXPECT_EQ(given, all - 77);
    EXPECT_EQ(S().ScenarioEvacDescriptionRtf, QStringLiteral("{\\rtf1 Пути}"));
    EXPECT_TRUE(S().Changed());
}

TEST_F(TScenarioPageTest, StartTypeDialogValuesForEachType)
{
    // The point has no room; the dialog needs just its name, type and start time.
    TResultItem item(nullptr, QStringLiteral("7"), 100, false);
    struct TCase {
        int Choose;
        double Shown; // min
        bool OtherEnabled;
    };
    // The point starts as "Другой вариант" at 1.25 min.
    const TCase cases[] = {{0, 1.25, false}, {1, 0.5, false}, {2, 2, false},
                           {3, 0.5, false},  {4, 0, false},   {5, 1.25, true}};
    for (const TCase &c : cases) {
        // Each accepted dialog changes the point, so it is put back to type 5 and 75 s, that is
        // 1.25 min, before the next case.
        item.StartEvacTimeCalcType = 5;
        item.StartEvacTime = 75;
        // Runs while the dialog is open inside Edit, so it sees the loaded values first and then
        // makes the choice.
        Run = [&c](QDialog &ADialog) {
            auto &d = dynamic_cast<TfrmTableResultItem &>(ADialog);
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Расчетная точка 7"));
            EXPECT_EQ(d.rgMain->ItemIndex(), 5);
            EXPECT_DOUBLE_EQ(d.ceOther->value(), 1.25);
            EXPECT_TRUE(d.ceOther->isEnabled());
            d.rgMain->findChildren<QRadioButton *>().at(c.Choose)->click();
            EXPECT_DOUBLE_EQ(d.ceOther->value(), c.Shown) << c.Choose;
            EXPECT_EQ(d.ceOther->isEnabled(), c.OtherEnabled) << c.Choose;
            return int(QDialog::Accepted);
        };
        ASSERT_TRUE(TfrmTableResultItem::Edit(&item));
        EXPECT_EQ(item.StartEvacTimeCalcType, c.Choose);
        // The dialog works in minutes and the point in seconds: 0.5 min is stored as 30 and 2 min
        // as 120.
        EXPECT_DOUBLE_EQ(item.StartEvacTime, c.Shown * 60) << c.Choose;
    }
    // Cancel changes nothing; OK on an untouched point keeps its exact seconds.
    item.StartEvacTimeCalcType = 5;
    // 37 s is 0.61667 min, which has no exact short decimal. An untouched dialog therefore must
    // not write the time back from its field.
    item.StartEvacTime = 37;
    Run = [](QDialog &ADialog) {
        // A real choice is made before the cancel, so the point would change if the dialog wrote
        // to it at once.
        dynamic_cast<TfrmTableResultItem &>(ADialog).rgMain->findChildren<QRadioButton *>().at(2)->click();
        return int(QDialog::Rejected);
    };
    EXPECT_FALSE(TfrmTableResultItem::Edit(&item));
    Run = [](QDialog &) { return int(QDialog::Accepted); };
    EXPECT_TRUE(TfrmTableResultItem::Edit(&item));
    EXPECT_EQ(item.StartEvacTimeCalcType, 5);
    EXPECT_EQ(item.StartEvacTime, 37);
}

TEST_F(TScenarioPageTest, GridDoubleClickEditsTheStartTypeInTheIndustrialMethod)
{
    AddPoint(QStringLiteral("1"), 1);
    // Type -1 marks a point whose start time is not chosen in this dialog.
    AddPoint(QStringLiteral("2"), 1)->StartEvacTimeCalcType = -1;
    TScenarioFrame &page = Open(bcF5_1);
    int runs = 0;
    Run = [&runs](QDialog &ADialog) {
        ++runs;
        auto &d = dynamic_cast<TfrmTableResultItem &>(ADialog);
        d.rgMain->findChildren<QRadioButton *>().at(2)->click();
        return int(QDialog::Accepted);
    };
    page.show();
    // The point that must not open the dialog comes first, and the other one proves afterwards
    // that a double click does work.
    for (int row : {1, 0}) {
        // visualRect is in viewport coordinates, so the mouse events go to the viewport and not to
        // the table itself.
        const QRect cell = page.grdCalcPoint->visualRect(Grid()->index(row, C::colName));
        QTest::mouseClick(page.grdCalcPoint->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(page.grdCalcPoint->viewport(), Qt::LeftButton, {}, cell.center());
    }
    EXPECT_EQ(runs, 1); // not for the individual-flow point
    EXPECT_EQ(S().CalcPointList()[0]->StartEvacTimeCalcType, 2);
    // The third choice stands for 2 min, stored as 120 s and shown as 2.
    EXPECT_EQ(S().CalcPointList()[0]->StartEvacTime, 120);
    EXPECT_EQ(Cell(0, C::colStartEvacTime), QStringLiteral("2"));
    EXPECT_TRUE(S().Changed());
}

TEST_F(TScenarioPageTest, ReportRoomsByRoomOrByPoint)
{
    TScenarioFrame &page = Open(bcF2);
    // The kind of list is chosen before the tab is opened, as the form fills its list by it.
    Gp().XqReportParams().ReportItem = riRoom;
    page.pcMain->setCurrentWidget(page.tsReportParams);
    TScenarioReportParamsForm *form = page.ReportParamsForm();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->clbRoomsReport->count(), 3);
    EXPECT_TRUE(form->clbRoomsReport->item(0)->text().contains(QStringLiteral("Помещение 1")));
    form->clbRoomsReport->item(1)->setCheckState(Qt::Unchecked);
    ASSERT_TRUE(page.Save());
    const quint32 second = Project->GetModel(1)->Ovindra()->Rooms.GetItem(1)->ID();
    // The scenario keeps the rooms left out, not the rooms reported, and keeps them by id. An
    // empty set therefore means that all rooms are in the report.
    EXPECT_EQ(S().RoomsNotInReport.Count(), 1);
    EXPECT_TRUE(S().RoomsNotInReport.Included(second));
    // One click ticks the room again, and saving the form then takes its id out of the set.
    form->cbAll->click();
    EXPECT_TRUE(form->cbAll->isChecked());
    EXPECT_EQ(form->clbRoomsReport->item(1)->checkState(), Qt::Checked);
    form->Save(&S());
    EXPECT_TRUE(S().RoomsNotInReport.IsEmpty());

    // By calculation point the list only informs: saving leaves the rooms alone.
    S().RoomsNotInReport.Include(second);
    Gp().XqReportParams().ReportItem = riCalcPoint;
    form->Load(&S());
    EXPECT_TRUE(form->cbAll->isHidden());
    EXPECT_EQ(form->Label->text(), QStringLiteral("Расчетные точки"));
    form->Save(&S());
    EXPECT_TRUE(S().RoomsNotInReport.Included(second));
}

TEST_F(TScenarioPageTest, BlockingReportSavesThePageAndLeavesNoRoomListBehind)
{
    TScenarioFrame &page = Open(bcF2);
    EXPECT_EQ(page.lblBlockState->text(), QStringLiteral("Не рассчитан"));
    // The text is only in the edit so far; the button has to save the page before it does anything
    // else.
    page.edtFireSite->setText(QStringLiteral("Склад"));
    page.btnBlockReport->click(); // no stored result: no report, no message
    EXPECT_EQ(S().FireSite, QStringLiteral("Склад"));
    // The shared report parameters must not keep pointing at this scenario's set of rooms after
    // the click, even when no report comes out.
    EXPECT_EQ(Gp().XqReportParams().RoomsNotInReport, nullptr);
    EXPECT_TRUE(Shown.isEmpty());
}

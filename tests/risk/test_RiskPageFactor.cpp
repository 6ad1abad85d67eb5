// «Самый опасный фактор пожара» on the risk page: the first blocking factor of the most critical
// point, read from the zone results, shown in words; it stays when the user scrolls the page with
// the wheel over the closed list, and after the assessment is saved and opened again.
#include "GeneralProjectFixture.h"
#include "common/UserWheel.h"
#include "risk/ui/FrameRisks.h"
#include "risk/ui/frScenario.h"

#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace {

const QString HeatFlux = QStringLiteral("Q - Тепловой поток, Вт/м2");

class TRiskPageFactorTest : public TAssessTest {
protected:
    TRiskPageFactorTest()
    {
        AddModels(1);
        Gp().SyncData(true);
    }
    ~TRiskPageFactorTest() override
    {
        Page.reset();
        Report.reset();
    }

    // Point "1" is blocked first by the heat flux (40,29 s, before hydrogen chloride at 60 s and
    // the temperature at 300 s); point "2" by the temperature at 300 s. Both evacuate in 60 s, so
    // point "1" is the most critical.
    void HeatFluxFirst()
    {
        ZoneResult(Project->GetModel(1),
                   {{QStringLiteral("1"), 0, 1, 40.29, false,
                     QStringLiteral("t_OFP_T=\"300\" t_OFP_L=\"200\" t_OFP_RoO2=\"0\" t_OFP_q=\"40.29\" "
                                    "t_OFP_Roi[1]=\"0\" t_OFP_Roi[2]=\"0\" t_OFP_Roi[3]=\"60\"")},
                    {QStringLiteral("2"), 1, 1, 300, false,
                     QStringLiteral("t_OFP_T=\"300\" t_OFP_L=\"0\" t_OFP_RoO2=\"0\" t_OFP_q=\"0\" "
                                    "t_OFP_Roi[1]=\"0\" t_OFP_Roi[2]=\"0\" t_OFP_Roi[3]=\"310\"")}},
                   10);
        Gp().UpdateResultCalc();
        for (const auto &item : Gp().ScenarioList().GetItem(0)->CalcPointList()) {
            item->SetCustomEvacTime(true);
            item->EvacTime = 60;
            item->PersonCount = 10;
        }
    }

    // The page as the summary dialog shows it: in a scrolled window, for a class with the
    // evacuation parameters, on its risk tab opened by a click.
    TfrRisks &OpenRiskTab()
    {
        Gp().SetZdanieClass(bcF2);
        Area = std::make_unique<QScrollArea>();
        Area->setWidgetResizable(true);
        auto *page = new TScenarioFrame;
        Area->setWidget(page);
        Area->resize(900, 500);
        page->SetScenario(Gp().ScenarioList().GetItem(0));
        page->Load();
        page->RisksFrame().ShowInputsForSelectedF(bcF2);
        page->UpdateIsPromRisks();
        page->ShowInputsForSelectedF(bcF2);
        Area->show();
        Area->activateWindow();
        QTabBar *tabs = page->pcMain->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier,
                          tabs->tabRect(page->pcMain->indexOf(page->tsRisks)).center());
        EXPECT_EQ(page->pcMain->currentWidget(), page->tsRisks);
        Page.reset(Area.release());
        TfrRisks *risks = page->RisksFrame().Social();
        EXPECT_NE(risks, nullptr);
        EXPECT_TRUE(risks->cbMinParamOFP->isVisible());
        return *risks;
    }

    std::unique_ptr<QScrollArea> Area;
    std::unique_ptr<QWidget> Page;
};

} // namespace

TEST_F(TRiskPageFactorTest, TheMostCriticalPointsFirstFactorIsShown)
{
    HeatFluxFirst();
    TResultItem *critical = Gp().ScenarioList().GetItem(0)->CalcPointList().FindMinItem();
    ASSERT_NE(critical, nullptr);
    ASSERT_EQ(critical->CalcPointName(), QStringLiteral("1"));
    TfrRisks &risks = OpenRiskTab();
    EXPECT_EQ(risks.cbMinParamOFP->currentText().toStdString(), HeatFlux.toStdString());
}

// Scrolling the page with the wheel passes over the closed list: the page scrolls, the list keeps
// its value, and so does what the inputs store.
TEST_F(TRiskPageFactorTest, TheWheelOverTheClosedListScrollsThePageAndChangesNothing)
{
    HeatFluxFirst();
    TfrRisks &risks = OpenRiskTab();
    QComboBox *list = risks.cbMinParamOFP;
    ASSERT_EQ(list->currentText().toStdString(), HeatFlux.toStdString());
    // The user has scrolled down to the list: it shows at the bottom of the page.
    Page->resize(900, 300);
    QList<QScrollBar *> bars;
    for (QWidget *w = list; w != nullptr; w = w->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(w)) {
            area->ensureWidgetVisible(list);
            bars << area->verticalScrollBar();
        }
    QApplication::processEvents();
    ASSERT_FALSE(list->visibleRegion().isEmpty()) << "the list is not on the screen";
    const auto position = [&bars] {
        QList<int> values;
        for (QScrollBar *bar : bars)
            values << bar->value();
        return values;
    };
    const QList<int> before = position();
    for (int notches : {-3, 3}) {
        ASSERT_TRUE(list->visibleRegion().contains(list->rect().center())) << notches;
        ASSERT_TRUE(TurnWheel(list, list->rect().center(), notches));
        EXPECT_EQ(list->currentText().toStdString(), HeatFlux.toStdString()) << notches;
        EXPECT_FALSE(list->hasFocus()) << notches;
    }
    EXPECT_NE(position(), before) << "the page did not scroll";
    ASSERT_TRUE(risks.Save());
    EXPECT_EQ(Gp().ScenarioList().GetItem(0)->Zdanie().MinParamOFPIndex, int(prmOFP_q));
}

// Saved and opened again, the page shows the factor again: the point keeps it, the inputs are
// filled from the point.
TEST_F(TRiskPageFactorTest, TheFactorIsShownAgainAfterTheAssessmentIsOpenedAgain)
{
    HeatFluxFirst();
    {
        TfrRisks &risks = OpenRiskTab();
        ASSERT_EQ(risks.cbMinParamOFP->currentText().toStdString(), HeatFlux.toStdString());
        ASSERT_TRUE(risks.Save());
    }
    Page.reset();
    const QString file = Dir.filePath(QStringLiteral("Report/Report.cmrep"));
    Gp().SaveToFile(file);
    Report.reset();
    Report = std::make_unique<TGeneralProject>(Project.get());
    Report->LoadFromFile(file);
    Report->SyncData(true);
    Report->UpdateResultCalc();
    ASSERT_TRUE(Messages.isEmpty()) << MessageTexts().join(u'\n').toStdString();
    const TResultItem *critical = Gp().ScenarioList().GetItem(0)->CalcPointList().FindMinItem();
    ASSERT_NE(critical, nullptr);
    EXPECT_EQ(critical->MinParamOFP(), prmOFP_q);
    EXPECT_EQ(OpenRiskTab().cbMinParamOFP->currentText().toStdString(), HeatFlux.toStdString());
}

// The summary report dialog driven through its widgets on fixture assessments: the checks before a
// report, the total risk, the work-time and text-section controls, generation with a slow builder
// (progress, cancel, closing during a run), and the assessment file written on close.
#include "base/ui/u_WindowPrompts.h"
#include "common/HostServicesScope.h"
#include "common/RecordingPrompts.h"
#include "test_GeneralReportBuilderFixture.h"

#include "risk/GeneralProjectFixture.h"

#include "base/FloatUtils.h"
#include "base/u_DateTime.h"
#include "base/ui/DlgUtils.h"
#include "report/ui/ReportRtfEditor.h"
#include "report/ui/RtfEditor.h"
#include "report/ui/fGeneralReport.h"
#include "risk/uGReportSerializer.h"
#include "risk/uRClasses.h"
#include "risk/uZdanie.h"
#include "risk/ui/FrameRisks.h"
#include "risk/ui/frGroupInRoom.h"
#include "risk/ui/uRiskEditorKit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QTimeEdit>

#include <atomic>
#include <functional>

namespace {

struct TGrDialogBox {
    QString Title;
    QString Text;
    QMessageBox::Icon Icon;
};

class TReportDialogTest : public TAssessTest {
protected:
    // Every point of the first scenario evacuated in ASeconds, as the user types a custom time.
    void EveryPointEvacuatedIn(double ASeconds)
    {
        for (int k = 0; k < Scen(0)->CalcPointList().Count(); ++k) {
            Scen(0)->CalcPointList()[k]->EvacTime = ASeconds;
            Scen(0)->CalcPointList()[k]->SetCustomEvacTime(true);
        }
    }

    TReportDialogTest()
    {
        Prompts.Run = [this](QDialog &ADialog) { return Run(ADialog); };
        Prompts.Answer = [this](const TRecordingPrompts::TPrompt &) { return TPromptButton(Answer); };
        HostServices().MakeReportBuilder = [this](TGeneralProject *AReport) {
            auto builder = std::make_unique<TTestReportBuilder>(AReport);
            builder->TemplateFolder = Dir.filePath(QStringLiteral("templates"));
            builder->ReportFileName = Dir.filePath(QStringLiteral("out/report.docx"));
            builder->OnOpenReport = [this](const QString &AFileName) {
                Opened << AFileName;
                // The desktop and the message about the file are widgets: GUI thread only.
                OpenedOffGui |= QThread::currentThread() != QCoreApplication::instance()->thread();
            };
            builder->Body = [this](TTestReportBuilder &B) { SlowBody(B); };
            GrbDocx::Write(builder->TemplateFolder + u'/' + builder->GetTemplateName(),
                           GrbDocx::Para(QStringLiteral("Отчет")));
            ++BuildersMade;
            return builder;
        };
        // The window's own boxes stand over it; the assessment's messages come without a window.
        Prompts.Seen = [this](const TRecordingPrompts::TPrompt &APrompt) {
            const bool window = APrompt.Parent != nullptr && APrompt.Parent == Dlg.get();
            if (APrompt.Kind == TRecordingPrompts::TPrompt::Question ||
                (APrompt.Kind == TRecordingPrompts::TPrompt::Message && window))
                Boxes.append({APrompt.Caption, APrompt.Text, MessageBoxIcon(APrompt.Icon)});
            else if (APrompt.Kind == TRecordingPrompts::TPrompt::Message)
                RiskShown << APrompt.Text;
        };
        for (int i = 0; i < BasePlan().Rooms.Count(); ++i)
            BasePlan().Rooms.GetItem(i)->QualityId = 1;
    }
    ~TReportDialogTest() override
    {
        Release.store(true);
        Dlg.reset();
    }

    int Run(QDialog &ADialog)
    {
        Windows << ADialog.windowTitle();
        return OnWindow ? OnWindow(ADialog) : int(QDialog::Rejected);
    }

    // Works in steps until released; a stop request is seen but the body goes on until released,
    // so the test sees the dialog between the cancel and the end.
    void SlowBody(TTestReportBuilder &B)
    {
        ++Bodies;
        for (int i = 0; !Release.load() && i < 20000; ++i) {
            B.DoProgress(10 + i % 50, QStringLiteral("Шаг %1").arg(i));
            ++Steps;
            QThread::msleep(2);
        }
    }

    // Scenario models with zone results on disk and individual-flow stamps, so that every check
    // passes; the dialog is set up over the assessment.
    TfrmGeneralReport &Open(int AModels, bool AWithResults = true, bool AFilled = true)
    {
        AddModels(AModels);
        if (AWithResults)
            for (int m = 1; m <= AModels; ++m)
                ZoneResult(Project->GetModel(m), QList<TZoneRow>{{QStringLiteral("T1"), 0, 1, 100, true}}, m);
        Gp().SyncData(true);
        if (AFilled)
            FillPrintedInputs();
        Dlg = std::make_unique<TfrmGeneralReport>();
        Dlg->SetupReport(&Gp());
        if (AWithResults)
            for (int i = 0; i < Gp().ScenarioList().Count(); ++i)
                Scen(i)->IsmResultInfo.Setup(46000, 46000);
        Dlg->show();
        return *Dlg;
    }

    // Every input the report prints that the test left empty, so that no question about empty ones
    // comes up.
    void FillPrintedInputs()
    {
        const auto fill = [](QString &AValue, const QString &AText) {
            if (AValue.isEmpty())
                AValue = AText;
        };
        fill(Gp().ConclusionNumber, QStringLiteral("5/2026"));
        fill(Gp().ObjectName, QStringLiteral("Школа"));
        fill(Gp().ObjectNameRod, QStringLiteral("Школы"));
        fill(Gp().DegreeResistance, QStringLiteral("II"));
        fill(Gp().SOUE, QStringLiteral("3"));
        for (int i = 0; i < Gp().ScenarioList().Count(); ++i) {
            fill(Scen(i)->FireSite, QStringLiteral("Класс"));
            fill(Scen(i)->CalcAreaStr, QStringLiteral("10 м²"));
            // A fire frequency: without it the risk would rest on nothing and be asked about too.
            if (!(Scen(i)->Zdanie().FQp > 0))
                Scen(i)->Zdanie().FQp = 0.04;
        }
    }

    QStringList BoxTexts() const
    {
        QStringList texts;
        for (const TGrDialogBox &b : Boxes)
            texts << b.Text;
        return texts;
    }

    static void ClickRadio(QWidget *AGroup, int AIndex)
    {
        QList<QRadioButton *> buttons = AGroup->findChildren<QRadioButton *>();
        ASSERT_LT(AIndex, buttons.size());
        buttons[AIndex]->click();
    }

    static bool IsGreen(QPushButton *AButton)
    {
        return AButton->palette().color(QPalette::ButtonText) == QColor(0, 0x80, 0);
    }

    std::unique_ptr<TfrmGeneralReport> Dlg;
    // The message boxes are answered with Answer, the windows run by Run.
    THostServicesScope Host;
    TRecordingPrompts Prompts;
    QList<TGrDialogBox> Boxes;
    QStringList Windows;
    QStringList RiskShown;
    QStringList Opened;
    bool OpenedOffGui = false;
    int Answer = QMessageBox::Ok;
    std::function<int(QDialog &)> OnWindow;
    std::atomic<bool> Release{false};
    std::atomic<int> Steps{0};
    std::atomic<int> Bodies{0};
    int BuildersMade = 0;
};

// ---- checks before a report ----------------------------------------------------------------------

TEST_F(TReportDialogTest, WithoutScenariosBothButtonsAskForOne)
{
    TfrmGeneralReport &d = Open(0);
    ASSERT_EQ(d.pcMain->count(), 4);
    for (QPushButton *button : {d.btnCreateReport, d.btnRiskValue}) {
        Boxes.clear();
        button->click();
        ASSERT_EQ(Boxes.size(), 1);
        EXPECT_EQ(Boxes[0].Title, QStringLiteral("Отсутствуют данные для отчета"));
        EXPECT_EQ(Boxes[0].Text, QStringLiteral("Для построения отчета нужно добавить сценарий"));
        EXPECT_EQ(Boxes[0].Icon, QMessageBox::Information);
    }
    EXPECT_EQ(d.ReportBuilder(), nullptr);
    EXPECT_TRUE(Windows.isEmpty()); // no risk window
    EXPECT_EQ(d.pcGeneral->currentWidget(), d.tsGeneral);
}

TEST_F(TReportDialogTest, FireCheckWantsResultFilesUnlessABlockingTimeWasTyped)
{
    TfrmGeneralReport &d = Open(1);
    ASSERT_EQ(d.pcMain->count(), 5);
    ASSERT_GT(Scen(0)->CalcPointCount(), 0);
    EXPECT_TRUE(d.CheckCanGenerate());

    QFile::remove(Project->GetXqResultFileName(Project->GetModel(1)));
    Boxes.clear();
    EXPECT_FALSE(d.CheckCanGenerate());
    const QString name = Project->GetModel(1)->GetName();
    EXPECT_EQ(BoxTexts(),
              QStringList{QStringLiteral("Отсутствуют результаты расчета ОФП для сценария \"%1\". "
                                         "Необходимо выполнить расчет ОФП.")
                              .arg(name)});

    // A blocking time typed by the user needs no files.
    Scen(0)->CalcPointList().Items(0)->SetCustomBlockTime(true);
    Boxes.clear();
    EXPECT_TRUE(d.CheckCanGenerate());
    EXPECT_TRUE(Boxes.isEmpty());

    // No stamps at all fail the same way.
    Scen(0)->CalcPointList().Items(0)->SetCustomBlockTime(false);
    Scen(0)->XqResultInfo = TResultInfo();
    EXPECT_FALSE(d.CheckCanGenerate());
}

TEST_F(TReportDialogTest, EvacuationCheckTakesFlowOrIndividualFlowResultsOrATypedTime)
{
    TfrmGeneralReport &d = Open(1);
    TScenario *s = Scen(0);
    const QString failure = QStringLiteral("Отсутствуют результаты расчета эвакуации для сценария \"%1\". "
                                           "Необходимо выполнить расчет времени эвакуации.")
                                .arg(Project->GetModel(1)->GetName());
    struct TCase {
        bool Flow, Ism, Typed, Passes;
    };
    const TCase cases[] = {{false, true, false, true},
                           {true, false, false, true},
                           {true, true, false, true},
                           {false, false, true, true},
                           {false, false, false, false}};
    for (const TCase &c : cases) {
        s->YvResultInfo = TResultInfo();
        s->IsmResultInfo = TResultInfo();
        if (c.Flow)
            s->YvResultInfo.Setup(46001, 46001);
        if (c.Ism)
            s->IsmResultInfo.Setup(46002, 46002);
        s->CalcPointList().Items(0)->SetCustomEvacTime(c.Typed);
        Boxes.clear();
        EXPECT_EQ(d.CheckCanGenerate(), c.Passes) << c.Flow << c.Ism << c.Typed;
        EXPECT_EQ(BoxTexts(), c.Passes ? QStringList() : QStringList{failure});
    }
}

TEST_F(TReportDialogTest, NegativeNonEvacuatedCountStopsOnlyForF11F13F14)
{
    TfrmGeneralReport &d = Open(2);
    Scen(1)->Zdanie().FNneev = -1;
    Scen(1)->SetName(QStringLiteral("Сценарий Б"));

    ClickRadio(d.RBFClass, 1); // Ф1.2
    Boxes.clear();
    EXPECT_TRUE(d.CheckCanGenerate());
    EXPECT_TRUE(Boxes.isEmpty());

    ClickRadio(d.RBFClass, 0); // Ф1.1
    EXPECT_FALSE(d.CheckCanGenerate());
    EXPECT_EQ(BoxTexts(),
              QStringList{QStringLiteral(
                  "Не задано \"Общее количество неэвакуировавшихся\" в сценарии \"Сценарий Б\"")});
    EXPECT_EQ(d.pcMain->currentIndex(), 5);
    EXPECT_EQ(d.ScenarioFrameList()[1]->pcMain->currentIndex(), 2);
}

TEST_F(TReportDialogTest, ExceededGroupHoursSwitchToTheRoomsPage)
{
    TfrmGeneralReport &d = Open(1);
    ClickRadio(d.RBFClass, 7); // Ф5.1: the industrial method
    ASSERT_TRUE(Gp().IsPromRisks());
    d.pcMain->setCurrentWidget(d.tsReportParams);
    ASSERT_GT(Gp().RoomList().Count(), 0);
    if (Gp().GroupList().IsEmpty())
        Gp().GroupList().Add()->PostList().Add()->Name = QStringLiteral("Оператор");
    TGroup *group = Gp().GroupList().Items(0);
    group->HoursInDay = 8;
    Gp().RoomList().GetItem(0)->SelfGroups().GetItem(group)->HoursInDay = 10;
    // The rooms frame shows what the document holds before the check.
    d.frGroupInRoom->Load(&Gp());
    Boxes.clear();
    EXPECT_FALSE(d.CheckCanGenerate());
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_EQ(Boxes[0].Title, QStringLiteral("Превышено количество часов у групп в комнатах"));
    EXPECT_TRUE(Boxes[0].Text.startsWith(QStringLiteral("Превышено количество часов в комнатах у группы ")));
    EXPECT_EQ(d.pcMain->currentWidget(), d.tsMainScenario);
    EXPECT_EQ(d.pcSourceData->currentWidget(), d.tsGroupInRoom);
}

// ---- the total risk ------------------------------------------------------------------------------

TEST_F(TReportDialogTest, RiskValuesAtTheLimitAreGreenAboveItRed)
{
    struct TCase {
        double Value;
        const char *Colour;
    };
    const TCase cases[] = {
        {1e-6, "green"}, {1e-6 * (1 + 1e-14), "green"}, {0, "green"}, {1.01e-6, "red"}, {1e-3, "red"}};
    for (const TCase &c : cases)
        EXPECT_TRUE(TfrmGeneralReport::RiskValueColoured(c.Value, QStringLiteral("x"))
                        .startsWith(QStringLiteral("<font color=\"%1\">").arg(QLatin1String(c.Colour))))
            << c.Value;
}

namespace {

// Every scenario's page: no fire statistics, the standard frequency (the page starts at 0).
void NoFireStatistics(QWidget &ADialog)
{
    for (TfrRisks *frame : ADialog.findChildren<TfrRisks *>()) {
        frame->RadioGroup1->SetItemIndex(1);
        frame->QpEdit->setText(QStringLiteral("0,04"));
    }
}

} // namespace

TEST_F(TReportDialogTest, RiskValueWindowListsTheScenarios)
{
    TfrmGeneralReport &d = Open(2);
    Scen(0)->SetName(QStringLiteral("Первый"));
    // People are there round the clock, the building's fire frequency is given and every point has
    // its evacuation time: the values count.
    d.chkRoundTheClock->setChecked(true);
    NoFireStatistics(d);
    for (int i = 0; i < Gp().ScenarioList().Count(); ++i)
        for (int k = 0; k < Scen(i)->CalcPointList().Count(); ++k) {
            Scen(i)->CalcPointList()[k]->EvacTime = 60;
            Scen(i)->CalcPointList()[k]->SetCustomEvacTime(true);
        }
    d.btnRiskValue->click();
    EXPECT_EQ(Windows, QStringList{QStringLiteral("Индивидуальный пожарный риск")});
    const QString html = d.RiskValueHtml();
    EXPECT_TRUE(html.startsWith(QStringLiteral("<p><b>Максимальный пожарный риск:</b> <font color=")));
    EXPECT_TRUE(html.contains(QStringLiteral("<div>Первый: <font color=")));
    EXPECT_EQ(html.count(QStringLiteral("<div>")), 2);
    EXPECT_TRUE(html.endsWith(QStringLiteral("<p>Максимальное допустимое значение риска не должно превышать "
                                             "10<sup>-6</sup> согласно методике</p>")));
}

// The largest risk and the scenario's own, on adjacent lines of the window, carry one rounding.
TEST_F(TReportDialogTest, RiskValueWindowRoundsTheLargestAsTheScenarios)
{
    TfrmGeneralReport &d = Open(1);
    d.chkRoundTheClock->setChecked(true);
    NoFireStatistics(d);
    EveryPointEvacuatedIn(60);
    d.btnRiskValue->click();
    const QString html = d.RiskValueHtml();
    const QRegularExpression value(QStringLiteral("([0-9]+(?:,[0-9]+)? \\* 10<sup>[-+0-9]+</sup>)"));
    const QRegularExpressionMatch largest = value.match(html);
    ASSERT_TRUE(largest.hasMatch()) << html.toStdString();
    const QRegularExpressionMatch own = value.match(html, largest.capturedEnd());
    ASSERT_TRUE(own.hasMatch()) << html.toStdString();
    EXPECT_EQ(largest.captured(1), own.captured(1)) << html.toStdString();
}

// A class switched away (to the industrial method) and back keeps the public-building inputs of
// every scenario: the page shows them again and the next save writes them, not the defaults.
TEST_F(TReportDialogTest, ClassSwitchedAwayAndBackKeepsTheScenarioRiskInputs)
{
    Gp().SetZdanieClass(bcF3);
    TfrmGeneralReport &d = Open(1);
    Scen(0)->Zdanie().FClass = bcF3;
    TfrRisks *frame = d.findChild<TfrRisks *>();
    ASSERT_NE(frame, nullptr);
    frame->RadioGroup1->SetItemIndex(1);
    frame->QpEdit->setText(QStringLiteral("0,04"));
    frame->RadioGroup2->SetItemIndex(1);
    frame->edTimeOfPeopleInBuilding->setText(QStringLiteral("12"));
    ASSERT_TRUE(d.StoreEdits());
    ClickRadio(d.RBFClass, 7); // Ф5.1
    ASSERT_TRUE(d.StoreEdits());
    ClickRadio(d.RBFClass, 5); // Ф3
    ASSERT_TRUE(d.StoreEdits());
    frame = d.findChild<TfrRisks *>();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->RadioGroup1->ItemIndex(), 1);
    EXPECT_EQ(frame->QpEdit->text(), QStringLiteral("0,04"));
    EXPECT_EQ(frame->RadioGroup2->ItemIndex(), 1);
    EXPECT_EQ(frame->edTimeOfPeopleInBuilding->text(), QStringLiteral("12"));
    const TZdanie &z = Scen(0)->Zdanie();
    EXPECT_EQ(z.FQp, 0.04);
    EXPECT_EQ(z.RadioGroup1, 1);
    EXPECT_EQ(z.RadioGroup2, 1);
    EXPECT_EQ(z.FTf, 12);
}

// The class switched away and back while the scenario's risk page is the one open on it: the
// page that comes back holds the inputs typed before the switch (not stored by any "OK"), shows
// its frame on the risk tab, and the scenario's inputs are those values.
TEST_F(TReportDialogTest, ClassSwitchedWithTheRiskPageOpenKeepsWhatWasTyped)
{
    Gp().SetZdanieClass(bcF3);
    TfrmGeneralReport &d = Open(1);
    Scen(0)->Zdanie().FClass = bcF3;
    d.pcMain->setCurrentIndex(4);
    TScenarioFrame *page = d.ScenarioFrameList()[0];
    page->pcMain->setCurrentWidget(page->tsRisks);
    ASSERT_TRUE(page->RiskIsActive());
    TfrRisks *frame = page->RisksFrame().Social();
    ASSERT_NE(frame, nullptr);
    frame->RadioGroup1->SetItemIndex(0);
    frame->QpEdit->setText(QStringLiteral("0,0123"));
    frame->RadioGroup3->SetItemIndex(2);
    frame->edTimeOfPeopleInBuilding->setText(QStringLiteral("9,5"));

    // The class is on the first page; the scenario page stays on its risk tab meanwhile.
    d.pcMain->setCurrentWidget(d.tsCommon);
    ClickRadio(d.RBFClass, 7); // Ф5.1
    EXPECT_FALSE(page->pcMain->isTabVisible(page->pcMain->indexOf(page->tsRisks)));
    // Back on the scenario page the hidden risk tab is not the one shown, and nothing offers to
    // apply public-building inputs to the industrial scenarios.
    d.pcMain->setCurrentIndex(4);
    EXPECT_TRUE(page->pcMain->isTabVisible(page->pcMain->currentIndex()));
    EXPECT_FALSE(page->RiskIsActive());
    EXPECT_FALSE(d.btnApplyForAll->isVisibleTo(&d));
    d.pcMain->setCurrentWidget(d.tsCommon);
    ClickRadio(d.RBFClass, 5); // Ф3
    d.pcMain->setCurrentIndex(4);
    page->pcMain->setCurrentWidget(page->tsRisks);
    EXPECT_TRUE(d.btnApplyForAll->isVisibleTo(&d));
    frame = page->RisksFrame().Social();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->parentWidget(), page->tsRisks);
    EXPECT_TRUE(frame->isVisible()) << "the risk tab shows no inputs";
    // The inputs fill the tab and follow the window's size.
    QCoreApplication::processEvents();
    const int before = frame->width();
    d.resize(d.width() + 200, d.height());
    QCoreApplication::processEvents();
    EXPECT_GE(frame->width(), before + 150) << "the risk inputs do not follow the page";
    EXPECT_EQ(frame->QpEdit->text(), QStringLiteral("0,0123"));
    EXPECT_EQ(frame->RadioGroup3->ItemIndex(), 2);
    EXPECT_EQ(frame->edTimeOfPeopleInBuilding->text(), QStringLiteral("9,5"));
    ASSERT_TRUE(d.StoreEdits());
    const TZdanie &z = Scen(0)->Zdanie();
    EXPECT_DOUBLE_EQ(z.FQp, 0.0123);
    EXPECT_EQ(z.RadioGroup3, 2);
    EXPECT_EQ(z.FRobn, 0);
    EXPECT_DOUBLE_EQ(z.FTf, 9.5);
}

// An industrial risk that rests on nothing is not coloured as a verdict, and a risk of nothing
// is "0", not a mantissa with a power of ten.
TEST_F(TReportDialogTest, AnUnconfirmedIndustrialRiskIsNotColouredAsAVerdict)
{
    TfrmGeneralReport &d = Open(1);
    ClickRadio(d.RBFClass, 7); // Ф5.1
    TGroup *group = Gp().GroupList().Add();
    group->Name = QStringLiteral("Смена");
    group->HoursInDay = 8;
    group->DaysInYear = 250;
    group->PostList().Add()->Name = QStringLiteral("Оператор");
    d.btnRiskValue->click();
    const QString html = d.RiskValueHtml();
    ASSERT_FALSE(Gp().RiskUnconfirmedReasons().isEmpty());
    EXPECT_TRUE(html.contains(QStringLiteral("<div>Оператор: 0</div>"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("0 * 10"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("green"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("значение не подтверждено расчетом, причины указаны ниже")));
}

// What is missing can only add to a risk: a public risk already above the norm is red and said to
// exceed it, with what is missing named below, in the window and before the report.
TEST_F(TReportDialogTest, ARiskAboveTheNormWithGapsIsRedAndSaysSo)
{
    Gp().SetZdanieClass(bcF3);
    TfrmGeneralReport &d = Open(1);
    Scen(0)->Zdanie().FClass = bcF3;
    d.chkRoundTheClock->setChecked(true);
    NoFireStatistics(d);
    for (TfrRisks *frame : d.findChildren<TfrRisks *>())
        for (TRadioGroup *group :
             {frame->RadioGroup2, frame->RadioGroup3, frame->RadioGroup4, frame->RadioGroup5})
            group->SetItemIndex(2); // no system counts
    // The zone point has no evacuation path: its people are not in the risk.
    d.btnRiskValue->click();
    const QString html = d.RiskValueHtml();
    ASSERT_GT(Scen(0)->Zdanie().FQv, 1e-6) << html.toStdString();
    ASSERT_FALSE(Scen(0)->Zdanie().RiskCaveat().isEmpty());
    EXPECT_TRUE(html.startsWith(QStringLiteral("<p><b>Максимальный пожарный риск:</b> <font color=\"red\">")))
        << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("нормативное значение превышено, хотя не учтены данные")))
        << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("не подтверждено"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("Расчетные точки без пути эвакуации"))) << html.toStdString();

    Answer = QMessageBox::No;
    Boxes.clear();
    d.btnCreateReport->click();
    ASSERT_EQ(Boxes.size(), 1) << BoxTexts().join(u'|').toStdString();
    EXPECT_EQ(Boxes[0].Title, QStringLiteral("Незаполненные данные"));
    EXPECT_TRUE(Boxes[0].Text.contains(QStringLiteral("Значение риска превышает нормативное")))
        << Boxes[0].Text.toStdString();
    EXPECT_TRUE(
        Boxes[0].Text.contains(QStringLiteral("нормативное значение превышено, и названы эти данные")));
    EXPECT_TRUE(Boxes[0].Text.contains(QStringLiteral("Расчетные точки без пути эвакуации")));
}

// The default working hours 00:00 - 00:00 without "Круглосуточно" make the risk 0: the window does
// not show it green as acceptable but says why beside it.
TEST_F(TReportDialogTest, AZeroRiskWithoutPresenceTimeSaysWhyAndIsNotGreen)
{
    // A class whose risk takes the presence of people (Ф1.1, Ф1.3 and Ф1.4 do not).
    Gp().SetZdanieClass(bcF2);
    TfrmGeneralReport &d = Open(1);
    Scen(0)->Zdanie().FClass = bcF2;
    Scen(0)->SetName(QStringLiteral("Первый"));
    NoFireStatistics(d);
    EveryPointEvacuatedIn(60);
    d.btnRiskValue->click();
    const QString html = d.RiskValueHtml();
    EXPECT_FALSE(html.contains(QStringLiteral("green"))) << html.toStdString();
    const qsizetype line = html.indexOf(QStringLiteral("<div>Первый: "));
    ASSERT_GE(line, 0) << html.toStdString();
    const QString scenarioLine = html.mid(line, html.indexOf(QStringLiteral("</div>"), line) - line);
    EXPECT_TRUE(scenarioLine.contains(
        QStringLiteral("<font color=\"red\">(Вероятность присутствия людей в здании равна 0")))
        << scenarioLine.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("значение не подтверждено расчетом, причины указаны ниже")));
    EXPECT_TRUE(Scen(0)->Zdanie().RtfReport().contains(
        QStringLiteral("Вероятность присутствия людей в здании равна 0")));
}

// ---- controls ------------------------------------------------------------------------------------

TEST_F(TReportDialogTest, RoundTheClockZeroesAndLocksTheTimes)
{
    Gp().TimeFrom = 8.0 / 24;
    Gp().TimeTo = 17.5 / 24;
    TfrmGeneralReport &d = Open(1);
    EXPECT_EQ(d.teFrom->time(), QTime(8, 0));
    EXPECT_EQ(d.teTo->time(), QTime(17, 30));
    EXPECT_FALSE(Gp().Changed());

    d.chkRoundTheClock->click();
    EXPECT_EQ(d.teFrom->time(), QTime(0, 0));
    EXPECT_EQ(d.teTo->time(), QTime(0, 0));
    EXPECT_FALSE(d.teFrom->isEnabled());
    EXPECT_FALSE(d.teTo->isEnabled());
    EXPECT_TRUE(Gp().RoundTheClock);
    EXPECT_EQ(Gp().TimeFrom, 0);

    d.chkRoundTheClock->click();
    EXPECT_TRUE(d.teFrom->isEnabled());
    EXPECT_TRUE(d.teTo->isEnabled());
    EXPECT_EQ(d.teFrom->time(), QTime(0, 0));
    EXPECT_FALSE(Gp().RoundTheClock);
}

TEST_F(TReportDialogTest, SectionButtonsAreGreenWhileTheirFieldHoldsText)
{
    Gp().ObjectDescriptionRtf = QStringLiteral("{\\rtf1 Описание}");
    Gp().DocRetreatRtf = QStringLiteral("   ");
    TfrmGeneralReport &d = Open(1);
    EXPECT_TRUE(IsGreen(d.btnTextSection[gtsObjectDescription]));
    EXPECT_FALSE(IsGreen(d.btnTextSection[gtsDocRetreat]));
    EXPECT_FALSE(IsGreen(d.btnTextSection[gtsComplexEvents]));
    EXPECT_FALSE(IsGreen(d.btnTextSection[gtsFireHazard]));
    EXPECT_FALSE(IsGreen(d.btnBasisCalc));

    // The editor's OK writes the field, marks the document and turns the button green.
    Prompts.OnRun<TfrmReportRtfEditor>([](TfrmReportRtfEditor &AEditor) {
        AEditor.frEditor->Editor()->setPlainText(QStringLiteral("Мероприятия"));
        return int(QDialog::Accepted);
    });
    d.btnTextSection[gtsComplexEvents]->click();
    EXPECT_TRUE(Gp().ComplexEventsRtf.contains(QStringLiteral("\\rtf")));
    EXPECT_TRUE(Gp().Changed());
    EXPECT_TRUE(IsGreen(d.btnTextSection[gtsComplexEvents]));

    // Cancel leaves the field alone.
    const QString kept = Gp().ComplexEventsRtf;
    Prompts.OnRun<TfrmReportRtfEditor>([](TfrmReportRtfEditor &) { return int(QDialog::Rejected); });
    d.btnTextSection[gtsComplexEvents]->click();
    EXPECT_EQ(Gp().ComplexEventsRtf, kept);

    // The basis list: the chosen items are stored, and the button follows them.
    OnWindow = [](QDialog &ADialog) {
        auto &grid = static_cast<TGridMessageDlg &>(ADialog);
        grid.Helper()->SetChecked(1, true);
        grid.Helper()->SetChecked(4, true);
        return ButtonResultBase;
    };
    d.btnBasisCalc->click();
    EXPECT_EQ(Windows.last(), QStringLiteral("Основания для проведения расчета"));
    EXPECT_EQ(Gp().BasisCalcTextIndex, (QList<int>{1, 4}));
    EXPECT_TRUE(IsGreen(d.btnBasisCalc));
}

TEST_F(TReportDialogTest, CtrlASelectsTheWholeText)
{
    TfrmGeneralReport &d = Open(1);
    d.edConclusionNumber->setText(QStringLiteral("12/34"));
    d.edConclusionNumber->deselect();
    QTest::keyClick(d.edConclusionNumber, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(d.edConclusionNumber->selectedText(), QStringLiteral("12/34"));
    d.mmoObjectName->setPlainText(QStringLiteral("Склад\nи цех"));
    QTest::keyClick(d.mmoObjectName, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(d.mmoObjectName->textCursor().selectedText().size(), QStringLiteral("Склад\nи цех").size());
}

TEST_F(TReportDialogTest, IndustrialClassShowsItsPagesAndTheWarningPanelFollowsTheRoomsFrame)
{
    TfrmGeneralReport &d = Open(1);
    const int freq = d.pcMain->indexOf(d.tsFireFrequency);
    EXPECT_FALSE(d.pcMain->isTabVisible(freq));
    EXPECT_TRUE(d.pnlWorkTime->isVisibleTo(&d));
    ClickRadio(d.RBFClass, 8); // Ф5.2
    EXPECT_TRUE(Gp().Changed());
    EXPECT_EQ(Gp().ZdanieClass(), bcF5_2);
    EXPECT_TRUE(d.pcMain->isTabVisible(freq));
    EXPECT_TRUE(d.pcSourceData->isTabVisible(d.pcSourceData->indexOf(d.tsGroupInRoom)));
    EXPECT_FALSE(d.pnlWorkTime->isVisibleTo(&d));
    EXPECT_FALSE(d.rgRisksDisplayMode->isVisibleTo(&d));

    // The fire-frequency group shows with its source item 1, the source panel with way 2.
    d.pcMain->setCurrentWidget(d.tsFireFrequency);
    ClickRadio(d.rgCalcTypePromRisk, 1);
    EXPECT_EQ(Gp().PromZdanie().CalcType, ctpr2_Metoda34);
    EXPECT_TRUE(d.pnlFireFrequency->isVisibleTo(&d));
    EXPECT_TRUE(d.chkHaveInfoAboutPersonInRoom->isVisibleTo(&d));
    ClickRadio(d.rgFireFrequency, 1);
    EXPECT_TRUE(d.grpFireFreqByArea->isVisibleTo(&d));
    d.edFireFreqArea->setValue(1500.5);
    d.SaveToReport();
    EXPECT_EQ(Gp().PromZdanie().FireFreqArea, 1500.5);
    EXPECT_EQ(Gp().PromZdanie().FFireFreqArea, FloatToStr(1500.5));
    ClickRadio(d.rgCalcTypePromRisk, 0);
    EXPECT_FALSE(d.pnlFireFrequency->isVisibleTo(&d));

    emit d.frGroupInRoom->WarningHintChange(QStringLiteral("Превышено"));
    EXPECT_TRUE(d.pnWarningHint->isVisibleTo(d.tsGroupInRoom));
    EXPECT_EQ(d.pnWarningHint->text(), QStringLiteral("Превышено"));
    emit d.frGroupInRoom->WarningHintChange(QString());
    EXPECT_FALSE(d.pnWarningHint->isVisibleTo(d.tsGroupInRoom));
}

TEST_F(TReportDialogTest, ControlsRoundTripThroughTheDocument)
{
    Gp().ConclusionNumber = QStringLiteral("7-ПР");
    Gp().TitleInfo.AgreeInfo.Name = QStringLiteral("Иванов");
    Gp().TitleInfo.CalcInfo[2].Post = QStringLiteral("Инженер");
    Gp().RisksDisplayMode = rdPivot;
    Gp().Version = 1;
    Gp().Year = 2025;
    TfrmGeneralReport &d = Open(1);
    EXPECT_EQ(d.edConclusionNumber->text(), QStringLiteral("7-ПР"));
    EXPECT_EQ(d.edT02fio->text(), QStringLiteral("Иванов"));
    EXPECT_EQ(d.edT03dol[2]->text(), QStringLiteral("Инженер"));
    EXPECT_EQ(d.rgRisksDisplayMode->ItemIndex(), 1);
    EXPECT_EQ(d.cbVersion->currentIndex(), 1);
    EXPECT_EQ(d.seYear->value(), 2025);

    d.edT01Org->setText(QStringLiteral("ООО Ромашка"));
    d.seYear->setValue(2026);
    ClickRadio(d.rgRisksDisplayMode, 0);
    EXPECT_FALSE(Gp().Changed());                 // taken on save, not marked
    d.pcMain->setCurrentWidget(d.tsReportParams); // a page change saves
    EXPECT_EQ(Gp().TitleInfo.ConfirmInfo.Organization, QStringLiteral("ООО Ромашка"));
    EXPECT_EQ(Gp().Year, 2026);
    EXPECT_EQ(Gp().RisksDisplayMode, rdDetailed);
    EXPECT_EQ(Gp().TitleInfo.AgreeInfo.Name, QStringLiteral("Иванов"));
    ASSERT_NE(d.XqReportParamsForm(), nullptr);

    QTest::keyClicks(d.edConclusionNumber, QStringLiteral("8"));
    EXPECT_TRUE(Gp().Changed());
}

// ---- generation ----------------------------------------------------------------------------------

TEST_F(TReportDialogTest, CancelShowsInterruptingUntilTheFinalReport)
{
    TfrmGeneralReport &d = Open(1);
    d.btnCreateReport->click();
    ASSERT_TRUE(d.IsGenerating());
    EXPECT_EQ(d.pcGeneral->currentWidget(), d.tsProgress);
    EXPECT_FALSE(d.tsGeneral->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(d.lblProgress->text().startsWith(QStringLiteral("Шаг")), 20000);
    ASSERT_TRUE(d.lblProgress->text().startsWith(QStringLiteral("Шаг")));

    d.btnStop->click();
    EXPECT_EQ(d.lblProgress->text(), QStringLiteral("Прерывание..."));
    const int seen = Steps.load();
    QTRY_VERIFY_WITH_TIMEOUT(Steps.load() > seen + 10, 20000);
    QCoreApplication::processEvents();
    EXPECT_EQ(d.lblProgress->text(), QStringLiteral("Прерывание..."));
    EXPECT_TRUE(d.IsGenerating());

    Release.store(true);
    QTRY_VERIFY_WITH_TIMEOUT(!d.IsGenerating(), 20000);
    ASSERT_FALSE(d.IsGenerating());
    EXPECT_EQ(d.pbMain->value(), 100);
    EXPECT_EQ(d.pcGeneral->currentWidget(), d.tsGeneral);
    EXPECT_TRUE(d.tsGeneral->isEnabled());
    EXPECT_TRUE(Boxes.isEmpty());
}

TEST_F(TReportDialogTest, EmptyPrintedInputsAreNamedAndTheUserMayGoBack)
{
    TfrmGeneralReport &d = Open(1, true, false);
    Gp().ConclusionNumber = QStringLiteral("5/2026");
    Gp().ObjectName = QStringLiteral("Школа");
    Gp().ObjectNameRod = QStringLiteral("Школы");
    Gp().SOUE = QStringLiteral("3");
    d.LoadFromReport();
    Answer = QMessageBox::No;
    d.btnCreateReport->click();
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_EQ(Boxes[0].Icon, QMessageBox::Question);
    const QString text = Boxes[0].Text;
    for (const char *name : {"Степень огнестойкости здания", "Место возникновения пожара (сценарий",
                             "Расчетная площадь пожара (сценарий", "нет данных"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(name))) << name << "\n" << text.toStdString();
    for (const char *filled : {"Номер заключения", "Тип системы оповещения", "Наименование объекта"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(filled))) << filled;
    // "No" goes back to the inputs and nothing is generated.
    EXPECT_FALSE(d.IsGenerating());
    EXPECT_EQ(d.pcGeneral->currentWidget(), d.tsGeneral);
    EXPECT_EQ(BuildersMade, 0);

    Answer = QMessageBox::Yes;
    Release.store(true);
    d.btnCreateReport->click();
    EXPECT_EQ(Boxes.size(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(!d.IsGenerating(), 20000);
    EXPECT_EQ(Bodies.load(), 1);
    EXPECT_EQ(Opened.size(), 1);
}

// Before a report the inputs without which the risk proves nothing are named too, in the words of
// the risk window, and the user may go back to fill them.
TEST_F(TReportDialogTest, GapsTheRiskRestsOnAreNamedBeforeTheReport)
{
    const struct {
        const char *Name;
        int Class;
        const char *Gap;
    } cases[] = {
        {"public, no fire frequency", 5, "Частота возникновения пожара в здании равна 0"},
        {"industrial, no posts", 7, "Не заданы группы людей и их должности"},
    };
    TfrmGeneralReport &d = Open(1);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Boxes.clear();
        ClickRadio(d.RBFClass, c.Class);
        for (TfrRisks *frame : d.findChildren<TfrRisks *>()) {
            frame->RadioGroup1->SetItemIndex(0);
            frame->QpEdit->setText(QStringLiteral("0"));
        }
        Answer = QMessageBox::No;
        d.btnCreateReport->click();
        ASSERT_EQ(Boxes.size(), 1) << BoxTexts().join(u'|').toStdString();
        const QString text = Boxes[0].Text;
        EXPECT_TRUE(text.contains(QStringLiteral("значение риска не подтверждено расчетом")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.Gap))) << text.toStdString();
        EXPECT_FALSE(d.IsGenerating());
        EXPECT_EQ(BuildersMade, 0);
    }
}

TEST_F(TReportDialogTest, TwoGenerationsShareOneBuilderAndNeverOverlap)
{
    TfrmGeneralReport &d = Open(1);
    d.CreateReport();
    TGeneralReportBuilder *first = d.ReportBuilder();
    ASSERT_NE(first, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(Bodies.load() == 1, 20000);
    d.CreateReport(); // while the first runs
    QTest::qWait(50);
    EXPECT_EQ(Bodies.load(), 1);
    Release.store(true);
    QTRY_VERIFY_WITH_TIMEOUT(!d.IsGenerating(), 20000);
    ASSERT_FALSE(d.IsGenerating());
    EXPECT_EQ(Opened.size(), 1);

    Release.store(false);
    d.CreateReport();
    EXPECT_TRUE(d.IsGenerating());
    EXPECT_EQ(d.ReportBuilder(), first);
    EXPECT_EQ(BuildersMade, 1);
    Release.store(true);
    QTRY_VERIFY_WITH_TIMEOUT(!d.IsGenerating(), 20000);
    EXPECT_EQ(Bodies.load(), 2);
    EXPECT_EQ(Opened.size(), 2);
    EXPECT_FALSE(OpenedOffGui);
}

TEST_F(TReportDialogTest, BuilderErrorIsShownAndEditingReturns)
{
    TfrmGeneralReport &d = Open(1);
    // A builder whose body fails reports -1 with its text.
    HostServices().MakeReportBuilder = [this](TGeneralProject *AReport) {
        auto builder = std::make_unique<TTestReportBuilder>(AReport);
        builder->TemplateFolder = Dir.filePath(QStringLiteral("templates"));
        builder->ReportFileName = Dir.filePath(QStringLiteral("out/report.docx"));
        builder->OnOpenReport = [](const QString &) {};
        builder->Body = [](TTestReportBuilder &) { throw EQvError(QStringLiteral("Ошибка тела")); };
        GrbDocx::Write(builder->TemplateFolder + u'/' + builder->GetTemplateName(),
                       GrbDocx::Para(QStringLiteral("Отчет")));
        return builder;
    };
    d.CreateReport();
    QTRY_VERIFY_WITH_TIMEOUT(!d.IsGenerating(), 20000);
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_EQ(Boxes[0].Title, QStringLiteral("Ошибка при построении отчета"));
    EXPECT_EQ(Boxes[0].Icon, QMessageBox::Critical);
    EXPECT_TRUE(Boxes[0].Text.startsWith(QStringLiteral("Ошибка: ")));
    EXPECT_TRUE(Boxes[0].Text.contains(QStringLiteral("Ошибка тела")));
    EXPECT_EQ(d.lblProgress->text(), Boxes[0].Text);
    EXPECT_EQ(d.pcGeneral->currentWidget(), d.tsGeneral);
    EXPECT_TRUE(d.tsGeneral->isEnabled());
}

TEST_F(TReportDialogTest, ClosingDuringAGenerationAsksAndClosesOnlyAfterTheEnd)
{
    TfrmGeneralReport &d = Open(1);
    d.CreateReport();
    QTRY_VERIFY_WITH_TIMEOUT(Bodies.load() == 1, 20000);

    Answer = QMessageBox::No;
    d.close();
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_EQ(Boxes[0].Title, QStringLiteral("Прерывание построения отчета"));
    EXPECT_EQ(Boxes[0].Text, QStringLiteral("Отчет в процессе построения.\r\nПрервать построение отчета?"));
    EXPECT_EQ(Boxes[0].Icon, QMessageBox::Question);
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(d.IsGenerating());
    EXPECT_NE(d.lblProgress->text(), QStringLiteral("Прерывание..."));

    Answer = QMessageBox::Yes;
    d.reject();
    EXPECT_EQ(d.lblProgress->text(), QStringLiteral("Прерывание..."));
    QTest::qWait(50);
    EXPECT_TRUE(d.isVisible()); // still running
    const QString file = Project->GetReportFileName();
    EXPECT_FALSE(QFileInfo::exists(file));
    Release.store(true);
    QTRY_VERIFY_WITH_TIMEOUT(!d.isVisible(), 20000);
    EXPECT_FALSE(d.IsGenerating());
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
    EXPECT_TRUE(QFileInfo::exists(file));
}

// The generation ends while the question is up (its box runs the event loop while the user reads
// it): «Да» then closes the dialog at once, as the end of the run would have.
TEST_F(TReportDialogTest, AGenerationThatEndedUnderTheQuestionLetsTheDialogClose)
{
    TfrmGeneralReport &d = Open(1);
    d.CreateReport();
    QTRY_VERIFY_WITH_TIMEOUT(Bodies.load() == 1, 20000);
    bool endedUnderQuestion = false;
    Prompts.Answer = [&](const TRecordingPrompts::TPrompt &) {
        Release.store(true);
        QDeadlineTimer deadline(20000);
        while (d.IsGenerating() && !deadline.hasExpired())
            QTest::qWait(5);
        endedUnderQuestion = !d.IsGenerating();
        return pbYes;
    };
    d.close();
    ASSERT_TRUE(endedUnderQuestion);
    EXPECT_FALSE(d.isVisible()) << "the dialog waits for a run that has ended";
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
    EXPECT_TRUE(QFileInfo::exists(Project->GetReportFileName()));
}

// ---- closing -------------------------------------------------------------------------------------

TEST_F(TReportDialogTest, ClosingWritesTheAssessmentFile)
{
    TfrmGeneralReport &d = Open(1);
    d.edConclusionNumber->setText(QStringLiteral("42"));
    Gp().Change();
    d.btnClose->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
    EXPECT_FALSE(Gp().Changed());
    const QString file = Project->GetReportFileName();
    ASSERT_TRUE(QFileInfo::exists(file));
    TGeneralProject reread(Project.get());
    reread.LoadFromFile(file);
    EXPECT_EQ(reread.ConclusionNumber, QStringLiteral("42"));
}

TEST_F(TReportDialogTest, AFailedWriteIsReportedAndTheDialogStays)
{
    TfrmGeneralReport &d = Open(1);
    const QString file = Project->GetReportFileName();
    ASSERT_TRUE(QDir().mkpath(file)); // a folder where the file should go
    d.edConclusionNumber->setText(QStringLiteral("42"));
    d.btnClose->click();
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_EQ(Boxes[0].Icon, QMessageBox::Critical);
    EXPECT_TRUE(Boxes[0].Text.startsWith(QStringLiteral("Не удалось сохранить данные отчета")));
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.edConclusionNumber->text(), QStringLiteral("42"));

    QDir(file).removeRecursively();
    d.btnClose->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(QFileInfo(file).isFile());
}

// A dialog whose data cannot be written still closes when the user gives the edits up.
TEST_F(TReportDialogTest, ADialogThatCannotSaveClosesWhenTheUserSaysSo)
{
    TfrmGeneralReport &d = Open(1);
    const QString file = Project->GetReportFileName();
    ASSERT_TRUE(QDir().mkpath(file));
    Answer = QMessageBox::Yes;
    d.close(); // the window's close button
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_TRUE(Boxes[0].Text.endsWith(QStringLiteral("Закрыть окно без сохранения?")));
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(QFileInfo(file).isDir()) << "nothing written";
}

// The industrial summary opened a second time, also from the file: every action works and the
// dialog closes, with the default fire-frequency method of the scenarios.
TEST_F(TReportDialogTest, IndustrialSummaryOpensAndClosesAgain)
{
    TfrmGeneralReport &first = Open(1);
    ClickRadio(first.RBFClass, 7); // Ф5.1
    first.btnClose->click();
    ASSERT_FALSE(first.isVisible());
    const QString file = Project->GetReportFileName();
    ASSERT_TRUE(QFileInfo(file).isFile());
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "the same assessment" : "read from the file");
        if (pass == 1)
            Gp().LoadFromFile(file);
        Boxes.clear();
        Dlg = std::make_unique<TfrmGeneralReport>();
        Dlg->SetupReport(&Gp());
        Dlg->show();
        TfrmGeneralReport &d = *Dlg;
        d.pcMain->setCurrentIndex(0);
        d.pcMain->setCurrentIndex(d.pcMain->count() - 1);
        d.btnRiskValue->click();
        d.btnClose->click();
        for (const TGrDialogBox &b : Boxes)
            EXPECT_FALSE(b.Text.contains(QStringLiteral("не является числом"))) << b.Text.toStdString();
        EXPECT_FALSE(d.isVisible());
    }
}

TEST_F(TReportDialogTest, OpenModalRunsTheDialogOverTheDocument)
{
    AddModels(1);
    QStringList seen;
    Prompts.Run = [&seen](QDialog &ADialog) {
        if (auto *d = qobject_cast<TfrmGeneralReport *>(&ADialog)) {
            seen << QString::number(d->pcMain->count());
            d->btnClose->click();
        }
        return ADialog.result();
    };
    // The first look takes the new scenario into the assessment: a change.
    EXPECT_TRUE(TfrmGeneralReport::OpenModal(&Gp()));
    EXPECT_EQ(seen, QStringList{QStringLiteral("5")});
    EXPECT_TRUE(QFileInfo::exists(Project->GetReportFileName()));
}

// Only a change makes the project one to save: after the project is saved and opened again, the
// dialog opened and closed, its pages and the risk looked at, is no change; a field typed in is
// one, and a look after it is none again.
TEST_F(TReportDialogTest, OpenModalTellsAChangeFromALook)
{
    AddModels(1);
    ZoneResult(Project->GetModel(1), QList<TZoneRow>{{QStringLiteral("T1"), 0, 1, 100, true}}, 1);
    // The model's own evacuation results, which every look takes in.
    Project->GetModel(1)->Ovindra()->IsmResultInfo()->Setup(46000, 46000);
    Gp().SyncData(true);
    FillPrintedInputs();
    // A first look fills the new assessment in and the risk is taken; the project is saved and
    // opened again, as the project's save and open do it.
    Prompts.Run = [](QDialog &ADialog) {
        if (auto *d = qobject_cast<TfrmGeneralReport *>(&ADialog)) {
            d->show();
            d->btnRiskValue->click();
            d->btnClose->click();
        }
        return ADialog.result();
    };
    TfrmGeneralReport::OpenModal(&Gp());
    const QString file = Project->GetReportFileName();
    Gp().SaveToFile(file);
    Gp().LoadFromFile(file);
    Gp().SyncData(true);
    const struct {
        const char *What;
        std::function<void(TfrmGeneralReport &)> Do;
        bool Changed;
    } cases[] = {
        {"opened and closed after the project is opened again", [](TfrmGeneralReport &) {}, false},
        {"every page and the risk looked at",
         [](TfrmGeneralReport &d) {
             for (int i = 0; i < d.pcMain->count(); ++i)
                 d.pcMain->setCurrentIndex(i);
             d.btnRiskValue->click();
         },
         false},
        {"the conclusion's number typed",
         [](TfrmGeneralReport &d) {
             d.edConclusionNumber->setFocus();
             QTest::keyClicks(d.edConclusionNumber, QStringLiteral("17"));
         },
         true},
        {"looked at after the change", [](TfrmGeneralReport &) {}, false},
    };
    QStringList windows;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        Prompts.Run = [&c, &windows](QDialog &ADialog) {
            if (auto *d = qobject_cast<TfrmGeneralReport *>(&ADialog)) {
                d->show();
                c.Do(*d);
                d->btnClose->click();
            } else {
                windows << ADialog.windowTitle();
            }
            return ADialog.result();
        };
        EXPECT_EQ(TfrmGeneralReport::OpenModal(&Gp()), c.Changed);
    }
    EXPECT_EQ(windows, QStringList{QStringLiteral("Индивидуальный пожарный риск")})
        << Prompts.Joined().toStdString();
    EXPECT_TRUE(Gp().ConclusionNumber.endsWith(QStringLiteral("17")));
}

// ---- pictures ------------------------------------------------------------------------------------

TEST_F(TReportDialogTest, PagesRenderForScreenshots)
{
    TfrmGeneralReport &d = Open(1);
    const QString keep = qEnvironmentVariable("QV_KEEP_SCREENSHOTS");
    QTemporaryDir temp;
    const QString folder = keep.isEmpty() ? temp.path() : keep;
    QDir().mkpath(folder);
    struct TShot {
        QWidget *Page;
        QWidget *SubPage;
        const char *Name;
    };
    const TShot shots[] = {{d.tsCommon, d.tsObjectData, "common_public"},
                           {d.RBFClass, nullptr, nullptr}, // to the industrial method
                           {d.tsCommon, d.tsObjectData, "common"},
                           {d.tsCommon, d.tsResponsible, "responsible"},
                           {d.tsMainScenario, d.tsSourceData, "source"},
                           {d.tsMainScenario, d.tsFireProtectionSystems, "protection"},
                           {d.tsMainScenario, d.tsGroupPostMain, "groups"},
                           {d.tsMainScenario, d.tsGroupInRoom, "rooms"},
                           {d.tsFireFrequency, nullptr, "frequency"},
                           {d.tsReportParams, nullptr, "report"},
                           {d.ScenarioTabList()[0], nullptr, "scenario"}};
    for (const TShot &s : shots) {
        if (s.Page == d.RBFClass) {
            ClickRadio(d.RBFClass, 7);
            continue;
        }
        d.pcMain->setCurrentWidget(s.Page);
        if (s.SubPage == d.tsObjectData || s.SubPage == d.tsResponsible)
            d.pcCommon->setCurrentWidget(s.SubPage);
        else if (s.SubPage)
            d.pcSourceData->setCurrentWidget(s.SubPage);
        QCoreApplication::processEvents();
        const QImage shot = d.grab().toImage();
        EXPECT_EQ(shot.size(), d.size()) << s.Name;
        EXPECT_TRUE(shot.save(folder + QStringLiteral("/report_dialog_%1.png").arg(QLatin1String(s.Name))));
    }
    EXPECT_NE(d.FireProtectionSystemsForm(), nullptr); // made when its page was first shown
}

} // namespace

namespace {

TEST_F(TReportDialogTest, ApplyForAllScenariosCopiesTheActivePagesRiskInputs)
{
    TfrmGeneralReport &d = Open(2);
    EXPECT_FALSE(d.tlbScenario->isVisibleTo(&d));
    Scen(0)->Zdanie().RadioGroup1 = 1;
    Scen(1)->Zdanie().RadioGroup1 = 0;
    for (TScenarioFrame *frame : d.ScenarioFrameList())
        frame->Load();
    d.pcMain->setCurrentIndex(4);
    TScenarioFrame *first = d.ScenarioFrameList()[0];
    first->pcMain->setCurrentWidget(first->tsRisks);
    ASSERT_TRUE(d.btnApplyForAll->isVisibleTo(&d));
    EXPECT_TRUE(d.tlbScenario->isVisibleTo(&d));

    Answer = QMessageBox::Cancel;
    d.btnApplyForAll->click();
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_EQ(Boxes[0].Title, QStringLiteral("Подтверждение"));
    EXPECT_EQ(Boxes[0].Text, QStringLiteral("Параметры расчета рисков будут применены для всех сценариев."));
    EXPECT_EQ(Scen(1)->Zdanie().RadioGroup1, 0);

    Answer = QMessageBox::Ok;
    d.btnApplyForAll->click();
    EXPECT_EQ(Scen(1)->Zdanie().RadioGroup1, 1);

    // Another page hides the action.
    d.pcMain->setCurrentWidget(d.tsCommon);
    EXPECT_FALSE(d.tlbScenario->isVisibleTo(&d));
}

TEST_F(TReportDialogTest, FullModelFilesAreRemovedBySelection)
{
    QStringList names;
    for (const char *name : {"a.png", "b.png", "c.png"}) {
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::white);
        const QString file = Dir.filePath(QLatin1String(name));
        ASSERT_TRUE(picture.save(file));
        Gp().FullModelList().Add(file);
        names << QLatin1String(name);
    }
    TfrmGeneralReport &d = Open(1);
    ASSERT_EQ(d.lbFullModelList->count(), 3);
    EXPECT_FALSE(d.btnDeleteFullModel->isEnabled());
    d.lbFullModelList->item(0)->setSelected(true);
    d.lbFullModelList->item(2)->setSelected(true);
    EXPECT_TRUE(d.btnDeleteFullModel->isEnabled());
    EXPECT_FALSE(Gp().Changed());
    d.btnDeleteFullModel->click();
    ASSERT_EQ(Gp().FullModelList().Count(), 1);
    EXPECT_EQ(Gp().FullModelList().Items(0)->ShortFileName(), d.lbFullModelList->item(0)->text());
    EXPECT_EQ(d.lbFullModelList->count(), 1);
    EXPECT_TRUE(Gp().Changed());
    EXPECT_FALSE(d.btnDeleteFullModel->isEnabled());

    d.btnAddFullModel->click();
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_TRUE(Boxes[0].Text.startsWith(QStringLiteral("Файлы для вставки в приложения отчета")));
    EXPECT_EQ(Gp().FullModelList().Count(), 1);
}

TEST_F(TReportDialogTest, HintsFollowTheReportVersion)
{
    TfrmGeneralReport &d = Open(1);
    QStringList texts;
    OnWindow = [&texts](QDialog &ADialog) {
        texts << static_cast<TMemoMessageDlg &>(ADialog).Memo()->toPlainText();
        return ButtonResultBase;
    };
    d.btnHint[0]->click();
    ASSERT_EQ(Windows, QStringList{QStringLiteral("Подсказка: Характеристика объекта")});
    EXPECT_TRUE(texts[0].contains(QStringLiteral("1) количество пожарных отсеков")));
    EXPECT_TRUE(d.btnHint[3]->isVisibleTo(d.tsObjectData));

    d.cbVersion->setCurrentIndex(1); // the old template
    d.pcMain->setCurrentWidget(d.tsReportParams);
    d.LoadFromReport();
    d.btnHint[0]->click();
    EXPECT_TRUE(texts[1].contains(QStringLiteral(" - количество пожарных отсеков")));
    EXPECT_FALSE(d.btnHint[3]->isVisibleTo(d.tsObjectData));
}

TEST_F(TReportDialogTest, IndustrialAimAndTasksCanBeEditedInEveryVersion)
{
    // Both industrial templates print the aim and the tasks, and the report names them when they
    // are empty: their editors must be reachable whatever the version.
    TfrmGeneralReport &d = Open(1);
    QWidget *page = d.btnTextSection[gtsTarget]->parentWidget();
    EXPECT_FALSE(d.btnTextSection[gtsTarget]->isVisibleTo(page)); // a public building has none
    ClickRadio(d.RBFClass, 8);                                    // Ф5.2
    for (int version : {0, 1}) {
        d.cbVersion->setCurrentIndex(version);
        d.LoadFromReport();
        EXPECT_TRUE(d.btnTextSection[gtsTarget]->isVisibleTo(page)) << version;
        EXPECT_TRUE(d.btnTextSection[gtsTasks]->isVisibleTo(page)) << version;
    }
}

} // namespace

// A number typed out of its range (a minus, blank text) is named with the field and its range when
// the user closes or moves on, the dialog stays open and the stored value stays as it was.
TEST_F(TReportDialogTest, NumbersOutOfTheirRangeAreNamedAndNothingIsStored)
{
    TfrmGeneralReport &d = Open(1);
    ClickRadio(d.RBFClass, 0); // Ф1.1: the count of people not evacuated is asked for
    Gp().Year = 2024;
    Scen(0)->Zdanie().FNneev = 5;
    // The pages are made again on loading: the fields are looked up each time.
    const auto year = [&]() -> QWidget * { return d.seYear; };
    const auto notEvacuated = [&]() -> QWidget * {
        TfrRisks *risks = d.ScenarioFrameList()[0]->RisksFrame().Social();
        return risks ? risks->Edit_Nneev : nullptr;
    };
    const struct {
        const char *What;
        std::function<QWidget *()> Field;
        const char *Typed;
        const char *Message;
    } cases[] = {
        {"year below zero", year, "-2", "Год: введите целое число от 0 до 9999."},
        {"year blank", year, "", "Год: введите целое число от 0 до 9999."},
        {"year too large", year, "12345", "Год: введите целое число от 0 до 9999."},
        {"people not evacuated below zero", notEvacuated, "-3",
         "Общее количество неэвакуировавшихся: введите целое число от 0 до 999999999."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        d.LoadFromReport();
        QWidget *field = c.Field();
        ASSERT_NE(field, nullptr);
        field->setFocus();
        if (auto *spin = qobject_cast<QAbstractSpinBox *>(field))
            spin->selectAll();
        else
            static_cast<QLineEdit *>(field)->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, QString::fromUtf8(c.Typed));
        Boxes.clear();
        d.btnClose->click();
        EXPECT_EQ(BoxTexts(), QStringList{QString::fromUtf8(c.Message)});
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(Gp().Year, 2024);
        EXPECT_EQ(Scen(0)->Zdanie().FNneev, 5);
    }
}

// A section's editor is given the room the assessment's other texts leave: with the texts 313 bytes
// short of the file's bound, "abc" typed in another section is refused there, the section and the
// assessment stay as they were and the assessment saves; typed where there is room, it is taken and
// the assessment saves at the bound exactly.
TEST_F(TReportDialogTest, TextTypedPastTheRoomTheOtherSectionsLeaveIsRefusedAndTheAssessmentSaves)
{
    constexpr qint64 Bound = TGReportSerializer::MaxRichTextBytes;
    TfrmGeneralReport &d = Open(1);
    qint64 typed = 0;
    {
        TfrmReportRtfEditor probe;
        probe.frEditor->Editor()->setPlainText(QStringLiteral("abc"));
        typed = probe.frEditor->SaveToString(true).size();
    }
    const qint64 others = TGReportSerializer::RichTextBytesBesides(Gp(), {Gp().ObjectDescriptionRtf});
    Gp().ObjectDescriptionRtf = QString(Bound - 313 - others, QLatin1Char('x'));
    ASSERT_EQ(TGReportSerializer::RichTextBytes(Gp()), Bound - 313);
    const QString target = Gp().TargetRtf;
    bool accepted = false;
    Prompts.OnRun<TfrmReportRtfEditor>([&](TfrmReportRtfEditor &AEditor) {
        AEditor.frEditor->Editor()->setPlainText(QStringLiteral("abc"));
        AEditor.accept();
        accepted = AEditor.result() == QDialog::Accepted;
        // Refused, the user gives up.
        return accepted ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    RiskShown.clear();
    d.btnTextSection[gtsTarget]->click();
    EXPECT_FALSE(accepted);
    EXPECT_EQ(Gp().TargetRtf, target);
    ASSERT_EQ(RiskShown.size(), 1);
    EXPECT_TRUE(RiskShown[0].contains(QStringLiteral("тексты разделов вместе заняли бы")))
        << RiskShown[0].toStdString();
    const QString file = Dir.filePath(QStringLiteral("Report/Report.cmrep"));
    EXPECT_NO_THROW(Gp().SaveToFile(file));

    // With the room for it, the text is taken and the file holds the texts at the bound.
    Gp().ObjectDescriptionRtf.chop(typed - 313);
    RiskShown.clear();
    d.btnTextSection[gtsTarget]->click();
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(RiskShown.isEmpty()) << RiskShown.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(TGReportSerializer::RichTextBytes(Gp()), Bound);
    EXPECT_NO_THROW(Gp().SaveToFile(file));
}

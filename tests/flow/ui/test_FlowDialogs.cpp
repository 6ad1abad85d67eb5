// The flow dialogs driven through their widgets: the calculation dialog (check, worker run,
// stored total, the save question), the width dialog and its matcher, and the stretcher window.
#include "FlowProject.h"

#include "base/FloatUtils.h"
#include "common/HostServicesScope.h"
#include "flow/engine/u_YV_CalculateL.h"
#include "flow/engine/u_YV_FlowTables.h"
#include "flow/u_YV_CalcPointMatch.h"
#include "flow/u_YV_FlowBridge.h"
#include "flow/u_YV_Helper.h"
#include "flow/u_YV_NosilkiCalc.h"
#include "flow/ui/u_YV_AreaDialogs.h"
#include "flow/ui/u_YV_Fcalc.h"
#include "flow/ui/u_YV_FlowProcs.h"
#include "flow/ui/u_YV_NosilkiCalcForm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

namespace {

bool WaitCalculation(TFcalc &ADialog)
{
    if (!ADialog.IsCalculating())
        return true;
    QEventLoop loop;
    QObject::connect(&ADialog, &TFcalc::CalculationFinished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    return !ADialog.IsCalculating();
}

} // namespace

TEST_F(TFlowProjectTest, CalcDialogOnTheBaseModelOnlyChecks)
{
    BuildLine(Net(Base()));
    TFcalc dialog(Link(Base()));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Расчет времени эвакуации: ") + Base()->Name());
    EXPECT_EQ(dialog.ProcCalc->toPlainText(),
              QStringLiteral("В процессе проверки введенных данных ошибок не обнаружено."));
    EXPECT_FALSE(dialog.btnCalc->isEnabled());
    EXPECT_FALSE(dialog.acSave->isEnabled());
}

// The check the dialog shows names, below its verdict, the entrance whose people reach the exit
// through no calculation point; the scheme still runs.
TEST_F(TFlowProjectTest, CalcDialogNamesTheEntranceWhosePeoplePassNoPoint)
{
    THollant &net = Net();
    BuildLine(net);
    const int second = AddNode(net, ntEnter, 300, 300, 15);
    AddArea(net, second, 2, 4, 1);
    net.Area[1].CalcPoint = QStringLiteral("1");
    TFcalc dialog(Link());
    EXPECT_TRUE(dialog.btnCalc->isEnabled());
    // The fire plan has no point "1": that is named too.
    EXPECT_EQ(dialog.ProcCalc->toPlainText(),
              QStringLiteral("В процессе проверки введенных данных ошибок не обнаружено.\n") +
                  EntrancesWithoutCalcPointText(net) + QLatin1Char('\n') +
                  NetworkPointsWithoutZonePointText(net, {}));
    EXPECT_TRUE(dialog.ProcCalc->toPlainText().contains(
        QStringLiteral("Люди входов Узел %1 (%2)").arg(net.GetNodeNumString(second), net.GetEtagCaption(1))));
}

TEST_F(TFlowProjectTest, EvacuationTimeWarningCancelledOpensNothing)
{
    BuildLine(Net(Base()));
    bool opened = false;
    QTimer::singleShot(0, [&opened] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            opened = true;
            w->close();
        }
    });
    Answers = {QMessageBox::Cancel};
    FlowEvacuationTime(Link(Base()));
    EXPECT_FALSE(opened);
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_TRUE(Messages[0].startsWith(QStringLiteral("Расчет возможен только для сценариев!")));
}

TEST_F(TFlowProjectTest, CalcDialogRefusesAFaultyNetwork)
{
    BuildLine(Net());
    Net().Area[2].Top2 = 1; // the doorway leads back: no exit is reached
    TFcalc dialog(Link());
    EXPECT_FALSE(dialog.btnCalc->isEnabled());
    EXPECT_FALSE(dialog.ProcCalc->toPlainText().isEmpty());
    EXPECT_NE(dialog.ProcCalc->toPlainText(),
              QStringLiteral("В процессе проверки введенных данных ошибок не обнаружено."));
    dialog.Calculate();
    EXPECT_FALSE(dialog.IsCalculating());
    dialog.reject();
    EXPECT_TRUE(Net().ResultInfo()->IsEmpty());
    EXPECT_TRUE(Messages.isEmpty());
}

TEST_F(TFlowProjectTest, CalculateOnAWorkerThenCloseAsksAndYesStores)
{
    BuildLine(Net());
    TFcalc dialog(Link());
    ASSERT_TRUE(dialog.btnCalc->isEnabled());
    dialog.chkRaz_vr->setChecked(true);
    dialog.Calculate();
    // The buttons wait for the worker.
    EXPECT_TRUE(!dialog.IsCalculating() || !dialog.btnCalc->isEnabled());
    ASSERT_TRUE(WaitCalculation(dialog));
    const double total = LastTotalEvacTime(Net());
    EXPECT_GT(total, 0);
    EXPECT_EQ(dialog.lblResult->text(), TotalEvacTimeText(total));
    EXPECT_TRUE(dialog.acSave->isEnabled());
    EXPECT_TRUE(Net().ResultInfo()->IsEmpty()); // nothing stored before Save

    Answers = {QMessageBox::Yes};
    dialog.reject();
    EXPECT_EQ(Messages, QStringList{QStringLiteral("Сохранить результаты расчета?")});
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const TYvResultInfo &info = *Net().ResultInfo();
    EXPECT_FALSE(info.IsEmpty());
    EXPECT_DOUBLE_EQ(info.TotalEvacTimeMinutes, total);
    EXPECT_TRUE(info.raz_vr);
    EXPECT_TRUE(Net().NeedSave());
}

TEST_F(TFlowProjectTest, CalcDialogShowsTheStoredTotalAndNoSaveUntilANewRun)
{
    BuildLine(Net());
    Net().ResultInfo()->Setup();
    Net().ResultInfo()->TotalEvacTimeMinutes = 1.25;
    TFcalc dialog(Link());
    EXPECT_EQ(dialog.lblResult->text(), TotalEvacTimeText(1.25));
    EXPECT_FALSE(dialog.acSave->isEnabled());
    // Closed without a new run: no question.
    dialog.reject();
    EXPECT_TRUE(Messages.isEmpty());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(TFlowProjectTest, ACalculationThatFailsStoresNothing)
{
    BuildLine(Net());
    Net().Node[1].MM = 4; // group M4 has no stair data: the check passes, the engine refuses
    Net().Area[2]._type = atStairDown;
    TFcalc dialog(Link());
    ASSERT_TRUE(dialog.btnCalc->isEnabled());
    const QString before = dialog.lblResult->text();
    dialog.Calculate();
    ASSERT_TRUE(WaitCalculation(dialog));
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_EQ(dialog.lblResult->text(), before);
    EXPECT_FALSE(dialog.acSave->isEnabled());
    dialog.reject();
    EXPECT_EQ(Messages.size(), 1); // the error, no save question
    EXPECT_TRUE(Net().ResultInfo()->IsEmpty());
}

// ---- Width dialog ------------------------------------------------------------------------------

TEST_F(TFlowProjectTest, WidthMatcherCases)
{
    THollant &net = Net();
    BuildLine(net);
    const int stair = AddArea(net, 2, 3, 6, 0, atStairDown);
    const int zero = AddArea(net, 1, 3, 6, 0);
    const int other = AddArea(net, 1, 3, 6, 1.2);
    net.Area[other].etag = 2;
    net.Area[zero].select = true;
    constexpr unsigned H = 1u << atHorizontal, D = 1u << atDoorway, S = 1u << atStairDown;
    using F = TAreaWidthFilter;
    struct TCase {
        const char *Name;
        F Filter;
        TIntList Expected;
    };
    const TCase cases[] = {
        {"horizontal, active floor", {H, false, true, F::wmAll, 0}, {1, zero}},
        {"horizontal, every floor", {H, false, false, F::wmAll, 0}, {1, zero, other}},
        {"zero widths", {H | S, false, true, F::wmZeroWidth, 0}, {stair, zero}},
        {"selected only", {H, true, true, F::wmAll, 0}, {zero}},
        {"by value", {H | D, false, false, F::wmValue, 1.2}, {1, other}},
        {"doorways by value", {D, false, true, F::wmValue, 1.5}, {2}},
        {"no kind", {0, false, false, F::wmAll, 0}, {}},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(MatchAreasForWidth(net, c.Filter), c.Expected) << c.Name;
}

TEST_F(TFlowProjectTest, WidthDialogChecksAndWritesOneUndoStep)
{
    BuildLine(Net());
    QTimer::singleShot(0, [] {
        if (auto *d = TfrmSetupAreaWidth::Instance())
            d->reject();
    });
    EXPECT_FALSE(TfrmSetupAreaWidth::OpenModal(Link()));
    TfrmSetupAreaWidth &d = *TfrmSetupAreaWidth::Instance();
    for (QCheckBox *c : {d.chkDoor, d.chkStairDown, d.chkStairUp, d.chkHorizontal})
        c->setChecked(false);
    d.edtWidth->setText(QStringLiteral("2"));
    d.UpdateInfo();
    EXPECT_EQ(d.mmoInfo->toPlainText(), QStringLiteral("Не выбран тип участка"));
    d.Apply();
    EXPECT_EQ(Messages, QStringList{QStringLiteral("Не выбран тип участка")});

    // A value filter typed with a comma or a point selects the same segments.
    d.chkHorizontal->setChecked(true);
    d.rbValue->setChecked(true);
    for (const char *value : {"1,2", "1.2"}) {
        d.cbValue->setCurrentText(QString::fromLatin1(value));
        EXPECT_EQ(d.mmoInfo->toPlainText(),
                  QStringLiteral("Изменяемые участки: ") + Net().GetAreaNumString(1))
            << value;
    }
    // A filter that matches nothing keeps the dialog open.
    Messages.clear();
    d.cbValue->setCurrentText(QStringLiteral("7"));
    d.Apply();
    EXPECT_EQ(Messages, QStringList{QStringLiteral("Не один из участов не подходит под указанные критерии")});
    d.cbValue->setCurrentText(QStringLiteral("abc"));
    EXPECT_EQ(d.mmoInfo->toPlainText(),
              QStringLiteral(
                  "Неправильно указана ширина участков, у которых будет производиться установка ширины"));
    d.edtWidth->setText(QStringLiteral("x"));
    EXPECT_EQ(d.mmoInfo->toPlainText(), QStringLiteral("Неправильно указана ширина участка"));
    // A typed minus stays, and a width out of range is refused with the field's range.
    d.cbValue->setCurrentText(QStringLiteral("7"));
    d.edtWidth->clear();
    QTest::keyClicks(d.edtWidth, QStringLiteral("-2"));
    EXPECT_EQ(d.edtWidth->text(), QStringLiteral("-2"));
    for (const char *width : {"-2", "1000,5", "1e308"}) {
        d.edtWidth->setText(QString::fromLatin1(width));
        EXPECT_EQ(d.mmoInfo->toPlainText(),
                  QStringLiteral("Установить ширину , м: введите число от 0 до 1000."))
            << width;
        Messages.clear();
        d.Apply();
        EXPECT_EQ(Messages, QStringList{QStringLiteral("Установить ширину , м: введите число от 0 до 1000.")})
            << width;
        EXPECT_NE(d.result(), int(QDialog::Accepted)) << width;
        d.WriteWidth();
        EXPECT_DOUBLE_EQ(Net().Area[1].Sh, 1.2) << width;
    }

    d.edtWidth->setText(QStringLiteral("2,5"));
    d.rbAll->setChecked(true);
    const int pos = UndoPos();
    d.WriteWidth();
    EXPECT_EQ(UndoPos(), pos + 1);
    EXPECT_DOUBLE_EQ(Net().Area[1].Sh, 2.5);
    EXPECT_DOUBLE_EQ(Net().Area[2].Sh, 1.5); // a doorway
    Project->DoUndo();
    EXPECT_DOUBLE_EQ(Net().Area[1].Sh, 1.2);
}

TEST_F(TFlowProjectTest, LengthDialogKindGroupFollowsTheNumberChoice)
{
    BuildLine(Net());
    QTimer::singleShot(0, [] {
        if (auto *d = Tfm_YV_CalcL::Instance())
            d->reject();
    });
    EXPECT_FALSE(Tfm_YV_CalcL::OpenModal(Link()));
    Tfm_YV_CalcL &d = *Tfm_YV_CalcL::Instance();
    ASSERT_EQ(d.cbAreaForScale->count(), 2);
    EXPECT_EQ(d.cbAreaForScale->itemText(0), QStringLiteral("Участок 1 - 2"));
    EXPECT_TRUE(d.CBtypes->isEnabled());
    d.rbWithNumber->setChecked(true);
    EXPECT_FALSE(d.CBtypes->isEnabled());
    d.rbAllWithZero->setChecked(true);
    EXPECT_TRUE(d.CBtypes->isEnabled());

    // "Применить": the doorway, drawn as long as the 10 m reference, gets 10 m in one undo step.
    d.rbAll->setChecked(true);
    d.cbAreaForScale->setCurrentIndex(0);
    const int pos = UndoPos();
    d.Apply();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(Net().Area[2].l, 10);
    EXPECT_EQ(UndoPos(), pos + 1);
    Project->DoUndo();
    EXPECT_DOUBLE_EQ(Net().Area[2].l, 6);
}

// ---- Stretcher window ----------------------------------------------------------------------------

TEST_F(TFlowProjectTest, StretcherWindowTakesRoutesAndTheSlowestEntrance)
{
    THollant &net = Net();
    BuildLine(net); // entrance 1 -(10 m)- 2 -(6 m doorway)- exit 3
    const int far = AddNode(net, ntEnter, 100, 200, 5);
    AddArea(net, far, 2, 30, 1);
    net.Area[2].CalcPoint = QStringLiteral("1");
    TfrmNosilkiCalc::ShowForm(Link(), 3);
    TfrmNosilkiCalc &f = *TfrmNosilkiCalc::Instance();
    EXPECT_TRUE(f.isVisible());
    EXPECT_FALSE(f.edHorizontalLength->isReadOnly());
    f.edNemobCount->setText(QStringLiteral("2"));
    f.edPersonalCount->setText(QStringLiteral("2"));

    // A calculation point fills and locks the lengths of the chosen entrance's route.
    f.SelectCalcPoint(2);
    EXPECT_TRUE(f.edHorizontalLength->isReadOnly());
    EXPECT_EQ(f.cbEnter->count(), 3); // "<Не задано>" and both entrances
    f.SelectEnter(1);
    EXPECT_EQ(f.edHorizontalLength->text(), FloatToStr(16));
    // No entrance chosen: the slowest of those that reach the point.
    f.SelectEnter(-1);
    ASSERT_TRUE(f.Calculate());
    EXPECT_EQ(f.edResult->text(), FloatToStr(double(SchemeRound(StretcherTransportTime(2, 2, 36, 0), 3))));
    // "<Не задано>" as calculation point unlocks the fields.
    f.SelectCalcPoint(-1);
    EXPECT_FALSE(f.edHorizontalLength->isReadOnly());

    // Typed values; a count that is no number is refused.
    f.edHorizontalLength->setText(QStringLiteral("20"));
    f.edStairWay->setText(QStringLiteral("10"));
    ASSERT_TRUE(f.Calculate());
    EXPECT_EQ(f.edResult->text(), FloatToStr(2.205));
    f.edPersonalCount->setText(QStringLiteral("abc"));
    EXPECT_FALSE(f.Calculate());
    EXPECT_EQ(Messages.last(), QStringLiteral("Количество персонала введено не корректно"));

    // The report goes into the project's report folder.
    f.edPersonalCount->setText(QStringLiteral("2"));
    ASSERT_TRUE(f.Calculate());
    QString opened;
    QString file;
    {
        THostServicesScope host;
        HostServices().ShowReport = [&opened](const QString &AName) { opened = AName; };
        file = f.Report();
    }
    EXPECT_EQ(opened, file);
    EXPECT_EQ(QFileInfo(file).absolutePath() + QLatin1Char('/'), Project->GetResultPath());
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);

    // The window stays open while the network changes: a removed segment rebinds it.
    f.SelectCalcPoint(2);
    net.Area.pop_back();
    ASSERT_TRUE(f.Calculate());
    EXPECT_EQ(f.cbEnter->count(), 2); // the far entrance no longer reaches the point
    // A model that is gone unbinds it; typed lengths still calculate.
    TFlowModelLink gone = Link();
    gone.Alive = [] { return false; };
    TfrmNosilkiCalc::ShowForm(gone, 3);
    f.edHorizontalLength->setText(QStringLiteral("20"));
    f.edStairWay->setText(QStringLiteral("10"));
    ASSERT_TRUE(f.Calculate());
    EXPECT_EQ(f.cbCalcPoint->count(), 1);
    EXPECT_EQ(f.edResult->text(), FloatToStr(2.205));
    f.hide();
}

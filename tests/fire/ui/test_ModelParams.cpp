/*
 * Drives the editor of the model parameters through its fields and buttons and checks what it
 * shows, asks, refuses and stores. Typically a test loads Options, changes fields, saves into a
 * separate target and compares that target, the open page and the log of prompts. Prompts are
 * answered by callbacks set in the fixture's constructor, so Answers or MemoResult has to be set
 * before the action that prompts. Log keeps growing until it is cleared, so tests that prompt
 * repeatedly clear it before the step they measure. The dialog tests work on the plan's own
 * options instead of a copy.
 */
#include "base/FloatUtils.h"
#include "base/ui/DlgUtils.h"
#include "base/ui/NumberField.h"
#include "common/HostServicesScope.h"
#include "common/RecordingPrompts.h"
#include "fire/u_DataModule_FireParams.h"
#include "fire/ui/frMaxFireSquare.h"
#include "fire/ui/u_FireParams.h"
#include "fire/ui/u_ModelParams.h"
#include "plan/GraphicXQTestUtils.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

#include <deque>
#include <iostream>

namespace {

// The prefixes "ask:" and "msg:" are the ones the Seen callback puts before a prompt's text. The
// tests compare whole log entries, so a changed wording in the editor has to be changed here as
// well.
const QString CoefQuestion = QStringLiteral("ask:Не указан коэффициент полноты сгорания. Принять?");
const QString StripQuestion = QStringLiteral("ask:Не указана ширина полосы горючей нагрузки. Принять?");
const QString SpeedRefusal = QStringLiteral(
    "msg:Линейная скорость распространения пламени должна быть больше 0: пожар не может распространяться");
const QString StripRefusal = QStringLiteral(
    "msg:Ширина полосы горючей нагрузки должна быть больше 0: пожар не может распространяться");
const QString LuxRefusal = QStringLiteral("msg:Освещенность помещения должна быть больше 0");

// The editor over a plan with a fire room of 12.345 m2 (height 3, the default) and a second room of
// height 6; every question and message is logged, questions are answered from Answers.
struct TModelParamsEditor : TPlanFixture, testing::Test {
    // Members are built in this order and destroyed in reverse. Editor comes last, so the host
    // services, the prompts and the log exist before it is built and outlive it.
    THostServicesScope Host;
    QStringList Log;
    // Answers to the coming questions, taken from the front: true is Yes, false is No. A test
    // queues as many as it expects; one more question fails the test.
    std::deque<bool> Answers;
    TRecordingPrompts Prompts;
    // Says how the check box dialog is left. The last digit is the index of the button to press,
    // 10 or more ticks the box first, and a negative number closes the dialog. So 1 presses the
    // second button, and 10 ticks the box and presses the first.
    int MemoResult = 1;
    // Kept apart from the plan's own options. Load fills the fields from here, while the default
    // buttons and Tf_ModelParamsDlg work on Plan->XQOptions().
    TXQOptions Options;
    TGraphicRoom *Fire = nullptr, *Other = nullptr;
    Tf_ModelParams Editor;

    TModelParamsEditor()
    {
        Prompts.Seen = [this](const TRecordingPrompts::TPrompt &APrompt) {
            if (APrompt.Kind == TRecordingPrompts::TPrompt::Question)
                Log << QStringLiteral("ask:") + APrompt.Text;
            else if (APrompt.Kind == TRecordingPrompts::TPrompt::Message)
                Log << QStringLiteral("msg:") + APrompt.Text;
        };
        Prompts.Answer = [this](const TRecordingPrompts::TPrompt &APrompt) {
            // Calling front() on an empty deque is undefined, so an unexpected question is
            // reported first and then answered No, which lets the test run on to its end.
            if (Answers.empty()) {
                ADD_FAILURE() << "unexpected question " << APrompt.Text.toStdString();
                return pbNo;
            }
            const bool answer = Answers.front();
            Answers.pop_front();
            return answer ? pbYes : pbNo;
        };
        // The confirmation with a check box is driven as the user would: its captions, default and
        // escape buttons read off the dialog, then MemoResult's button pressed (10 and up: with the
        // box ticked; negative: closed).
        Prompts.Run = [this](QDialog &ADialog) {
            // A dialog of another type is reported and rejected, so that the code that opened it
            // gets a result and goes on.
            auto *memo = dynamic_cast<TMemoMessageDlg *>(&ADialog);
            if (memo == nullptr) {
                ADD_FAILURE() << "unexpected dialog " << ADialog.windowTitle().toStdString();
                return int(QDialog::Rejected);
            }
            const QList<QPushButton *> buttons = PanelButtons(memo->ButtonsPanel());
            QStringList captions;
            int def = -1;
            for (int i = 0; i < buttons.size(); ++i) {
                captions << buttons[i]->text();
                if (buttons[i]->isDefault())
                    def = i;
            }
            int cancel = -1;
            // The escape button cannot be read off the dialog, so its shortcut is fired and the
            // button's index worked out from the result it sets, less ButtonResultBase. The result
            // is then put back to 0, so that this trial does not count as the user's choice. With
            // no such shortcut the index stays -1.
            for (QShortcut *key : ADialog.findChildren<QShortcut *>())
                if (key->key() == QKeySequence(Qt::Key_Escape)) {
                    emit key->activated();
                    cancel = ADialog.result() - ButtonResultBase;
                    ADialog.setResult(0);
                }
            // The four texts go in through one arg call, so a percent sign with a digit inside one
            // text is not taken as the place of the next. A dialog whose first button is the
            // default and whose second answers Escape ends in "|0|1".
            Log << QStringLiteral("memo:%1|%2|%3|%4|%5|%6")
                       .arg(ADialog.windowTitle(), memo->Memo()->toPlainText(),
                            captions.join(QLatin1Char(',')),
                            memo->CheckBox() ? memo->CheckBox()->text() : QString())
                       .arg(def)
                       .arg(cancel);
            if (MemoResult < 0) {
                ADialog.reject();
                return ADialog.result();
            }
            if (memo->CheckBox() != nullptr)
                memo->CheckBox()->setChecked(MemoResult >= 10);
            // MemoResult % 10 has to be the index of an existing button, because value() gives a
            // null pointer past the end of the list.
            buttons.value(MemoResult % 10)->click();
            return ADialog.result();
        };
        // The two rooms differ in what the tests measure. The area is set to 12.345 apart from the
        // outline, so the rule of four areas gives 49.38. Height 3 equals the default and height 6
        // does not, which separates rooms to be changed from rooms to be left.
        Fire = AddRoom(QStringLiteral("Очаг"), RectOutline(0, 0, 100, 50));
        Fire->SetS(12.345);
        Fire->Height = 3;
        Plan->SetFireRoom(Fire);
        Other = AddRoom(QStringLiteral("Склад"), RectOutline(100, 0, 100, 50));
        Other->Height = 6;
        Options.Clear(true);
        Plan->XQOptions()->Clear(true);
        // A starting point that Save accepts without a prompt: solid load, a flame speed above 0
        // and a completeness other than 0. A test then spoils just the value it is about.
        TModelParams &p = Options.ModelParams;
        p.GorNagruzka = gnHard;
        p.Vlin = 0.0108;
        p.Qn = 13800000;
        p.PSIud_orig = 0.0145;
        p.Nu = 0.97;
    }

    // A scenario load locks some of the shared defaults and makes Save ask about a missing
    // completeness or strip width. Without it the same gaps raise no question.
    void Load(bool AIsScenario = false) { Editor.Load(Plan.get(), Options, AIsScenario); }
    Tfr_FireParams &Fp() { return *Editor.FireParams(); }
    TfrMaxFireSquareFrame &Frame() { return *Fp().frMaxFireSquareFrame; }
    // Saves into a copy of the loaded options; the copy is what a refused save must leave alone.
    bool Save(TXQOptions &ATarget)
    {
        ATarget.Assign(&Options);
        return Editor.Save(ATarget);
    }
    // Looks up the row by the load's ID, since the box works with row numbers. The assertion
    // returns from this helper alone, so after a failed lookup the calling test still runs on. The
    // signal is sent by hand because QComboBox emits activated for a user's choice and not for
    // setCurrentIndex.
    void Pick(int AId)
    {
        const int row = TDataModule_FireParams::Instance().DSQuessar().Locate(QStringLiteral("ID"), AId);
        ASSERT_GE(row, 0);
        // As the box does on a pick from its list: the row becomes current, then it is announced.
        Fp().DBLookupComboboxEh6->setCurrentIndex(row);
        emit Fp().DBLookupComboboxEh6->activated(row);
    }
};

TEST_F(TModelParamsEditor, EveryFieldSurvivesLoadAndSave)
{
    // Distinct values everywhere, so that two swapped fields cannot pass.
    TModelParams &p = Options.ModelParams;
    // The values have to differ and also lie inside their fields' ranges, or Save would refuse
    // them: the step 0.00002 is within 0.00001 to 0.0001, and the time 321 within 1 to 86400. A
    // new parameter with a field belongs in this list too.
    p.step = 0.00002;
    p.Tmodel = 321;
    p.GorNagruzkaText = QStringLiteral("Своя нагрузка");
    p.Qn = 17500000;
    p.GorNagruzka = gnHardLinear;
    p.Vlin = 0.021;
    p.PSIud_orig = 0.016;
    p.D = 270.5;
    p.Lo2 = 1.15;
    p.Li[0] = 0.0022;
    p.Li[1] = 0.203;
    p.Li[2] = 0.014;
    p.Nu = 0.87;
    p.Dist2Evak = 3.5;
    p.T0 = 301;
    p.Td = 45;
    p.ProizvodKol = NFPA92B;
    p.sredneobyem_ofp = true;
    p.mf = 12.5;
    p.Mu = 0.2;
    p.T_pred = 344;
    p.RoO2_pred = 0.227;
    p.Roi_pred[0] = 0.00117;
    p.Roi_pred[1] = 0.12;
    p.Roi_pred[2] = 0.000024;
    p.q_pred = 1401;
    p.FpMax = 100.25;
    p.DefaultRoomHeight = 3.1;
    p.DefaultRoomStartLux = 51;
    p.DefaultRoomGd = 1000;
    p.DefaultRoomHr = 1.8;
    p.DefaultDoorWidth = 0.9;
    p.DefaultDoorHeight = 2.1;
    p.DefaultWindowBottom = 1.2;
    p.Defaulttz = 30;
    p.DefaultTv = 574;
    Options.ModelParamsEx()->WidthOfStripOfCombustibleLoad_b = 2.5;
    // The custom rule is needed for FpMax to come back: under a computed rule Save stores 0 there,
    // and 100.25 would be lost.
    Options.SetMaxFireSquareIndex(fpmCustom);
    Options.SetGorNagruzkaId(-1);
    Load();

    // Saved straight into fresh options, not through the Save helper. The helper copies Options
    // into the target first, and that copy would hide a field that Editor.Save leaves out.
    TXQOptions saved;
    ASSERT_TRUE(Editor.Save(saved));
    EXPECT_EQ(saved.ModelParams, p);
    EXPECT_EQ(*saved.ModelParamsEx(), *Options.ModelParamsEx());
    EXPECT_EQ(saved.MaxFireSquareIndex(), fpmCustom);
    EXPECT_EQ(saved.GorNagruzkaId(), -1);
    EXPECT_TRUE(Log.isEmpty()) << Log.join('\n').toStdString();

    // The same editor is loaded again for each kind, so the choice left by the round before has to
    // be replaced, not just set once.
    for (TproizvodKol kind : {tanaka, mccefry, NFPA92B}) {
        p.ProizvodKol = kind;
        Load();
        ASSERT_TRUE(Editor.Save(saved));
        EXPECT_EQ(saved.ModelParams.ProizvodKol, kind);
    }
}

TEST_F(TModelParamsEditor, TemperatureAndHeatAreShownInTheirOwnUnits)
{
    Options.ModelParams.T0 = 293;
    Load();
    // 293 K is shown as 293 - 273 = 20, and 13800000 J/kg as 13.8 MJ/kg.
    EXPECT_EQ(Editor.Edit9->text(), QStringLiteral("20"));
    EXPECT_EQ(StrToFloatDefDotComma(Fp().Edit_Q->Text(), 0), 13.8);

    // The offset is 273, not 273.15; either decimal separator is taken.
    Editor.Edit9->setText(QStringLiteral("25"));
    Fp().Edit_Q->SetText(QStringLiteral("13,8"));
    TXQOptions saved;
    ASSERT_TRUE(Save(saved));
    // 25 + 273 = 298. The comparison is exact on purpose: 13,8 typed in MJ has to come back as
    // 13800000 with no rounding remainder.
    EXPECT_EQ(saved.ModelParams.T0, 298);
    EXPECT_EQ(saved.ModelParams.Qn, 13800000);
}

TEST_F(TModelParamsEditor, ScenarioAsksInOrderAndNoStopsAtOnce)
{
    // The strip width matters for linear spread, so this kind is chosen to bring up the second
    // question. Zero completeness brings up the first, and the bad step is there to show what is
    // checked after both.
    Options.ModelParams.GorNagruzka = gnHardLinear;
    Load(true);
    Fp().Edit_Nu->SetText(QStringLiteral("0"));
    Fp().edtWidthOfStripOfCombustibleLoad_b->setText(QStringLiteral("0"));
    Editor.edtCalcStep->setText(QStringLiteral("abc"));
    // Page 3 holds none of the spoilt fields, so the page found after a refusal is one that Save
    // has opened.
    Editor.PageControl()->setCurrentIndex(3);

    TXQOptions saved;
    // One answer is queued. Had Save gone on to the strip question after No, Answers would be
    // empty and the callback would fail the test.
    Answers = {false};
    EXPECT_FALSE(Save(saved));
    EXPECT_EQ(Log, QStringList{CoefQuestion});
    EXPECT_EQ(Editor.PageControl()->currentIndex(), 0);
    EXPECT_EQ(saved.ModelParams, Options.ModelParams);

    Log.clear();
    // Two times Yes takes Save past the questions to the number ranges, where the step "abc" is
    // refused on page 1. The order is questions, then ranges, then what the model needs.
    Answers = {true, true};
    EXPECT_FALSE(Save(saved));
    EXPECT_EQ(Log,
              (QStringList{CoefQuestion, StripQuestion,
                           QStringLiteral("msg:Шаг моделирования, c: введите число от 0,00001 до 0,0001.")}));
    EXPECT_EQ(Editor.PageControl()->currentIndex(), 1);

    // The questions accepted, a strip of no width is still nothing the model can run.
    Log.clear();
    Answers = {true, true};
    Editor.edtCalcStep->setText(QStringLiteral("0,0001"));
    EXPECT_FALSE(Save(saved));
    EXPECT_EQ(Log, (QStringList{CoefQuestion, StripQuestion, StripRefusal}));
    EXPECT_EQ(saved.ModelParams, Options.ModelParams);
}

// The step typed into its visible field and accepted with "Принять": a step above the largest is
// replaced by it (shown with a decimal comma, as the field shows the stored step) with the warning
// and refused once; zero, a negative number, blank and letters are
// refused by the field's name and range with the text left as typed.
TEST_F(TModelParamsEditor, StepIsTypedAndAcceptedAsTheUserDoes)
{
    const QString tooLarge = QStringLiteral(
        "msg:Шаг расчета не следует устанавливать более 0,0001 (шаг автоматически принят равным 0,0001)");
    const QString range = QStringLiteral("msg:Шаг моделирования, c: введите число от 0,00001 до 0,0001.");
    struct TCase {
        const char *Typed;
        QString Message; // empty: accepted
        const char *TextAfter;
    };
    const TCase cases[] = {
        {"-1", range, "-1"},
        {"0", range, "0"},
        {"", range, ""},
        {"abc", range, "abc"},
        {"0.0002", tooLarge, "0,0001"}, // replaced, in the Russian format the field shows numbers in
        {"0,00005", QString(), "0,00005"},
    };
    Options.ModelParams.step = 0.0001;
    for (const TCase &c : cases) {
        const QString typed = QString::fromUtf8(c.Typed);
        SCOPED_TRACE(c.Typed);
        // The dialog reads and writes the plan's options, and an accepted case changes them, so
        // every round starts again from the step 0.0001.
        Plan->XQOptions()->Assign(&Options);
        Tf_ModelParamsDlg dlg(nullptr, Plan.get(), false);
        dlg.show();
        dlg.activateWindow();
        // Key presses and the focus check below need an active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        QTabBar *tabs = dlg.Editor()->PageControl()->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(1).center());
        // The field is found by its caption among the visible ones and not by its member name, so
        // a hidden field or a lost caption fails the test.
        QLineEdit *field = nullptr;
        for (QLineEdit *e : dlg.findChildren<QLineEdit *>())
            if (e->isVisible() && NumberFieldName(e) == QStringLiteral("Шаг моделирования, c"))
                field = e;
        ASSERT_NE(field, nullptr) << "no visible field captioned «Шаг моделирования, c:»";
        EXPECT_EQ(field->text().toStdString(), "0,0001") << "the stored step as the field shows it";
        QTest::mouseClick(field, Qt::LeftButton);
        // The old text is selected and deleted by keys before typing. For the blank case keyClicks
        // types nothing, and the field stays empty.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, typed);
        Log.clear();
        QPushButton *accept = dlg.Editor()->btnSave;
        ASSERT_TRUE(accept->isVisible());
        QTest::mouseClick(accept, Qt::LeftButton);
        EXPECT_EQ(field->text().toStdString(), c.TextAfter);
        if (c.Message.isEmpty()) {
            EXPECT_TRUE(Log.isEmpty()) << Log.join('\n').toStdString();
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
            EXPECT_EQ(Plan->XQOptions()->ModelParams.step, 0.00005);
            continue;
        }
        // The whole log is compared, so a second message after the first would fail as well.
        EXPECT_EQ(Log.join('\n').toStdString(), c.Message.toStdString());
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(Plan->XQOptions()->ModelParams.step, 0.0001) << "a refused step was stored";
        EXPECT_EQ(dlg.Editor()->PageControl()->currentIndex(), 1);
        EXPECT_TRUE(field->hasFocus());
        if (c.Message == tooLarge) {
            // Accepted again, the replaced step goes through.
            Log.clear();
            // The plan already holds 0.0001, the very value expected after the second press.
            // Another step is put there first, so that finding 0.0001 proves that it was written.
            Plan->XQOptions()->ModelParams.step = 0.00003;
            QTest::mouseClick(accept, Qt::LeftButton);
            EXPECT_TRUE(Log.isEmpty()) << Log.join('\n').toStdString();
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
            EXPECT_EQ(Plan->XQOptions()->ModelParams.step, 0.0001);
        }
    }
}

TEST_F(TModelParamsEditor, WhatTheZoneModelWouldRefuseIsRefusedAtSave)
{
    struct TCase {
        const char *Name;
        TGorNagruzka Kind;
        const char *Speed, *Strip, *Lux;
        QString Refusal;
    };
    // Speed is asked of both solid kinds, a strip of linear spread alone. That is why the first
    // row, with strip 0, is refused for its speed, and the liquid passes with 0 for both. 1e999 is
    // beyond the range of a double and counts as no speed; the finite 1e308 gets the range message
    // in a later test.
    const TCase cases[] = {
        {"circular spread without speed", gnHard, "0", "0", "50", SpeedRefusal},
        {"linear spread with a negative speed", gnHardLinear, "-1", "2", "50", SpeedRefusal},
        {"linear spread without strip", gnHardLinear, "0.01", "0", "50", StripRefusal},
        {"no illuminance", gnHard, "0.01", "0", "0", LuxRefusal},
        {"a liquid needs no speed nor strip", gnAqua, "0", "0", "50", QString()},
        {"linear spread with all it needs", gnHardLinear, "0.01", "1.5", "50", QString()},
        {"an infinite speed is no speed", gnHard, "1e999", "0", "50", SpeedRefusal},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Options.ModelParams.GorNagruzka = c.Kind;
        Load();
        Log.clear();
        Fp().Edit_Vl->SetText(QString::fromLatin1(c.Speed));
        Fp().edtWidthOfStripOfCombustibleLoad_b->setText(QString::fromLatin1(c.Strip));
        Editor.DefaultEdit(Tf_ModelParams::dtRoomStartLux)->setText(QString::fromLatin1(c.Lux));
        TXQOptions saved;
        EXPECT_EQ(Save(saved), c.Refusal.isEmpty());
        // The list holds one entry at most, so a value refused twice, or refused and also asked
        // about, would show.
        EXPECT_EQ(Log, c.Refusal.isEmpty() ? QStringList{} : QStringList{c.Refusal});
    }
}

TEST_F(TModelParamsEditor, OnlyTheCheckedKindsValuesAreStored)
{
    // Speed, strip and density are all typed before a kind is chosen, so that every kind has
    // foreign values to leave out.
    Load();
    Fp().Edit_Vl->SetText(QStringLiteral("0.02"));
    Fp().edtWidthOfStripOfCombustibleLoad_b->setText(QStringLiteral("3"));
    Fp().Edit_Rojid->setText(QStringLiteral("745"));

    Fp().RB2->click();
    // isVisibleTo asks whether the panel would show if the editor did. The editor is not shown in
    // this test, so isVisible would be false for every panel.
    EXPECT_FALSE(Fp().pnlVl->isVisibleTo(&Editor));
    EXPECT_TRUE(Fp().pnlRojid->isVisibleTo(&Editor));
    TXQOptions saved;
    ASSERT_TRUE(Save(saved));
    EXPECT_EQ(saved.ModelParams.GorNagruzka, gnAqua);
    // The speed is stored as 0 for a liquid, but its text stays in the hidden field: going back to
    // the solid kind below stores 0.02 again without typing.
    EXPECT_EQ(saved.ModelParams.Vlin, 0);
    EXPECT_EQ(saved.ModelParams.RoJid, 745);
    EXPECT_EQ(saved.ModelParamsEx()->WidthOfStripOfCombustibleLoad_b, 0);

    Fp().RB1->click();
    EXPECT_FALSE(Fp().pnlWidth->isVisibleTo(&Editor));
    ASSERT_TRUE(Save(saved));
    EXPECT_EQ(saved.ModelParams.GorNagruzka, gnHard);
    EXPECT_EQ(saved.ModelParams.Vlin, 0.02);
    EXPECT_EQ(saved.ModelParams.RoJid, 0);
    EXPECT_EQ(saved.ModelParamsEx()->WidthOfStripOfCombustibleLoad_b, 0);

    Fp().rbLinearFireSpread->click();
    EXPECT_TRUE(Fp().pnlWidth->isVisibleTo(&Editor));
    ASSERT_TRUE(Save(saved));
    EXPECT_EQ(saved.ModelParams.GorNagruzka, gnHardLinear);
    EXPECT_EQ(saved.ModelParams.Vlin, 0.02);
    EXPECT_EQ(saved.ModelParamsEx()->WidthOfStripOfCombustibleLoad_b, 3);
}

TEST_F(TModelParamsEditor, PickingATypicalLoadFillsTheMaterialValues)
{
    Load();
    Pick(1);
    EXPECT_TRUE(Log.isEmpty()) << Log.join('\n').toStdString();
    EXPECT_EQ(StrToFloatDefDotComma(Fp().Edit_Q->Text(), 0), 13.8);
    EXPECT_EQ(StrToFloatDefDotComma(Fp().Edit_Vl->Text(), 0), 0.0108);
    EXPECT_EQ(StrToFloatDefDotComma(Fp().Edit_Fud->Text(), 0), 0.0145);
    EXPECT_EQ(StrToFloatDefDotComma(Fp().Edit_Dm->Text(), 0), 270);
    EXPECT_EQ(StrToFloatDefDotComma(Fp().Edit_Lo2->Text(), 0), 1.03);
    EXPECT_EQ(StrToFloatDefDotComma(Fp().Edit_Lco2->Text(), 0), 0.203);
    EXPECT_EQ(StrToFloatDefDotComma(Fp().Edit_Lco->Text(), 0), 0.0022);
    EXPECT_EQ(StrToFloatDefDotComma(Fp().Edit_Lhcl->Text(), 0), 0.014);
    EXPECT_TRUE(Fp().RB1->isChecked());
    TXQOptions saved;
    ASSERT_TRUE(Save(saved));
    // A picked load is stored with its ID and its name as well as the numbers, so both have to
    // follow the pick.
    EXPECT_EQ(saved.GorNagruzkaId(), 1);
    EXPECT_EQ(saved.ModelParams.GorNagruzkaText,
              QStringLiteral("Здания I-II ст. огнест.; мебель+бытовые изделия"));
}

TEST_F(TModelParamsEditor, ALiquidsDensityNeverBecomesAFlameSpeed)
{
    Load();
    Fp().Edit_Vl->SetText(QStringLiteral("0.0108"));
    // A liquid is picked while the solid kind is checked. Its density 745 goes to the density
    // field, the speed field keeps 0.0108, and the user gets a message. Save then stores density
    // 0, as the checked kind decides.
    Pick(25);
    EXPECT_EQ(Fp().Edit_Vl->Text(), QStringLiteral("0.0108"));
    EXPECT_EQ(StrToFloatDefDotComma(Fp().Edit_Rojid->text(), 0), 745);
    EXPECT_EQ(StrToFloatDefDotComma(Fp().Edit_Q->Text(), 0), 43.2);
    EXPECT_EQ(Log, QStringList{QStringLiteral("msg:") + Tfr_FireParams::LiquidLoadMessage});
    EXPECT_TRUE(Fp().RB1->isChecked());
    TXQOptions saved;
    ASSERT_TRUE(Save(saved));
    EXPECT_EQ(saved.ModelParams.Vlin, 0.0108);
    EXPECT_EQ(saved.ModelParams.RoJid, 0);

    // With the liquid kind checked there is nothing to tell.
    Log.clear();
    Fp().RB2->click();
    Pick(10);
    EXPECT_TRUE(Log.isEmpty());
    EXPECT_EQ(StrToFloatDefDotComma(Fp().Edit_Rojid->text(), 0), 812.8);
    ASSERT_TRUE(Save(saved));
    EXPECT_EQ(saved.ModelParams.RoJid, 812.8);
    EXPECT_EQ(saved.ModelParams.Vlin, 0);

    // The liquids are separate IDs, not one range: 28 lies between 27 and 29 and is no liquid. The
    // second list takes neighbours such as 22, 30, 61 and 63 to catch a range that is too wide.
    for (int id : {10, 23, 24, 25, 26, 27, 29, 33, 34, 35, 62})
        EXPECT_TRUE(Tfr_FireParams::IsLiquidLoad(id)) << id;
    for (int id : {1, 22, 28, 30, 61, 63})
        EXPECT_FALSE(Tfr_FireParams::IsLiquidLoad(id)) << id;
}

TEST_F(TModelParamsEditor, ATypicalLoadWithoutDataChangesNoEdit)
{
    Load();
    // The texts are kept and not the numbers, so that a field blanked or written in another format
    // counts as changed too.
    QList<QString> before;
    const QList<QComboBox *> boxes{Fp().Edit_Q,   Fp().Edit_Vl,   Fp().Edit_Fud,  Fp().Edit_Dm, Fp().Edit_Lo2,
                                   Fp().Edit_Lco, Fp().Edit_Lco2, Fp().Edit_Lhcl, Fp().Edit_Nu};
    for (QComboBox *b : boxes)
        before << b->currentText();
    const QString density = Fp().Edit_Rojid->text();
    // The test rests on load 2 having no data. If the table gains some, this stops the test here
    // instead of letting it fail on the message.
    ASSERT_FALSE(TDataModule_FireParams::Instance().QuessarHasData(2));
    Pick(2);
    EXPECT_EQ(Log, QStringList{QStringLiteral("msg:") + QuessarNoDataMessage});
    for (int i = 0; i < boxes.size(); ++i)
        EXPECT_EQ(boxes[i]->currentText(), before[i]) << boxes[i]->objectName().toStdString();
    EXPECT_EQ(Fp().Edit_Rojid->text(), density);
}

TEST_F(TModelParamsEditor, MaximumFireAreaFollowsTheRule)
{
    Load();
    Frame().RuleButton(fpmSquare4)->click();
    // 12.345 * 4 = 49.38. The area is shown but locked, and what gets stored is the rule together
    // with FpMax 0, not the computed number.
    EXPECT_EQ(StrToFloatDefDotComma(Frame().edMaxFireSquare()->text(), 0), 49.38);
    EXPECT_FALSE(Frame().edMaxFireSquare()->isEnabled());
    TXQOptions saved;
    ASSERT_TRUE(Save(saved));
    EXPECT_EQ(saved.ModelParams.FpMax, 0);
    EXPECT_EQ(saved.MaxFireSquareIndex(), fpmSquare4);

    Frame().RuleButton(fpmCustom)->click();
    EXPECT_TRUE(Frame().edMaxFireSquare()->isEnabled());
    Frame().edMaxFireSquare()->setText(QStringLiteral("100"));
    ASSERT_TRUE(Save(saved));
    EXPECT_EQ(saved.ModelParams.FpMax, 100);
    EXPECT_EQ(saved.MaxFireSquareIndex(), fpmCustom);

    // Without a plan there is no fire room: every computed rule gives 0.
    Editor.Load(nullptr, Options, false);
    // The fallback is -1 here, so a blank or unreadable field fails and a real 0 passes.
    for (TFpMaxIndex rule : {fpmSquare1, fpmSquare2, fpmSquare4}) {
        Frame().RuleButton(rule)->click();
        EXPECT_EQ(StrToFloatDefDotComma(Frame().edMaxFireSquare()->text(), -1), 0) << rule;
    }
}

TEST_F(TModelParamsEditor, DefaultButtonsApplyOnlyAfterOk)
{
    struct TCase {
        const char *Name;
        int MemoResult;
        double Fire, Other, Default;
    };
    // The old default is 3 and the new one 4. Plain OK changes the room of height 3 and leaves the
    // one of 6; with the box ticked both become 4. The default itself changes with either OK and
    // stays at 3 otherwise.
    const TCase cases[] = {
        {"Отмена changes nothing", 1, 3, 6, 3},
        {"closed changes nothing", -1, 3, 6, 3},
        {"OK changes the rooms at the old default", 0, 4, 6, 4},
        {"OK for all changes every room", 10, 4, 4, 4},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // An earlier case may have changed the rooms and the plan's default, so all three are put
        // back before the editor is loaded.
        Fire->Height = 3;
        Other->Height = 6;
        Plan->XQOptions()->ModelParams.DefaultRoomHeight = 3;
        Load();
        Log.clear();
        MemoResult = c.MemoResult;
        Editor.DefaultEdit(Tf_ModelParams::dtRoomHeight)->setText(QStringLiteral("4"));
        Editor.DefaultButton(Tf_ModelParams::dtRoomHeight)->click();
        EXPECT_EQ(Log, QStringList{QStringLiteral(
                           "memo:Подтверждение|Установить для элементов, у которых значение по "
                           "умолчанию?|OK,Отмена|Установить для всех элементов|0|1")});
        EXPECT_EQ(Fire->Height, c.Fire);
        EXPECT_EQ(Other->Height, c.Other);
        EXPECT_EQ(Plan->XQOptions()->ModelParams.DefaultRoomHeight, c.Default);
    }
}

TEST_F(TModelParamsEditor, AScenarioKeepsTheSharedDefaultsReadOnly)
{
    struct TCase {
        int Tag;
        bool EditableInScenario;
    };
    const TCase cases[] = {
        {Tf_ModelParams::dtRoomHeight, false}, {Tf_ModelParams::dtRoomStartLux, false},
        {Tf_ModelParams::dtRoomGd, false},     {Tf_ModelParams::dtRoomHr, false},
        {Tf_ModelParams::dtDoortz, false},     {Tf_ModelParams::dtDoorWidth, true},
        {Tf_ModelParams::dtDoorHeight, true},  {Tf_ModelParams::dtWindowBottom, true},
        {Tf_ModelParams::dtWindowTv, true},
    };
    // The scenario comes first on purpose: loading as a model afterwards has to unlock the same
    // fields and buttons again.
    for (bool scenario : {true, false}) {
        Load(scenario);
        for (const TCase &c : cases) {
            SCOPED_TRACE(testing::Message() << "tag " << c.Tag << (scenario ? " scenario" : " model"));
            // A model can edit everything listed. A scenario can edit just the door sizes and the
            // window values.
            const bool editable = !scenario || c.EditableInScenario;
            EXPECT_EQ(Editor.DefaultEdit(c.Tag)->isReadOnly(), !editable);
            EXPECT_EQ(Editor.DefaultButton(c.Tag)->isEnabled(), editable);
        }
    }
}

TEST_F(TModelParamsEditor, CriticalValuesDefaultOnlyAfterYes)
{
    Load();
    Editor.EditMu->setText(QStringLiteral("5"));
    // Each press asks once, so each gets one answer, and the log ends with two entries. After No
    // the typed 5 has to be still there.
    Answers = {false};
    Editor.Button3->click();
    EXPECT_EQ(Editor.EditMu->text(), QStringLiteral("5"));
    Answers = {true};
    Editor.Button3->click();
    EXPECT_EQ(Log.size(), 2);
    TXQOptions saved;
    ASSERT_TRUE(Save(saved));
    EXPECT_EQ(saved.ModelParams.Mu, 0.119);
    EXPECT_EQ(saved.ModelParams.T_pred, 343);
    EXPECT_EQ(saved.ModelParams.RoO2_pred, 0.226);
    EXPECT_EQ(saved.ModelParams.Roi_pred[0], 0.00116);
    EXPECT_EQ(saved.ModelParams.Roi_pred[1], 0.11);
    EXPECT_EQ(saved.ModelParams.Roi_pred[2], 0.000023);
    EXPECT_EQ(saved.ModelParams.q_pred, 1400);
}

TEST_F(TModelParamsEditor, TheTemperaturePickFillsTheOutdoorTemperature)
{
    Options.ModelParams.T0 = 293;
    Load();
    // An empty result stands for a pick that was called off and leaves the field alone. The picked
    // 25 is in Celsius, as the field is, and is stored as 25 + 273 = 298.
    HostServices().PickTmax = [](QWidget *) -> std::optional<double> { return std::nullopt; };
    Editor.btTmax->click();
    EXPECT_EQ(Editor.Edit9->text(), QStringLiteral("20"));
    HostServices().PickTmax = [](QWidget *) -> std::optional<double> { return 25; };
    Editor.btTmax->click();
    EXPECT_EQ(Editor.Edit9->text(), QStringLiteral("25"));
    TXQOptions saved;
    ASSERT_TRUE(Save(saved));
    EXPECT_EQ(saved.ModelParams.T0, 298);
}

TEST_F(TModelParamsEditor, TheDialogSavesIntoThePlanOnlyWhenValid)
{
    Plan->XQOptions()->Assign(&Options);
    Tf_ModelParamsDlg dlg(nullptr, Plan.get(), false);
    // The dialog shows the editor's button panel, and an editor on its own keeps it hidden.
    // isHidden is used because neither widget has been shown yet, so isVisible would be false for
    // both.
    EXPECT_FALSE(dlg.Editor()->BottomPanel()->isHidden());
    EXPECT_TRUE(Editor.BottomPanel()->isHidden());
    dlg.Editor()->edtCalcStep->setText(QStringLiteral("x"));
    dlg.Editor()->btnSave->click();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    // A refused save must not mark the plan as changed; the accepted one below must.
    EXPECT_FALSE(Plan->NeedSave());
    dlg.Editor()->edtCalcStep->setText(QStringLiteral("0.00002"));
    dlg.Editor()->btnSave->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(Plan->NeedSave());
    EXPECT_EQ(Plan->XQOptions()->ModelParams.step, 0.00002);
}

// Pictures of the four pages for a look by eye, only when QV_SHELL_SCREENSHOT is set.
TEST_F(TModelParamsEditor, PicturesOfThePagesOnRequest)
{
    if (qEnvironmentVariable("QV_SHELL_SCREENSHOT").isEmpty())
        GTEST_SKIP() << "QV_SHELL_SCREENSHOT not set";
    QTemporaryDir dir;
    // The folder has to outlive the test for the pictures to be looked at; its path is printed at
    // the end.
    dir.setAutoRemove(false);
    ASSERT_TRUE(dir.isValid());
    Load();
    Editor.resize(900, 800);
    Editor.show();
    for (int i = 0; i < Editor.PageControl()->count(); ++i) {
        Editor.PageControl()->setCurrentIndex(i);
        QApplication::processEvents();
        EXPECT_TRUE(Editor.grab().save(dir.filePath(QStringLiteral("model_params_%1.png").arg(i + 1))));
    }
    std::cout << "pages in " << dir.path().toStdString() << std::endl;
}

} // namespace

TEST_F(TModelParamsEditor, ABlankFieldIsRefusedNamingItNeverReadAsZero)
{
    // Zero lies within the range of the outdoor temperature (-100 to 100) and of the room height
    // (0 to 10000). A blank read as 0 would be stored there without a word, so the refusal has to
    // come from the text itself.
    const struct {
        const char *What;
        std::function<QLineEdit *(Tf_ModelParams &)> Field;
        const char *Text;
        QString Message;
    } cases[] = {
        {"blank modelling time", [](Tf_ModelParams &e) { return e.Edit12; }, "",
         QStringLiteral("msg:Время моделирования, c: введите целое число от 1 до 86400.")},
        {"blank outdoor temperature", [](Tf_ModelParams &e) { return e.Edit9; }, " ",
         QStringLiteral("msg:Температура наруж. воздуха, C: введите число от -100 до 100.")},
        {"blank default room height",
         [](Tf_ModelParams &e) { return e.DefaultEdit(Tf_ModelParams::dtRoomHeight); }, "",
         QStringLiteral("msg:Высота помещения, м: введите число от 0 до 10000.")},
        {"a lone minus as critical temperature", [](Tf_ModelParams &e) { return e.Edit_T_pred; }, "-",
         QStringLiteral("msg:Температура, К: введите число от 273 до 2000.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        Load();
        Log.clear();
        c.Field(Editor)->setText(QString::fromLatin1(c.Text));
        TXQOptions saved;
        EXPECT_FALSE(Save(saved));
        EXPECT_EQ(Log, QStringList{c.Message});
    }
}

// What a user types that the model cannot use is refused naming the field and its range, on the
// field's own page, and nothing is stored: a modelling time beyond a 32-bit count, below zero or
// with a fraction, a blank heat of combustion, a completeness below zero or above 1, an endless
// number, a number too small to be any.
TEST_F(TModelParamsEditor, NumbersTheModelCannotUseAreRefusedByNameOnTheirPage)
{
    using TField = std::function<QWidget *(Tf_ModelParams &)>;
    // The fields are returned as QWidget because the time is a line edit and the other four are
    // combo boxes.
    const TField time = [](Tf_ModelParams &e) { return e.Edit12; };
    const TField heat = [](Tf_ModelParams &e) { return e.FireParams()->Edit_Q; };
    const TField eta = [](Tf_ModelParams &e) { return e.FireParams()->Edit_Nu; };
    const TField speed = [](Tf_ModelParams &e) { return e.FireParams()->Edit_Vl; };
    const TField load = [](Tf_ModelParams &e) { return e.FireParams()->Edit_mf; };
    const QString timeRange =
        QStringLiteral("msg:Время моделирования, c: введите целое число от 1 до 86400.");
    const QString etaRange =
        QStringLiteral("msg:Коэффициент полноты сгорания η: введите 0 или число от 0,01 до 1.");
    // 2147483648 is one more than a signed 32-bit integer holds. 1e308 is still a finite double,
    // so it is refused by the range and not as infinite. 1e-320 is above 0 but far below the
    // smallest load of 0,01. The fraction 2,5 is refused because the time is a whole number.
    const struct {
        const char *Text;
        TField Field;
        int Page;
        QString Message;
    } cases[] = {
        {"2147483648", time, 1, timeRange},
        {"-200", time, 1, timeRange},
        {"2,5", time, 1, timeRange},
        {"1e308", time, 1, timeRange},
        {"", heat, 0,
         QStringLiteral(
             "msg:Низшая теплота сгорания материала (Q), МДж/кг: введите 0 или число от 1 до 150.")},
        {"-0,5", eta, 0, etaRange},
        {"1e308", eta, 0, etaRange},
        {"1e308", speed, 0,
         QStringLiteral(
             "msg:Линейная скорость распространения пламени (vл), м/с: введите число от 0,0001 до 10.")},
        {"1e-320", load, 0,
         QStringLiteral("msg:Количество горючей нагрузки на единицу площади (mf), кг/м²: введите число от "
                        "0,01 до 10000.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Text) + " " + c.Field(Editor)->objectName().toStdString());
        Load();
        Log.clear();
        QWidget *field = c.Field(Editor);
        // A combo box takes typed text through setEditText; the one other field here, the time, is
        // a line edit, which makes the cast below valid.
        if (auto *box = qobject_cast<QComboBox *>(field))
            box->setEditText(QString::fromUtf8(c.Text));
        else
            static_cast<QLineEdit *>(field)->setText(QString::fromUtf8(c.Text));
        // The user is on another page when pressing OK.
        Editor.PageControl()->setCurrentIndex(3);
        TXQOptions saved;
        EXPECT_FALSE(Save(saved));
        EXPECT_EQ(Log, QStringList{c.Message});
        EXPECT_EQ(Editor.PageControl()->currentIndex(), c.Page);
        EXPECT_EQ(saved.ModelParams, Options.ModelParams);
    }
    // The largest time a run takes is stored as typed.
    Load();
    // The upper end belongs to the range: 86400 s is 24 hours of 3600 s.
    Editor.Edit12->setText(QStringLiteral("86400"));
    TXQOptions saved;
    ASSERT_TRUE(Save(saved));
    EXPECT_EQ(saved.ModelParams.Tmodel, 86400);
}

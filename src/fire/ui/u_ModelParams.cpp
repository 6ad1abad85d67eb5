/*
 * Edits the fire-model options of a plan or of one of its scenarios on four tabs. Load copies a
 * TXQOptions into the fields, converting units on the way; the user edits text; Save first runs
 * CheckBeforeSave and then turns the texts back into numbers, so Load and Save must stay mirror
 * images field by field. The ">>" buttons bypass this path and push one default value straight
 * into the plan's elements. Tf_ModelParamsDlg wraps the editor in a dialog, loads it when it has a
 * plan, and closes after a successful Save.
 */
#include "fire/ui/u_ModelParams.h"

#include "base/FloatUtils.h"
#include "base/WaitCursor.h"
#include "base/u_HostServices.h"
#include "base/u_UserPrompts.h"
#include "base/u_Version.h"
#include "base/ui/DlgUtils.h"
#include "base/ui/NumberField.h"
#include "fire/u_DataModule_FireParams.h"
#include "fire/ui/frMaxFireSquare.h"
#include "fire/ui/u_FireParams.h"
#include "plan/u_InputRanges.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {

using P = TModelParamsInputs;
constexpr double KelvinOffset = P::KelvinOffset;

QString Num(double AValue)
{
    return FloatToShortStr(AValue);
}

// The widest finite range: it lets a field be read as a number without applying that field's own
// limits.
constexpr double AnyNumber = std::numeric_limits<double>::max();

// Text that is no finite number counts as 0 ("1e999" must not reach the model as infinity).
double Val(const QString &AText)
{
    // The result does not tell a typed 0 from unreadable text. Where that matters, use IsNumber or
    // the field's own range check.
    double v = 0;
    return ReadNumberField(AText, -AnyNumber, AnyNumber, v) ? v : 0;
}

// False for text that is no finite number; callers look at AValue only after a true result.
bool IsNumber(const QString &AText, double &AValue)
{
    // Callers reuse one variable for several fields; the reset keeps an earlier field's number
    // from surviving a failed read.
    AValue = std::nan("");
    return ReadNumberField(AText, -AnyNumber, AnyNumber, AValue);
}

// The whole seconds of a time field (a fraction is cut off); 0 for text that is none.
int WholeVal(const QString &AText)
{
    // Rounding goes downwards, so 12.9 gives 12 and -0.5 gives -1.
    const double v = std::floor(Val(AText));
    // The range is tested before the cast because converting a double outside the int range is
    // undefined behaviour.
    return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max() ? int(v) : 0;
}

} // namespace

// The limit is taken from the field's range, so the text follows when the range changes. One arg
// call fills both places of %1.
QString Tf_ModelParams::StepTooLargeMessage()
{
    const QString most = NumberCheckValue(P::StepTyped.Range.Max);
    return QStringLiteral(
               "Шаг расчета не следует устанавливать более %1 (шаг автоматически принят равным %1)")
        .arg(most);
}

// The tabs are addressed by number elsewhere: 0 fuel load, 1 initial conditions, 2 defaults, 3
// additional. Moving or inserting a tab means changing the numbers given to FocusOn and
// setCurrentIndex in CheckBeforeSave.
Tf_ModelParams::Tf_ModelParams(QWidget *AParent) : QWidget(AParent)
{
    setObjectName(QStringLiteral("Tf_ModelParams"));
    setWindowTitle(QStringLiteral("Параметры проекта модели пожара"));
    auto *main = new QVBoxLayout(this);
    FPages = new QTabWidget(this);
    main->addWidget(FPages);

    // Fuel load. The page is taller than the dialog's usual size: it scrolls rather than squeezing
    // its two-line captions into one line's height.
    auto *page1 = new QScrollArea(FPages);
    page1->setObjectName(QStringLiteral("FuelLoadPage"));
    page1->setWidgetResizable(true);
    page1->setFrameShape(QFrame::NoFrame);
    auto *page1Body = new QWidget(page1);
    auto *page1Lay = new QVBoxLayout(page1Body);
    auto *loadGroup = new QGroupBox(QStringLiteral(" Параметры горючей нагрузки "), page1Body);
    auto *loadLay = new QVBoxLayout(loadGroup);
    // The page has two owners, this smart pointer and its Qt parent. That works because the
    // pointer goes first: the page, when destroyed, removes itself from the parent's children.
    FFireParams = std::make_unique<Tfr_FireParams>(loadGroup);
    loadLay->addWidget(FFireParams.get());
    page1Lay->addWidget(loadGroup);
    page1->setWidget(page1Body);
    FPages->addTab(page1, QStringLiteral("Горючая нагрузка"));

    // Initial conditions.
    auto *page2 = new QWidget(FPages);
    auto *page2Lay = new QVBoxLayout(page2);
    auto *initGroup = new QGroupBox(QStringLiteral(" Начальные условия "), page2);
    auto *initForm = new QFormLayout(initGroup);
    Edit12 = NewNumberEdit(initGroup, QStringLiteral("Edit12"), P::Tmodel);
    edtCalcStep = NewNumberEdit(initGroup, QStringLiteral("edtCalcStep"), P::StepTyped);
    Edit9 = NewNumberEdit(initGroup, QStringLiteral("Edit9"), P::T0Celsius);
    EditTd = NewNumberEdit(initGroup, QStringLiteral("EditTd"), P::Td);
    btTmax = new QToolButton(initGroup);
    btTmax->setObjectName(QStringLiteral("btTmax"));
    btTmax->setText(QStringLiteral("..."));
    btTmax->setToolTip(QStringLiteral("Выбор из справочника"));
    auto *tmaxRow = new QWidget(initGroup);
    auto *tmaxLay = new QHBoxLayout(tmaxRow);
    tmaxLay->setContentsMargins(0, 0, 0, 0);
    tmaxLay->addWidget(Edit9);
    tmaxLay->addWidget(btTmax);
    initForm->addRow(QStringLiteral("Время моделирования, c:"), Edit12);
    initForm->addRow(QStringLiteral("Шаг моделирования, c:"), edtCalcStep);
    initForm->addRow(QStringLiteral("Температура наруж. воздуха, C"), tmaxRow);
    initForm->addRow(QStringLiteral("Время срабатывания системы дымоудаления, с:"), EditTd);
    page2Lay->addWidget(initGroup);
    page2Lay->addStretch(1);
    FPages->addTab(page2, QStringLiteral("Начальные условия"));
    connect(btTmax, &QToolButton::clicked, this, [this] { btTmaxClick(); });

    // Defaults of new plan elements.
    auto *page3 = new QWidget(FPages);
    auto *page3Lay = new QVBoxLayout(page3);
    auto *defGroup =
        new QGroupBox(QStringLiteral(" Значения по умолчанию для новых элементов схемы "), page3);
    auto *defForm = new QFormLayout(defGroup);
    struct TDefaultRow {
        int Tag;
        const char *Name;
        QString Caption;
        const TInputField &Input;
    };
    // The rows appear in this order. dtRoomHeight and dtDoorWidth have to stay first in their
    // groups, because the loop puts the group headings in front of them.
    const TDefaultRow rows[] = {
        {dtRoomHeight, "Edit_DefaultRoomHeight", QStringLiteral("Высота помещения, м:"),
         P::DefaultRoomHeight},
        {dtRoomStartLux, "Edit_DefaultRoomStartLux", QStringLiteral("Начальная освещенность, Лк:"),
         P::DefaultRoomStartLux},
        {dtRoomGd, "Edit_DefaultRoomGd", QStringLiteral("Производительность системы дымоудаления, м3/ч:"),
         P::DefaultRoomGd},
        {dtRoomHr, "Edithr", QStringLiteral("Высота рабочей зоны, м:"), P::DefaultRoomHr},
        {dtDoorWidth, "Edit_DefaultDoorWidth", QStringLiteral("Ширина дверного проема, м:"),
         P::DefaultDoorWidth},
        {dtDoorHeight, "Edit_DefaultDoorHeight", QStringLiteral("Высота дверного проема, м:"),
         P::DefaultDoorHeight},
        {dtWindowBottom, "Edit_DefaultWindowBottom", QStringLiteral("Нижняя граница оконного проема, м:"),
         P::DefaultWindowBottom},
        {dtDoortz, "Edit_Defaulttz", QStringLiteral("Время закрытия дверного проема, с:"), P::Defaulttz},
        {dtWindowTv, "Edit_DefaultTv", QStringLiteral("Температура вскрытия оконного проема, K:"),
         P::DefaultTv},
    };
    for (const TDefaultRow &r : rows) {
        if (r.Tag == dtRoomHeight)
            defForm->addRow(new QLabel(QStringLiteral("Для помещений:"), defGroup));
        if (r.Tag == dtDoorWidth)
            defForm->addRow(new QLabel(QStringLiteral("Для проемов:"), defGroup));
        auto *row = new QWidget(defGroup);
        auto *lay = new QHBoxLayout(row);
        lay->setContentsMargins(0, 0, 0, 0);
        TNumberEdit *edit = NewNumberEdit(row, QString::fromLatin1(r.Name), r.Input);
        auto *button = new QPushButton(QStringLiteral(">>"), row);
        button->setProperty("tag", r.Tag);
        button->setFixedWidth(40);
        button->setToolTip(QStringLiteral("Установить это значение для уже добавленных элементов схемы"));
        lay->addWidget(edit);
        lay->addWidget(button);
        if (r.Tag == dtDoortz)
            lay->addWidget(new QLabel(QStringLiteral("(\"0\" - всегда открыт)"), row));
        defForm->addRow(r.Caption, row);
        // The tag is also the array index: Load, Save and Button4Click find the edit and its
        // button by it.
        FDefaultEdits[r.Tag] = edit;
        FDefaultButtons[r.Tag] = button;
        // The handler needs its own copy, since r refers to an array that is gone by the time the
        // button is clicked.
        const int tag = r.Tag;
        connect(button, &QPushButton::clicked, this, [this, tag] { Button4Click(tag); });
    }
    page3Lay->addWidget(defGroup);
    page3Lay->addStretch(1);
    FPages->addTab(page3, QStringLiteral("Умолчания"));

    // Additional: plume correlation and critical values.
    auto *page4 = new QWidget(FPages);
    auto *page4Lay = new QVBoxLayout(page4);
    auto *plume = new QGroupBox(QStringLiteral(" Расчет производительности конвективной колонки "), page4);
    auto *plumeLay = new QVBoxLayout(plume);
    // The position is the meaning: 0 is mccefry, 1 tanaka, 2 NFPA92B. Load and Save both translate
    // by these indexes, so reordering the captions alone would swap the stored correlations.
    const QString plumeItems[3] = {
        QStringLiteral("В соответствии с приказом МЧС России от 30.06.2009 №382 (Зависимость МакКефри)"),
        QStringLiteral("Зависимость Танака"), QStringLiteral("NFPA 92B")};
    for (int i = 0; i < 3; ++i) {
        RadioTanaka[i] = new QRadioButton(plumeItems[i], plume);
        plumeLay->addWidget(RadioTanaka[i]);
    }
    RadioTanaka[0]->setChecked(true);
    page4Lay->addWidget(plume);
    CheckBoxSredneob_ofp = new QCheckBox(
        QStringLiteral(
            "Не учитывать неравномерность распределения термодинамических\n параметров по высоте зоны "
            "нагретых газов"),
        page4);
    page4Lay->addWidget(CheckBoxSredneob_ofp);
    auto *critGroup =
        new QGroupBox(QStringLiteral(" Предельно допустимые значения  ОФП в рабочей зоне "), page4);
    auto *critForm = new QFormLayout(critGroup);
    const auto crit = [&](const char *AName, const QString &ACaption, const TInputField &AInput) {
        TNumberEdit *edit = NewNumberEdit(critGroup, QString::fromLatin1(AName), AInput);
        critForm->addRow(ACaption, edit);
        return edit;
    };
    Edit_T_pred = crit("Edit_T_pred", QStringLiteral("Температура, К:"), P::T_pred);
    Edit_RoO2_pred =
        crit("Edit_RoO2_pred", QStringLiteral("Парциальная плотность кислорода, кг/м3:"), P::RoO2_pred);
    Edit_Roi1_pred =
        crit("Edit_Roi1_pred", QStringLiteral("Парциальная плотность оксида углерода, кг/м3:"), P::Roi1_pred);
    Edit_Roi2_pred = crit("Edit_Roi2_pred", QStringLiteral("Парциальная плотность диоксида углерода, кг/м3:"),
                          P::Roi2_pred);
    Edit_Roi3_pred =
        crit("Edit_Roi3_pred", QStringLiteral("Парциальная плотность хлороводорода, кг/м3:"), P::Roi3_pred);
    EditMu = crit("EditMu", QStringLiteral("Оптическая плотность дыма, Нп/м:"), P::Mu);
    Edit_q_pred = crit("Edit_q_pred", QStringLiteral("Тепловой поток, Вт/м2 :"), P::q_pred);
    Button3 = new QPushButton(QStringLiteral("По умолчанию"), critGroup);
    Button3->setToolTip(QStringLiteral("Установить значения по умолчанию"));
    critForm->addRow(QString(), Button3);
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    page4Lay->addWidget(critGroup);
    page4Lay->addStretch(1);
    FPages->addTab(page4, QStringLiteral("Дополнительно"));

    // Only used when the editor is shown alone.
    FBottomPanel = new QWidget(this);
    auto *bottom = new QHBoxLayout(FBottomPanel);
    bottom->addStretch(1);
    btnSave = new QPushButton(QStringLiteral("Принять"), FBottomPanel);
    btnCancel = new QPushButton(QStringLiteral("Отменить"), FBottomPanel);
    bottom->addWidget(btnSave);
    bottom->addWidget(btnCancel);
    main->addWidget(FBottomPanel);
    // Tf_ModelParamsDlg shows the panel and connects its two buttons; in an editor placed
    // elsewhere they stay hidden and do nothing.
    FBottomPanel->hide();
    FPages->setCurrentIndex(0);
}

// Defined here, where Tfr_FireParams is a complete type, as the owning pointer needs for deleting
// it. Members are destroyed before the base class deletes the remaining child widgets.
Tf_ModelParams::~Tf_ModelParams() = default;

// Overwrites every field, so unsaved typing is lost. AGraphicXQ may be null; it is kept for
// Button4Click and must then stay alive as long as the editor is used. AIsScenario also decides
// which questions CheckBeforeSave asks.
void Tf_ModelParams::Load(TGraphicXQ *AGraphicXQ, const TXQOptions &AOptions, bool AIsScenario)
{
    FGraphicXQ = AGraphicXQ;
    FIsScenario = AIsScenario;
    const TModelParams &p = AOptions.ModelParams;
    Tfr_FireParams &fp = *FFireParams;

    edtCalcStep->SetValue(p.step);
    // A time a file gave as no whole number is shown blank: the user types one.
    Edit12->setText(p.Tmodel == P::TmodelUnread ? QString() : QString::number(p.Tmodel));
    fp.DBLookupComboboxEh6->setEditText(p.GorNagruzkaText);
    // The model holds J/kg and the field shows MJ/kg: 13800000 appears as 13.8, and Save
    // multiplies it back.
    fp.Edit_Q->SetText(Num(p.Qn / 1000000));
    fp.Edit_Fud->SetText(Num(p.PSIud_orig));
    fp.Edit_Dm->SetText(Num(p.D));
    fp.Edit_Lo2->SetText(Num(p.Lo2));
    // The gases keep one order in the model's arrays: 0 is CO, 1 is CO2, 2 is HCl. Roi_pred below
    // uses the same order.
    fp.Edit_Lco->SetText(Num(p.Li[0]));
    fp.Edit_Lco2->SetText(Num(p.Li[1]));
    fp.Edit_Lhcl->SetText(Num(p.Li[2]));
    fp.Edit_Nu->SetText(Num(p.Nu));
    fp.Edit_Dist2Evak->setText(Num(p.Dist2Evak));
    // The field is in degrees Celsius, the model in kelvins; Save adds the offset again.
    Edit9->setText(Num(p.T0 - KelvinOffset));
    EditTd->setText(Num(p.Td));

    // A value other than tanaka and NFPA92B selects the first button, and Save then stores
    // mccefry.
    RadioTanaka[p.ProizvodKol == tanaka ? 1 : p.ProizvodKol == NFPA92B ? 2 : 0]->setChecked(true);
    CheckBoxSredneob_ofp->setChecked(p.sredneobyem_ofp);
    fp.Edit_mf->setText(Num(p.mf));
    const double strip = AOptions.ModelParamsEx()->WidthOfStripOfCombustibleLoad_b;
    fp.edtWidthOfStripOfCombustibleLoad_b->setText(Num(strip));
    EditMu->setText(Num(p.Mu));
    Edit_T_pred->setText(Num(p.T_pred));
    Edit_q_pred->setText(Num(p.q_pred));
    Edit_RoO2_pred->setText(Num(p.RoO2_pred));
    Edit_Roi1_pred->setText(Num(p.Roi_pred[0]));
    Edit_Roi2_pred->setText(Num(p.Roi_pred[1]));
    Edit_Roi3_pred->setText(Num(p.Roi_pred[2]));

    // The field that the kind does not use is shown as 0, matching what Save stores for it. After
    // a switch from liquid to a spreading fire the speed is therefore 0, and CheckBeforeSave
    // insists on a new one.
    switch (p.GorNagruzka) {
    case gnAqua:
        fp.RB2->setChecked(true);
        fp.Edit_Rojid->setText(Num(p.RoJid));
        fp.Edit_Vl->SetText(Num(0));
        break;
    case gnHardLinear:
        fp.rbLinearFireSpread->setChecked(true);
        fp.Edit_Vl->SetText(Num(p.Vlin));
        fp.Edit_Rojid->setText(Num(0));
        break;
    default:
        fp.RB1->setChecked(true);
        fp.Edit_Vl->SetText(Num(p.Vlin));
        fp.Edit_Rojid->setText(Num(0));
        break;
    }
    // The buttons signal only a change. In a new editor RB1 is already checked, so loading a
    // circular fire emits nothing and the panels must be set here.
    fp.RB1Click();

    TfrMaxFireSquareFrame &frame = *fp.frMaxFireSquareFrame;
    frame.SetMaxFireSquare(p.FpMax);
    // With no plan, or a plan without a fire room, the frame is given a room area of 0.
    TGraphicRoom *fireRoom = AGraphicXQ == nullptr ? nullptr : AGraphicXQ->FireRoom();
    frame.SetFireRoomSquare(fireRoom == nullptr ? 0 : AGraphicXQ->GetSForRoom(fireRoom, true));
    frame.SetSelectedIndex(AOptions.MaxFireSquareIndex());
    frame.rgMainClick();

    // Indexed by tag, so the order has to follow the numeric values of the dt constants. Entry 0
    // is a filler: the loop starts at dtRoomHeight.
    const double defaults[10] = {0,
                                 p.DefaultRoomHeight,
                                 p.DefaultRoomStartLux,
                                 p.DefaultRoomGd,
                                 p.DefaultDoorWidth,
                                 p.DefaultDoorHeight,
                                 p.DefaultWindowBottom,
                                 p.Defaulttz,
                                 p.DefaultTv,
                                 p.DefaultRoomHr};
    for (int tag = dtRoomHeight; tag <= dtRoomHr; ++tag) {
        FDefaultEdits[tag]->setText(Num(defaults[tag]));
        // A scenario shares the rooms and closing times of its base model; openings are its own.
        const bool shared = tag == dtRoomHeight || tag == dtRoomStartLux || tag == dtRoomGd ||
                            tag == dtRoomHr || tag == dtDoortz;
        // Both outcomes are applied below, not just the locking, so an editor that showed a
        // scenario becomes fully editable again when a base model is loaded.
        const bool readOnly = AIsScenario && shared;
        FDefaultEdits[tag]->setReadOnly(readOnly);
        FDefaultEdits[tag]->setBackgroundRole(readOnly ? QPalette::Window : QPalette::Base);
        FDefaultEdits[tag]->setAutoFillBackground(readOnly);
        // The button is locked along with the edit; otherwise a scenario could still push a shared
        // value into the plan's elements.
        FDefaultButtons[tag]->setEnabled(!readOnly);
    }
}

// APage must be the tab that holds AControl; it is brought forward first so that the user sees
// where the focus went.
void Tf_ModelParams::FocusOn(int APage, QWidget *AControl)
{
    FPages->setCurrentIndex(APage);
    AControl->setFocus();
}

// Checks run in a fixed order and stop at the first refusal, after telling the user and, for the
// checks written out here, focusing the field. It is not a pure test: it can put 0 into Edit_Nu or
// the limit into the step field.
bool Tf_ModelParams::CheckBeforeSave()
{
    Tfr_FireParams &fp = *FFireParams;
    double value = 0;
    // Blank text, text that is no number and a typed 0 all lead to the question. A base model is
    // not asked.
    if (FIsScenario && !(IsNumber(fp.Edit_Nu->Text(), value) && value != 0)) {
        FPages->setCurrentIndex(0);
        if (UserPrompts().Question(this, TPromptIcon::Warning, QStringLiteral("Предупреждение"),
                                   QStringLiteral("Не указан коэффициент полноты сгорания. Принять?"),
                                   pbYes | pbNo, pbNo) != pbYes) {
            FocusOn(0, fp.Edit_Nu);
            return false;
        }
        // Accepted as not given: the field shows the 0 that is stored.
        fp.Edit_Nu->SetText(QStringLiteral("0"));
    }
    if (FIsScenario && fp.rbLinearFireSpread->isChecked() &&
        !(IsNumber(fp.edtWidthOfStripOfCombustibleLoad_b->text(), value) && value > 0)) {
        FPages->setCurrentIndex(0);
        if (UserPrompts().Question(this, TPromptIcon::Warning, QStringLiteral("Предупреждение"),
                                   QStringLiteral("Не указана ширина полосы горючей нагрузки. Принять?"),
                                   pbYes | pbNo, pbNo) != pbYes) {
            FocusOn(0, fp.edtWidthOfStripOfCombustibleLoad_b);
            return false;
        }
    }
    // A step above the largest is replaced by it, and refused once; zero, a negative number and
    // text that is no number are refused by the field's name and range, the text left as typed.
    double step = 0;
    // Read without the field's limits first, so that a number that is merely too large can be told
    // from text that is none.
    if (IsNumber(edtCalcStep->text(), step) && step > P::StepTyped.Range.Max) {
        FocusOn(1, edtCalcStep);
        UserPrompts().Message(this, TPromptIcon::Information, QvApplicationTitle(), StepTooLargeMessage());
        // The test above is strictly greater, so the replaced value passes it when the user saves
        // again without further typing.
        edtCalcStep->SetValue(P::StepTyped.Range.Max); // shown as every number of the field is
        return false;
    }
    if (!ReadNumberField(edtCalcStep->text(), P::StepTyped.Range, step)) {
        FocusNumberField(edtCalcStep);
        TellNumberRange(edtCalcStep, P::StepTyped.Range);
        return false;
    }
    // What the zone model would refuse at the start of a run is refused here already.
    if (!(Val(FDefaultEdits[dtRoomStartLux]->text()) > 0)) {
        FocusOn(2, FDefaultEdits[dtRoomStartLux]);
        UserPrompts().Message(this, TPromptIcon::Information, QvApplicationTitle(),
                              QStringLiteral("Освещенность помещения должна быть больше 0"));
        return false;
    }
    // Only the two spreading kinds use the speed. For a liquid Edit_Vl is hidden and holds 0 after
    // Load, so testing it would block every liquid.
    if ((fp.RB1->isChecked() || fp.rbLinearFireSpread->isChecked()) && !(Val(fp.Edit_Vl->Text()) > 0)) {
        FocusOn(0, fp.Edit_Vl);
        UserPrompts().Message(
            this, TPromptIcon::Information, QvApplicationTitle(),
            QStringLiteral("Линейная скорость распространения пламени должна быть больше 0: "
                           "пожар не может распространяться"));
        return false;
    }
    if (fp.rbLinearFireSpread->isChecked() && !(Val(fp.edtWidthOfStripOfCombustibleLoad_b->text()) > 0)) {
        FocusOn(0, fp.edtWidthOfStripOfCombustibleLoad_b);
        UserPrompts().Message(this, TPromptIcon::Information, QvApplicationTitle(),
                              QStringLiteral("Ширина полосы горючей нагрузки должна быть больше 0: "
                                             "пожар не может распространяться"));
        return false;
    }
    // Every other field holds a number of its range; the first that does not is named with its
    // range, on its page. A field never reads as 0 for blank text or text that is no number.
    return CheckNumberFields(this);
}

// Returns false with AOptions untouched when a check refuses. After that nothing can fail, so the
// options are never left half written.
bool Tf_ModelParams::Save(TXQOptions &AOptions)
{
    if (!CheckBeforeSave())
        return false;
    Tfr_FireParams &fp = *FFireParams;
    TModelParams &p = AOptions.ModelParams;
    p.step = Val(edtCalcStep->text());
    // The model takes whole seconds here: 600.7 is stored as 600.
    p.Tmodel = WholeVal(Edit12->text());
    // The stored name is cut to 255 characters, while the ID lookup at the end uses the full text.
    p.GorNagruzkaText = fp.DBLookupComboboxEh6->currentText().left(255);
    p.Qn = Val(fp.Edit_Q->Text()) * 1000000;
    p.PSIud_orig = Val(fp.Edit_Fud->Text());
    p.D = Val(fp.Edit_Dm->Text());
    p.Lo2 = Val(fp.Edit_Lo2->Text());
    p.Li[0] = Val(fp.Edit_Lco->Text());
    p.Li[1] = Val(fp.Edit_Lco2->Text());
    p.Li[2] = Val(fp.Edit_Lhcl->Text());
    p.Nu = Val(fp.Edit_Nu->Text());
    p.Dist2Evak = Val(fp.Edit_Dist2Evak->text());
    p.T0 = Val(Edit9->text()) + KelvinOffset;
    p.Td = Val(EditTd->text());
    // The same button order as in Load; with neither of the other two checked, mccefry is stored.
    p.ProizvodKol = RadioTanaka[1]->isChecked() ? tanaka : RadioTanaka[2]->isChecked() ? NFPA92B : mccefry;
    p.sredneobyem_ofp = CheckBoxSredneob_ofp->isChecked();
    p.mf = Val(fp.Edit_mf->text());
    p.Mu = Val(EditMu->text());
    p.T_pred = Val(Edit_T_pred->text());
    p.RoO2_pred = Val(Edit_RoO2_pred->text());
    p.Roi_pred[0] = Val(Edit_Roi1_pred->text());
    p.Roi_pred[1] = Val(Edit_Roi2_pred->text());
    p.Roi_pred[2] = Val(Edit_Roi3_pred->text());
    p.q_pred = Val(Edit_q_pred->text());

    // The hidden edits of the other kinds count for nothing.
    TModelParamsEx &ex = *AOptions.ModelParamsEx();
    // All three are cleared first and each branch then sets just its own. A speed typed before
    // switching to a liquid is thus stored as 0 and does not return at the next Load.
    ex.WidthOfStripOfCombustibleLoad_b = 0;
    p.RoJid = 0;
    p.Vlin = 0;
    if (fp.RB2->isChecked()) {
        p.GorNagruzka = gnAqua;
        p.RoJid = Val(fp.Edit_Rojid->text());
    } else if (fp.rbLinearFireSpread->isChecked()) {
        p.GorNagruzka = gnHardLinear;
        p.Vlin = Val(fp.Edit_Vl->Text());
        ex.WidthOfStripOfCombustibleLoad_b = Val(fp.edtWidthOfStripOfCombustibleLoad_b->text());
    } else {
        p.GorNagruzka = gnHard;
        p.Vlin = Val(fp.Edit_Vl->Text());
    }
    const TfrMaxFireSquareFrame &frame = *fp.frMaxFireSquareFrame;
    AOptions.SetMaxFireSquareIndex(frame.GetSelectedIndex());
    // The area typed in the frame counts only for the custom choice; the other choices are carried
    // by the index alone and store 0.
    p.FpMax = frame.GetSelectedIndex() == fpmCustom ? frame.GetMaxFireSquare() : 0;

    p.DefaultRoomHeight = Val(FDefaultEdits[dtRoomHeight]->text());
    p.DefaultRoomStartLux = Val(FDefaultEdits[dtRoomStartLux]->text());
    p.DefaultRoomGd = Val(FDefaultEdits[dtRoomGd]->text());
    p.DefaultDoorWidth = Val(FDefaultEdits[dtDoorWidth]->text());
    p.DefaultDoorHeight = Val(FDefaultEdits[dtDoorHeight]->text());
    p.DefaultWindowBottom = Val(FDefaultEdits[dtWindowBottom]->text());
    p.Defaulttz = Val(FDefaultEdits[dtDoortz]->text());
    p.DefaultTv = Val(FDefaultEdits[dtWindowTv]->text());
    p.DefaultRoomHr = Val(FDefaultEdits[dtRoomHr]->text());
    // A typed name that is no typical load keeps no table row.
    AOptions.SetGorNagruzkaId(
        TDataModule_FireParams::Instance().QuessarIDByGorNagruzkaText(fp.DBLookupComboboxEh6->currentText()));
    return true;
}

// The choice is an optional host service: without a handler the button does nothing, and an empty
// result leaves the field as it was.
void Tf_ModelParams::btTmaxClick()
{
    if (!HostServices().PickTmax)
        return;
    // The number enters the Celsius field without conversion, so PickTmax has to deliver degrees
    // Celsius.
    if (const std::optional<double> t = HostServices().PickTmax(this))
        Edit9->setText(Num(*t));
}

// Resets the seven critical values only; the plume choice and the check box on the same tab stay.
// The options change no earlier than the next Save.
void Tf_ModelParams::Button3Click()
{
    if (UserPrompts().Question(this, TPromptIcon::Warning, QStringLiteral("Внимание!"),
                               QStringLiteral("Текущие значения будут удалены, продолжить?"), pbYes | pbNo,
                               pbYes) != pbYes)
        return;
    // The defaults come from a temporary options object reset by Clear, so no second list of them
    // has to be maintained here.
    TXQOptions defaults;
    defaults.Clear(true);
    const TModelParams &p = defaults.ModelParams;
    EditMu->setText(Num(p.Mu));
    Edit_T_pred->setText(Num(p.T_pred));
    Edit_RoO2_pred->setText(Num(p.RoO2_pred));
    Edit_Roi1_pred->setText(Num(p.Roi_pred[0]));
    Edit_Roi2_pred->setText(Num(p.Roi_pred[1]));
    Edit_Roi3_pred->setText(Num(p.Roi_pred[2]));
    Edit_q_pred->setText(Num(p.q_pred));
}

// Takes the value from the field as typed, without Save or CheckBeforeSave, and changes the plan's
// elements at once. Cancelling the dialog later only closes it.
void Tf_ModelParams::Button4Click(int ATag)
{
    if (ATag < dtRoomHeight || ATag > dtRoomHr)
        return;
    const int code =
        MemoMessageDlg(this, QStringLiteral("Подтверждение"),
                       QStringLiteral("Установить для элементов, у которых значение по умолчанию?"),
                       QStringLiteral("OK,Отмена"), QStringLiteral("Установить для всех элементов"), 0, 1);
    // The last digit is the button and the tens tell whether the box was ticked: 0 is OK for
    // elements with the default value, 10 is OK for all elements, while 1 and 11 are the cancel
    // button.
    if (code < 0 || code % 10 != 0 || FGraphicXQ == nullptr)
        return;
    const bool toAll = code >= 10;
    // A value that is no number is left as it is in the plan.
    double value = 0;
    const double v = IsNumber(FDefaultEdits[ATag]->text(), value) ? value : -1;
    // One setter call takes several values, with -1 for those to leave alone. For the door width
    // with 0.9 typed, the openings' setter gets 0.9, -1, -1, -1, -1.
    const auto pick = [&](int ATagOf) { return ATag == ATagOf ? v : -1.0; };
    // Lives to the end of the method, so the wait cursor covers the whole update of the plan.
    TWaitCursorScope wait;
    // These four tags belong to rooms. The remaining five are openings, whose setter is also told
    // whether a scenario is being edited.
    if (ATag == dtRoomHeight || ATag == dtRoomStartLux || ATag == dtRoomGd || ATag == dtRoomHr)
        FGraphicXQ->SetupDefaultRoomParams(pick(dtRoomHeight), pick(dtRoomStartLux), pick(dtRoomGd),
                                           pick(dtRoomHr), toAll);
    else
        FGraphicXQ->SetupDefaultDoorParams(FIsScenario, pick(dtDoorWidth), pick(dtDoorHeight),
                                           pick(dtWindowBottom), pick(dtDoortz), pick(dtWindowTv), toAll);
}

// The plan is borrowed and must outlive the dialog. It may be null: the fields are then not
// loaded.
Tf_ModelParamsDlg::Tf_ModelParamsDlg(QWidget *AParent, TGraphicXQ *AGraphicXQ, bool AIsScenario)
    : QDialog(AParent), FGraphicXQ(AGraphicXQ)
{
    setWindowTitle(QStringLiteral("Параметры проекта модели пожара"));
    auto *lay = new QVBoxLayout(this);
    FEditor = new Tf_ModelParams(this);
    lay->addWidget(FEditor);
    FEditor->BottomPanel()->show();
    if (AGraphicXQ != nullptr)
        FEditor->Load(AGraphicXQ, *AGraphicXQ->XQOptions(), AIsScenario);
    connect(FEditor->btnSave, &QPushButton::clicked, this, [this] { Accept(); });
    connect(FEditor->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// A refused Save leaves the dialog open with the typed texts, so the user can correct the field
// that was named.
void Tf_ModelParamsDlg::Accept()
{
    // Without a plan there is nowhere to store the values, so the dialog closes as accepted
    // without running the checks.
    if (FGraphicXQ == nullptr) {
        accept();
        return;
    }
    if (!FEditor->Save(*FGraphicXQ->XQOptions()))
        return;
    // Reached only after a successful Save, so a refused or cancelled edit does not mark the plan
    // as changed here.
    FGraphicXQ->SetNeedSave(true);
    accept();
}

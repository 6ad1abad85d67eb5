/*
 * Edits the fire risk inputs of a building and picks which of two risk frames is in use. TfrRisks
 * is a form over the building record of its Scenario: Load copies the record into the widgets, and
 * Save checks the widgets and copies them back. Edits between the two only tell the scenario that
 * something changed, and FIsLoading silences this while code fills the fields. TRisksFrameWrapper
 * holds either a TfrRisks or a TPromRisksFrame and passes calls on to the one that exists. A
 * TfrRisks needs its Scenario set before Load or Save, because both go through Zdanie(), which
 * asserts it.
 */
#include "risk/ui/FrameRisks.h"

#include "base/FloatUtils.h"
#include "base/u_Errors.h"
#include "base/u_UserPrompts.h"
#include "base/ui/NumberField.h"
#include "base/ui/NumberSpinBox.h"
#include "risk/uScenario.h"
#include "risk/uZdanie.h"
#include "risk/ui/fRiskPickers.h"
#include "risk/ui/frPromRisks.h"
#include "risk/ui/uRiskEditorKit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The order of the items is a contract: SystemReliability reads them by index, and the index
// itself is stored in the building record. Items 0 and 1 count as a working system, item 2 as
// none.
QStringList SystemItems(const QString &ASystem)
{
    return {QStringLiteral("Здание оборудовано %1, соответствующей требованиям НД по ПБ").arg(ASystem),
            QStringLiteral("Оборудование здания %1 не требуется в соответствии с требованиями НД по ПБ")
                .arg(ASystem),
            QStringLiteral("Иное (принять равным 0)")};
}

// Empty text is 0; "." and "," both serve as the separator.
bool RisksFrameNumber(QWidget *AParent, TNumberEdit *AEdit, const QString &AField, double &AValue)
{
    const QString text = AEdit->text().trimmed();
    if (text.isEmpty()) {
        AValue = 0;
        return true;
    }
    // Parsing goes into a local, so text that is refused leaves the caller's AValue as it was.
    double value = 0;
    if (!RiskParseFloat(AParent, text, AField, value))
        return false;
    // A number beyond what the field takes is refused with its range.
    if (!AEdit->Range().Holds(value)) {
        TellNumberRange(AEdit, AEdit->Range());
        return false;
    }
    AValue = value;
    return true;
}

QString RisksFrameText(double AValue)
{
    return FloatToShortStr(AValue);
}

// Items 0 and 1 both give AValue; anything else, including -1 for no selection, gives 0. With 0.9,
// item 1 yields 0.9 and item 2 yields 0.
double SystemReliability(int AItem, double AValue)
{
    return AItem == 0 || AItem == 1 ? AValue : 0;
}

} // namespace

TfrRisks::TfrRisks(QWidget *AParent) : QWidget(AParent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    auto *body = new QWidget(scroll);
    scroll->setWidget(body);
    auto *layout = new QVBoxLayout(body);

    RadioGroup1 = new TRadioGroup(
        QStringLiteral(" Частота возникновения пожара в здании в течение года "),
        {QStringLiteral("Ввод параметра согласно статистических данных"),
         QStringLiteral("Статистическая информация отсутствует (принять равным 0,04 для каждого здания)")},
        body);
    layout->addWidget(RadioGroup1);
    auto *qpRow = new QHBoxLayout;
    // A frequency per year.
    QpEdit = new TNumberEdit(TNumberRange(0, 10), body);
    QpEdit->setText(QStringLiteral("0"));
    QpEdit->setAccessibleName(QStringLiteral("Частота возникновения пожара в здании"));
    edBuildingName = new QLineEdit(body);
    BitBtn1 = new QPushButton(QStringLiteral("..."), body);
    BitBtn1->setToolTip(QStringLiteral("Взять значение из таблицы"));
    qpRow->addWidget(QpEdit);
    qpRow->addWidget(edBuildingName, 1);
    qpRow->addWidget(BitBtn1);
    layout->addLayout(qpRow);

    RadioGroup2 = new TRadioGroup(
        QStringLiteral(" Вероятность эффективного срабатывания установок автоматического пожаротушения "),
        SystemItems(QStringLiteral("АУП")), body);
    RadioGroup3 = new TRadioGroup(
        QStringLiteral(" Вероятность эффективного срабатывания системы пожарной сигнализации "),
        SystemItems(QStringLiteral("АПС")), body);
    RadioGroup4 =
        new TRadioGroup(QStringLiteral(" Вероятность эффективного срабатывания системы оповещения "),
                        SystemItems(QStringLiteral("СОУЭ")), body);
    layout->addWidget(RadioGroup2);
    layout->addWidget(RadioGroup3);
    layout->addWidget(RadioGroup4);

    GroupBox1 = new QGroupBox(QStringLiteral(" Параметры эвакуации (самая опасная расчетная точка)"), body);
    auto *form1 = new QFormLayout(GroupBox1);
    // Times in minutes up to a day; the hours in the building up to 24.
    const TNumberRange minutes(0, 1440);
    edVrSk = new TNumberEdit(minutes, GroupBox1);
    edBlockTime = new TNumberEdit(minutes, GroupBox1);
    edFactEvacTime = new TNumberEdit(minutes, GroupBox1);
    edTimeOfPeopleInBuilding = new TNumberEdit(TNumberRange(0, 24), GroupBox1);
    edTimeOfPeopleInBuilding->setMaxLength(5);
    edStartEvacTime = new TNumberEdit(minutes, GroupBox1);
    edStartEvacTime->setEnabled(false); // the scenario page fills it
    cbMinParamOFP = new QComboBox(GroupBox1);
    // Rows follow the order of the enum, and SetSocialParams selects a row by the number of the
    // enum value. An extra or sorted row would make it show the wrong factor.
    for (int i = prmOFP_None; i <= prmOFP_Roi3; ++i)
        cbMinParamOFP->addItem(i == prmOFP_None ? QStringLiteral("<Не определен>")
                                                : ParameterOFPToStr(TParameterOFP(i), false));
    form1->addRow(QStringLiteral("Время существования скопления людей на участках пути, мин  "), edVrSk);
    form1->addRow(QStringLiteral("Время блокирования путей эвакуации, мин  "), edBlockTime);
    form1->addRow(QStringLiteral("Расчетное время эвакуации людей, мин  "), edFactEvacTime);
    form1->addRow(QStringLiteral("Время нахождения людей в здании, час  "), edTimeOfPeopleInBuilding);
    form1->addRow(QStringLiteral("Время начала эвакуации, мин  "), edStartEvacTime);
    form1->addRow(QStringLiteral("Самый опасный фактор пожара:"), cbMinParamOFP);
    layout->addWidget(GroupBox1);

    GroupBox3 = new QGroupBox(QStringLiteral(" Параметры эвакуации для Ф1.1 Ф1.3 Ф1.4 "), body);
    auto *form3 = new QFormLayout(GroupBox3);
    Edit_Ne = new TWholeSpinBox(GroupBox3);
    Edit_Ne->setRange(0, 99999);
    // A minus or a letter stays as typed: a count that is none is refused with its range. Blank:
    // not given.
    Edit_Nneev = new TNumberEdit(TNumberRange(0, 999999999, TLowerBound::Included, true), GroupBox3);
    // Ties the blank field to -1, the same value that Save passes for a count not given and that
    // LoadNeev shows as empty text.
    SetNumberFieldBlank(Edit_Nneev, -1);
    form3->addRow(QStringLiteral("Количество эвакуирующихся людей"), Edit_Ne);
    form3->addRow(QStringLiteral("Общее количество неэвакуировавшихся"), Edit_Nneev);
    layout->addWidget(GroupBox3);

    RadioGroup5 = new TRadioGroup(
        QStringLiteral(" Вероятность эффективного срабатывания системы противодымной защиты (СПДЗ)"),
        SystemItems(QStringLiteral("СПДЗ")), body);
    layout->addWidget(RadioGroup5);

    GroupBox2 = new QGroupBox(QStringLiteral(" Коэффициенты для Ф1.1 1.3 1.4 "), body);
    auto *box2 = new QVBoxLayout(GroupBox2);
    CBdislocation = new QCheckBox(
        QStringLiteral("Дислокация подразделений пожарной охраны соответствует требованиям НД по ПБ"),
        GroupBox2);
    CBsredstvapoj = new QCheckBox(
        QStringLiteral("Соблюдаются требования НД по ПБ к оснащению первичными средствами пожаротушения"),
        GroupBox2);
    CBavarvih = new QCheckBox(
        QStringLiteral("Соблюдаются требования НД по ПБ к устройству аварийных выходов"), GroupBox2);
    CBputievac =
        new QCheckBox(QStringLiteral("Соблюдаются требования НД по ПБ к путям эвакуации"), GroupBox2);
    for (QCheckBox *box : {CBdislocation, CBsredstvapoj, CBavarvih, CBputievac})
        box2->addWidget(box);
    layout->addWidget(GroupBox2);
    // The stretch takes up the spare height, so the groups stay together at the top when some of
    // them are hidden.
    layout->addStretch(1);

    // The first items are selected before the connections below exist, so these calls cannot run
    // the click handlers.
    for (TRadioGroup *group : {RadioGroup1, RadioGroup2, RadioGroup3, RadioGroup4, RadioGroup5})
        group->SetItemIndex(0);

    // A click on either item puts 0.04 in the field. With item 0 the user can then type over it,
    // and Save reads the field; with item 1 Save uses its own 0.04 and does not read the field.
    connect(RadioGroup1, &TRadioGroup::Clicked, this, [this](int) {
        QpEdit->setText(RisksFrameText(0.04));
        Changed();
    });
    for (TRadioGroup *group : {RadioGroup2, RadioGroup3, RadioGroup4, RadioGroup5})
        connect(group, &TRadioGroup::Clicked, this, [this](int) { Changed(); });
    // Every coefficient box is a change of the inputs, not only the extinguishers' one.
    for (QCheckBox *box : {CBdislocation, CBsredstvapoj, CBavarvih, CBputievac})
        connect(box, &QCheckBox::clicked, this, [this] { Changed(); });
    // textChanged fires for setText as well as for typing. Code that fills these fields must
    // therefore raise FIsLoading first, or showing a value would count as an edit.
    for (QLineEdit *edit :
         {edVrSk, edBlockTime, edFactEvacTime, edTimeOfPeopleInBuilding, edStartEvacTime, Edit_Nneev})
        connect(edit, &QLineEdit::textChanged, this, [this] { Changed(); });
    connect(Edit_Ne, &QSpinBox::valueChanged, this, [this] { Changed(); });
    // A frequency typed by hand no longer belongs to the building type picked from the table.
    connect(QpEdit, &QLineEdit::textEdited, edBuildingName, &QLineEdit::clear);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrRisks::PickFireFrequency);

    // Gives the form a definite starting layout, the one for Ф1.1, until the real class is passed
    // in.
    ShowInputsForSelectedF(bcF1_1);
}

// The reference leads to the scenario's own building, not to a copy, so what Save writes through
// it is at once in the model.
TZdanie &TfrRisks::Zdanie() const
{
    QV_ASSERT(Scenario != nullptr, "FrameRisks: no scenario");
    return Scenario->Zdanie();
}

// The single gate for change notices: they are dropped while fields are being filled by code and
// while no scenario is attached.
void TfrRisks::Changed()
{
    if (!FIsLoading && Scenario)
        Scenario->Change();
}

void TfrRisks::PickFireFrequency()
{
    // Item 0 makes Save read the frequency from the field; with item 1 selected the picked value
    // would be ignored in favour of 0.04.
    RadioGroup1->SetItemIndex(0);
    QString value, name;
    try {
        // When nothing is selected, the frequency and the building name keep their present text.
        if (!TODlg1::SelectValue(this, value, name))
            return;
    } catch (const EQvError &E) {
        UserPrompts().Message(this, TPromptIcon::Information, QString(), E.message());
        return;
    }
    // setText does not emit textEdited, so the connection that clears the building name on typing
    // stays quiet here and the picked name survives.
    QpEdit->setText(value);
    edBuildingName->setText(name);
    Changed();
}

void TfrRisks::Load()
{
    const TZdanie &z = Zdanie();
    // Many of the setters below emit change signals. Without the flag, merely showing a scenario
    // would mark it as changed.
    FIsLoading = true;
    RadioGroup1->SetItemIndex(z.RadioGroup1);
    RadioGroup2->SetItemIndex(z.RadioGroup2);
    RadioGroup3->SetItemIndex(z.RadioGroup3);
    RadioGroup4->SetItemIndex(z.RadioGroup4);
    RadioGroup5->SetItemIndex(z.RadioGroup5);
    CBdislocation->setChecked(z.dislocation);
    CBsredstvapoj->setChecked(z.sredstvapoj);
    CBavarvih->setChecked(z.avarvih);
    CBputievac->setChecked(z.putievac);
    QpEdit->setText(RisksFrameText(z.FQp));
    edBuildingName->setText(z.BuildingName());
    edTimeOfPeopleInBuilding->setText(RisksFrameText(z.FTf));
    edFactEvacTime->setText(RisksFrameText(z.FTr));
    edStartEvacTime->setText(RisksFrameText(z.FTne));
    edBlockTime->setText(RisksFrameText(z.FTbl));
    edVrSk->setText(RisksFrameText(z.FTsk));
    Edit_Ne->setValue(z.FNe);
    // An index outside the list is pulled to the nearest row, so a stored -1 shows row 0.
    cbMinParamOFP->setCurrentIndex(qBound(0, z.MinParamOFPIndex, cbMinParamOFP->count() - 1));
    FIsLoading = false;
    // Comes after the flag is cleared because LoadNeev raises and restores it on its own.
    LoadNeev();
}

// Refreshes just the count of people not evacuated. It puts FIsLoading back to its former value
// rather than to false, so it can also run inside a longer load without ending the silence early.
void TfrRisks::LoadNeev()
{
    const TZdanie &z = Zdanie();
    const bool loading = FIsLoading;
    FIsLoading = true;
    Edit_Nneev->setText(z.FNneev < 0 ? QString() : QString::number(z.FNneev));
    FIsLoading = loading;
}

// Works in two stages: every field is read into locals and checked first, and only then is the
// record written. A false return therefore leaves the building without a half-saved mix of old and
// new values.
bool TfrRisks::Save()
{
    TZdanie &z = Zdanie();
    // This default stands whenever item 0 is not selected, since the && below then skips reading
    // the field.
    double qp = 0.04;
    if (RadioGroup1->ItemIndex() == 0 &&
        !RisksFrameNumber(this, QpEdit, QStringLiteral("Частота возникновения пожара в здании"), qp))
        return false;
    double tf = 0, tr = 0, tne = 0, tbl = 0, tsk = 0;
    // The || chain stops at the first field that is refused, so the user gets one message at a
    // time. Blank fields pass as 0.
    if (!RisksFrameNumber(this, edTimeOfPeopleInBuilding, QStringLiteral("Время нахождения людей в здании"),
                          tf) ||
        !RisksFrameNumber(this, edFactEvacTime, QStringLiteral("Расчетное время эвакуации людей"), tr) ||
        !RisksFrameNumber(this, edStartEvacTime, QStringLiteral("Время начала эвакуации"), tne) ||
        !RisksFrameNumber(this, edBlockTime, QStringLiteral("Время блокирования путей эвакуации"), tbl) ||
        !RisksFrameNumber(this, edVrSk, QStringLiteral("Время существования скопления людей"), tsk))
        return false;
    // Blank: the count of people not evacuated is not given.
    int nneev = -1;
    if (!CheckNumberSpinBoxes(this) || !TakeOptionalWholeNumberField(Edit_Nneev, 0, 999999999, -1, nneev))
        return false;
    // More people cannot stay behind than evacuate: the count the risk takes for classes Ф1.1, Ф1.3
    // and Ф1.4 (the only ones that show both fields) is refused above it.
    if (IsClassF11F13F14(z.FClass) && nneev > Edit_Ne->value()) {
        UserPrompts().Message(
            this, TPromptIcon::Information, QString(),
            QStringLiteral("«Общее количество неэвакуировавшихся» (%1) больше, чем «Количество "
                           "эвакуирующихся людей» (%2): введите целое число от 0 до %2.")
                .arg(nneev)
                .arg(Edit_Ne->value()));
        Edit_Nneev->setFocus();
        Edit_Nneev->selectAll();
        return false;
    }

    z.FQp = qp;
    z.SetBuildingName(edBuildingName->text());
    // The record gets the resulting probability, 0.9 for extinguishing and 0.8 for the other three
    // systems, or 0 for the last item.
    z.FRap = SystemReliability(RadioGroup2->ItemIndex(), 0.9);
    z.FTf = tf;
    z.FTr = tr;
    z.FTne = tne;
    z.FTbl = tbl;
    z.FTsk = tsk;
    z.FNe = Edit_Ne->value();
    z.MinParamOFPIndex = cbMinParamOFP->currentIndex();
    z.FNneev = nneev;
    z.FRobn = SystemReliability(RadioGroup3->ItemIndex(), 0.8);
    z.FRsoue = SystemReliability(RadioGroup4->ItemIndex(), 0.8);
    z.FRpdz = SystemReliability(RadioGroup5->ItemIndex(), 0.8);
    z.dislocation = CBdislocation->isChecked();
    z.sredstvapoj = CBsredstvapoj->isChecked();
    z.avarvih = CBavarvih->isChecked();
    z.putievac = CBputievac->isChecked();
    // The indexes are kept beside the probabilities because items 0 and 1 give the same number;
    // Load could not tell from 0.8 alone which one was chosen.
    z.RadioGroup1 = RadioGroup1->ItemIndex();
    z.RadioGroup2 = RadioGroup2->ItemIndex();
    z.RadioGroup3 = RadioGroup3->ItemIndex();
    z.RadioGroup4 = RadioGroup4->ItemIndex();
    z.RadioGroup5 = RadioGroup5->ItemIndex();
    return true;
}

// Stores the class in the building as well as switching the view, and Save relies on that stored
// class. Hiding a group does not clear it: Save still reads and checks the hidden fields.
void TfrRisks::ShowInputsForSelectedF(TBuildingClass ABuildingClass)
{
    if (Scenario)
        Zdanie().FClass = ABuildingClass;
    // Everything is shown first, so a group hidden for the previous class comes back before the
    // branch hides the pair that the new class does not use.
    for (QWidget *w : std::initializer_list<QWidget *>{GroupBox1, GroupBox2, GroupBox3, RadioGroup2})
        w->setVisible(true);
    if (IsClassF11F13F14(ABuildingClass)) {
        GroupBox1->setVisible(false);
        RadioGroup2->setVisible(false);
    } else {
        GroupBox2->setVisible(false);
        GroupBox3->setVisible(false);
    }
}

// ---- TRisksFrameWrapper ----------------------------------------------------------------------------

TRisksFrameWrapper::TRisksFrameWrapper() = default;
TRisksFrameWrapper::~TRisksFrameWrapper() = default;

// A TfrRisks gets the new scenario at once, but its fields keep the old values until Load is
// called. A TPromRisksFrame receives the scenario only through Load.
void TRisksFrameWrapper::SetScenario(TScenario *AValue)
{
    FScenario = AValue;
    if (FSocial)
        FSocial->Scenario = AValue;
}

// Keeps the present frame when it is already of the wanted kind and returns false. True means a
// new frame was made; a new TfrRisks shows only its constructor's defaults, so Load has to follow.
bool TRisksFrameWrapper::RecreateFrameIfNeed(QWidget *AParent, bool AIsPromRisks)
{
    // The second part covers the start, when no frame exists and the social one is asked for: the
    // kinds may already agree, yet there is still something to create.
    const bool make = AIsPromRisks != IsPromRisks() || (!AIsPromRisks && !FSocial);
    if (make) {
        FParent = AParent;
        // Both are dropped before either is made, so at most one frame exists and the checks on
        // FSocial and FProm elsewhere are unambiguous.
        FSocial.reset();
        FProm.reset();
        if (AIsPromRisks) {
            FProm = std::make_unique<TPromRisksFrame>();
        } else {
            FSocial = std::make_unique<TfrRisks>(AParent);
            if (AParent && AParent->layout())
                AParent->layout()->addWidget(FSocial.get());
            FSocial->show();
        }
    }
    // Done even when the frame was kept, so it cannot go on pointing at an earlier scenario.
    if (FSocial)
        FSocial->Scenario = FScenario;
    return make;
}

// The two kinds differ without a scenario: FProm is skipped, while FSocial goes on to the
// assertion in Zdanie().
void TRisksFrameWrapper::Load()
{
    if (FSocial)
        FSocial->Load();
    else if (FProm && FScenario)
        FProm->Load(FScenario);
}

// False comes only from a TfrRisks that refused a field. With no frame, or a TPromRisksFrame
// without a scenario, there is nothing to save and the result is true.
bool TRisksFrameWrapper::Save()
{
    if (FSocial)
        return FSocial->Save();
    if (FProm && FProm->Scenario())
        FProm->Save();
    return true;
}

// For a TPromRisksFrame only two classes matter: Ф5.1 selects object type 0 and Ф5.2 type 1. Any
// other class leaves the type as it was.
void TRisksFrameWrapper::ShowInputsForSelectedF(TBuildingClass ABuildingClass)
{
    if (FSocial)
        FSocial->ShowInputsForSelectedF(ABuildingClass);
    else if (FProm && ABuildingClass == bcF5_1)
        FProm->rgObjectType = 0;
    else if (FProm && ABuildingClass == bcF5_2)
        FProm->rgObjectType = 1;
}

// Values the page shows again are no edit of the inputs: the page marks its own changes.
void TRisksFrameWrapper::SetStartEvacTime(const QString &AValue)
{
    if (!FSocial)
        return;
    // The rollback restores the flag's former value when the function ends, on every way out, so a
    // call made during a load does not switch notices back on.
    const QScopedValueRollback<bool> quiet(FSocial->FIsLoading, true);
    FSocial->edStartEvacTime->setText(AValue);
}

void TRisksFrameWrapper::SetedTimeOfPeopleInBuilding(const QString &AValue)
{
    if (!FSocial)
        return;
    const QScopedValueRollback<bool> quiet(FSocial->FIsLoading, true);
    FSocial->edTimeOfPeopleInBuilding->setText(AValue);
}

// Fills the widgets only; the building record receives these values at the next successful Save.
// Without a TfrRisks the call does nothing.
void TRisksFrameWrapper::SetSocialParams(const QString &AFactEvacTime, const QString &ABlockTime,
                                         const QString &AStartEvacTime, const QString &AVrSk,
                                         TParameterOFP AMinParamOFP)
{
    if (!FSocial)
        return;
    const QScopedValueRollback<bool> quiet(FSocial->FIsLoading, true);
    FSocial->edFactEvacTime->setText(AFactEvacTime);
    FSocial->edBlockTime->setText(ABlockTime);
    FSocial->edStartEvacTime->setText(AStartEvacTime);
    FSocial->edVrSk->setText(AVrSk);
    // Uses the enum number as the row, which relies on the order in which the constructor filled
    // the list.
    FSocial->cbMinParamOFP->setCurrentIndex(int(AMinParamOFP));
}

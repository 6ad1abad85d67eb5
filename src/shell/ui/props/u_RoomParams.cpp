/*
 * Edits one room, one union or several selected rooms in the same dialog class, using two separate
 * layouts. For one object, CreateDesignedForm builds the controls, LoadSingle fills and locks
 * them, and SaveSingle checks the input and writes it back. For a list, LoadList adds one row per
 * property and SaveList applies the active rows to all the rooms. Both saves end by spreading kind
 * and type through unions. Loading a number also records its text, which saving compares against,
 * so a field must be loaded before it is saved. Two handlers change the room while the dialog is
 * still open.
 */
#include "shell/ui/props/u_RoomParams.h"

#include "base/FloatUtils.h"
#include "base/u_UserPrompts.h"
#include "base/u_Version.h"
#include "base/ui/DlgUtils.h"
#include "base/ui/NumberField.h"
#include "base/ui/NumberSpinBox.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_InputRanges.h"
#include "project/u_UnionModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Property keys that must match the names the model knows: they are passed to CanEdit for one
// object, and to the rows and AssignProp for a list. Name, StartLux, Fire and AutoPAvl have no row
// in the list form.
const QString KeyName = QStringLiteral("Name");
const QString KeyHeight = QStringLiteral("Height");
const QString KeyStartLux = QStringLiteral("StartLux");
const QString KeyS = QStringLiteral("S");
const QString KeyGd = QStringLiteral("Gd");
const QString KeyHr = QStringLiteral("Hr");
const QString KeyFloors = QStringLiteral("ActiveFloorCount");
const QString KeyKind = QStringLiteral("KindId");
const QString KeyQuality = QStringLiteral("QualityID");
const QString KeyFire = QStringLiteral("Fire");
const QString KeyAutoPAvl = QStringLiteral("AutoPAvl");
const QString KeyTofp = QStringLiteral("TOfp");

// Dynamic property on each number field that holds its text as loaded; LoadNumber writes it and
// NumberChanged reads it.
const char *LoadedTextProperty = "qvLoadedText";

// Signals are blocked because clearing and refilling move the current index and would run
// cbRoomKindChange in the middle of the fill. A filled combo is left on its first entry, so a
// caller that wants another selection sets it afterwards. The id travels as item data, where
// SelectedId finds it.
void FillCombo(QComboBox *ACombo, const TRoomChoices &AChoices)
{
    const QSignalBlocker block(ACombo);
    ACombo->clear();
    for (const TRoomChoice &c : AChoices)
        ACombo->addItem(c.Text, c.Id);
}

TCalcEdit *NumberEdit(QWidget *AParent, const char *AName, const TInputField &AInput)
{
    auto *edit = new TCalcEdit(AParent);
    edit->setObjectName(QLatin1String(AName));
    edit->SetRange(AInput.Range);
    edit->SetDecimals(3);
    return edit;
}

// With nothing selected the index is -1 and there is no id to read, so the caller's default is
// returned; the save code passes the stored id and so leaves it unchanged.
int SelectedId(const QComboBox *ACombo, int ADefault)
{
    return ACombo->currentIndex() < 0 ? ADefault : ACombo->currentData().toInt();
}

} // namespace

// In list mode the designed controls are not created and their pointers stay null, so code that
// touches them must first rule out IsEditList(). FKinds is filled before the form is built,
// because CreateDesignedForm puts it into the combo.
Tf_RoomParams::Tf_RoomParams(QWidget *AOwner, TFireModel *AModel, TGraphicRoom *AObject,
                             TSyncableObjectList *AObjectList)
    : TObjectPropsForm(AOwner, AModel, AObject, AObjectList)
{
    setObjectName(QStringLiteral("f_RoomParams"));
    FKinds = RoomKindChoices();
    if (!IsEditList())
        CreateDesignedForm();
}

bool Tf_RoomParams::Edit(TFireModel *AModel, TGraphicRoom *ARoom, TSyncableObjectList *AObjectList)
{
    // Plan() dereferences Ovindra() without a check, so a model without a plan is turned away
    // here.
    if (AModel == nullptr || ARoom == nullptr || AModel->Ovindra() == nullptr)
        return false;
    return OpenModal<Tf_RoomParams>(AModel, ARoom, AObjectList);
}

// An object that is not a room becomes null in the cast, and Edit then answers false.
bool EditRoomParams(TFireModel *AModel, TClonableObject *AObject, TSyncableObjectList *AObjectList, int)
{
    return Tf_RoomParams::Edit(AModel, dynamic_cast<TGraphicRoom *>(AObject), AObjectList);
}

// Relies on Edit having refused a model whose Ovindra() is null.
TGraphicXQ &Tf_RoomParams::Plan() const
{
    return *Model()->Ovindra();
}

// Called once, from the constructor, before any room is loaded. Ranges and ticks set here are
// starting values that LoadSingle replaces.
void Tf_RoomParams::CreateDesignedForm()
{
    setWindowTitle(QStringLiteral("Свойства помещения"));
    auto *box = new QVBoxLayout(this);
    box->setSpacing(0);

    auto *main = new QWidget(this);
    main->setObjectName(QStringLiteral("MainPanel"));
    auto *grid = new QGridLayout(main);
    int row = 0;
    // row is captured by reference and advances with each call, so the rows appear in the order of
    // the calls.
    auto addRow = [&](const QString &ACaption, QWidget *AControl, QWidget *AExtra = nullptr) {
        auto *label = new QLabel(ACaption, main);
        label->setBuddy(AControl);
        grid->addWidget(label, row, 0);
        grid->addWidget(AControl, row, 1);
        if (AExtra)
            grid->addWidget(AExtra, row, 2);
        ++row;
    };
    EditName = new QLineEdit(main);
    EditName->setObjectName(QStringLiteral("EditName"));
    addRow(QStringLiteral("Наименование помещения:"), EditName);
    EditHeight = NumberEdit(main, "EditHeight", TRoomInputs::Height);
    addRow(QStringLiteral("Высота, м:"), EditHeight);
    EditS = NumberEdit(main, "EditS", TRoomInputs::Area);
    EditS->setReadOnly(true);
    CheckAuto = new QCheckBox(QStringLiteral("Авто"), main);
    CheckAuto->setObjectName(QStringLiteral("CheckAuto"));
    CheckAuto->setChecked(true);
    addRow(QStringLiteral("Площадь, м2:"), EditS, CheckAuto);
    EditLuxStart = NumberEdit(main, "EditLuxStart", TRoomInputs::StartLux);
    addRow(QStringLiteral("Начальная освещенность, Лк:"), EditLuxStart);
    Edit_Gd = NumberEdit(main, "Edit_Gd", TRoomInputs::Gd);
    addRow(QStringLiteral("Производительность системы дымоудаления, м3/ч:"), Edit_Gd);
    seActiveFloorCount = new TWholeSpinBox(main);
    seActiveFloorCount->setObjectName(QStringLiteral("seActiveFloorCount"));
    seActiveFloorCount->setRange(1, 99);
    lblStages = new QLabel(main);
    lblStages->setObjectName(QStringLiteral("lblStages"));
    addRow(QStringLiteral("Занимает этажей:"), seActiveFloorCount, lblStages);
    Edit_Hr = NumberEdit(main, "Edit_Hr", TRoomInputs::Hr);
    addRow(QStringLiteral("Высота рабочей зоны, м:"), Edit_Hr);
    cbRoomKind = new QComboBox(main);
    cbRoomKind->setObjectName(QStringLiteral("cbRoomKind"));
    cbRoomKind->setMaxVisibleItems(15);
    addRow(QStringLiteral("Вид помещения:"), cbRoomKind);
    cbRoomQuality = new QComboBox(main);
    cbRoomQuality->setObjectName(QStringLiteral("cbRoomQuality"));
    cbRoomQuality->setMaxVisibleItems(15);
    // The width follows 40 characters instead of the longest type name, which would otherwise
    // stretch the window.
    cbRoomQuality->setMinimumContentsLength(40);
    cbRoomQuality->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    addRow(QStringLiteral("Тип помещения (Частота возникновения пожара Q):"), cbRoomQuality);
    grid->setColumnStretch(1, 1);
    box->addWidget(main);

    UnionPanel = new QWidget(this);
    UnionPanel->setObjectName(QStringLiteral("UnionPanel"));
    UnionPanel->setFixedHeight(41);
    auto *unionBox = new QHBoxLayout(UnionPanel);
    btnEditMultyRoom = new QPushButton(QStringLiteral("Свойства объединенного помещения"), UnionPanel);
    btnEditMultyRoom->setObjectName(QStringLiteral("btnEditMultyRoom"));
    btnEditMultyRoom->setToolTip(
        QStringLiteral("Редактировать длинное помещение, в которое входит это помещение"));
    // Buttons in a QDialog are auto-default, so without this Enter in a field could press this
    // one, which saves the room and opens another dialog.
    btnEditMultyRoom->setAutoDefault(false);
    unionBox->addWidget(btnEditMultyRoom);
    unionBox->addStretch();
    box->addWidget(UnionPanel);

    ScenarioPanel = new QWidget(this);
    ScenarioPanel->setObjectName(QStringLiteral("ScenarioPanel"));
    ScenarioPanel->setFixedHeight(69);
    auto *scenarioGrid = new QGridLayout(ScenarioPanel);
    CBFireRoom = new QCheckBox(QStringLiteral("Очаг пожара"), ScenarioPanel);
    CBFireRoom->setObjectName(QStringLiteral("CBFireRoom"));
    CBAutoPAvl = new QCheckBox(QStringLiteral("Имеется установка АП (?)"), ScenarioPanel);
    CBAutoPAvl->setObjectName(QStringLiteral("CBAutoPAvl"));
    CBAutoPAvl->setToolTip(
        QStringLiteral("В помещении очага пожара имеется установка автоматического пожаротушения, "
                       "соответствующая требованиям нормативных документов по пожарной безопасности"));
    lbTofp = new QLabel(QStringLiteral("Время наступления ОФП, с:"), ScenarioPanel);
    lbTofp->setObjectName(QStringLiteral("lbTofp"));
    seTofp = new TWholeSpinBox(ScenarioPanel);
    seTofp->setObjectName(QStringLiteral("seTofp"));
    seTofp->setRange(0, 999);
    scenarioGrid->addWidget(CBFireRoom, 0, 0);
    scenarioGrid->addWidget(CBAutoPAvl, 0, 1, 1, 2);
    scenarioGrid->addWidget(lbTofp, 1, 0);
    scenarioGrid->addWidget(seTofp, 1, 1);
    scenarioGrid->setColumnStretch(2, 1);
    box->addWidget(ScenarioPanel);
    box->addStretch();

    FillCombo(cbRoomKind, FKinds);
    FQualities = RoomQualityChoices(true);
    FillCombo(cbRoomQuality, FQualities);

    // The check boxes use clicked, which fires on user action alone, so setChecked in LoadSingle
    // does not run CheckAutoClick and change the room. valueChanged and currentIndexChanged also
    // fire when code sets the value, which is why LoadSingle blocks signals around those controls.
    connect(CheckAuto, &QCheckBox::clicked, this, [this] { CheckAutoClick(); });
    connect(seActiveFloorCount, &QSpinBox::valueChanged, this, [this] { seActiveFloorCountChange(); });
    connect(seTofp, &QSpinBox::valueChanged, this, [this] { seActiveFloorCountChange(); });
    connect(cbRoomKind, &QComboBox::currentIndexChanged, this, [this] { cbRoomKindChange(); });
    connect(CBFireRoom, &QCheckBox::clicked, this, [this] { CBFireRoomClick(); });
    connect(btnEditMultyRoom, &QPushButton::clicked, this, [this] { btnEditMultyRoomClick(); });
}

// The answer depends on FIsScenario, so Load has to set that flag before anything asks.
bool Tf_RoomParams::CanEditKey(const TGraphicRoom *ARoom, const QString &AKey) const
{
    return ARoom->CanEdit(!FIsScenario, AKey);
}

// The text is read back from the editor after SetValue, so the later comparison uses the editor's
// own formatting. A height of 3.12345 shows three decimals, yet the room keeps 3.12345 as long as
// that text is not altered.
void Tf_RoomParams::LoadNumber(TCalcEdit *AEdit, double AValue)
{
    AEdit->SetValue(AValue);
    AEdit->setProperty(LoadedTextProperty, AEdit->text());
}

// A read-only field counts as unchanged, which keeps locked values and an automatic area out of
// the save.
bool Tf_RoomParams::NumberChanged(const TCalcEdit *AEdit)
{
    return !AEdit->isReadOnly() && AEdit->text() != AEdit->property(LoadedTextProperty).toString();
}

// ---- Load ----------------------------------------------------------------------------------------

void Tf_RoomParams::Load(TGraphicRoom *AObject, TSyncableObjectList *AObjectList, bool AIsScenario)
{
    // Set first, because Lock and the choice of scenario rows below both depend on it.
    FIsScenario = AIsScenario;
    if (!IsEditList()) {
        TObjectPropsForm::Load(AObject, AObjectList, AIsScenario);
        LoadSingle(AObject);
    } else {
        LoadList(AObject);
        TObjectPropsForm::Load(AObject, AObjectList, AIsScenario);
    }
}

// The order matters: the floor range is set before Lock, which looks at its limits, and Lock runs
// before "Авто" makes the area read-only. Handlers whose signals are blocked during the fill are
// called by hand near the end. It also serves as a reload after the union has been edited.
void Tf_RoomParams::LoadSingle(TGraphicRoom *ARoom)
{
    TGraphicXQ &plan = Plan();
    auto *asUnion = dynamic_cast<TRoomUnion *>(ARoom);
    EditName->setText(ARoom->Name());
    LoadNumber(EditHeight, ARoom->Height);
    LoadNumber(EditLuxStart, ARoom->StartLux);
    // The area is asked of the plan and not read from the room, since this form records "Авто" by
    // storing 0.
    LoadNumber(EditS, plan.GetSForRoom(ARoom, false));
    LoadNumber(Edit_Gd, ARoom->Gd);
    LoadNumber(Edit_Hr, ARoom->hr);
    CheckAuto->setChecked(ARoom->AutoS());

    {
        const QSignalBlocker block(seActiveFloorCount);
        // The range comes before the value, because a spin box clips a value to its current range.
        // With 5 floors in the plan and Floor() equal to 2, the room can span 1 to 3; the lower
        // limit of 1 keeps the range valid if the difference is zero or negative.
        seActiveFloorCount->setRange(1, std::max(1, plan.FloorCount() - ARoom->Floor()));
        seActiveFloorCount->setValue(ARoom->ActiveFloorCount());
    }
    // The floors spanned may read longer once the count is raised: the label keeps room for the
    // longest, so that the window sized now never cuts the captions beside it.
    int spanWidth = 0;
    for (int count = seActiveFloorCount->minimum(); count <= seActiveFloorCount->maximum(); ++count)
        spanWidth =
            std::max(spanWidth, lblStages->fontMetrics().horizontalAdvance(FloorSpanText(
                                    plan.FloorList(), ARoom->Floor(), count, seActiveFloorCount->maximum())));
    lblStages->setMinimumWidth(spanWidth + 2 * lblStages->margin() + 2);

    // The full type list is in place: select, then let the kind cut it down.
    {
        // On a reload the type list may already be cut down by the previous kind, so it is
        // refilled in full before the stored id is looked up. The kind's signal is blocked so that
        // the cut happens once, in the explicit cbRoomKindChange() below.
        const QSignalBlocker block(cbRoomKind);
        FQualities = RoomQualityChoices(true);
        FillCombo(cbRoomQuality, FQualities);
        cbRoomQuality->setCurrentIndex(ChoiceIndexById(FQualities, ARoom->QualityId));
        cbRoomKind->setCurrentIndex(ChoiceIndexById(FKinds, ARoom->KindId));
    }

    UnionPanel->setVisible(ARoom->InUnion());
    if (asUnion != nullptr)
        setWindowTitle(QStringLiteral("Свойства объединенного помещения: ") + asUnion->DefaultName());

    Lock(ARoom);

    ScenarioPanel->setVisible(FIsScenario);
    // The onset time is shown only when this model is present; LoadList uses the same test for its
    // row.
    const bool ism = !Model()->IsmModelNil();
    lbTofp->setVisible(ism);
    seTofp->setVisible(ism);

    CBAutoPAvl->setChecked(ARoom->AutoPAvl);
    CBFireRoom->setChecked(ARoom->Fire());
    CBAutoPAvl->setVisible(CBFireRoom->isChecked());
    {
        const QSignalBlocker block(seTofp);
        seTofp->setValue(OnsetSeconds(ARoom->Tofp()));
    }

    cbRoomKindChange();

    // What the form does when shown: "Авто" keeps the area read-only.
    EditS->setReadOnly(CheckAuto->isChecked() || !CanEditKey(ARoom, KeyS));
    SetEditRowLook(EditS, !EditS->isReadOnly());
    // The count was set with signals blocked, so the floors text has to be refreshed by hand.
    seActiveFloorCountChange();
    // Comes last, once it is settled which panels are visible.
    adjustSize();
}

// Applies the model's permissions to the controls. SaveSingle later reads these read-only and
// enabled states to decide what it may write, so a control left open here will be stored.
void Tf_RoomParams::Lock(TGraphicRoom *ARoom)
{
    const std::pair<QWidget *, const QString *> edits[] = {
        {EditName, &KeyName}, {EditHeight, &KeyHeight}, {EditLuxStart, &KeyStartLux}, {EditS, &KeyS},
        {Edit_Gd, &KeyGd},    {Edit_Hr, &KeyHr},        {seTofp, &KeyTofp},
    };
    for (const auto &[w, key] : edits)
        SetEditRowLook(w, CanEditKey(ARoom, *key));
    // Has to be read before LoadSingle makes the area read-only for "Авто". Taken after that, a
    // room on "Авто" would get a disabled box and the user could not switch it off.
    CheckAuto->setEnabled(!EditS->isReadOnly());
    CBAutoPAvl->setEnabled(CanEditKey(ARoom, KeyAutoPAvl));
    cbRoomKind->setEnabled(CanEditKey(ARoom, KeyKind));
    cbRoomQuality->setEnabled(CanEditKey(ARoom, KeyQuality));
    // A union cannot be made the fire room here, and SaveSingle skips its fire step when the box
    // is disabled.
    CBFireRoom->setEnabled(dynamic_cast<TRoomUnion *>(ARoom) == nullptr && CanEditKey(ARoom, KeyFire));
    // With a single possible count there is nothing to choose: in a plan of 5 floors, Floor()
    // equal to 4 gives the range 1 to 1 and the field is locked.
    SetEditRowLook(seActiveFloorCount, seActiveFloorCount->minimum() != seActiveFloorCount->maximum() &&
                                           CanEditKey(ARoom, KeyFloors));
}

// ARoom supplies the values shown, and SaveList later uses the same room as the source for the
// others. The rows are created here, so a property without a row cannot be changed for several
// rooms.
void Tf_RoomParams::LoadList(TGraphicRoom *ARoom)
{
    setWindowTitle(QStringLiteral("Свойства помещений"));
    cedHeight = AddCalcEditProp(KeyHeight, QStringLiteral("Высота, м:"), ARoom->Height, QString());
    cedHeight->Ctrl()->SetRange(TRoomInputs::Height.Range);
    sedFCount = AddSpinEditProp(KeyFloors, QStringLiteral("Занимает этажей:"), ARoom->ActiveFloorCount());
    sedFCount->Ctrl()->setRange(1, std::max(1, Plan().FloorCount() - ARoom->Floor()));
    // A new range rewrites the text: show the shared value or the blank again.
    if (sedFCount->IsValue())
        sedFCount->Ctrl()->SetValue(ARoom->ActiveFloorCount());
    else
        sedFCount->Ctrl()->SetBlank();
    cedS = AddCalcEditProp(KeyS, QStringLiteral("Площадь, м2:"), ARoom->S(), QStringLiteral("Авто"));
    cedS->Ctrl()->SetRange(TRoomInputs::Area.Range);
    cedGd = AddCalcEditProp(KeyGd, QStringLiteral("Производительность системы дымоудаления, м3/ч:"),
                            ARoom->Gd, QString());
    cedGd->Ctrl()->SetRange(TRoomInputs::Gd.Range);
    cedHr = AddCalcEditProp(KeyHr, QStringLiteral("Высота рабочей зоны, м:"), ARoom->hr, QString());
    cedHr->Ctrl()->SetRange(TRoomInputs::Hr.Range);

    auto comboRow = [&](const QString &AKey, const QString &ACaption, const TRoomChoices &AChoices, int AId) {
        TComboDlgProp *row = AddComboBoxProp(AKey, ACaption);
        // The long type names must not widen the rows past the window.
        row->Ctrl()->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        row->Ctrl()->setMinimumContentsLength(20);
        row->Ctrl()->setMaxVisibleItems(15);
        FillCombo(row->Ctrl(), AChoices);
        row->SetIsValue(SameProp(AKey));
        // FillCombo leaves the first entry selected, so the index is set in both cases: to the
        // shared id, or to -1 so that rooms with different values show a blank.
        row->Ctrl()->setCurrentIndex(row->IsValue() ? ChoiceIndexById(AChoices, AId) : -1);
        row->SetCanEdit(CanEditProp(AKey));
        return row;
    };
    cbdKind = comboRow(KeyKind, QStringLiteral("Вид помещения:"), FKinds, ARoom->KindId);
    // No handler links the two combos in list mode, so the types stay complete whatever kind is
    // picked.
    FQualities = RoomQualityChoices(true);
    cbdQuality = comboRow(KeyQuality, QStringLiteral("Тип помещения:"), FQualities, ARoom->QualityId);

    // Outside this case sedTOfp stays null, and SaveList passes over null rows.
    if (FIsScenario && !Model()->IsmModelNil()) {
        sedTOfp = AddSpinEditProp(KeyTofp, QStringLiteral("Время наступления ОФП, с:"),
                                  OnsetSeconds(ARoom->Tofp()));
        sedTOfp->Ctrl()->setRange(0, 999);
        if (sedTOfp->IsValue())
            sedTOfp->Ctrl()->SetValue(OnsetSeconds(ARoom->Tofp()));
        else
            sedTOfp->Ctrl()->SetBlank();
    }
}

// ---- Handlers ------------------------------------------------------------------------------------

void Tf_RoomParams::CheckAutoClick()
{
    // Turning "Авто" off leaves the computed area in the field as a starting point for typing.
    EditS->setReadOnly(CheckAuto->isChecked());
    SetEditRowLook(EditS, !CheckAuto->isChecked());
    if (CheckAuto->isChecked() && !IsEditList()) {
        // The plan changes at once; the caller's undo bracket takes it back on "Отмена".
        EditObject()->SetS(0);
        // Loading through LoadNumber makes the computed area the new reference text, so it does
        // not count as typed by the user.
        LoadNumber(EditS, Plan().GetSForRoom(EditObject(), false));
    }
}

// Rewrites the floors text beside the count, using the same FloorSpanText call by which LoadSingle
// measured the label's width.
void Tf_RoomParams::seActiveFloorCountChange()
{
    TFloorList *floors = Plan().FloorList();
    const int v = seActiveFloorCount->value();
    if (v >= seActiveFloorCount->minimum() && v <= seActiveFloorCount->maximum())
        lblStages->setText(FloorSpanText(floors, EditObject()->Floor(), v, seActiveFloorCount->maximum()));
}

// The type is carried over by its position in the list and not by its id, so the full and the cut
// list have to agree in order. The position is read first because FillCombo resets the selection.
// QualityListIsFull likewise gets the index of the kind, which ties it to the order of FKinds.
void Tf_RoomParams::cbRoomKindChange()
{
    const int position = cbRoomQuality->currentIndex();
    FQualities = RoomQualityChoices(QualityListIsFull(cbRoomKind->currentIndex()));
    FillCombo(cbRoomQuality, FQualities);
    cbRoomQuality->setCurrentIndex(ClipChoiceIndex(position, FQualities.size()));
}

void Tf_RoomParams::CBFireRoomClick()
{
    // The box is hidden but keeps its tick, so switching the fire room off and on again does not
    // lose it.
    CBAutoPAvl->setVisible(CBFireRoom->isChecked());
}

// The room is saved before the union is opened, so that the union's dialog works with what was
// just entered. If the save is refused, or the room is in no union, nothing more happens.
void Tf_RoomParams::btnEditMultyRoomClick()
{
    TGraphicRoom *room = EditObject();
    bool valid = true;
    Save(room, nullptr, valid);
    if (!valid || !room->InUnion())
        return;
    // Taken after Save, which may itself change them, so that a later difference comes from the
    // union's dialog.
    const int kind = room->KindId, quality = room->QualityId;
    if (!Plan().EditObject(room->UnionRoom()))
        return;
    // The union's save hands its kind and type to its rooms; show what this one took over.
    const bool tookOver = room->AssignCommon(room->UnionRoom());
    // The union's save may have written the new kind and type into this room already, leaving
    // AssignCommon nothing to report; comparing with the remembered ids catches that case.
    if (tookOver || room->KindId != kind || room->QualityId != quality)
        Load(room, nullptr, FIsScenario);
}

// ---- Save ----------------------------------------------------------------------------------------

void Tf_RoomParams::Save(TGraphicRoom *AObject, TSyncableObjectList *AObjectList, bool &AValid)
{
    // The two paths treat AValid differently. SaveSingle itself only lowers it, so the caller
    // starts with true, as btnEditMultyRoomClick does; SaveList resets it to false and raises it
    // once a row has been applied.
    if (!IsEditList())
        SaveSingle(AObject, AValid);
    else
        SaveList(AObject, AObjectList, AValid);
}

// The checks all come before the first write, so a refused save leaves the room's fields as they
// were. Each write then looks at whether its control is open, and numbers also need a changed
// text.
void Tf_RoomParams::SaveSingle(TGraphicRoom *ARoom, bool &AValid)
{
    TGraphicXQ &plan = Plan();
    auto *asUnion = dynamic_cast<TRoomUnion *>(ARoom);
    const QString name = EditName->text();
    if (asUnion == nullptr && plan.IsRoomExists(ARoom, name)) {
        UserPrompts().Message(this, TPromptIcon::Information, QvApplicationTitle(),
                              DuplicateRoomNameMessage(name));
        AValid = false;
        return;
    }

    // A room the fire model cannot compute with is refused here, naming the field to mend.
    if (NumberChanged(EditHeight) || NumberChanged(Edit_Hr)) {
        // A field the user did not touch is judged by its stored value, not by the rounded text.
        // When neither field was touched the check is skipped, so an existing room with such
        // values can still be saved after an unrelated edit.
        const double height = NumberChanged(EditHeight) ? EditHeight->Value() : ARoom->Height;
        const double hr = NumberChanged(Edit_Hr) ? Edit_Hr->Value() : ARoom->hr;
        QString problem;
        QWidget *field = nullptr;
        // A zero is refused only when it was typed. A stored zero passes, and the comparison with
        // the height is skipped for it as well.
        if (NumberChanged(Edit_Hr) && !(hr > 0)) {
            problem = NumberAboveMessage(NumberFieldName(Edit_Hr), 0, Edit_Hr->Max());
            field = Edit_Hr;
        } else if (hr > 0 && height < hr && !SameValue(height, hr)) {
            // A height of 1.5 with a working zone of 2 ends up here, while equal values pass. The
            // message names the height if that was changed, even when both were, and otherwise the
            // working zone.
            field = NumberChanged(EditHeight) ? EditHeight : Edit_Hr;
            problem = QStringLiteral("%1: помещение не может быть ниже рабочей зоны (%2 м).")
                          .arg(NumberFieldName(field),
                               FormatFloat(QStringLiteral("0.###"), hr, RussianFormatSettings()));
        }
        // A field set above is the sign that a check failed; it also receives the focus.
        if (field != nullptr) {
            UserPrompts().Message(this, TPromptIcon::Information, QvApplicationTitle(), problem);
            TrySetFocus(field);
            AValid = false;
            return;
        }
    }

    // Fields the model may not change are left as they are.
    if (NumberChanged(EditHeight))
        ARoom->Height = EditHeight->Value();
    if (NumberChanged(EditLuxStart))
        ARoom->StartLux = EditLuxStart->Value();
    if (!EditName->isReadOnly() && name != ARoom->Name())
        ARoom->SetName(asUnion != nullptr ? UnionNameToStore(*asUnion, name) : name);
    // There are three cases: "Авто" stores 0, a typed area is stored as typed, and an area just
    // taken off "Авто" is stored even though its text is unchanged. A room on "Авто" showing 24.5
    // thus gets 24.5 when the box is unticked; without the AutoS() test it would stay automatic.
    if (CheckAuto->isEnabled()) {
        if (CheckAuto->isChecked())
            ARoom->SetS(0);
        else if (NumberChanged(EditS) || ARoom->AutoS())
            ARoom->SetS(EditS->Value());
    }
    if (NumberChanged(Edit_Gd))
        ARoom->Gd = Edit_Gd->Value();
    if (NumberChanged(Edit_Hr))
        ARoom->hr = Edit_Hr->Value();

    // Only a change of the tick reaches the plan. Saving an ordinary room with the box empty
    // therefore does not clear the fire room chosen elsewhere.
    if (CBFireRoom->isEnabled()) {
        if (CBFireRoom->isChecked() && !ARoom->Fire()) {
            plan.SetFireRoom(ARoom);
        } else if (!CBFireRoom->isChecked() && ARoom->Fire()) {
            plan.SetFireRoom(nullptr);
            ARoom->SetFire(false);
        }
    }

    if (!seActiveFloorCount->isReadOnly())
        ARoom->StoreActiveFloorCount(seActiveFloorCount->value());
    if (CBAutoPAvl->isEnabled())
        ARoom->AutoPAvl = CBAutoPAvl->isChecked();
    if (cbRoomKind->isEnabled())
        ARoom->KindId = SelectedId(cbRoomKind, ARoom->KindId);
    if (cbRoomQuality->isEnabled())
        ARoom->QualityId = SelectedId(cbRoomQuality, ARoom->QualityId);
    if (!seTofp->isReadOnly())
        ARoom->SetTofp(seTofp->value());

    // Has to follow the writes of KindId and QualityId above, since it passes this room's values
    // on to its union.
    SpreadKindToUnion(plan, *ARoom);
    TObjectPropsForm::Save(ARoom, nullptr, AValid);
}

void Tf_RoomParams::SaveList(TGraphicRoom *ARoom, TSyncableObjectList *AObjectList, bool &AValid)
{
    // Stays false until a row has been applied, so a dialog in which no row is active reports
    // nothing to save.
    AValid = false;
    // The value is written to ARoom first, because AssignProp takes ARoom as the source for the
    // rest of the list. For a height of 3, ARoom->Height becomes 3 and then "Height" is assigned
    // from it. Rows that are null or not active leave the rooms' own values alone.
    auto apply = [&](TDlgPropPanel *ARow, const QString &AKey, const auto &AWrite) {
        if (ARow == nullptr || !ARow->Active())
            return;
        AWrite();
        AObjectList->AssignProp(AKey, ARoom);
        AValid = true;
    };
    apply(cedHeight, KeyHeight, [&] { ARoom->Height = cedHeight->Ctrl()->Value(); });
    apply(sedFCount, KeyFloors, [&] { ARoom->StoreActiveFloorCount(sedFCount->Ctrl()->Value()); });
    apply(cedS, KeyS, [&] { ARoom->SetS(cedS->Ctrl()->Value()); });
    apply(cedGd, KeyGd, [&] { ARoom->Gd = cedGd->Ctrl()->Value(); });
    apply(cedHr, KeyHr, [&] { ARoom->hr = cedHr->Ctrl()->Value(); });
    apply(cbdKind, KeyKind, [&] { ARoom->KindId = SelectedId(cbdKind->Ctrl(), ARoom->KindId); });
    apply(cbdQuality, KeyQuality,
          [&] { ARoom->QualityId = SelectedId(cbdQuality->Ctrl(), ARoom->QualityId); });
    apply(sedTOfp, KeyTofp, [&] { ARoom->SetTofp(sedTOfp->Ctrl()->Value()); });

    // Unions are brought into line once, after the rows have been applied, so that they work from
    // the final kind and type. List members that are not rooms are left out.
    if (AValid) {
        QList<TGraphicRoom *> rooms;
        rooms.reserve(AObjectList->size());
        for (TSyncableObject *o : *AObjectList)
            if (auto *r = dynamic_cast<TGraphicRoom *>(o))
                rooms.append(r);
        SpreadKindsThroughUnions(Plan(), rooms);
    }
    TObjectPropsForm::Save(ARoom, AObjectList, AValid);
}

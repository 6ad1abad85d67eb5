/*
 * Edits doors and openings without a door, either one in a fixed form or several through rows
 * added on Load. The single form has a main grid and two strips below it, of which Load keeps at
 * most one, depending on scenario or base and on whether the individual-flow model exists. Save
 * writes the whole form back for one object; for a list it writes only active rows and passes each
 * changed property on through AssignProp. Windows are not accepted by either mode.
 */
#include "shell/ui/props/u_DoorParams.h"

#include "base/ui/NumberSpinBox.h"

#include "plan/u_InputRanges.h"
#include "plan/u_XqClasses.h"
#include "project/u_UnionModel.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int DoorPanelWidth = 267;
constexpr int DoorPanelHeight = 162;
// Fixed height of each bottom strip. The constructor reserves two of them and Load takes one off
// for each strip it hides.
constexpr int DoorStripHeight = 33;

// Makes a strip with one check box and stores the box through ABox, so the caller's member is set
// as a side effect. The panel belongs to AParent and the box to the panel.
QFrame *DoorBottomPanel(QWidget *AParent, QCheckBox *&ABox, const QString &AText)
{
    auto *panel = new QFrame(AParent);
    panel->setFixedHeight(DoorStripHeight);
    ABox = new QCheckBox(AText, panel);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(8, 4, 8, 4);
    row->addWidget(ABox);
    return panel;
}

} // namespace

Tf_DoorParams::Tf_DoorParams(QWidget *AOwner, TFireModel *AModel, TGraphicDoor *AObject,
                             TSyncableObjectList *AObjectList)
    : TObjectPropsForm(AOwner, AModel, AObject, AObjectList)
{
    // For a list none of the controls below exist; Load creates the rows.
    if (IsEditList())
        return;
    setWindowTitle(QStringLiteral("Свойства дверного проема"));
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);

    auto *main = new QFrame(this);
    main->setMinimumSize(DoorPanelWidth, DoorPanelHeight);
    auto *grid = new QGridLayout(main);
    grid->setContentsMargins(8, 8, 8, 8);
    auto addRow = [&](const QString &ACaption, QWidget *AEdit) {
        const int row = grid->rowCount();
        auto *label = new QLabel(ACaption, main);
        label->setWordWrap(true);
        label->setBuddy(AEdit);
        grid->addWidget(label, row, 0);
        grid->addWidget(AEdit, row, 1);
    };
    EditHeight = new TCalcEdit(main);
    EditHeight->SetRange(TDoorInputs::Height.Range);
    addRow(QStringLiteral("Высота, м:"), EditHeight);
    EditWidth = new TCalcEdit(main);
    EditWidth->SetRange(TDoorInputs::Width.Range);
    addRow(QStringLiteral("Ширина, м:"), EditWidth);
    Edit_Opened = new TWholeSpinBox(main);
    Edit_Opened->setRange(0, 100);
    Edit_Opened->setValue(100);
    addRow(QStringLiteral("Открыт на, %"), Edit_Opened);
    Edit_tz = new TCalcEdit(main);
    Edit_tz->SetDecimals(0);
    Edit_tz->SetDisplayFormat(QStringLiteral(",0"));
    Edit_tz->SetRange(TDoorInputs::tz.Range);
    addRow(QStringLiteral("Момент закрытия, с: (\"0\" - всегда открыт)"), Edit_tz);
    cbProemType = new QComboBox(main);
    // The item data carries the TProemType value, and Load and Save go by that data, so the items
    // can be reordered or reworded without changing what is stored.
    cbProemType->addItem(QStringLiteral("Дверь"), int(ptDoor));
    cbProemType->addItem(QStringLiteral("Проем без двери"), int(ptOpening));
    cbProemType->setCurrentIndex(0);
    addRow(QStringLiteral("Тип проема:"), cbProemType);
    grid->setRowStretch(grid->rowCount(), 1);
    box->addWidget(main, 1);

    ScenarioPanel = DoorBottomPanel(this, cbIsBlocked, QStringLiteral("Блокирован для эвакуации"));
    box->addWidget(ScenarioPanel);
    ActionPanel = DoorBottomPanel(this, cbReverse, QStringLiteral("Изменить направление открывания двери"));
    box->addWidget(ActionPanel);
    // Connected last, because the handler uses cbReverse, which exists only once the action strip
    // has been built.
    connect(cbProemType, &QComboBox::currentIndexChanged, this, [this] { cbProemTypeClick(); });

    const QSize hint = main->sizeHint().expandedTo(QSize(DoorPanelWidth, DoorPanelHeight));
    // Room for both strips is included at first: with the minimum panel of 162 the form is 162 + 2
    // * 33 = 228 high.
    resize(hint.width(), hint.height() + 2 * DoorStripHeight);
}

void Tf_DoorParams::cbProemTypeClick()
{
    cbReverse->setEnabled(cbProemType->currentData().toInt() == int(ptDoor));
    // The tick is dropped on every type change, so a reversal chosen for a door cannot survive a
    // switch to an opening and back.
    cbReverse->setChecked(false);
}

// Asks the object about each property separately, since the answer may differ between base and
// scenario. cbReverse is not covered here; its state depends on the type and is set by
// cbProemTypeClick.
void Tf_DoorParams::SetEnabled(TGraphicDoor *AObject)
{
    LockPropEdit(EditHeight, AObject->CanEdit(InBase(), QStringLiteral("Height")));
    LockPropEdit(EditWidth, AObject->CanEdit(InBase(), QStringLiteral("Width")));
    LockPropEdit(Edit_Opened, AObject->CanEdit(InBase(), QStringLiteral("opened_percent")));
    LockPropEdit(Edit_tz, AObject->CanEdit(InBase(), QStringLiteral("tz")));
    cbProemType->setEnabled(AObject->CanEdit(InBase(), QStringLiteral("ProemType")));
    ScenarioPanel->setEnabled(AObject->CanEdit(InBase(), QStringLiteral("IsBlocked")));
}

void Tf_DoorParams::Load(TGraphicDoor *AObject, TSyncableObjectList *AObjectList, bool AIsScenario)
{
    // The type lists offer only a door and an opening, so a window would find no matching item.
    QV_ASSERT(AObject != nullptr && AObject->ProemType != ptWindow, "Assertion failure (u_DoorParams)");
    if (!IsEditList()) {
        TObjectPropsForm::Load(AObject, AObjectList, AIsScenario);
        EditHeight->SetValue(AObject->Height);
        EditWidth->SetValue(AObject->Width);
        Edit_Opened->setValue(AObject->opened_percent);
        Edit_tz->SetValue(AObject->tz);
        cbProemType->setCurrentIndex(cbProemType->findData(int(AObject->ProemType)));
        cbIsBlocked->setChecked(AObject->IsBlocked());
        // Reversing is an action, not a stored state, so the box starts clear on each load.
        cbReverse->setChecked(false);
        // The combo box signals only a real change of index. A door loaded while the first item is
        // already current sends nothing, so the handler is called directly.
        cbProemTypeClick();
        SetEnabled(AObject);
        cbProemTypeClick();
        // Blocking belongs to a scenario of the individual-flow model, reversing to its base.
        const bool ism = Model() != nullptr && !Model()->IsmModelNil();
        // The two conditions exclude each other, so at least one strip is hidden, and both are
        // when there is no individual-flow model.
        for (auto [panel, visible] :
             {std::pair{ScenarioPanel, AIsScenario && ism}, std::pair{ActionPanel, !AIsScenario && ism}}) {
            if (visible)
                continue;
            panel->hide();
            // Takes the hidden strip's height off the form so that the main panel does not stretch
            // into the gap: 228 becomes 195 with one strip hidden and 162 with both.
            resize(width(), height() - panel->height());
        }
        return;
    }
    setWindowTitle(QStringLiteral("Свойства проемов"));
    cedHeight =
        AddCalcEditProp(QStringLiteral("Height"), QStringLiteral("Высота, м:"), AObject->Height, QString());
    cedHeight->Ctrl()->SetRange(TDoorInputs::Height.Range);
    cedWidth =
        AddCalcEditProp(QStringLiteral("Width"), QStringLiteral("Ширина, м:"), AObject->Width, QString());
    cedWidth->Ctrl()->SetRange(TDoorInputs::Width.Range);
    sedOpen = AddSpinEditProp(QStringLiteral("Opened_percent"), QStringLiteral("Открыт, %:"),
                              AObject->opened_percent);
    sedOpen->Ctrl()->setRange(0, 100);
    // A blank editor stands for objects without a common value, so that the first object's
    // percentage is not shown as if it held for all.
    if (sedOpen->IsValue())
        sedOpen->Ctrl()->SetValue(AObject->opened_percent);
    else
        sedOpen->Ctrl()->SetBlank();
    cedTZ = AddCalcEditProp(QStringLiteral("TZ"), QStringLiteral("Момент закрытия, с:"), AObject->tz,
                            QStringLiteral("Всегда открыт"));
    cedTZ->Ctrl()->SetRange(TDoorInputs::tz.Range);
    cbdType = AddComboBoxProp(QStringLiteral("PROEMTYPE"), QStringLiteral("Тип проема:"));
    cbdType->Ctrl()->addItem(QStringLiteral("Дверь"), int(ptDoor));
    cbdType->Ctrl()->addItem(QStringLiteral("Проем без двери"), int(ptOpening));
    // Index -1 leaves the list unselected when the types differ.
    cbdType->Ctrl()->setCurrentIndex(
        SameProp(QStringLiteral("PROEMTYPE")) ? cbdType->Ctrl()->findData(int(AObject->ProemType)) : -1);
    cbdType->SetCanEdit(CanEditProp(QStringLiteral("PROEMTYPE")));
    // Otherwise cbdBlock stays null, which Save has to allow for.
    if (AIsScenario && Model() != nullptr && !Model()->IsmModelNil())
        cbdBlock = AddCheckBoxProp(QStringLiteral("ISBLOCKED"), QStringLiteral("Участие в модели эвакуации"),
                                   QStringLiteral("Блокирован для эвакуации"), AObject->IsBlocked());
    TObjectPropsForm::Load(AObject, AObjectList, AIsScenario);
}

void Tf_DoorParams::Save(TGraphicDoor *AObject, TSyncableObjectList *AObjectList, bool &AValid)
{
    if (!IsEditList()) {
        AObject->Height = EditHeight->Value();
        AObject->Width = EditWidth->Value();
        // The editor's range of 0 to 100 fits quint8, so the cast loses nothing.
        AObject->opened_percent = quint8(Edit_Opened->value());
        AObject->tz = Edit_tz->Value();
        AObject->ProemType = TProemType(cbProemType->currentData().toInt());
        // Written even when the strip is hidden; the box then still holds the state that Load put
        // there.
        AObject->SetIsBlocked(cbIsBlocked->isChecked());
        // Done on the object itself and only on request, since saving twice with the tick set
        // would reverse it twice.
        if (cbReverse->isChecked())
            AObject->Reverse();
        TObjectPropsForm::Save(AObject, AObjectList, AValid);
        return;
    }
    // Stays false up to the base Save unless at least one row is active, so a list with nothing
    // changed is not reported as valid here.
    AValid = false;
    // Handles one row: write the value to AObject, then let the list assign it under AKey. The
    // order matters because AssignProp is given the object, not the value. AWrite runs only after
    // the null check, so its lambda may use the row pointer freely.
    auto apply = [&](TDlgPropPanel *ARow, const QString &AKey, const auto &AWrite) {
        if (ARow == nullptr || !ARow->Active())
            return;
        AWrite();
        AObjectList->AssignProp(AKey, AObject);
        AValid = true;
    };
    apply(cedHeight, QStringLiteral("Height"), [&] { AObject->Height = cedHeight->Ctrl()->Value(); });
    apply(cedWidth, QStringLiteral("Width"), [&] { AObject->Width = cedWidth->Ctrl()->Value(); });
    apply(sedOpen, QStringLiteral("Opened_percent"),
          [&] { AObject->opened_percent = quint8(sedOpen->Ctrl()->Value()); });
    apply(cedTZ, QStringLiteral("tz"), [&] { AObject->tz = cedTZ->Ctrl()->Value(); });
    apply(cbdType, QStringLiteral("ProemType"),
          [&] { AObject->ProemType = TProemType(cbdType->Ctrl()->currentData().toInt()); });
    // Only a full tick means blocked; a partly checked box would be written as not blocked.
    apply(cbdBlock, QStringLiteral("IsBlocked"),
          [&] { AObject->SetIsBlocked(cbdBlock->Ctrl()->checkState() == Qt::Checked); });
    TObjectPropsForm::Save(AObject, AObjectList, AValid);
}

/*
 * Edits windows in one of two layouts chosen by IsEditList: a grid of fields for one window, or
 * property rows for several. The grid is built in the constructor, the rows in Load, where the
 * object's values are at hand to start them. The widget pointers of the layout not in use
 * therefore stay null, and Load and Save must branch on IsEditList before touching any. For one
 * window Save writes the fields straight to it; for several it writes only active rows and spreads
 * them through AssignProp.
 */
#include "shell/ui/props/u_WindowParams.h"

#include "base/ui/NumberSpinBox.h"
#include "plan/u_InputRanges.h"

#include <QGridLayout>
#include <QLabel>

Tf_WindowParams::Tf_WindowParams(QWidget *AOwner, TFireModel *AModel, TGraphicDoor *AObject,
                                 TSyncableObjectList *AObjectList)
    : TObjectPropsForm(AOwner, AModel, AObject, AObjectList)
{
    // In list mode no grid may be installed here; Load adds the rows and sets the title.
    if (IsEditList())
        return;
    setWindowTitle(QStringLiteral("Свойства оконного проема"));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    auto addRow = [&](const QString &ACaption, QWidget *AEdit, const QString &AUnit = QString()) {
        // Read once, before anything is added, because adding the label makes the grid grow. An
        // empty QGridLayout already reports one row, so the first field lands in row 1.
        const int row = grid->rowCount();
        auto *label = new QLabel(ACaption, this);
        label->setBuddy(AEdit);
        grid->addWidget(label, row, 0);
        grid->addWidget(AEdit, row, 1);
        if (!AUnit.isEmpty())
            grid->addWidget(new QLabel(AUnit, this), row, 2);
    };
    auto calc = [this](const TInputField &AInput) {
        auto *edit = new TCalcEdit(this);
        edit->SetRange(AInput.Range);
        return edit;
    };
    EditHeight = calc(TWindowInputs::Height);
    addRow(QStringLiteral("Высота, м:"), EditHeight);
    EditWidth = calc(TWindowInputs::Width);
    addRow(QStringLiteral("Ширина, м:"), EditWidth);
    EditBottom = calc(TWindowInputs::Bottom);
    addRow(QStringLiteral("Нижняя граница, м:"), EditBottom);
    Edit_Opened = new TWholeSpinBox(this);
    Edit_Opened->setRange(0, 100);
    // Only a starting value; Load replaces it with the window's own percentage.
    Edit_Opened->setValue(100);
    addRow(QStringLiteral("Открыт на"), Edit_Opened, QStringLiteral("%"));
    EditTv = calc(TWindowInputs::Tv);
    addRow(QStringLiteral("Температура вскрытия, K:"), EditTv);
    // The stretch goes to the row after the last field, so spare height gathers below the fields
    // instead of between them.
    grid->setRowStretch(grid->rowCount(), 1);
    resize(sizeHint().expandedTo(QSize(280, 150)));
}

// Asks the model about each property under its own key and passes the answer to the matching edit.
// It uses the single-window edits, so it must not be called in list mode.
void Tf_WindowParams::SetEnabled(TGraphicDoor *AObject)
{
    const bool inBase = !IsScenario();
    LockPropEdit(EditHeight, AObject->CanEdit(inBase, QStringLiteral("height")));
    LockPropEdit(EditWidth, AObject->CanEdit(inBase, QStringLiteral("width")));
    LockPropEdit(EditBottom, AObject->CanEdit(inBase, QStringLiteral("bottom")));
    LockPropEdit(Edit_Opened, AObject->CanEdit(inBase, QStringLiteral("opened_percent")));
    LockPropEdit(EditTv, AObject->CanEdit(inBase, QStringLiteral("tv")));
}

void Tf_WindowParams::Load(TGraphicDoor *AObject, TSyncableObjectList *AObjectList, bool AIsScenario)
{
    // The null test comes first, so ProemType is read only from an existing object. The form
    // accepts no other kind of opening.
    QV_ASSERT(AObject != nullptr && AObject->ProemType == ptWindow, "Assertion failure (u_WindowParams)");
    if (!IsEditList()) {
        TObjectPropsForm::Load(AObject, AObjectList, AIsScenario);
        EditHeight->SetValue(AObject->Height);
        EditWidth->SetValue(AObject->Width);
        EditBottom->SetValue(AObject->Bottom);
        Edit_Opened->setValue(AObject->opened_percent);
        EditTv->SetValue(AObject->Tv);
        SetEnabled(AObject);
        return;
    }
    // List mode from here on: each row starts from AObject's value and gets the same limits as its
    // counterpart in the single form.
    setWindowTitle(QStringLiteral("Свойства окон"));
    cedHeight =
        AddCalcEditProp(QStringLiteral("Height"), QStringLiteral("Высота, м:"), AObject->Height, QString());
    cedHeight->Ctrl()->SetRange(TWindowInputs::Height.Range);
    cedWidth =
        AddCalcEditProp(QStringLiteral("Width"), QStringLiteral("Ширина, м:"), AObject->Width, QString());
    cedWidth->Ctrl()->SetRange(TWindowInputs::Width.Range);
    cedBottom = AddCalcEditProp(QStringLiteral("Bottom"), QStringLiteral("Нижняя граница, м:"),
                                AObject->Bottom, QString());
    cedBottom->Ctrl()->SetRange(TWindowInputs::Bottom.Range);
    cedTV = AddCalcEditProp(QStringLiteral("TV"), QStringLiteral("Температура вскрытия, К:"), AObject->Tv,
                            QString());
    cedTV->Ctrl()->SetRange(TWindowInputs::Tv.Range);
    sedOpen = AddSpinEditProp(QStringLiteral("Opened_percent"), QStringLiteral("Открыт, %:"),
                              AObject->opened_percent);
    sedOpen->Ctrl()->setRange(0, 100);
    // When the row reports that it has no value, the field is left blank instead of showing
    // AObject's percentage as if it held for the list.
    if (sedOpen->IsValue())
        sedOpen->Ctrl()->SetValue(AObject->opened_percent);
    else
        sedOpen->Ctrl()->SetBlank();
    TObjectPropsForm::Load(AObject, AObjectList, AIsScenario);
}

void Tf_WindowParams::Save(TGraphicDoor *AObject, TSyncableObjectList *AObjectList, bool &AValid)
{
    if (!IsEditList()) {
        AObject->Height = EditHeight->Value();
        AObject->Width = EditWidth->Value();
        AObject->Bottom = EditBottom->Value();
        // The spin's range of 0..100 fits quint8.
        AObject->opened_percent = quint8(Edit_Opened->value());
        AObject->Tv = EditTv->Value();
        TObjectPropsForm::Save(AObject, AObjectList, AValid);
        return;
    }
    // Starts as false and turns true with the first active row, so a save without active rows
    // reaches the base form as not valid.
    AValid = false;
    auto apply = [&](TDlgPropPanel *ARow, const QString &AKey, const auto &AWrite) {
        if (!ARow->Active())
            return;
        // The value must be in AObject before AssignProp runs, since that call receives only the
        // key and the object to take it from. If only the width row is active, Width is written
        // and assigned and the other four properties stay as they are.
        AWrite();
        AObjectList->AssignProp(AKey, AObject);
        AValid = true;
    };
    apply(cedHeight, QStringLiteral("Height"), [&] { AObject->Height = cedHeight->Ctrl()->Value(); });
    apply(cedWidth, QStringLiteral("Width"), [&] { AObject->Width = cedWidth->Ctrl()->Value(); });
    apply(sedOpen, QStringLiteral("Opened_percent"),
          [&] { AObject->opened_percent = quint8(sedOpen->Ctrl()->Value()); });
    apply(cedTV, QStringLiteral("tv"), [&] { AObject->Tv = cedTV->Ctrl()->Value(); });
    apply(cedBottom, QStringLiteral("Bottom"), [&] { AObject->Bottom = cedBottom->Ctrl()->Value(); });
    TObjectPropsForm::Save(AObject, AObjectList, AValid);
}

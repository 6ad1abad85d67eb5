#pragma once
// The modal property dialog of plan objects: one host for two ways of editing. A single object
// is edited in the dialog's own designed form; several selected objects of one kind are edited
// in a generated form of rows, each with an "apply" box, and only the ticked rows are written
// (each value copied to every selected object). GUI thread only.
//
// A dialog subclasses the host for its object class (whose header it includes: the host's Load
// and Save need the complete class) and overrides Load and Save:
//
//   class Tf_Thing : public TObjectPropsForm<TThing> {
//   public:
//       Tf_Thing(QWidget *AOwner, TFireModel *AModel, TThing *AObject, TSyncableObjectList *AList)
//           : TObjectPropsForm(AOwner, AModel, AObject, AList)
//       {
//           if (!IsEditList()) {          // designed form: build the widgets here
//               setWindowTitle(...); edHeight = new TCalcEdit(this); ...; resize(300, 150);
//           }                             // several objects: the base made a blank 450 x 400 form
//       }
//   protected:
//       void Load(TThing *AObject, TSyncableObjectList *AList, bool AIsScenario) override
//       {
//           if (!IsEditList()) {
//               TObjectPropsForm::Load(AObject, AList, AIsScenario); // exclusion box
//               edHeight->SetValue(AObject->Height);
//           } else {
//               setWindowTitle(...);
//               cedHeight = AddCalcEditProp("Height", "Высота, м:", AObject->Height, QString());
//               TObjectPropsForm::Load(AObject, AList, AIsScenario); // exclusion row
//           }
//       }
//       void Save(TThing *AObject, TSyncableObjectList *AList, bool &AValid) override
//       {
//           if (!IsEditList()) {
//               AObject->Height = edHeight->Value();
//           } else {
//               AValid = false;               // valid only when a row was applied
//               if (cedHeight->Active()) {
//                   AObject->Height = cedHeight->Ctrl()->Value();
//                   AList->AssignProp("Height", AObject);
//                   AValid = true;
//               }
//           }
//           TObjectPropsForm::Save(AObject, AList, AValid);
//       }
//   };
//
//   bool ok = TObjectPropsForm<TThing>::OpenModal<Tf_Thing>(model, thing, listOrNull);
//
// Number edits reject text that is no number or lies outside their range before Save is called:
// the host names the range in a message and keeps the window open.
#include "base/u_BaseObjects.h"
#include "base/ui/NumberField.h"
#include "base/ui/NumberSpinBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QToolButton>
#include <functional>
#include <optional>
#include <type_traits>

class QDialog;
class QPushButton;
class QScrollArea;
class TFireModel;
class TPropsFormBase;

// ---- Messages ------------------------------------------------------------------------------------

// Where the host window goes when a modal window AActive (frame rectangle) is open: centred on it,
// but 20 pixels right of (below) it where centring would leave its left (top) edge in place, so a
// dialog opened from a dialog of the same size does not hide it.
QPoint PropsDialogPlace(const QRect &AActive, const QSize &AHost);

// ---- Number edits ----------------------------------------------------------------------------------

// A real-number edit (the program's number edit, base/ui/NumberField.h): "." and "," both separate
// decimals, every key is taken as typed, a zero may read as a text ("Авто", "Всегда открыт").
// Blank text reads as 0 but is a value only where a zero text stands for it. A number reads at the
// edit's decimals, as it is shown once the edit is left. Text that is no number or out of range is
// not a value: the host refuses OK while such text is in an edit that can be edited, naming the
// field and its range.
class TCalcEdit : public TNumberEdit {
    Q_OBJECT
public:
    explicit TCalcEdit(QWidget *AParent = nullptr);

    using TNumberEdit::SetRange;
    void SetRange(double AMin, double AMax);
    double Min() const { return Range().Min; }
    double Max() const { return Range().Max; }
    void SetDecimals(int ADecimals) { FDecimals = ADecimals; }
    int Decimals() const { return FDecimals; }
    // Picture of FormatFloat for non-zero values (",0.###" by default).
    void SetDisplayFormat(const QString &AFormat);
    // The text a zero reads as; unset: a zero reads as the display format gives it.
    void SetZeroText(const std::optional<QString> &AText);

    // 0 for blank text or the zero text; NaN for text that is no number.
    double Value() const;
    void SetValue(double AValue);
    // Blank text (the value 0).
    bool IsBlank() const;
    void SetBlank() { clear(); }
    // The text is a number within the range (blank: only where a zero text stands for it, or where
    // the form answers a blank field with a message of its own).
    bool IsValid() const;
    std::optional<double> Number() const override;
    void SetBlankCheckedByForm(bool AValue) { FBlankCheckedByForm = AValue; }
    // "<caption>: введите число от A до B.", the caption of the field's label or row.
    QString RangeMessage() const;

protected:
    void keyPressEvent(QKeyEvent *AEvent) override;
    void focusInEvent(QFocusEvent *AEvent) override;
    void focusOutEvent(QFocusEvent *AEvent) override;

private:
    QString Display(double AValue) const;
    // The typed number at the edit's decimals; none for text that is no number.
    std::optional<double> Typed() const;

    int FDecimals = 3;
    QString FFormat = QStringLiteral(",0.###");
    std::optional<QString> FZeroText;
    bool FBlankCheckedByForm = false;
};

// A whole-number spin edit. A row of differing values shows it blank; once the row is ticked a blank,
// like any text that is no number in the range, is refused on OK by the form's check.
class TSpinEdit : public TWholeSpinBox {
    Q_OBJECT
public:
    explicit TSpinEdit(QWidget *AParent = nullptr);
    int Value() const;
    void SetValue(int AValue) { setValue(AValue); }
    bool IsBlank() const;
    void SetBlank();
};

// ---- Rows of a multi-object edit ---------------------------------------------------------------------

// One property: the apply box carries the caption; the row's control lies below it.
class TDlgPropPanel : public QFrame {
    Q_OBJECT
public:
    TDlgPropPanel(QWidget *AOwner, const QString &ACaption);

    // The apply box is ticked (and, for some rows, the control holds a value).
    bool Active() const { return GetActive(); }
    // Does nothing while the row cannot be edited.
    void SetActive(bool AValue);
    bool CanEdit() const;
    // Clears Active first.
    void SetCanEdit(bool AValue);
    // All edited objects share the value of this property.
    bool IsValue() const { return FIsValue; }
    void SetIsValue(bool AValue) { FIsValue = AValue; }
    QString Caption() const;
    void SetCaption(const QString &AValue);
    QCheckBox *CheckBox() const { return FCheckBox; }

    // Where the row's control sits: under the apply box, as wide as the row less its margins.
    int ControlLeft() const;
    int ControlTop() const;
    int ControlWidth() const;

protected:
    virtual bool GetActive() const;
    virtual void ActiveChanged(bool AActive);
    // Puts the row's control (and its optional "..." button) under the apply box.
    void PlaceControl(QWidget *AControl, int AIndent = 0);
    QHBoxLayout *ControlRow() const { return FControlRow; }

    bool FIsValue = false;
    QCheckBox *FCheckBox = nullptr;

private:
    QVBoxLayout *FLayout = nullptr;
    QHBoxLayout *FControlRow = nullptr;
};

template <typename T> class TCtrlDlgProp : public TDlgPropPanel {
public:
    TCtrlDlgProp(QWidget *AOwner, const QString &ACaption) : TDlgPropPanel(AOwner, ACaption)
    {
        FCtrl = new T(this);
        // The row's caption names the field in messages.
        FCtrl->setAccessibleName(ACaption);
        PlaceControl(FCtrl);
    }
    T *Ctrl() const { return FCtrl; }
    QToolButton *ExtButton() const { return FExtButton; }
    bool ShowExtButton() const { return FExtButton != nullptr; }
    void SetShowExtButton(bool AValue);

protected:
    void ActiveChanged(bool AActive) override
    {
        FCtrl->setEnabled(AActive);
        if (FExtButton)
            FExtButton->setEnabled(AActive);
    }

    T *FCtrl = nullptr;
    QToolButton *FExtButton = nullptr;
};

// Creates or frees the "..." button at the right of the control.
void SetRowExtButton(TDlgPropPanel *ARow, QHBoxLayout *ARowLayout, QWidget *ACtrl, QToolButton *&AButton,
                     bool AShow);

template <typename T> void TCtrlDlgProp<T>::SetShowExtButton(bool AValue)
{
    SetRowExtButton(this, ControlRow(), FCtrl, FExtButton, AValue);
    if (FExtButton)
        FExtButton->setEnabled(CheckBox()->isChecked());
}

// Read-only, in the parent's colour, while inactive (rather than disabled, so it stays readable).
void SetEditRowLook(QWidget *ACtrl, bool AActive);

// A field of a designed form the model may not change: read-only (not disabled, so it stays
// readable) and drawn in its parent's colour.
void LockPropEdit(QWidget *AEdit, bool ACanEdit);

// A number row; EmptyText is what a zero reads as.
template <typename T> class TEditDlgProp : public TCtrlDlgProp<T> {
public:
    TEditDlgProp(QWidget *AOwner, const QString &ACaption) : TCtrlDlgProp<T>(AOwner, ACaption)
    {
        ActiveChanged(false);
    }
    QString EmptyText() const { return FEmptyText; }
    void SetEmptyText(const QString &AValue) { FEmptyText = AValue; }

protected:
    void ActiveChanged(bool AActive) override
    {
        TCtrlDlgProp<T>::ActiveChanged(AActive);
        this->FCtrl->setEnabled(true);
        SetEditRowLook(this->FCtrl, AActive);
        const QString hint = AActive || this->IsValue() ? FEmptyText : QString();
        if constexpr (std::is_base_of_v<QSpinBox, T>)
            this->FCtrl->setSpecialValueText(hint);
        else
            this->FCtrl->setPlaceholderText(hint);
    }

    QString FEmptyText;
};

class TCalcDlgProp : public TEditDlgProp<TCalcEdit> {
public:
    TCalcDlgProp(QWidget *AOwner, const QString &ACaption);

protected:
    void ActiveChanged(bool AActive) override;
};

class TComboDlgProp : public TCtrlDlgProp<QComboBox> {
public:
    TComboDlgProp(QWidget *AOwner, const QString &ACaption);

protected:
    // Only with a selected entry.
    bool GetActive() const override;
};

class TCheckDlgProp : public TCtrlDlgProp<QCheckBox> {
public:
    TCheckDlgProp(QWidget *AOwner, const QString &ACaption);

protected:
    // Never while the own box is indeterminate.
    bool GetActive() const override;
    void ActiveChanged(bool AActive) override;
};

// The first field of AForm the user can change (enabled, shown, not read-only, reached by Tab),
// in focus-chain order; nullptr when none. The host gives it the focus when the dialog opens.
QWidget *FirstEditableField(QWidget *AForm);

// ---- The host ----------------------------------------------------------------------------------------

// The untyped part of the host: the rows, the exclusion box, the modal run.
class TPropsFormBase : public QWidget {
    Q_OBJECT
public:
    TPropsFormBase(QWidget *AOwner, TFireModel *AModel, TSyncableObjectList *AObjectList);
    ~TPropsFormBase() override;

    TFireModel *Model() const { return FModel; }
    TSyncableObjectList *ObjectList() const { return FObjectList; }
    bool IsEditList() const { return FObjectList != nullptr; }
    // The model is a scenario: synchronised properties are read-only.
    bool IsScenario() const;
    // The rows of a multi-object edit; nullptr for a single object.
    QScrollArea *ScrollBox() const { return FScrollBox; }
    // The single-object exclusion box; nullptr outside scenarios.
    QCheckBox *InCalcBox() const { return cbInCalc; }
    // The multi-object exclusion row; nullptr outside scenarios.
    TCheckDlgProp *InCalcRow() const { return cbdInCalc; }
    // The host window's buttons while the dialog runs.
    QPushButton *OkButton() const { return FOkButton; }
    QPushButton *CancelButton() const { return FCancelButton; }
    // The rows in creation order.
    QList<TDlgPropPanel *> Rows() const { return FRows; }

    TEditDlgProp<TSpinEdit> *AddSpinEditProp(const QString &AName, const QString &ACaption, int AValue);
    TCalcDlgProp *AddCalcEditProp(const QString &AName, const QString &ACaption, double AValue,
                                  const QString &AEmptyText);
    TCheckDlgProp *AddCheckBoxProp(const QString &AName, const QString &ACaption, const QString &AText,
                                   bool AValue);

    // The first editable number edit whose text is no value in range; nullptr when none.
    TCalcEdit *FindBadNumber() const;

protected:
    // Creates the row only: the dialog fills the list, selects the shared value, sets CanEdit.
    TComboDlgProp *AddComboBoxProp(const QString &AName, const QString &ACaption);
    bool SameProp(const QString &AName) const;
    bool CanEditProp(const QString &AName) const;

    // The host's part of Load and Save: the exclusion box or row.
    void LoadHostPart(TSyncableObject *AObject, bool AIsScenario);
    void SaveHostPart(TSyncableObject *AObject, bool &AValid);

    virtual void DoLoad() = 0;
    virtual void DoSave(bool &AValid) = 0;

    // Creates the form through ACreate inside a new host window and runs it.
    static bool RunModal(TFireModel *AModel, bool AIsList,
                         const std::function<TPropsFormBase *(QWidget *AHost)> &ACreate);

private:
    void AddRow(TDlgPropPanel *ARow);
    void OkClicked();

    TFireModel *FModel;               // not owned
    TSyncableObjectList *FObjectList; // not owned
    QScrollArea *FScrollBox = nullptr;
    QVBoxLayout *FRowsLayout = nullptr;
    QList<TDlgPropPanel *> FRows;
    QCheckBox *cbInCalc = nullptr;
    TCheckDlgProp *cbdInCalc = nullptr;
    QPointer<QDialog> FHost;
    QPushButton *FOkButton = nullptr;
    QPushButton *FCancelButton = nullptr;
};

// The host for plan objects of class T (a TSyncableObject).
template <typename T> class TObjectPropsForm : public TPropsFormBase {
public:
    TObjectPropsForm(QWidget *AOwner, TFireModel *AModel, T *AObject, TSyncableObjectList *AObjectList)
        : TPropsFormBase(AOwner, AModel, AObjectList), FEditObject(AObject)
    {
        static_assert(std::is_base_of_v<TSyncableObject, T>);
    }

    // The edited object; for several, the focused one.
    T *EditObject() const { return FEditObject; }

    // Opens dialog class D over AObject (and AObjectList when several are edited). True when the
    // user confirmed with OK and Save found the input valid.
    template <class D> static bool OpenModal(TFireModel *AModel, T *AObject, TSyncableObjectList *AObjectList)
    {
        static_assert(std::is_base_of_v<TObjectPropsForm<T>, D>);
        QV_CHECK(AObject != nullptr);
        return RunModal(AModel, AObjectList != nullptr, [&](QWidget *AHost) -> TPropsFormBase * {
            return new D(AHost, AModel, AObject, AObjectList);
        });
    }

protected:
    virtual void Load(T *AObject, TSyncableObjectList *AObjectList, bool AIsScenario)
    {
        (void)AObjectList;
        LoadHostPart(AObject, AIsScenario);
    }
    virtual void Save(T *AObject, TSyncableObjectList *AObjectList, bool &AValid)
    {
        (void)AObjectList;
        SaveHostPart(AObject, AValid);
    }

private:
    void DoLoad() override { Load(FEditObject, ObjectList(), IsScenario()); }
    void DoSave(bool &AValid) override { Save(FEditObject, ObjectList(), AValid); }

    T *FEditObject; // not owned
};

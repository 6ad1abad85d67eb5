#pragma once
// The fuel-load page of the model parameters editor: the typical load, the kind of burning, the
// material values (typed or picked from the reference tables) and the maximum fire area.
// GUI thread only.
#include "base/ui/NumberField.h"
#include <QComboBox>
#include <QWidget>

class QRadioButton;
class TFireTableModel;
class TfrMaxFireSquareFrame;

// An editable box whose drop-down lists a reference table (name and value); picking a row puts
// the row's value into the text.
class TFireLookupBox : public QComboBox {
public:
    TFireLookupBox(TFireTableModel *AModel, const QString &ANameField, const QString &AValueField,
                   QWidget *AParent);
    QString Text() const { return currentText(); }
    void SetText(const QString &AText) { setEditText(AText); }
    // What picking the row does.
    void PickRow(int ARow);
    void showPopup() override;

private:
    TFireTableModel *FModel;
    int FValueColumn;
    int FNameColumn;
};

class Tfr_FireParams : public QWidget {
public:
    explicit Tfr_FireParams(QWidget *AParent = nullptr);

    // The ID of the typical loads a liquid, whose Vl holds its density, kg/m3.
    static bool IsLiquidLoad(int AId);
    static const QString LiquidLoadMessage;

    // A typical load was picked (its row of the table): the material values are copied over.
    void DBLookupComboboxEh6Change(int ARow);
    // The panels of the kind of burning.
    void RB1Click();

    QComboBox *DBLookupComboboxEh6 = nullptr;
    QRadioButton *RB1 = nullptr, *RB2 = nullptr, *rbLinearFireSpread = nullptr;
    TFireLookupBox *Edit_Vl = nullptr, *Edit_Q = nullptr, *Edit_Lo2 = nullptr, *Edit_Nu = nullptr,
                   *Edit_Fud = nullptr, *Edit_Dm = nullptr, *Edit_Lhcl = nullptr, *Edit_Lco = nullptr,
                   *Edit_Lco2 = nullptr;
    TNumberEdit *Edit_Rojid = nullptr, *Edit_Dist2Evak = nullptr, *Edit_mf = nullptr,
                *edtWidthOfStripOfCombustibleLoad_b = nullptr;
    QWidget *pnlVl = nullptr, *pnlRojid = nullptr, *pnlWidth = nullptr;
    TfrMaxFireSquareFrame *frMaxFireSquareFrame = nullptr;
};

// A number edit of the field AInput, named AName (its object name).
TNumberEdit *NewNumberEdit(QWidget *AParent, const QString &AName, const TInputField &AInput);

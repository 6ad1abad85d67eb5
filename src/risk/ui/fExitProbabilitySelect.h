#pragma once
// The exit probability to set for all rooms at once: one of the two fixed values or another one.
#include "base/ui/NumberField.h"
#include <QDialog>

class QLineEdit;
class TRadioGroup;

class TfrmExitProbabilitySelect : public QDialog {
    Q_OBJECT
public:
    explicit TfrmExitProbabilitySelect(QWidget *AParent = nullptr);

    TRadioGroup *RadioGroup() const { return FRadio; }
    TNumberEdit *edOther() const { return FOther; }

    // Shows the dialog opened on AValue (one of the two fixed values selects its item, another
    // value in 0..1 "Другое" with the value in the edit); on "ОК" AValue is the value of the edit.
    // "ОК" with no item chosen, or with text that is no probability, is refused with a message.
    static bool Edit(QWidget *AParent, double &AValue);

    // Selects the item of AValue as Edit opens the dialog.
    void ShowValue(double AValue);
    // The chosen value; false, with a message, when nothing is chosen or the edit holds no
    // probability.
    bool TakeValue(double &AValue);

    void accept() override;

private:
    void ItemChosen(int AIndex);
    TRadioGroup *FRadio;
    TNumberEdit *FOther;
};

#pragma once
// The exit probability to set for all rooms at once: one of the two fixed values or another one.
#include <QDialog>

class QLineEdit;
class TRadioGroup;

class TfrmExitProbabilitySelect : public QDialog {
    Q_OBJECT
public:
    explicit TfrmExitProbabilitySelect(QWidget *AParent = nullptr);

    TRadioGroup *RadioGroup() const { return FRadio; }
    QLineEdit *edOther() const { return FOther; }

    // Shows the dialog; on "ОК" AValue is the value of the edit (0 unless chosen or typed). Text
    // that is no number is refused with a message.
    static bool Edit(QWidget *AParent, double &AValue);

private:
    void ItemChosen(int AIndex);
    TRadioGroup *FRadio;
    QLineEdit *FOther;
};

#pragma once
// Whether emergency or other exits exist: the exit probability 0.03 or 0.001.
#include "risk/PromRisks.h"

#include <QDialog>

class TRadioGroup;

class TEvacForm : public QDialog {
    Q_OBJECT
public:
    explicit TEvacForm(QWidget *AParent = nullptr);
    TRadioGroup *RadioGroup() const { return FRadio; }
    static bool SelectValue(QWidget *AParent, double &AValue, TPdv &APdvIndex);

private:
    TRadioGroup *FRadio;
};

#pragma once
// A spin box for real numbers that reads typed text like every number field of the program
// (TryParseUserNumber: "3,5", "3.5", "1 000,5" under every locale) and shows its value in
// Russian format. Text that can never become a number (a second separator, a letter) is not
// taken; a number outside the range falls back to the last value when the field is left.
#include <QDoubleSpinBox>

class TNumberSpinBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit TNumberSpinBox(QWidget *AParent = nullptr);

    QString textFromValue(double AValue) const override;
    double valueFromText(const QString &AText) const override;
    QValidator::State validate(QString &AText, int &APos) const override;
    void fixup(QString &AText) const override;
};

#pragma once
// Spin boxes that read typed text like every number field of the program (TryParseUserNumber:
// "3,5", "3.5", "1 000,5" under every locale) and show their value in Russian format. Every key is
// taken as typed (a minus, a letter, a second separator, an exponent): text that is no number in
// the range (blank, below, above, letters) is never turned into another value:
// Enter tells the user what the field takes (its caption and range), and the text stays when the
// field is left, so that the form's check (CheckNumberSpinBoxes) refuses it on OK.
#include <QDoubleSpinBox>
#include <QSpinBox>

class TNumberSpinBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit TNumberSpinBox(QWidget *AParent = nullptr);

    QString textFromValue(double AValue) const override;
    double valueFromText(const QString &AText) const override;
    QValidator::State validate(QString &AText, int &APos) const override;
    void fixup(QString &AText) const override;

protected:
    void keyPressEvent(QKeyEvent *AEvent) override;
    void focusOutEvent(QFocusEvent *AEvent) override;
};

// The same for whole numbers.
class TWholeSpinBox : public QSpinBox {
    Q_OBJECT
public:
    explicit TWholeSpinBox(QWidget *AParent = nullptr);

    int valueFromText(const QString &AText) const override;
    QValidator::State validate(QString &AText, int &APos) const override;
    void fixup(QString &AText) const override;

protected:
    void keyPressEvent(QKeyEvent *AEvent) override;
    void focusOutEvent(QFocusEvent *AEvent) override;
};

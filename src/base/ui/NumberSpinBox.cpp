#include "base/ui/NumberSpinBox.h"

#include "base/FloatUtils.h"
#include "base/ui/NumberField.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <cmath>

namespace {

// Typed text on its way to a number: Acceptable for a number within AMin..AMax (whole with
// AWhole), Intermediate for anything else. No key is ever refused: a letter, a second separator or
// an exponent stays as typed, so that text which is no number in range is refused by name rather
// than turned into another number ("1a7" is not 17).
QValidator::State NumberTextState(const QString &AText, double AMin, double AMax, bool AWhole)
{
    const QString s = AText.trimmed();
    double v = 0;
    if (!s.isEmpty() && TryParseUserNumber(s, v) && v >= AMin && v <= AMax && (!AWhole || v == std::floor(v)))
        return QValidator::Acceptable;
    return QValidator::Intermediate;
}

// Whether the box's text is a value it takes as it stands.
template <typename Box> bool TextTaken(const Box &ABox)
{
    QString shown = ABox.text();
    int pos = 0;
    return ABox.validate(shown, pos) == QValidator::Acceptable;
}

// Enter on text that is no number in range: the field's message (ATake), and the key goes no
// further, so that the text stays as typed. False when the box handles the key itself.
template <typename Box, typename Take> bool RefusedOnEnter(const Box &ABox, QKeyEvent *AEvent, Take ATake)
{
    const bool enter = AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter;
    if (!enter || ABox.isReadOnly() || TextTaken(ABox) || ATake())
        return false;
    AEvent->accept();
    return true;
}

} // namespace

// ---- TNumberSpinBox ------------------------------------------------------------------------------------

TNumberSpinBox::TNumberSpinBox(QWidget *AParent) : QDoubleSpinBox(AParent)
{
    setGroupSeparatorShown(false);
}

QString TNumberSpinBox::textFromValue(double AValue) const
{
    QString format = QStringLiteral("0");
    if (decimals() > 0)
        format += QLatin1Char('.') + QString(decimals(), QLatin1Char('0'));
    return FormatFloat(format, AValue, RussianFormatSettings());
}

double TNumberSpinBox::valueFromText(const QString &AText) const
{
    if (!specialValueText().isEmpty() && AText == specialValueText())
        return minimum();
    double v = 0;
    return TryParseUserNumber(AText, v) ? v : value();
}

QValidator::State TNumberSpinBox::validate(QString &AText, int &) const
{
    if (!specialValueText().isEmpty() && AText == specialValueText())
        return QValidator::Acceptable;
    return NumberTextState(AText, minimum(), maximum(), false);
}

void TNumberSpinBox::fixup(QString &) const
{
    // Text that is no number in range stays as typed: it is refused with a message, not replaced.
}

void TNumberSpinBox::keyPressEvent(QKeyEvent *AEvent)
{
    double v = 0;
    if (!RefusedOnEnter(*this, AEvent, [&] { return TakeNumberField(this, minimum(), maximum(), v); }))
        QDoubleSpinBox::keyPressEvent(AEvent);
}

void TNumberSpinBox::focusOutEvent(QFocusEvent *AEvent)
{
    if (isReadOnly() || TextTaken(*this))
        return QDoubleSpinBox::focusOutEvent(AEvent);
    // Left with text that is no number in range: the box's own fix-up would turn it into another
    // value, so only the line edit hears of it.
    QCoreApplication::sendEvent(lineEdit(), AEvent);
    QWidget::focusOutEvent(AEvent);
}

// ---- TWholeSpinBox -------------------------------------------------------------------------------------

TWholeSpinBox::TWholeSpinBox(QWidget *AParent) : QSpinBox(AParent) {}

int TWholeSpinBox::valueFromText(const QString &AText) const
{
    if (!specialValueText().isEmpty() && AText == specialValueText())
        return minimum();
    int v = 0;
    return ReadWholeNumberField(AText, minimum(), maximum(), v) ? v : value();
}

QValidator::State TWholeSpinBox::validate(QString &AText, int &) const
{
    if (!specialValueText().isEmpty() && AText == specialValueText())
        return QValidator::Acceptable;
    return NumberTextState(AText, minimum(), maximum(), true);
}

void TWholeSpinBox::fixup(QString &) const {}

void TWholeSpinBox::keyPressEvent(QKeyEvent *AEvent)
{
    int v = 0;
    if (!RefusedOnEnter(*this, AEvent, [&] { return TakeWholeNumberField(this, minimum(), maximum(), v); }))
        QSpinBox::keyPressEvent(AEvent);
}

void TWholeSpinBox::focusOutEvent(QFocusEvent *AEvent)
{
    if (isReadOnly() || TextTaken(*this))
        return QSpinBox::focusOutEvent(AEvent);
    QCoreApplication::sendEvent(lineEdit(), AEvent);
    QWidget::focusOutEvent(AEvent);
}

#include "base/ui/NumberSpinBox.h"

#include "base/FloatUtils.h"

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
    double v = 0;
    return TryParseUserNumber(AText, v) ? v : value();
}

QValidator::State TNumberSpinBox::validate(QString &AText, int &) const
{
    const QString s = AText.trimmed();
    if (s.isEmpty())
        return QValidator::Intermediate;
    double v = 0;
    if (TryParseUserNumber(s, v))
        return v >= minimum() && v <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
    // Still on the way to a number ("3,", "-", "1 00", "2e")? A second separator never is.
    int separators = 0;
    for (const QChar c : s) {
        if (c == QLatin1Char('.') || c == QLatin1Char(','))
            ++separators;
        else if (!(c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('+') || c == QLatin1Char('e') ||
                   c == QLatin1Char('E') || c.isSpace()))
            return QValidator::Invalid;
    }
    return separators > 1 ? QValidator::Invalid : QValidator::Intermediate;
}

void TNumberSpinBox::fixup(QString &AText) const
{
    // Text that is no number in range goes back to the value the box holds.
    double v = 0;
    if (!TryParseUserNumber(AText, v) || v < minimum() || v > maximum())
        AText = textFromValue(value());
}

#include "base/ui/NumberField.h"

#include "base/FloatUtils.h"

#include <QFormLayout>
#include <QLabel>
#include <QWidget>

#include <cmath>

namespace {

QString FieldCaption(QString AText)
{
    AText.remove(QLatin1Char('&'));
    AText = AText.trimmed();
    while (AText.endsWith(QLatin1Char(':')))
        AText.chop(1);
    return AText.trimmed();
}

QString RangeBound(double AValue)
{
    return FormatFloat(QStringLiteral("0.###"), AValue, RussianFormatSettings());
}

QString NamedRequest(const QString &AField, const QString &ARequest)
{
    if (AField.isEmpty())
        return ARequest.left(1).toUpper() + ARequest.mid(1);
    return AField + QStringLiteral(": ") + ARequest;
}

} // namespace

QString NumberFieldName(const QWidget *AField)
{
    if (AField == nullptr)
        return {};
    if (!AField->accessibleName().isEmpty())
        return FieldCaption(AField->accessibleName());
    const QWidget *window = AField->window();
    for (const QLabel *label : window->findChildren<QLabel *>())
        if (label->buddy() == AField)
            return FieldCaption(label->text());
    // A field of a form layout, or a row widget holding it there.
    for (const QWidget *w = AField; w != nullptr && w != window; w = w->parentWidget()) {
        const QWidget *parent = w->parentWidget();
        if (parent == nullptr)
            break;
        if (auto *form = qobject_cast<QFormLayout *>(parent->layout()))
            if (auto *label = qobject_cast<QLabel *>(form->labelForField(const_cast<QWidget *>(w))))
                return FieldCaption(label->text());
    }
    return {};
}

QString NumberRangeMessage(const QString &AField, double AMin, double AMax)
{
    return NamedRequest(AField,
                        QStringLiteral("введите число от %1 до %2.").arg(RangeBound(AMin), RangeBound(AMax)));
}

QString NumberNeededMessage(const QString &AField)
{
    return NamedRequest(AField, QStringLiteral("введите число."));
}

QString NumberAboveMessage(const QString &AField, double AMin, double AMax)
{
    return NamedRequest(
        AField,
        QStringLiteral("введите число больше %1 и не больше %2.").arg(RangeBound(AMin), RangeBound(AMax)));
}

bool ReadNumberField(const QString &AText, double AMin, double AMax, double &AValue)
{
    double v = 0;
    if (!TryParseUserNumber(AText.trimmed(), v) || !std::isfinite(v) || v < AMin || v > AMax)
        return false;
    AValue = v;
    return true;
}

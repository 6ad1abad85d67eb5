#include "base/ui/NumberField.h"

#include "base/FloatUtils.h"
#include "base/u_UserPrompts.h"
#include "base/u_Version.h"
#include "base/ui/NumberSpinBox.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QWidget>

#include <cmath>
#include <limits>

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
    // A field of a form layout (the parent's own or one nested in it), or a row widget holding it
    // there.
    for (const QWidget *w = AField; w != nullptr && w != window; w = w->parentWidget()) {
        const QWidget *parent = w->parentWidget();
        if (parent == nullptr || parent->layout() == nullptr)
            break;
        QList<QFormLayout *> forms = parent->layout()->findChildren<QFormLayout *>();
        if (auto *own = qobject_cast<QFormLayout *>(parent->layout()))
            forms.prepend(own);
        for (QFormLayout *form : forms)
            if (auto *label = qobject_cast<QLabel *>(form->labelForField(const_cast<QWidget *>(w))))
                return FieldCaption(label->text());
    }
    return {};
}

QString NumberRangeMessage(const QString &AField, double AMin, double AMax)
{
    if (AMax >= std::numeric_limits<double>::max())
        return NamedRequest(AField, QStringLiteral("введите число не меньше %1.").arg(RangeBound(AMin)));
    return NamedRequest(AField,
                        QStringLiteral("введите число от %1 до %2.").arg(RangeBound(AMin), RangeBound(AMax)));
}

QString WholeNumberRangeMessage(const QString &AField, double AMin, double AMax)
{
    return NamedRequest(
        AField, QStringLiteral("введите целое число от %1 до %2.").arg(RangeBound(AMin), RangeBound(AMax)));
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

bool ReadWholeNumberField(const QString &AText, int AMin, int AMax, int &AValue)
{
    double v = 0;
    if (!ReadNumberField(AText, AMin, AMax, v) || v != std::floor(v))
        return false;
    AValue = int(v);
    return true;
}

// ---- Fields of a form ----------------------------------------------------------------------------------

QString NumberFieldText(const QWidget *AField)
{
    if (const auto *spin = qobject_cast<const QSpinBox *>(AField))
        return spin->cleanText().trimmed();
    if (const auto *spin = qobject_cast<const QDoubleSpinBox *>(AField))
        return spin->cleanText().trimmed();
    if (const auto *edit = qobject_cast<const QLineEdit *>(AField))
        return edit->text().trimmed();
    if (const auto *combo = qobject_cast<const QComboBox *>(AField))
        return combo->currentText().trimmed();
    return {};
}

void TellNumberRange(QWidget *AField, double AMin, double AMax, bool AWhole)
{
    const QString field = NumberFieldName(AField);
    UserPrompts().Message(AField ? AField->window() : nullptr, TPromptIcon::Information, QvApplicationTitle(),
                          AWhole ? WholeNumberRangeMessage(field, AMin, AMax)
                                 : NumberRangeMessage(field, AMin, AMax));
    if (AField != nullptr && AField->isVisible())
        AField->setFocus();
    if (auto *edit = qobject_cast<QLineEdit *>(AField))
        edit->selectAll();
}

bool TakeNumberField(QWidget *AField, double AMin, double AMax, double &AValue, TLowerBound ALower)
{
    double v = 0;
    if (ReadNumberField(NumberFieldText(AField), AMin, AMax, v) &&
        (ALower == TLowerBound::Included || v > AMin)) {
        AValue = v;
        return true;
    }
    if (ALower == TLowerBound::Excluded) {
        UserPrompts().Message(AField ? AField->window() : nullptr, TPromptIcon::Information,
                              QvApplicationTitle(), NumberAboveMessage(NumberFieldName(AField), AMin, AMax));
        if (AField != nullptr && AField->isVisible())
            AField->setFocus();
        return false;
    }
    TellNumberRange(AField, AMin, AMax);
    return false;
}

bool TakeWholeNumberField(QWidget *AField, int AMin, int AMax, int &AValue)
{
    if (ReadWholeNumberField(NumberFieldText(AField), AMin, AMax, AValue))
        return true;
    TellNumberRange(AField, AMin, AMax, true);
    return false;
}

bool TakeOptionalWholeNumberField(QWidget *AField, int AMin, int AMax, int ABlank, int &AValue)
{
    if (!NumberFieldText(AField).isEmpty())
        return TakeWholeNumberField(AField, AMin, AMax, AValue);
    AValue = ABlank;
    return true;
}

bool CheckNumberSpinBoxes(QWidget *AForm)
{
    if (AForm == nullptr)
        return true;
    for (QAbstractSpinBox *box : AForm->findChildren<QAbstractSpinBox *>()) {
        if (!box->isEnabled() || box->isReadOnly() || !box->isVisibleTo(AForm))
            continue;
        if (auto *spin = qobject_cast<TWholeSpinBox *>(box)) {
            int v = 0;
            // A box that shows a special text for its minimum holds that value.
            if (!spin->specialValueText().isEmpty() && spin->text() == spin->specialValueText())
                continue;
            if (!TakeWholeNumberField(spin, spin->minimum(), spin->maximum(), v))
                return false;
            // The typed text becomes the value now, whether or not the box was left.
            spin->interpretText();
        } else if (auto *real = qobject_cast<TNumberSpinBox *>(box)) {
            double v = 0;
            if (!real->specialValueText().isEmpty() && real->text() == real->specialValueText())
                continue;
            if (!TakeNumberField(real, real->minimum(), real->maximum(), v))
                return false;
            real->interpretText();
        }
    }
    return true;
}

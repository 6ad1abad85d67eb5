/*
 * Reads numbers typed into form fields, checks them against a range and asks for a correction when
 * they do not fit. A field's range and its optional value for an empty text are dynamic properties
 * of the widget, so spin boxes, line edits and combo boxes can share the same functions. The Take
 * functions write their output only on success and otherwise show a message with the range and,
 * where one is found, the field's name. The form-wide checks go through the fields that are shown
 * and editable and stop at the first refusal, whose page is brought forward.
 */
#include "base/ui/NumberField.h"

#include "base/FloatUtils.h"
#include "base/u_Errors.h"
#include "base/u_UserPrompts.h"
#include "base/u_Version.h"
#include "base/ui/NumberSpinBox.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QWidget>

#include <cmath>
#include <limits>

namespace {

// Turns a label's text into a name for messages by removing mnemonic marks, outer spaces and
// trailing colons: "&Span, m:" becomes "Span, m".
QString FieldCaption(QString AText)
{
    AText.remove(QLatin1Char('&'));
    AText = AText.trimmed();
    while (AText.endsWith(QLatin1Char(':')))
        AText.chop(1);
    return AText.trimmed();
}

// Names of the dynamic properties behind a field's range and blank value. SetNumberFieldRange and
// NumberFieldRange must agree on them, and a missing RangeMin means that the field has no range.
const char *const RangeMin = "qvNumberMin";
const char *const RangeMax = "qvNumberMax";
const char *const RangeExcluded = "qvNumberMinExcluded";
const char *const RangeWhole = "qvNumberWhole";
const char *const RangeZeroToo = "qvNumberZeroToo";
const char *const BlankValue = "qvNumberBlank";

// Whether AField shows in AForm, a page of a tab widget counting as shown: a panel the form hid
// (a field of another kind of load) does not.
bool ShownInForm(const QWidget *AField, const QWidget *AForm)
{
    // isHidden tells only whether this very widget is hidden, so the walk tests each ancestor
    // below AForm. Unlike isVisible it also works before the form is on screen. Hidden pages of a
    // stack pass, because a stack hides all but its current page.
    for (const QWidget *w = AField; w != nullptr && w != AForm; w = w->parentWidget())
        if (w->isHidden() && !qobject_cast<const QStackedWidget *>(w->parentWidget()))
            return false;
    return true;
}

bool Editable(const QWidget *AField)
{
    // Also false when an ancestor is disabled.
    if (!AField->isEnabled())
        return false;
    if (const auto *edit = qobject_cast<const QLineEdit *>(AField))
        return !edit->isReadOnly();
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(AField))
        return !spin->isReadOnly();
    // A combo box without an edit line offers only its own items, so there is no typed number to
    // check.
    if (const auto *combo = qobject_cast<const QComboBox *>(AField))
        return combo->isEditable() && !(combo->lineEdit() && combo->lineEdit()->isReadOnly());
    return true;
}

// No result means that an empty field is not accepted; a number is the value that an empty field
// stands for.
std::optional<double> FieldBlank(const QWidget *AField)
{
    const QVariant v = AField->property(BlankValue);
    if (!v.isValid())
        return std::nullopt;
    return v.toDouble();
}

// With a name the request follows it after a colon. Without one the request begins the sentence
// itself, so its first letter becomes a capital.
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
    // Tried first, so a name set from a TInputField wins over labels. Next comes a label whose
    // buddy is the field, then the label of a form layout; an empty result means that none was
    // found.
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
        // Nested layouts are child objects of the outer one, so findChildren reaches them. The
        // outer layout itself is not in that list and is put in front when it is a form layout.
        QList<QFormLayout *> forms = parent->layout()->findChildren<QFormLayout *>();
        if (auto *own = qobject_cast<QFormLayout *>(parent->layout()))
            forms.prepend(own);
        // labelForField gives null for a widget the layout does not hold; the outer loop then
        // tries the widget around it. The cast only serves the non-const parameter.
        for (QFormLayout *form : forms)
            if (auto *label = qobject_cast<QLabel *>(form->labelForField(const_cast<QWidget *>(w))))
                return FieldCaption(label->text());
    }
    return {};
}

QString NumberRangeMessage(const QString &AField, const TNumberRange &ARange)
{
    return NamedRequest(AField, ARange.Request());
}

QString NumberRangeMessage(const QString &AField, double AMin, double AMax)
{
    return NumberRangeMessage(AField, TNumberRange(AMin, AMax));
}

QString WholeNumberRangeMessage(const QString &AField, double AMin, double AMax)
{
    return NumberRangeMessage(AField, TNumberRange(AMin, AMax, TLowerBound::Included, true));
}

QString NumberNeededMessage(const QString &AField)
{
    return NamedRequest(AField, QStringLiteral("введите число."));
}

QString NumberAboveMessage(const QString &AField, double AMin, double AMax)
{
    return NumberRangeMessage(AField, TNumberRange(AMin, AMax, TLowerBound::Excluded));
}

// AValue is written only when the text is a number and the range holds it, so the caller's old
// value survives a failure.
bool ReadNumberField(const QString &AText, const TNumberRange &ARange, double &AValue)
{
    double v = 0;
    if (!TryParseUserNumber(AText.trimmed(), v) || !ARange.Holds(v))
        return false;
    AValue = v;
    return true;
}

bool ReadNumberField(const QString &AText, double AMin, double AMax, double &AValue)
{
    return ReadNumberField(AText, TNumberRange(AMin, AMax), AValue);
}

bool ReadWholeNumberField(const QString &AText, int AMin, int AMax, int &AValue)
{
    double v = 0;
    if (!ReadNumberField(AText, TNumberRange(AMin, AMax, TLowerBound::Included, true), v))
        return false;
    // The cast relies on the range, built from int bounds and marked whole, having let v through.
    AValue = int(v);
    return true;
}

// ---- Fields of a form ----------------------------------------------------------------------------------

void SetNumberFieldRange(QWidget *AField, const TNumberRange &ARange)
{
    // Each call writes all five parts, so nothing of an earlier range remains.
    AField->setProperty(RangeMin, ARange.Min);
    AField->setProperty(RangeMax, ARange.Max);
    AField->setProperty(RangeExcluded, ARange.Lower == TLowerBound::Excluded);
    AField->setProperty(RangeWhole, ARange.Whole);
    AField->setProperty(RangeZeroToo, ARange.ZeroToo);
}

void SetNumberFieldRange(QWidget *AField, const TInputField &AInput)
{
    SetNumberFieldRange(AField, AInput.Range);
    // NumberFieldName looks at the accessible name first, so messages use the name of the input
    // and not a label.
    AField->setAccessibleName(AInput.Name());
}

std::optional<TNumberRange> NumberFieldRange(const QWidget *AField)
{
    if (AField == nullptr || !AField->property(RangeMin).isValid())
        return std::nullopt;
    return TNumberRange(AField->property(RangeMin).toDouble(), AField->property(RangeMax).toDouble(),
                        AField->property(RangeExcluded).toBool() ? TLowerBound::Excluded
                                                                 : TLowerBound::Included,
                        AField->property(RangeWhole).toBool(), AField->property(RangeZeroToo).toBool());
}

void SetNumberFieldBlank(QWidget *AField, std::optional<double> ABlank)
{
    // An invalid variant removes the dynamic property, so passing no value makes an empty field
    // unacceptable again.
    AField->setProperty(BlankValue, ABlank ? QVariant(*ABlank) : QVariant());
}

bool IsNumberField(const QWidget *AField)
{
    // The two spin box types count without a stored range, because they have their own minimum and
    // maximum. A null pointer fails all three tests.
    return qobject_cast<const TNumberSpinBox *>(AField) != nullptr ||
           qobject_cast<const TWholeSpinBox *>(AField) != nullptr || NumberFieldRange(AField).has_value();
}

QString NumberFieldText(const QWidget *AField)
{
    // Takes the text and not value(), so that what was typed is judged. cleanText leaves out the
    // prefix and suffix. A null pointer or another kind of widget gives an empty text.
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

void FocusNumberField(QWidget *AField)
{
    if (AField == nullptr)
        return;
    // The pages of the tab widgets it lies on, outermost last.
    for (QWidget *w = AField; w != nullptr && !w->isWindow(); w = w->parentWidget()) {
        auto *stack = qobject_cast<QStackedWidget *>(w->parentWidget());
        if (stack == nullptr)
            continue;
        // A stack inside a tab widget is switched through the tab widget, which keeps the tab bar
        // in step with the page.
        if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget()))
            tabs->setCurrentWidget(w);
        else
            stack->setCurrentWidget(w);
    }
    // Tested after the pages are switched, since a field on a hidden page is not visible before
    // that.
    if (AField->isVisible())
        AField->setFocus();
    if (auto *edit = qobject_cast<QLineEdit *>(AField))
        edit->selectAll();
}

void TellNumberRange(QWidget *AField, const TNumberRange &ARange)
{
    // The message comes first and the focus after it, so the user returns to the field, where the
    // text of a line edit is selected and can be typed over. Without a field the message has no
    // name and no owner window.
    UserPrompts().Message(AField ? AField->window() : nullptr, TPromptIcon::Information, QvApplicationTitle(),
                          NumberRangeMessage(NumberFieldName(AField), ARange));
    if (AField != nullptr && AField->isVisible())
        AField->setFocus();
    if (auto *edit = qobject_cast<QLineEdit *>(AField))
        edit->selectAll();
}

void TellNumberRange(QWidget *AField, double AMin, double AMax, bool AWhole)
{
    TellNumberRange(AField, TNumberRange(AMin, AMax, TLowerBound::Included, AWhole));
}

bool TakeNumberField(QWidget *AField, const TNumberRange &ARange, double &AValue)
{
    const QString text = NumberFieldText(AField);
    // The blank value is taken without a range test: with a blank of 0 and a range of 1 to 10 an
    // empty field gives 0, though a typed 0 is refused.
    if (text.isEmpty() && AField != nullptr) {
        if (const std::optional<double> blank = FieldBlank(AField)) {
            AValue = *blank;
            return true;
        }
    }
    double v = 0;
    if (ReadNumberField(text, ARange, v)) {
        AValue = v;
        return true;
    }
    TellNumberRange(AField, ARange);
    return false;
}

bool TakeNumberField(QWidget *AField, double AMin, double AMax, double &AValue, TLowerBound ALower)
{
    return TakeNumberField(AField, TNumberRange(AMin, AMax, ALower), AValue);
}

bool TakeNumberField(QWidget *AField, double &AValue)
{
    // For fields that got a range through SetNumberFieldRange; a spin box's own limits are not
    // looked at here.
    const std::optional<TNumberRange> range = NumberFieldRange(AField);
    QV_CHECK(range.has_value());
    return TakeNumberField(AField, *range, AValue);
}

bool TakeWholeNumberField(QWidget *AField, int &AValue)
{
    const std::optional<TNumberRange> range = NumberFieldRange(AField);
    // The bounds must fit into int, so that a number accepted by the range can be cast below.
    QV_CHECK(range.has_value() && range->Min >= std::numeric_limits<int>::min() &&
             range->Max <= std::numeric_limits<int>::max());
    double v = 0;
    if (!TakeNumberField(AField, range->AsWhole(), v))
        return false;
    AValue = int(v);
    return true;
}

bool TakeWholeNumberField(QWidget *AField, int AMin, int AMax, int &AValue)
{
    double v = 0;
    if (!TakeNumberField(AField, TNumberRange(AMin, AMax, TLowerBound::Included, true), v))
        return false;
    AValue = int(v);
    return true;
}

bool TakeOptionalWholeNumberField(QWidget *AField, int AMin, int AMax, int ABlank, int &AValue)
{
    // An empty field gives ABlank whatever the range, so a caller can use a value outside AMin to
    // AMax as its sign for empty. A blank value stored on the field is not reached in this case.
    if (!NumberFieldText(AField).isEmpty())
        return TakeWholeNumberField(AField, AMin, AMax, AValue);
    AValue = ABlank;
    return true;
}

namespace {

// A field the form's check refused: its page of a tab widget is shown and it takes the focus.
bool Refused(QWidget *AField)
{
    // The message has been shown by the time this runs. The result is false so that callers can
    // return it directly.
    FocusNumberField(AField);
    return false;
}

bool CheckFields(QWidget *AForm, bool ASpinBoxesOnly)
{
    if (AForm == nullptr)
        return true;
    // Ends at the first refused field, so the user gets one message at a time.
    for (QWidget *field : AForm->findChildren<QWidget *>()) {
        if (!IsNumberField(field) || !Editable(field) || !ShownInForm(field, AForm))
            continue;
        if (ASpinBoxesOnly && qobject_cast<QAbstractSpinBox *>(field) == nullptr)
            continue;
        // Both spin box types are judged by their own limits, the other fields by their stored
        // range. The numbers read into v are dropped, because this function only checks.
        if (auto *spin = qobject_cast<TWholeSpinBox *>(field)) {
            int v = 0;
            // A box that shows a special text for its minimum holds that value.
            if (!spin->specialValueText().isEmpty() && spin->text() == spin->specialValueText())
                continue;
            if (!TakeWholeNumberField(spin, spin->minimum(), spin->maximum(), v))
                return Refused(spin);
            // The typed text becomes the value now, whether or not the box was left.
            spin->interpretText();
        } else if (auto *real = qobject_cast<TNumberSpinBox *>(field)) {
            double v = 0;
            if (!real->specialValueText().isEmpty() && real->text() == real->specialValueText())
                continue;
            if (!TakeNumberField(real, real->minimum(), real->maximum(), v))
                return Refused(real);
            real->interpretText();
        } else if (auto *edit = qobject_cast<TNumberEdit *>(field)) {
            double v = 0;
            if (!edit->Take(v))
                return Refused(edit);
        } else {
            double v = 0;
            // Only fields with a stored range get here: IsNumberField lets nothing else through
            // but the two spin box types handled above. The range demanded by TakeNumberField is
            // therefore present.
            if (!TakeNumberField(field, v))
                return Refused(field);
        }
    }
    return true;
}

} // namespace

bool CheckNumberFields(QWidget *AForm)
{
    return CheckFields(AForm, false);
}

// Passes over line edits and combo boxes even when they carry a range.
bool CheckNumberSpinBoxes(QWidget *AForm)
{
    return CheckFields(AForm, true);
}

// ---- TNumberEdit ---------------------------------------------------------------------------------------

TNumberEdit::TNumberEdit(const TNumberRange &ARange, QWidget *AParent) : QLineEdit(AParent)
{
    // Both constructors store a range, which Range() counts on.
    SetRange(ARange);
}

TNumberEdit::TNumberEdit(const TInputField &AInput, QWidget *AParent) : QLineEdit(AParent)
{
    SetNumberFieldRange(this, AInput);
}

void TNumberEdit::SetRange(const TNumberRange &ARange)
{
    SetNumberFieldRange(this, ARange);
}

TNumberRange TNumberEdit::Range() const
{
    // Dereferenced without a test, so the range properties of a TNumberEdit must not be removed.
    return *NumberFieldRange(this);
}

void TNumberEdit::SetValue(double AValue)
{
    // The value is not compared with the range here; that happens when Number() or Take() reads
    // the text back.
    setText(NumberCheckValue(AValue));
}

// Gives nothing for a text that is no number or out of range, and also for an empty field without
// a blank value. No message is shown, so it can be called while the user is still typing.
std::optional<double> TNumberEdit::Number() const
{
    const QString s = text().trimmed();
    if (s.isEmpty())
        return FieldBlank(this);
    double v = 0;
    if (!ReadNumberField(s, Range(), v))
        return std::nullopt;
    return v;
}

bool TNumberEdit::Take(double &AValue)
{
    if (const std::optional<double> v = Number()) {
        AValue = *v;
        return true;
    }
    TellNumberRange(this, Range());
    return false;
}

bool TNumberEdit::Take(int &AValue)
{
    const TNumberRange range = Range();
    QV_CHECK(range.Min >= std::numeric_limits<int>::min() && range.Max <= std::numeric_limits<int>::max());
    const std::optional<double> v = Number();
    // The number is tested again, now against the whole form of the range, because the field's own
    // range may admit fractions, which the cast would cut off. On refusal the message names that
    // whole range too.
    if (v && range.AsWhole().Holds(*v)) {
        AValue = int(*v);
        return true;
    }
    TellNumberRange(this, range.AsWhole());
    return false;
}

#pragma once
// What every number field of the program says about what it takes: the field's own caption, the
// allowed range, and the reading of the typed text (blank is no number, a minus is kept, the range
// holds). GUI thread only.
#include "base/NumberRange.h"

#include <QLineEdit>
#include <QString>

#include <optional>

class QWidget;

// The caption a user sees for AField, without accelerator marks and the closing colon: its
// accessible name when it has one, else the text of the label that names it (the label whose buddy
// it is, or its label in a form layout); empty when none is found.
QString NumberFieldName(const QWidget *AField);

// "<field>: " + ARange.Request() ("Введите ..." for a field without a name).
QString NumberRangeMessage(const QString &AField, const TNumberRange &ARange);
// "<field>: введите число от A до B."; the bounds are written in Russian format. An endless upper
// bound (infinity or the largest double) reads "введите число не меньше A.".
QString NumberRangeMessage(const QString &AField, double AMin, double AMax);
// "<field>: введите целое число от A до B." for a field that takes whole numbers only.
QString WholeNumberRangeMessage(const QString &AField, double AMin, double AMax);
// "<field>: введите число." for a field without a range of its own.
QString NumberNeededMessage(const QString &AField);
// "<field>: введите число больше A и не больше B." for a field whose lower bound is not allowed.
QString NumberAboveMessage(const QString &AField, double AMin, double AMax);

// The number a user typed into a field that takes ARange: false for blank text, text that is no
// finite number, and a number outside the range.
bool ReadNumberField(const QString &AText, const TNumberRange &ARange, double &AValue);
bool ReadNumberField(const QString &AText, double AMin, double AMax, double &AValue);
// The same for a field of whole numbers: a fraction is no value either.
bool ReadWholeNumberField(const QString &AText, int AMin, int AMax, int &AValue);

// ---- Fields of a form -----------------------------------------------------------------------------
// The one way a form reads a number typed into one of its widgets (a line edit, an editable combo
// box or a spin box; the spin box's own text, prefix and suffix aside). On blank text, text that
// is no number, or a number out of range the user is told through the prompts what the field
// takes (its caption and range), the field gets the focus and false returns; AValue is kept.

// A field is given its range once where the form makes it; the form's check and the Take
// functions below read it from there. A field given a range is one of the program's number fields.
void SetNumberFieldRange(QWidget *AField, const TNumberRange &ARange);
// The same with the range of AInput; the field is named by AInput's caption in messages.
void SetNumberFieldRange(QWidget *AField, const TInputField &AInput);
// The range AField was given; none for a widget that was given none (a spin box: its own
// minimum and maximum).
std::optional<TNumberRange> NumberFieldRange(const QWidget *AField);
// A field that may be left blank: blank text reads as ABlank. Without it (the default, or after
// std::nullopt) blank text is refused like any text that is no number.
void SetNumberFieldBlank(QWidget *AField, std::optional<double> ABlank);
// Whether AField reads its text through this reader: a number spin box (TNumberSpinBox,
// TWholeSpinBox) or a widget given a range.
bool IsNumberField(const QWidget *AField);

// The text a user typed into AField, trimmed.
QString NumberFieldText(const QWidget *AField);
// By the range the field was given (and its blank value).
bool TakeNumberField(QWidget *AField, double &AValue);
bool TakeWholeNumberField(QWidget *AField, int &AValue);
// By the range given here.
bool TakeNumberField(QWidget *AField, const TNumberRange &ARange, double &AValue);
bool TakeNumberField(QWidget *AField, double AMin, double AMax, double &AValue,
                     TLowerBound ALower = TLowerBound::Included);
bool TakeWholeNumberField(QWidget *AField, int AMin, int AMax, int &AValue);
// The same for a field that may be left blank: blank text gives ABlank.
bool TakeOptionalWholeNumberField(QWidget *AField, int AMin, int AMax, int ABlank, int &AValue);
// Tells the user that AField takes ARange and puts the focus on it, for a value read elsewhere (a
// table cell, a check of its own).
void TellNumberRange(QWidget *AField, const TNumberRange &ARange);
void TellNumberRange(QWidget *AField, double AMin, double AMax, bool AWhole = false);
// Puts the focus on AField, showing the page of a tab widget it lies on.
void FocusNumberField(QWidget *AField);

// Every number field of AForm that the user can change (enabled, not read-only, shown in the form
// or on a page of one of its tab widgets): the number spin boxes and the fields given a range. The
// first whose text is no number in its range is refused as TakeNumberField refuses it, with its
// page shown; true when all hold a number in range, each spin box's typed text then being its
// value.
bool CheckNumberFields(QWidget *AForm);
// The same for the number spin boxes alone (a form that reads its other fields itself).
bool CheckNumberSpinBoxes(QWidget *AForm);

// ---- The line edit of a number ------------------------------------------------------------------------
// Takes every key as typed: nothing is dropped or replaced ("-1" stays "-1", "1e308" stays
// "1e308"), so that text which is no number in range is refused by name rather than turned into
// another number. Numbers are shown in Russian format.
class TNumberEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TNumberEdit(const TNumberRange &ARange, QWidget *AParent = nullptr);
    // Named by AInput's caption in messages.
    explicit TNumberEdit(const TInputField &AInput, QWidget *AParent = nullptr);

    void SetRange(const TNumberRange &ARange);
    TNumberRange Range() const;
    // The shortest text of the value (whole numbers without decimals).
    void SetValue(double AValue);
    // The number the text stands for when it is one in range (blank: the blank value where the
    // field has one); none otherwise.
    virtual std::optional<double> Number() const;
    // Number(), or the refusal naming the field.
    bool Take(double &AValue);
    bool Take(int &AValue);
};

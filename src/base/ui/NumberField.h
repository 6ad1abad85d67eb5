#pragma once
// What every number field of the program says about what it takes: the field's own caption, the
// allowed range, and the reading of the typed text (blank is no number, a minus is kept, the range
// holds). GUI thread only.
#include <QString>

class QWidget;

// The caption a user sees for AField, without accelerator marks and the closing colon: its
// accessible name when it has one, else the text of the label that names it (the label whose buddy
// it is, or its label in a form layout); empty when none is found.
QString NumberFieldName(const QWidget *AField);

// "<field>: введите число от A до B." ("Введите число от A до B." for a field without a name);
// the bounds are written in Russian format. An endless upper bound (infinity or the largest
// double) reads "введите число не меньше A.".
QString NumberRangeMessage(const QString &AField, double AMin, double AMax);
// "<field>: введите целое число от A до B." for a field that takes whole numbers only.
QString WholeNumberRangeMessage(const QString &AField, double AMin, double AMax);
// "<field>: введите число." for a field without a range of its own.
QString NumberNeededMessage(const QString &AField);
// "<field>: введите число больше A и не больше B." for a field whose lower bound is not allowed.
QString NumberAboveMessage(const QString &AField, double AMin, double AMax);

// The number a user typed into a field that takes AMin to AMax: false for blank text, text that is
// no finite number, and a number outside the range.
bool ReadNumberField(const QString &AText, double AMin, double AMax, double &AValue);
// The same for a field of whole numbers: a fraction is no value either.
bool ReadWholeNumberField(const QString &AText, int AMin, int AMax, int &AValue);

// ---- Fields of a form -----------------------------------------------------------------------------
// The one way a form reads a number typed into one of its widgets (a line edit, an editable combo
// box or a spin box; the spin box's own text, prefix and suffix aside). On blank text, text that
// is no number, or a number out of range the user is told through the prompts what the field
// takes (its caption and range), the field gets the focus and false returns; AValue is kept.

// How the lower bound of a range counts.
enum class TLowerBound { Included, Excluded };

// The text a user typed into AField, trimmed.
QString NumberFieldText(const QWidget *AField);
bool TakeNumberField(QWidget *AField, double AMin, double AMax, double &AValue,
                     TLowerBound ALower = TLowerBound::Included);
bool TakeWholeNumberField(QWidget *AField, int AMin, int AMax, int &AValue);
// The same for a field that may be left blank: blank text gives ABlank.
bool TakeOptionalWholeNumberField(QWidget *AField, int AMin, int AMax, int ABlank, int &AValue);
// Tells the user that AField takes AMin to AMax (whole numbers with AWhole) and puts the focus on
// it, for a value read elsewhere (a table cell, a check of its own).
void TellNumberRange(QWidget *AField, double AMin, double AMax, bool AWhole = false);

// Every number spin box of AForm (TNumberSpinBox, TWholeSpinBox) that the user can change and
// whose text is no number in its range is refused as TakeNumberField refuses it (the first one);
// true when all hold a number in range, each box's typed text then being its value.
bool CheckNumberSpinBoxes(QWidget *AForm);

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
// the bounds are written in Russian format.
QString NumberRangeMessage(const QString &AField, double AMin, double AMax);
// "<field>: введите число." for a field without a range of its own.
QString NumberNeededMessage(const QString &AField);
// "<field>: введите число больше A и не больше B." for a field whose lower bound is not allowed.
QString NumberAboveMessage(const QString &AField, double AMin, double AMax);

// The number a user typed into a field that takes AMin to AMax: false for blank text, text that is
// no finite number, and a number outside the range.
bool ReadNumberField(const QString &AText, double AMin, double AMax, double &AValue);

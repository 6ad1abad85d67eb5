#pragma once
// Numbers as text and back, the way users of the program type and read them: "." and "," are
// both accepted on input, the decimal separator of the format settings is written on output.
// Rounding to integers takes halves to the even neighbour; NaN never reaches an integer.
#include <QChar>
#include <QString>

#include <cstdint>

// ---- Format settings -------------------------------------------------------------------------

// Separators of number text. Unless pinned they follow the default QLocale (Russian: "," and
// a no-break space). Pin them only from the GUI thread, with TFormatSettingsScope; any thread may read.
struct TFormatSettings {
    QChar DecimalSeparator;
    QChar ThousandSeparator;
};

TFormatSettings FormatSettings();        // the separators in effect now
TFormatSettings RussianFormatSettings(); // "," and a no-break space
QChar DecimalSeparator();                // FormatSettings().DecimalSeparator

// Pins the separators for one scope and puts the previous state back on leaving it (tests).
class TFormatSettingsScope {
public:
    explicit TFormatSettingsScope(QChar decimalSeparator, QChar thousandSeparator = QChar());
    ~TFormatSettingsScope();
    TFormatSettingsScope(const TFormatSettingsScope &) = delete;
    TFormatSettingsScope &operator=(const TFormatSettingsScope &) = delete;

private:
    char16_t m_oldDecimal;
    char16_t m_oldThousand;
};

// ---- Real comparison and integer conversion --------------------------------------------------

// a equals b when |a - b| <= max(min(|a|, |b|) * 1E-12, 1E-12).
bool SameValue(double a, double b);
// a equals b when |a - b| <= epsilon; an epsilon of 0 or less means the default tolerance above.
bool SameValue(double a, double b, double epsilon);
// SameValue(a, 0).
bool IsZero(double a);

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4). NaN gives 0; values beyond
// the 64-bit range saturate.
std::int64_t Round(double value);
// Integer part, cut towards zero; NaN gives 0, saturating like Round.
std::int64_t Trunc(double value);
// Largest integer not above the value; NaN gives 0, saturating like Round.
std::int64_t Floor(double value);
// -1, 0 or 1.
inline int Sign(std::int64_t value)
{
    return value > 0 ? 1 : (value < 0 ? -1 : 0);
}
// Rounded to the given number of decimals, halves to even.
double RoundTo(double value, int digits);

// ---- Text to number ---------------------------------------------------------------------------

// Whole 32-bit number with optional sign; leading blanks are allowed, nothing else.
bool TryStrToInt(const QString &text, int &value);
int StrToIntDef(const QString &text, int defaultValue);

// Blank text gives 0; otherwise "." and "," both count as decimal separator. Raises EQvError
// "'<text>' is not a valid floating point value" for text that is no number.
double StrToFloatAnySep(const QString &text);
// StrToFloatAnySep when the text is a number, else the default; never raises.
double StrToFloatDefAnySep(const QString &text, double defaultValue);
// The text is a number with "." or "," as separator; blank text is not.
bool IsFloatStr(const QString &text);
// The text is a 32-bit integer of 0 or more.
bool IsNonNegativeIntStr(const QString &text);

// A number typed by a user, read the same under every locale: "." or "," (at most one of them)
// separates the decimals, and a blank (space, no-break or narrow no-break space) may group the
// digits of the integer part by three ("1 000,5"). No thousands separator is ever guessed, so
// "1.234,5" and "1,234,5" are refused as ambiguous. Sign and exponent are allowed; blank text is
// no number. Every input field of the program reads its numbers through this one function.
bool TryParseUserNumber(const QString &text, double &value);
// TryParseUserNumber reads the text.
bool IsUserNumber(const QString &text);
// The number TryParseUserNumber reads, else the default.
double UserNumberDef(const QString &text, double defaultValue);

// Trimmed text with "." and "," turned into the decimal separator (unchanged when that is
// neither), converted; blank or no number gives the default.
double StrToFloatDefDotComma(const QString &text, double defaultValue);
// Floor of StrToFloatDefDotComma; the default when the value is no 32-bit integer.
int StrToIntDefDotComma(const QString &text, int defaultValue);

// ---- Number to text ---------------------------------------------------------------------------

// Picture formatting of the run-time library: "0" forced digit, "#" optional digit, the first
// "." the decimal point, "," anywhere before it turns on thousand grouping, "E+"/"E-" (or "e")
// with up to four "0" an exponent (sign always / only when negative), '...' and "..." literals,
// ";" separating the sections for positive;negative;zero. The value is taken with 15 significant
// digits and rounded half away from zero to the digits shown. An empty format is FloatToStr.
QString FormatFloat(const QString &format, double value);
// The same with the given separators instead of those in effect.
QString FormatFloat(const QString &format, double value, const TFormatSettings &settings);
// General form with 15 significant digits: fixed point while the value has at most 15 integer
// digits and is not below 1E-5, otherwise "1.5E-7" / "1E20"; trailing zeros dropped.
QString FloatToStr(double value);
// The shorter of FormatFloat("0.###############") and FloatToStr; the formatted one on a tie.
QString FloatToShortStr(double value);

// ---- Misc -------------------------------------------------------------------------------------

// New GUID as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
QString NewGuidString();
// Two date-times (days since 1899-12-30) lie less than one whole second apart.
bool SameSecond(double a, double b);

// Keystroke filter of a decimal edit box: drops (sets to null) a key that is not a digit,
// separator or backspace, a second separator, and a digit beyond MaxDecimals behind the separator.
void FloatKeyPress(QChar &key, const QString &text, int maxDecimals, int caretPos);
// Keystroke filter of a whole-number edit box: digits and backspace only.
void IntKeyPress(QChar &key);

#pragma once
// What a number of the program may hold: the range a field takes where it is typed and the range
// a check holds a stored value to before a calculation, said to the user the same way in both.
// Any thread.
#include <QString>

// How the lower bound of a range counts.
enum class TLowerBound { Included, Excluded };

struct TNumberRange {
    double Min = 0;
    double Max = 0;
    TLowerBound Lower = TLowerBound::Included;
    bool Whole = false;
    // 0 is taken besides the range (a field where 0 stands for "not given yet").
    bool ZeroToo = false;

    constexpr TNumberRange() = default;
    constexpr TNumberRange(double AMin, double AMax, TLowerBound ALower = TLowerBound::Included,
                           bool AWhole = false, bool AZeroToo = false)
        : Min(AMin), Max(AMax), Lower(ALower), Whole(AWhole), ZeroToo(AZeroToo)
    {
    }
    // The same range of whole numbers.
    constexpr TNumberRange AsWhole() const { return {Min, Max, Lower, true, ZeroToo}; }
    // The same range that takes 0 as well.
    constexpr TNumberRange OrZero() const { return {Min, Max, Lower, Whole, true}; }

    // A finite number within the range (whole where the range asks for it).
    bool Holds(double AValue) const;
    // The request a refusal makes, in Russian format: "введите число от 0 до 10000.", "введите
    // число больше 0 и не больше 1000.", "введите целое число от 1 до 255.", "введите число не
    // меньше 0." (an endless upper bound), "введите 0 или число от 1 до 150.".
    QString Request() const;
};

// A bound as a message shows it: Russian format, up to 10 decimals, no exponent.
QString NumberRangeBound(double AValue);
// A value as a message shows it: the shortest text in Russian format ("1E308", "-0,5", "INF",
// "NAN").
QString NumberCheckValue(double AValue);

// One number a user types and a calculation reads: the caption its field carries (UTF-8, without
// the closing colon; a check before a calculation names the field by it too) and its range.
struct TInputField {
    const char *Caption = "";
    TNumberRange Range;

    QString Name() const { return QString::fromUtf8(Caption); }
    // "<caption>: " + Range.Request().
    QString Refusal() const;
    // The refusal of a check before a calculation: "Ошибка, <object>: значение поля «<caption>»
    // (<value>) вне допустимого диапазона, <Range.Request()>" with the final full stop turned
    // into "!".
    QString OutOfRange(const QString &AObject, double AValue) const;
};

#pragma once
// Text, list, time and colour helpers shared by every subsystem.
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

// A colour as the settings and files store it: 0x00BBGGRR, red in the low byte.
using TColor = std::int32_t;
// 0xAARRGGBB of a stored colour with the given opacity (clamped to 0..255).
std::uint32_t ColorToArgb(TColor AColor, int AAlpha = 255);
// Colours of a scale from its low end to its high end.
using TArrayOfColor = QList<TColor>;

// ---- Text and lists ---------------------------------------------------------------------------

// Russian form of a word for the count n: 1 файл, 3 файла, 5 файлов, 12 файлов, 21 файл.
// An empty formMany means formFew.
QString PluralWord(long long n, const QString &formOne, const QString &formFew,
                   const QString &formMany = QString());
// Case-insensitive comparison by the collation of the default locale (<0, 0, >0).
int CompareText(const QString &a, const QString &b);
// -1, 0 or 1 by value when both texts are 32-bit integers, else CompareText: the order of names
// everywhere in the program (rooms, calculation points, nodes).
int CompareNumStr(const QString &a, const QString &b);
// Integer part of x (cut towards zero), plus 1 when the rest exceeds eps.
int CeilEps(double x, double eps);

// Comma text of a string list: items with blanks, commas or quotes are double-quoted with
// inner quotes doubled; reading also splits at blanks outside quotes and stops at a NUL.
QString StringsToCommaText(const QStringList &items);
QStringList CommaTextToStrings(const QString &text);
// Integers joined by "," without blanks.
QString IntArrayToStr(const QList<int> &values);
// The comma-text items that are 32-bit integers, in order; other items are skipped.
QList<int> StrToIntArray(const QString &text);

// Whole-text wildcard match, ignoring letter case: "*" any run (also empty), "+" one character.
// Both sides go through code page 1251 and are cut to 255 characters first.
bool MatchMask(const QString &text, const QString &mask);

// ---- Time texts -------------------------------------------------------------------------------

// "hh:mm:ss", or "mm:ss" when the hours are 0; every part at least two digits.
QString MSecToTimeStr(std::uint32_t milliseconds);
// Expected total duration in ms from the ticks spent on `done` of `total` steps (tick counters
// wrap at 2^32). Nothing done yet gives 0.
std::int64_t EstimateTotalMs(std::uint32_t startTick, std::uint32_t currentTick, std::int64_t done,
                             std::int64_t total);
QString FormatTotalTime(std::uint32_t startTick, std::uint32_t currentTick, std::int64_t done,
                        std::int64_t total);
// Estimated time still to go; never below 0.
QString FormatRemainingTime(std::uint32_t startTick, std::uint32_t currentTick, std::int64_t done,
                            std::int64_t total);

// ---- Colours ----------------------------------------------------------------------------------

// Colour of value on the scale between minValue and maxValue, mixed in linear light. A value
// that gives no position (NaN, or maxValue = minValue) takes the high end. Empty scale: assertion.
TColor InterpolateColor(const TArrayOfColor &colors, double minValue, double maxValue, double value);
// Black on light colours, white on dark ones.
TColor ContrastTextColor(TColor color);

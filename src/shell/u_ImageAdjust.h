#pragma once
// The pictures of disabled commands: the enabled picture made grey, paler and half transparent
// by a brightness/contrast level table (the look of the old tool bars, kept by users' habit).
#include <QImage>
#include <array>
#include <cstdint>

using TLevelTable = std::array<std::uint8_t, 256>;

// Entry i is the straight line through (a, b) and (d, c) at i, clamped to 0..255.
void FillLevelTable(TLevelTable &table, double a, double b, double c, double d);
// Fills the table for a contrast and brightness (each -1..1); returns whether it changes anything.
bool BrightnessContrastTable(TLevelTable &table, double contrast, double brightness);

// The adjusted copy of a picture (any format; the result is premultiplied ARGB32). A null picture
// gives a null result.
QImage MakeAdjustedImage(const QImage &source, double alphaFactor, double greyFactor, double contrast,
                         double brightness);
// The disabled look used for every command picture.
QImage MakeDisabledImage(const QImage &source);

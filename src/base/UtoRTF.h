#pragma once
// RTF fragment builders of the calculation reports. Fragments are Unicode texts with the control
// words as written; a "string stream" S is a QByteArray that holds the document in code page 1251
// (the header declares it), characters outside it written as "\uN?". Parameters named Format,
// Align, Font and Size are control words without their backslash ("ql\b", "f1", "fs24").
// Text parameters may carry control words ("Параметр\cell"); text typed by a user goes through
// RtfEscape before it is put into a fragment.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtAlgorithms>

#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

class QImage;

// "\", "{" and "}" of user text escaped so that it cannot change the document's structure.
QString RtfEscape(const QString &Text);
// The fragment in code page 1251; characters outside it become "\uN?" (N the signed UTF-16 unit).
QByteArray RtfEncode(const QString &Text);

void WriteRtfHeader(QByteArray &S, bool OneAndHalf);
// Marks the cell paragraphs of the document's tables "\intbl" and opens their row definitions with
// "\trowd", so that every reader lays them out as tables; what is marked already stays as it is.
void RtfMarkTableCells(QByteArray &S);
// What every finished document gets so that readers other than Word show it whole: the table
// cells marked as above and the equation fields given a plain result (u_RtfEq.h).
void RtfPrepareForReaders(QByteArray &S);
// Closes the document, prepared as above.
void WriteRtfEnd(QByteArray &S);
void WriteRtfString(QByteArray &S, const QString &Text);

QString RtfParagraph(const QString &Text, const QString &Format, const QString &Font, const QString &Size,
                     bool OneAndHalf = false);
void WriteRtfParagraph(const QString &Text, const QString &Format, const QString &Font, const QString &Size,
                       QByteArray &S, bool OneAndHalf = false);
QString RtfEmptyLine();
void WriteRtfEmptyLines(int N, QByteArray &S);
QString RtfSub(const QString &Text);

// Value as mantissa and power-of-ten texts ("1,5" and "-5" for 0.000015 in a Russian locale).
void FloatToMantExp(double Value, const QString &Format, QString &Mant, QString &Exp);
// Mantissa + "·10" + raised exponent, or the plain number when there is no exponent.
QString FloatToRtfSci(double Value, const QString &Format = QString());

QString RtfHyperlink(const QString &Display, const QString &Bookmark, const QString &Format,
                     const QString &Font, const QString &Size);
QString RtfEqParagraph(const QString &Formula, const QString &Format, const QString &Font,
                       const QString &Size);

// The closing definition of one bordered table row. Widths holds a percentage per cell (0 or
// missing: the cell shares the rest of TotalWidth twips).
QString RtfTableRow(int CellCount, int Border, const QList<quint8> &Widths, int TotalWidth,
                    bool Centred = false);
void WriteRtfTableRow(int CellCount, int Border, const QList<quint8> &Widths, int TotalWidth, QByteArray &S,
                      bool Centred = false);
// The cells' widths (twips) RtfTableRow gives a row of those arguments.
std::vector<int> RtfCellWidths(int CellCount, const QList<quint8> &Widths, int TotalWidth);
// The same with the cells' widths in twips, as given; a Gap of 0 or more sets the cell margins
// (each side, twips) for every reader, else the row keeps the usual ones. Left: where the row
// starts, in twips from the margin; the cells follow from there.
QString RtfTableRowOfWidths(const std::vector<int> &Widths, int Border, bool Centred = false, int Gap = -1,
                            int Left = 0);
// The same with vertical merges (FirstMerged, Merged) and cells joined with their predecessor (JoinNext).
QString RtfTableRowMerged(int CellCount, int Border, const QList<quint8> &Widths,
                          const QList<bool> &FirstMerged, const QList<bool> &Merged,
                          const QList<bool> &JoinNext, int TotalWidth, bool Centred = false);
// One cell definition with all four borders and the cell's right edge.
QString RtfCellDef(int Border, int RightEdge);

// The display size in twips of a picture of Width x Height pixels: as large as fits 8500 x 13000
// twips with its proportions kept.
void RtfPictureGoalSize(int Width, int Height, int &GoalWidth, int &GoalHeight);
// The width of that box: the widest a report picture is shown.
constexpr int RtfPictureMaxWidth = 8500;
// The display size of a picture shown at its own size (96 pixels an inch, as a word processor shows
// one given none), made smaller with its proportions kept where it is wider than MaxWidth twips.
void RtfPictureSizeWithin(int Width, int Height, int MaxWidth, int &GoalWidth, int &GoalHeight);
// The picture as a PNG file (the pixels read back are the picture's); raises EQvError when it
// cannot be written.
QByteArray ImageToPng(const QImage &Image);
// Png holds the bytes of a PNG file; raises EQvError when they are no picture.
QString PngToRtfPict(const QByteArray &Png, bool WithGoal);
QString BitmapToRtfPict(const QImage &Bitmap, bool WithGoal);
// With the display size of RtfPictureSizeWithin.
QString BitmapToRtfPictWithin(const QImage &Bitmap, int MaxWidth);
// The picture drawn onto a white bitmap of its size, with display size.
QString GraphicToRtfPict(const QImage &Graphic);
void WriteGraphicToRtf(const QImage &Graphic, QByteArray &S);
// A centred paragraph holding the picture with display size.
void WritePngParagraph(const QByteArray &Png, QByteArray &S);
void WriteBitmapScaledToRtf(const QImage &Bitmap, quint8 PercentX, quint8 PercentY, QByteArray &S);

// The non-empty pages joined by "\page " in a landscape A4 section; empty when all are empty.
QString RtfLandscapeSection(const QStringList &Pages);
// The widest a picture of such a section is shown: its page less the widest margins a reader gives
// it (RTF's default 1800 twips a side).
constexpr int RtfLandscapePictureMaxWidth = 16840 - 2 * 1800;

namespace rtf_detail {
// The document header up to "\pard", with the generator group and the left margin of the kind.
QString DocumentHeader(const QString &Generator, int LeftMargin);
// The first backslash or brace of Data[From, End), End when none: what scanners of a document's
// groups and control words pass over text and picture data with. Inline: a large report has
// millions of them.
inline qsizetype NextControlOrBrace(const char *Data, qsizetype From, qsizetype End)
{
#ifdef __SSE2__
    // Sixteen bytes at a time: a floor picture's data runs to megabytes without one.
    const __m128i backslash = _mm_set1_epi8('\\'), open = _mm_set1_epi8('{'), close = _mm_set1_epi8('}');
    while (End - From >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(Data + From));
        const __m128i found =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, backslash), _mm_cmpeq_epi8(bytes, open)),
                         _mm_cmpeq_epi8(bytes, close));
        const int mask = _mm_movemask_epi8(found);
        if (mask != 0)
            return From + qCountTrailingZeroBits(quint32(mask));
        From += 16;
    }
#endif
    while (From < End && Data[From] != '\\' && Data[From] != '{' && Data[From] != '}')
        ++From;
    return From;
}
} // namespace rtf_detail

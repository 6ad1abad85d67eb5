/*
 * Turns text, tables, formulas and pictures into RTF. Functions that return a QString give Unicode
 * markup, which the text writers pass through RtfEncode and append to a byte array; pictures go in
 * as PNG data in hexadecimal. A document starts with WriteRtfHeader, which empties the array and
 * opens the outer group, and ends with WriteRtfEnd, which reworks the finished body and closes
 * that group. Text parameters are inserted as markup, so literal text has to go through RtfEscape
 * first.
 */
#include "base/UtoRTF.h"

#include "base/FloatUtils.h"
#include "base/u_Cp1251.h"
#include "base/u_Errors.h"
#include "base/u_RtfEq.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QStringBuilder>
#include <QtAlgorithms>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <zlib.h>

namespace {

// Header items that both document kinds share, as written by the word processor the reports
// were first made with. The text of the reports is set in font 1, which that table left out (the
// word processor fell back to its default font, other programs to a sans font of their own), so
// font 1 is named Times New Roman too.
const char *const HeaderStart =
    R"({\rtf1\ansi\ansicpg1251\uc1\deff0\stshfdbch37\stshfloch37\stshfhich37\stshfbi37\deflang1049\deflangfe1049)";
const char *const FontTable =
    R"({\fonttbl{\f0\froman\fcharset204\fprq2{\*\panose 02020603050405020304}Times New Roman;}{\f1\froman\fcharset204\fprq2 Times New Roman;}{\f37\froman\fcharset204\fprq2{\*\panose 00000000000000000000};}{\f83\froman\fcharset0\fprq2 Times New Roman;}{\f81\froman\fcharset238\fprq2 Times New Roman CE;}{\f84\froman\fcharset161\fprq2 Times New Roman Greek;}{\f85\froman\fcharset162\fprq2 Times New Roman Tur;}{\f86\froman\fcharset177\fprq2 Times New Roman (Hebrew);}{\f87\froman\fcharset178\fprq2 Times New Roman (Arabic);}{\f88\froman\fcharset186\fprq2 Times New Roman Baltic;}{\f89\froman\fcharset163\fprq2 Times New Roman (Vietnamese);}})";
// The empty entry before the first semicolon is colour 0, the reader's automatic colour, so black
// is colour 1.
const char *const ColorTable =
    R"({\colortbl;\red0\green0\blue0;\red0\green0\blue255;\red0\green255\blue255;\red0\green255\blue0;\red255\green0\blue255;\red255\green0\blue0;\red255\green255\blue0;\red255\green255\blue255;\red0\green0\blue128;\red0\green128\blue128;\red0\green128\blue0;\red128\green0\blue128;\red128\green0\blue0;\red128\green128\blue0;\red128\green128\blue128;\red192\green192\blue192;})";
const char *const StyleSheet =
    R"({\stylesheet{\ql \li0\ri0\widctlpar\aspalpha\aspnum\faauto\adjustright\rin0\lin0\itap0 \fs24\lang1049\langfe1049\cgrid\langnp1049\langfenp1049 \snext0 Normal;}{\*\cs10 \additive \ssemihidden Default Paragraph Font;}{\*\ts11\tsrowd\trftsWidthB3\trpaddl108\trpaddr108\trpaddfl3\trpaddft3\trpaddfb3\trpaddfr3\trcbpat1\trcfpat1\tscellwidthfts0\tsvertalt\tsbrdrt\tsbrdrl\tsbrdrb\tsbrdrr\tsbrdrdgl\tsbrdrdgr\tsbrdrh\tsbrdrv\ql \li0\ri0\widctlpar\aspalpha\aspnum\faauto\adjustright\rin0\lin0\itap0 \fs20\lang1024\langfe1024\cgrid\langnp1024\langfenp1024 \snext11 \ssemihidden Normal Table;}})";
const char *const RsidTable = R"({\*\rsidtbl \rsid1\rsid15864250})";
const char *const AuthorName = "Quorvantile";
// Everything of the document settings after the left margin.
const char *const DocumentSettings =
    R"(\margr850\margt1134\margb1134\widowctrl\ftnbj\aenddoc\noxlattoyen\expshrtn\noultrlspc\dntblnsbdb\nospaceforul\hyphcaps0\horzdoc\dghspace120\dgvspace120\dghorigin1701\dgvorigin1984\dghshow0\dgvshow3\jcompress\viewkind1\viewscale100\nolnhtadjtbl\rsidroot15864250 \fet0\sectd\linex0\sectdefaultcl\sftnbj )";
const char *const ListLevels =
    R"({\*\pnseclvl1\pnucrm\pnstart1\pnindent720\pnhang {\pntxta .}}{\*\pnseclvl2\pnucltr\pnstart1\pnindent720\pnhang {\pntxta .}}{\*\pnseclvl3\pndec\pnstart1\pnindent720\pnhang {\pntxta .}}{\*\pnseclvl4\pnlcltr\pnstart1\pnindent720\pnhang {\pntxta )}}{\*\pnseclvl5\pndec\pnstart1\pnindent720\pnhang {\pntxtb (}{\pntxta )}}{\*\pnseclvl6\pnlcltr\pnstart1\pnindent720\pnhang {\pntxtb (}{\pntxta )}}{\*\pnseclvl7\pnlcrm\pnstart1\pnindent720\pnhang {\pntxtb (}{\pntxta )}}{\*\pnseclvl8\pnlcltr\pnstart1\pnindent720\pnhang {\pntxtb (}{\pntxta )}}{\*\pnseclvl9\pnlcrm\pnstart1\pnindent720\pnhang {\pntxtb (}{\pntxta )}})";

// The bytes as upper-case hexadecimal text at the end of S, without a copy of the text: a floor
// picture runs to megabytes.
void AppendUpperHex(QByteArray &S, const QByteArray &Bytes)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    const qsizetype start = S.size();
    // Growing to at least twice the capacity keeps a run of pictures from copying the whole
    // document each time. With capacity 1000, 900 bytes used and 300 to add, 1500 are needed and
    // 2000 are reserved.
    if (S.capacity() < start + 2 * Bytes.size())
        S.reserve(std::max(start + 2 * Bytes.size(), 2 * S.capacity()));
    S.resize(start + 2 * Bytes.size());
    // Taken after the resize, which may move the text.
    char *out = S.data() + start;
    for (const char byte : Bytes) {
        // Plain char may be signed, and a byte such as 0xE9 would then give a negative index. As
        // unsigned it yields "E" and "9".
        const auto b = static_cast<unsigned char>(byte);
        *out++ = digits[b >> 4];
        *out++ = digits[b & 0xF];
    }
}

QString Hex(const QByteArray &Bytes)
{
    return QString::fromLatin1(Bytes.toHex().toUpper());
}

void PngPutU32(QByteArray &Out, quint32 V)
{
    // Most significant byte first, as PNG requires: 1418 (0x58A) goes out as 00 00 05 8A.
    const char b[4] = {char(V >> 24), char(V >> 16), char(V >> 8), char(V)};
    Out.append(b, 4);
}

// Closes the chunk opened at AtHead (PngOpenChunk) whose data follows it to the end of Out: its
// length goes in, its check sum after it.
void PngCloseChunk(QByteArray &Out, qsizetype AtHead)
{
    // The 8 bytes taken off are the length field and the chunk type, which the length does not
    // count. An IHDR chunk spans 21 bytes here and gets the length 13.
    const qsizetype size = Out.size() - AtHead - 8;
    const quint32 n = quint32(size);
    Out[AtHead] = char(n >> 24);
    Out[AtHead + 1] = char(n >> 16);
    Out[AtHead + 2] = char(n >> 8);
    Out[AtHead + 3] = char(n);
    // The sum covers the type and the data but not the length, hence the start at AtHead + 4 and
    // the size + 4 bytes.
    const uLong crc = crc32(crc32(0L, Z_NULL, 0),
                            reinterpret_cast<const Bytef *>(Out.constData() + AtHead + 4), uInt(size + 4));
    PngPutU32(Out, quint32(crc));
}

// Starts a chunk with a zero length that PngCloseChunk overwrites once the data is known. The
// result is an index, not a pointer, because Out may move as it grows.
qsizetype PngOpenChunk(QByteArray &Out, const char *Type)
{
    const qsizetype at = Out.size();
    PngPutU32(Out, 0);
    Out.append(Type, 4);
    return at;
}

// Pictures of 32-bit pixels (charts, plans, fields) written without the general encoder's search
// for the best row filter and with the fastest compression: a report carries many of them and that
// search took most of its time. Opaque pictures are stored as RGB. The pixels read back are the
// same; the file is a few per cent larger. Empty when the picture is not of that kind.
QByteArray FastPng(const QImage &Image)
{
    const QImage::Format format = Image.format();
    if (Image.isNull() || (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
                           format != QImage::Format_ARGB32_Premultiplied))
        return {};
    // Whatever else the general encoder would store (texts, a colour space) stays its job.
    if (!Image.textKeys().isEmpty() || Image.colorSpace().isValid())
        return {};
    const int w = Image.width(), h = Image.height();
    bool opaque = format == QImage::Format_RGB32;
    if (!opaque) {
        // Looks for the first pixel that is not fully opaque. The break leaves only the row; the
        // outer condition on opaque ends the scan.
        opaque = true;
        for (int y = 0; y < h && opaque; ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(Image.constScanLine(y));
            for (int x = 0; x < w; ++x)
                if (qAlpha(line[x]) != 255) {
                    opaque = false;
                    break;
                }
        }
    }
    // PNG stores colours not multiplied by alpha, so premultiplied pixels are converted. In an
    // opaque picture both forms are equal and the conversion is spared.
    const QImage source =
        opaque || format == QImage::Format_ARGB32 ? Image : Image.convertToFormat(QImage::Format_ARGB32);
    const int channels = opaque ? 3 : 4;
    // Each row is preceded by one byte naming its filter: 100 opaque pixels take 301 bytes.
    const size_t rowBytes = 1 + size_t(w) * size_t(channels);

    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    qsizetype at = PngOpenChunk(out, "IHDR");
    PngPutU32(out, quint32(w));
    PngPutU32(out, quint32(h));
    out.append(char(8));              // bits per sample
    out.append(char(opaque ? 2 : 6)); // RGB or RGBA
    out.append(3, char(0));           // deflate, the five filters, no interlace
    PngCloseChunk(out, at);
    // The resolution chunk has to stand before the picture data. It is left out when neither
    // direction has a resolution.
    if (Image.dotsPerMeterX() > 0 || Image.dotsPerMeterY() > 0) {
        at = PngOpenChunk(out, "pHYs");
        PngPutU32(out, quint32(std::max(0, Image.dotsPerMeterX())));
        PngPutU32(out, quint32(std::max(0, Image.dotsPerMeterY())));
        out.append(char(1)); // per metre
        PngCloseChunk(out, at);
    }

    // Zeroed so that zlib uses its own memory functions.
    z_stream z{};
    if (deflateInit(&z, Z_BEST_SPEED) != Z_OK)
        throw EQvError(QStringLiteral("Не удалось преобразовать рисунок в PNG"));
    at = PngOpenChunk(out, "IDAT");
    std::vector<uchar> row(rowBytes);
    row[0] = 0; // no filter
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    // Runs deflate until it leaves room in the output buffer. A buffer filled to the brim may mean
    // that more output is waiting; once room is left, the input has been consumed and the row can
    // be overwritten.
    const auto pump = [&](int AFlush) {
        do {
            z.next_out = reinterpret_cast<Bytef *>(buffer.data());
            z.avail_out = uInt(buffer.size());
            deflate(&z, AFlush);
            out.append(buffer.constData(), buffer.size() - qsizetype(z.avail_out));
        } while (z.avail_out == 0);
    };
    for (int y = 0; y < h; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        uchar *o = row.data() + 1;
        for (int x = 0; x < w; ++x) {
            // Taken apart by channel, so the bytes go out as red, green, blue whatever the byte
            // order of the machine.
            const QRgb c = line[x];
            *o++ = uchar(qRed(c));
            *o++ = uchar(qGreen(c));
            *o++ = uchar(qBlue(c));
            if (!opaque)
                *o++ = uchar(qAlpha(c));
        }
        z.next_in = row.data();
        z.avail_in = uInt(rowBytes);
        pump(Z_NO_FLUSH);
    }
    // No input is left here; this call drains what deflate still holds and writes the end of the
    // compressed stream. Only then can the chunk be closed, as its length and sum cover all of
    // these bytes.
    pump(Z_FINISH);
    deflateEnd(&z);
    PngCloseChunk(out, at);
    // An end chunk has no data, so it is opened and closed at once with length 0.
    PngCloseChunk(out, PngOpenChunk(out, "IEND"));
    return out;
}

} // namespace

// Tries FastPng first and takes its empty result as "not my kind of picture", leaving the rest to
// Qt's encoder. A null image fails there as well and ends in EQvError.
QByteArray ImageToPng(const QImage &Image)
{
    QByteArray png = FastPng(Image);
    if (!png.isEmpty())
        return png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!Image.save(&buffer, "PNG"))
        throw EQvError(QStringLiteral("Не удалось преобразовать рисунок в PNG"));
    return png;
}

namespace {

// Asks the reader for the size alone, without decoding the picture. Data that is not a readable
// PNG raises EQvError, so no picture group is begun for it.
QSize PngSize(const QByteArray &Png)
{
    QBuffer buffer;
    buffer.setData(Png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "PNG");
    const QSize size = reader.size();
    if (!size.isValid())
        throw EQvError(QStringLiteral("Неверный рисунок PNG"));
    return size;
}

// The picture data follows the control words as hexadecimal text. "\bin" would announce raw bytes,
// and a reader that honours it (LibreOffice) refuses the whole document.
// AMaxWidth: 0 for no display size, -1 for the one of RtfPictureGoalSize, else the one of
// RtfPictureSizeWithin.
QString PictHead(const QByteArray &Png, int AMaxWidth)
{
    // The head leaves its group open and ends with a space that closes the last control word. The
    // caller adds the hexadecimal data and the closing brace.
    const QSize size = PngSize(Png);
    if (AMaxWidth == 0)
        return QStringLiteral("{\\pict\\pngblip\\picw%1\\pich%2 ").arg(size.width()).arg(size.height());
    int goalWidth = 0, goalHeight = 0;
    if (AMaxWidth < 0)
        RtfPictureGoalSize(size.width(), size.height(), goalWidth, goalHeight);
    else
        RtfPictureSizeWithin(size.width(), size.height(), AMaxWidth, goalWidth, goalHeight);
    return QStringLiteral("{\\pict\\pngblip\\picw%1\\pich%2\\picwgoal%3\\pichgoal%4 ")
        .arg(size.width())
        .arg(size.height())
        .arg(goalWidth)
        .arg(goalHeight);
}

QImage OnWhiteBitmap(const QImage &Graphic)
{
    QImage bitmap(Graphic.size(), QImage::Format_RGB32);
    // A new image has undefined pixels. The white shows wherever the picture is transparent, and
    // the opaque result lets FastPng store three channels instead of four.
    bitmap.fill(Qt::white);
    QPainter painter(&bitmap);
    painter.drawImage(0, 0, Graphic);
    painter.end();
    return bitmap;
}

// Turns percentages into widths; cells with a zero or missing percentage share what is left
// equally. Four cells with {50, 0, 20} in 10000 get 5000, 1500, 2000 and 1500. Percentages beyond
// the cell count are ignored, and a negative count gives no cells.
QList<int> CellWidths(int CellCount, const QList<quint8> &Widths, int TotalWidth)
{
    QList<int> widths(qMax(CellCount, 0), 0);
    int given = 0, givenCount = 0;
    for (int i = 0; i < widths.size() && i < Widths.size(); ++i)
        if (Widths[i] > 0) {
            widths[i] = int(Round(double(TotalWidth) * Widths[i] / 100.0));
            given += widths[i];
            ++givenCount;
        }
    if (givenCount < widths.size()) {
        // The share is rounded, so the sum can miss TotalWidth slightly: three equal cells in
        // 10000 get 3333 each, 9999 together.
        const int shared = int(Round(double(TotalWidth - given) / double(widths.size() - givenCount)));
        for (int i = 0; i < widths.size(); ++i)
            if (i >= Widths.size() || Widths[i] == 0)
                widths[i] = shared;
    }
    return widths;
}

// Opens the row group; the caller adds the cell definitions and closes it after "\row". The group
// has to begin with "\trq" or "\trb", since RtfMarkTableCells knows a row by these first letters.
QString RowStart(int Border, bool Centred)
{
    return QStringLiteral("{") + (Centred ? QStringLiteral("\\trqc") : QString()) +
           QStringLiteral(
               "\\trbrdrt\\brdrs\\brdrw%1\\trautofit1\\trpaddl28\\trpaddr108\\trpaddfl3\\trpaddfr3")
               .arg(Border);
}

// An index outside the list counts as false, so callers may pass lists shorter than the row.
bool Flag(const QList<bool> &Flags, qsizetype Index)
{
    return Index >= 0 && Index < Flags.size() && Flags[Index];
}

} // namespace

// The outer group stays open for the whole document. The text ends in "\pard" with no delimiter,
// so whatever follows must begin with a control word or a space. Generator goes in as markup,
// without escaping.
QString rtf_detail::DocumentHeader(const QString &Generator, int LeftMargin)
{
    const QString name = RtfEscape(QString::fromLatin1(AuthorName));
    const QString info =
        QStringLiteral("{\\info{\\author ") + name + QStringLiteral("}{\\operator ") + name +
        QStringLiteral(
            "}{\\creatim\\yr2007\\mo7\\dy10\\hr19\\min34}{\\revtim\\yr2007\\mo7\\dy10\\hr19\\min34}"
            "{\\version2}{\\edmins0}{\\nofpages1}{\\nofwords1}{\\nofchars12}{\\*\\company ") +
        name + QStringLiteral("}{\\nofcharsws12}{\\vern16437}}");
    return QString::fromLatin1(HeaderStart) + QString::fromLatin1(FontTable) +
           QString::fromLatin1(ColorTable) + QString::fromLatin1(StyleSheet) +
           QString::fromLatin1(RsidTable) + QStringLiteral("{\\*\\generator ") + Generator +
           QStringLiteral(";}") + info + QStringLiteral("\\margl") + QString::number(LeftMargin) +
           QString::fromLatin1(DocumentSettings) + QString::fromLatin1(ListLevels) + QStringLiteral("\\pard");
}

// Puts a backslash before the three characters that have a meaning in RTF: "a{b}" becomes
// "a\{b\}". Apply it once, to plain text only; applied to markup it would turn control words into
// visible text. Line breaks and tabs pass unchanged.
QString RtfEscape(const QString &Text)
{
    QString result;
    result.reserve(Text.size());
    for (const QChar c : Text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}'))
            result += QLatin1Char('\\');
        result += c;
    }
    return result;
}

QByteArray RtfEncode(const QString &Text)
{
    const unsigned char *const codes = Cp1251CodeTable();
    QByteArray result;
    result.reserve(Text.size());
    for (const QChar c : Text) {
        // Zero in the table marks a character the code page lacks, so the real character 0 needs
        // its own test below.
        const unsigned char code = codes[c.unicode()];
        if (code != 0 || c.unicode() == 0)
            result += char(code);
        else
            result += "\\u" + QByteArray::number(qint16(c.unicode())) + '?';
    }
    return result;
}

void WriteRtfHeader(QByteArray &S, bool OneAndHalf)
{
    // Whatever the array held is dropped, so the header has to be written before any content.
    S.clear();
    // The left margin of 1418 twips is about 2.5 cm.
    QString text = rtf_detail::DocumentHeader(QStringLiteral("ovindra"), 1418);
    if (OneAndHalf)
        text += QStringLiteral("\\sl360\\slmult1");
    // The space at the end closes the last control word; without it the first letters of the text
    // would be read as part of it.
    text += QStringLiteral("\\plain \\ql \\li0\\ri0\\nowidctlpar\\faauto\\rin0\\lin0\\itap0"
                           "\\fs24\\lang1049\\langfe1049\\cgrid\\langnp1049\\langfenp1049 ");
    S += RtfEncode(text);
}

void RtfMarkTableCells(QByteArray &S)
{
    // A cell paragraph is a "{\pard ...\cell}" group; the row group that follows it starts
    // with "\trq" or "\trb". Word lays such rows out as they are; LibreOffice wants the cell
    // paragraphs marked "\intbl" and the row definition opened with "\trowd".
    struct TGroup {
        // Stays -1 for groups that are not paragraphs.
        qsizetype PardEnd = -1; // just after "{\pard" of a paragraph group
        bool HasCell = false;
        bool HasIntbl = false;
    };
    // The groups open at the current position, innermost last. Insertions are only collected
    // during the scan and made in one pass afterwards, so positions in S stay valid meanwhile.
    std::vector<TGroup> groups;
    std::vector<std::pair<qsizetype, const char *>> inserts;
    const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    // Finds the innermost open paragraph group, so a "\cell" inside a nested formatting group
    // counts for the paragraph around it. The pointer is valid only until groups changes.
    const auto paragraph = [&groups]() -> TGroup * {
        for (auto it = groups.rbegin(); it != groups.rend(); ++it)
            if (it->PardEnd >= 0)
                return &*it;
        return nullptr;
    };
    // Read through a pointer: indexing the array itself would check for sharing at every byte of
    // a document of tens of megabytes.
    const char *const data = S.constData();
    const qsizetype n = S.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Text and picture data hold nothing to mark: on to the next control word or brace.
        i = rtf_detail::NextControlOrBrace(data, i, n);
        if (i >= n)
            break;
        const char c = data[i];
        if (c == '\\') {
            if (i + 1 < n && isLetter(data[i + 1])) {
                qsizetype end = i + 1;
                while (end < n && isLetter(data[end]))
                    ++end;
                // The length is compared along with the letters, or "\cellx" of a row definition
                // would pass for "\cell".
                const qsizetype length = end - i - 1;
                const bool cell = length == 4 && std::memcmp(data + i + 1, "cell", 4) == 0;
                const bool intbl = length == 5 && std::memcmp(data + i + 1, "intbl", 5) == 0;
                if (cell || intbl)
                    if (TGroup *g = paragraph())
                        (cell ? g->HasCell : g->HasIntbl) = true;
                // Stops on the last letter, as the loop itself steps on.
                i = end - 1;
            } else if (i + 1 < n && data[i + 1] == '\'') {
                // Skips the apostrophe and both hexadecimal digits of a character code.
                i += 3;
            } else {
                // Skips the character after the backslash, so an escaped brace neither opens nor
                // closes a group.
                ++i;
            }
        } else if (c == '{') {
            TGroup g;
            // The bytes left are checked before each comparison, so a brace near the end of S
            // never causes a read beyond it.
            const qsizetype left = n - i - 1; // after the brace
            const char *next = data + i + 1;
            if (left >= 5 && std::memcmp(next, "\\pard", 5) == 0 && (left < 6 || !isLetter(next[5])))
                g.PardEnd = i + 6;
            else if (left >= 4 && (std::memcmp(next, "\\trq", 4) == 0 || std::memcmp(next, "\\trb", 4) == 0))
                inserts.emplace_back(i + 1, "\\trowd");
            groups.push_back(g);
        } else if (c == '}' && !groups.empty()) {
            // A paragraph is judged when it closes, after everything in it has been seen. One that
            // already has "\intbl" is left alone, and a row that begins with "\trowd" no longer
            // matches above, so a second run changes nothing.
            const TGroup g = groups.back();
            groups.pop_back();
            if (g.PardEnd >= 0 && g.HasCell && !g.HasIntbl)
                inserts.emplace_back(g.PardEnd, "\\intbl");
        }
    }
    if (inserts.empty())
        return;
    // Paragraph marks are recorded at the closing brace, so an outer paragraph at 10 comes after
    // an inner one at 50. The splicing below needs ascending positions.
    std::sort(inserts.begin(), inserts.end());
    QByteArray result;
    // Both inserted words are six characters long, so the reserved size is exact.
    result.reserve(n + qsizetype(inserts.size()) * 6);
    qsizetype from = 0;
    for (const auto &[at, text] : inserts) {
        result.append(data + from, at - from);
        result.append(text);
        from = at;
    }
    result.append(data + from, n - from);
    // Only now may S be replaced, because data pointed into its old contents.
    S = std::move(result);
}

void RtfPrepareForReaders(QByteArray &S)
{
    RtfMarkTableCells(S);
    RtfAddEqFieldResults(S);
}

// Call it once, after all content. The marking runs over the body while the document group is
// still open, and the brace then closes the group begun by WriteRtfHeader.
void WriteRtfEnd(QByteArray &S)
{
    RtfPrepareForReaders(S);
    S += '}';
}

void WriteRtfString(QByteArray &S, const QString &Text)
{
    S += RtfEncode(Text);
}

// Format, Size and Font are control words without their leading backslash: "qc", "fs24" and "f1"
// give "{\pard\qc\fs24\f1 Text}". Text is markup and has to bring its own "\par" or "\cell", as
// none is added here.
QString RtfParagraph(const QString &Text, const QString &Format, const QString &Font, const QString &Size,
                     bool OneAndHalf)
{
    // Sized once: a large report builds hundreds of thousands of paragraphs.
    const QLatin1String pard("{\\pard"), oneAndHalf("\\sl360\\slmult1");
    // The 2 stands for the space before the text and the closing brace; each part that is present
    // adds one more for its backslash.
    qsizetype size = pard.size() + (OneAndHalf ? oneAndHalf.size() : 0) + Text.size() + 2;
    for (const QString *part : {&Format, &Size, &Font})
        if (!part->isEmpty())
            size += 1 + part->size();
    QString result;
    result.reserve(size);
    result += pard;
    if (OneAndHalf)
        result += oneAndHalf;
    // Empty parts are skipped, since a lone backslash would join with the character after it.
    for (const QString *part : {&Format, &Size, &Font})
        if (!part->isEmpty()) {
            result += QLatin1Char('\\');
            result += *part;
        }
    result += QLatin1Char(' ');
    result += Text;
    result += QLatin1Char('}');
    return result;
}

void WriteRtfParagraph(const QString &Text, const QString &Format, const QString &Font, const QString &Size,
                       QByteArray &S, bool OneAndHalf)
{
    S += RtfEncode(RtfParagraph(Text, Format, Font, Size, OneAndHalf));
}

QString RtfEmptyLine()
{
    return QStringLiteral("{\\lang1\\langfe1\\langnp1\\insrsid1\\fs20\\f1 \\par}");
}

void WriteRtfEmptyLines(int N, QByteArray &S)
{
    // Encoded once and repeated; an N of zero or less adds nothing.
    const QByteArray line = RtfEncode(RtfEmptyLine());
    for (int i = 0; i < N; ++i)
        S += line;
}

QString RtfSub(const QString &Text)
{
    return QStringLiteral("{\\sub ") + Text + QLatin1Char('}');
}

// The "\l" switch makes the link lead to a bookmark within the document. Unlike in RtfParagraph,
// Size, Format and Font must not be empty, because each gets its backslash unconditionally.
QString RtfHyperlink(const QString &Display, const QString &Bookmark, const QString &Format,
                     const QString &Font, const QString &Size)
{
    return QStringLiteral("{\\field{\\*\\fldinst { HYPERLINK  \\\\l \"") + Bookmark +
           QStringLiteral("\" }}{\\fldrslt {\\cs15\\") + Size + QLatin1Char('\\') + Format +
           QLatin1Char('\\') + Font + QLatin1Char(' ') + Display + QStringLiteral("}}}");
}

// Formula is the code of a Word EQ field and is inserted as markup. The field's result group is
// written empty. Format, Size and Font must not be empty here either.
QString RtfEqParagraph(const QString &Formula, const QString &Format, const QString &Font,
                       const QString &Size)
{
    return QStringLiteral("{\\pard\\") % Format % QStringLiteral("{\\field{\\*\\fldinst{\\insrsid1}{\\") %
           Size % QLatin1Char('\\') % Font % QStringLiteral("\\insrsid1 EQ ") % Formula %
           QStringLiteral("}{\\insrsid1}}{\\fldrslt}}{\\lang1\\langfe1\\langnp1\\insrsid1 \\par}}");
}

// RightEdge is the position of the cell's right border in the row, not its width. One call of arg
// replaces all the border placeholders.
QString RtfCellDef(int Border, int RightEdge)
{
    return QStringLiteral(
               "\\clvertalt\\clbrdrt\\brdrs\\brdrw%1\\clbrdrl\\brdrs\\brdrw%1\\clbrdrb\\brdrs\\brdrw%1"
               "\\clbrdrr\\brdrs\\brdrw%1\\cellx%2")
        .arg(Border)
        .arg(RightEdge);
}

std::vector<int> RtfCellWidths(int CellCount, const QList<quint8> &Widths, int TotalWidth)
{
    const QList<int> widths = CellWidths(CellCount, Widths, TotalWidth);
    return std::vector<int>(widths.begin(), widths.end());
}

QString RtfTableRow(int CellCount, int Border, const QList<quint8> &Widths, int TotalWidth, bool Centred)
{
    const QList<int> widths = CellWidths(CellCount, Widths, TotalWidth);
    return RtfTableRowOfWidths(std::vector<int>(widths.begin(), widths.end()), Border, Centred);
}

QString RtfTableRowOfWidths(const std::vector<int> &Widths, int Border, bool Centred, int Gap, int Left)
{
    QString result = RowStart(Border, Centred);
    // A negative Gap keeps the paddings set by RowStart; otherwise the later control words
    // override them.
    if (Gap >= 0)
        result += QStringLiteral("\\trgaph%1\\trpaddl%1\\trpaddr%1").arg(Gap);
    if (Left != 0)
        result += QStringLiteral("\\trleft%1").arg(Left);
    // Adds the widths up to right edges: Left 100 with widths 1000 and 2000 gives edges at 1100
    // and 3100.
    int edge = Left;
    for (const int width : Widths) {
        edge += width;
        result += RtfCellDef(Border, edge);
    }
    return result + QStringLiteral("\\row}");
}

void WriteRtfTableRow(int CellCount, int Border, const QList<quint8> &Widths, int TotalWidth, QByteArray &S,
                      bool Centred)
{
    S += RtfEncode(RtfTableRow(CellCount, Border, Widths, TotalWidth, Centred));
}

QString RtfTableRowMerged(int CellCount, int Border, const QList<quint8> &Widths,
                          const QList<bool> &FirstMerged, const QList<bool> &Merged,
                          const QList<bool> &JoinNext, int TotalWidth, bool Centred)
{
    QString result = RowStart(Border, Centred);
    const QList<int> widths = CellWidths(CellCount, Widths, TotalWidth);
    int edge = 0;
    for (qsizetype k = 0; k < widths.size(); ++k) {
        edge += widths[k];
        // A cell that continues a vertical merge takes precedence over one that starts it, should
        // both flags be set.
        if (Flag(Merged, k))
            result += QStringLiteral("\\clvmrg");
        else if (Flag(FirstMerged, k))
            result += QStringLiteral("\\clvmgf");
        // A set JoinNext flag at k + 1 drops the definition of cell k, so the next definition
        // spans both. Widths 1000, 1000 and 2000 with JoinNext[1] set give two cells ending at
        // 2000 and 4000. The edge is still advanced for a dropped cell, and JoinNext[0] is never
        // read.
        if (!Flag(JoinNext, k + 1))
            result += RtfCellDef(Border, edge);
    }
    return result + QStringLiteral("\\row}");
}

void RtfPictureGoalSize(int Width, int Height, int &GoalWidth, int &GoalHeight)
{
    // Guards the divisions below; an empty picture gets the size 0 by 0.
    if (Width <= 0 || Height <= 0) {
        GoalWidth = 0;
        GoalHeight = 0;
        return;
    }
    // The smaller factor fits the picture into 8500 by 13000 twips with its proportions kept.
    // Small pictures are enlarged too: 850 by 650 pixels have the factors 10 and 20 and become
    // 8500 by 6500.
    const double scale = std::min(13000.0 / Height, 8500.0 / Width);
    GoalWidth = int(Round(Width * scale));
    GoalHeight = int(Round(Height * scale));
}

QString PngToRtfPict(const QByteArray &Png, bool WithGoal)
{
    return PictHead(Png, WithGoal ? -1 : 0) + Hex(Png) + QLatin1Char('}');
}

QString BitmapToRtfPict(const QImage &Bitmap, bool WithGoal)
{
    return PngToRtfPict(ImageToPng(Bitmap), WithGoal);
}

void RtfPictureSizeWithin(int Width, int Height, int MaxWidth, int &GoalWidth, int &GoalHeight)
{
    constexpr double TwipsPerPixel = 15; // 1440 twips an inch at 96 pixels an inch
    // The picture is shrunk to MaxWidth but never enlarged beyond its size at 96 pixels an inch.
    // With MaxWidth 9000, 800 by 400 pixels scale by 11.25 to 9000 by 4500, while a width of 300
    // stays at 4500.
    const double scale = Width > 0 ? std::min(TwipsPerPixel, double(std::max(MaxWidth, 1)) / Width) : 0;
    // Rounded down, so the width cannot pass the limit; the height has no limit and is rounded to
    // nearest.
    GoalWidth = Width > 0 && Height > 0 ? int(std::floor(Width * scale)) : 0;
    GoalHeight = Width > 0 && Height > 0 ? int(Round(Height * scale)) : 0;
}

QString BitmapToRtfPictWithin(const QImage &Bitmap, int MaxWidth)
{
    const QByteArray png = ImageToPng(Bitmap);
    // Kept at 1 or more, because 0 and negative widths select other modes in PictHead.
    return PictHead(png, std::max(MaxWidth, 1)) + Hex(png) + QLatin1Char('}');
}

QString GraphicToRtfPict(const QImage &Graphic)
{
    return BitmapToRtfPict(OnWhiteBitmap(Graphic), true);
}

void WriteGraphicToRtf(const QImage &Graphic, QByteArray &S)
{
    const QByteArray png = ImageToPng(OnWhiteBitmap(Graphic));
    // Gives the same markup as GraphicToRtfPict, but as bytes, which spares the detour of the long
    // hexadecimal text through a QString.
    S += PictHead(png, -1).toLatin1() + png.toHex().toUpper() + '}';
}

// Embeds the PNG bytes as they are, without encoding the picture again, in a centred paragraph of
// its own.
void WritePngParagraph(const QByteArray &Png, QByteArray &S)
{
    S += "{\\pard\\qc";
    S += PictHead(Png, -1).toLatin1();
    AppendUpperHex(S, Png);
    // The first brace closes the picture opened by PictHead, the last one the paragraph.
    S += "}\\par}";
}

void WriteBitmapScaledToRtf(const QImage &Bitmap, quint8 PercentX, quint8 PercentY, QByteArray &S)
{
    S += "{\\pict\\picscalex" + QByteArray::number(PercentX) + "\\picscaley" + QByteArray::number(PercentY) +
         "\\pngblip\\ " + ImageToPng(Bitmap).toHex().toUpper() + '}';
}

QString RtfLandscapeSection(const QStringList &Pages)
{
    // Empty pages are dropped before joining, or each would leave a blank sheet. With nothing
    // left, no section is begun at all.
    QStringList pages;
    for (const QString &page : Pages)
        if (!page.isEmpty())
            pages << page;
    if (pages.isEmpty())
        return QString();
    // The page of 16840 by 11901 twips is A4 on its side. "\page" stands only between pages, and
    // the closing "\sect\sectd" ends the section and resets its properties, so that the following
    // text is not landscape.
    return QStringLiteral("{\\sect\\sectd\\lndscpsxn\\pgwsxn16840\\pghsxn11901 ") +
           pages.join(QStringLiteral("\\page ")) + QStringLiteral("\\sect\\sectd} ");
}

void FloatToMantExp(double Value, const QString &Format, QString &Mant, QString &Exp)
{
    Mant.clear();
    Exp.clear();
    // Tiny and negative values have no meaning in the reports' quantities.
    const double value = Value < 1E-10 ? 0.0 : Value;
    QString format = Format;
    // Without a format the size decides: below 0.001 and above 10000 the value gets an exponent,
    // between them, 10000 included, it is written plainly. Zero falls into the first case.
    if (format.isEmpty())
        format = value < 0.001    ? QStringLiteral("0.###E-")
                 : value <= 10000 ? QStringLiteral("0.#######")
                                  : QStringLiteral("0.####E+");
    // Upper case lets the search find the exponent even if the caller's format has a small "e".
    const QString text = FormatFloat(format, value).toUpper();
    const qsizetype e = text.indexOf(QLatin1Char('E'));
    Mant = e < 0 ? text : text.left(e);
    if (e >= 0) {
        const QString exp = text.mid(e + 1);
        // A zero exponent is left out, so an empty Exp tells the caller that no power of ten is
        // needed. "1.5E-5" splits into "1.5" and "-5".
        if (exp != QLatin1String("0"))
            Exp = exp;
    }
}

// The result is markup and must not go through RtfEscape. The code "\'b7" is the middle dot in
// code page 1251, and the "10" after it is the base of the power.
QString FloatToRtfSci(double Value, const QString &Format)
{
    QString mant, exp;
    FloatToMantExp(Value, Format, mant, exp);
    if (!exp.isEmpty())
        return mant + QStringLiteral("\\'b710{\\super ") + exp + QLatin1Char('}');
    // Without a format, a value that needs no power of ten is formatted again with at most three
    // decimals, where the mantissa could have seven.
    return Format.isEmpty() ? FormatFloat(QStringLiteral("0.###"), Value) : mant;
}

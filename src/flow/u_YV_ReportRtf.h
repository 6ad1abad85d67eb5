#pragma once
// Small RTF pieces shared by the flow report's units.
#include "base/UtoRTF.h"
#include "plan/u_YV_PipeLine.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// A paragraph in the report font: "{\pard\" + align + "\" + size + "\f1 " + text + "}".
inline QString YvPara(const QString &AText, const QString &AAlign, const QString &ASize)
{
    return RtfParagraph(AText, AAlign, QStringLiteral("f1"), ASize);
}

// The closing definition of a table row of n equal cells over 9000 twips. A report repeats a few
// of them thousands of times, so each is built once. GUI thread only.
inline const QString &YvRow(int ACells, int ABorder, bool ACentred = false)
{
    static QHash<quint64, QString> cache;
    const quint64 key =
        (quint64(quint32(ACells)) << 33) | (quint64(quint32(ABorder)) << 1) | (ACentred ? 1 : 0);
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, RtfTableRow(ACells, ABorder, {}, 9000, ACentred));
    return *it;
}

inline QString YvAreaKindName(int AKind)
{
    return TArea::AreaTypeName(AKind);
}

inline QString YvNbsp()
{
    return QString(QChar(0x00A0));
}

// A table of a flow report: its cells equal over Width twips at 10 pt, as the report gives them,
// mended only where a word or a number would be split in its cell or the table would pass the
// page margin (base/RtfColumnFit.h).
struct TYvTable {
    QString Header;                // the header cells as the report writes them, each ended by "\cell"
    std::vector<QStringList> Rows; // plain texts; a row of one text is a caption across the table, bold
    int HeaderBorder = 1;
    int RowBorder = 1;
    bool Centred = false;
    int Width = 9000; // twips
    // Set at the left with cells that took narrow margins, the rows start left of the margin by
    // them (YvTableLeft): for a table in the summary report.
    bool GapLeftOfMargin = false;
};
// Where the rows of a fitted table start, in twips from the margin. A table set at the left whose
// cells took narrow margins starts left of the margin by them: its first text stands at the margin
// in the older layout, its border at the margin in the templates' layout (Word 2013's and
// LibreOffice's), and its right border stays within the text width either way, as the summary
// report's result tables do.
inline int YvTableLeft(int AGap, bool ACentred)
{
    return ACentred || AGap < 0 ? 0 : -AGap;
}
// AFlush, when given, may take the text written so far after each row.
QString YvTableRtf(const TYvTable &ATable, const std::function<void(QString &)> &AFlush = {});
// The flow's segment table with its header and no rows.
TYvTable YvSegmentTable();

#pragma once
// Small RTF pieces shared by the flow report's units.
#include "base/UtoRTF.h"
#include "plan/u_YV_PipeLine.h"

#include <QHash>
#include <QString>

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

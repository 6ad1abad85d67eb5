#pragma once
// Small RTF pieces shared by the flow report's units.
#include "base/UtoRTF.h"
#include "plan/u_YV_PipeLine.h"

#include <QString>

// A paragraph in the report font: "{\pard\" + align + "\" + size + "\f1 " + text + "}".
inline QString YvPara(const QString &AText, const QString &AAlign, const QString &ASize)
{
    return RtfParagraph(AText, AAlign, QStringLiteral("f1"), ASize);
}

// The closing definition of a table row of n equal cells over 9000 twips.
inline QString YvRow(int ACells, int ABorder, bool ACentred = false)
{
    return RtfTableRow(ACells, ABorder, {}, 9000, ACentred);
}

inline QString YvAreaKindName(int AKind)
{
    return TArea::AreaTypeName(AKind);
}

inline QString YvNbsp()
{
    return QString(QChar(0x00A0));
}

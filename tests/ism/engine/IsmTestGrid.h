#pragma once
// Grids drawn as text for the engine tests. One character per cell:
//   ' ' outside (0)   '#' wall (1)   '.' free floor (2)   'n' narrowing (10)
//   '3' '4' '5' '6' flight and ramp edges   's' safe area 0   'e' entry 0
//   'a' 'b' rooms 0 and 1   'D' 'E' doors 0 and 1   'f' flight 0   'r' ramp 1
#include "ism/engine/IsmClasses.h"

#include <QString>
#include <QStringList>

#include <algorithm>

#include <memory>

inline std::uint16_t IsmZoneOfChar(QChar c)
{
    switch (c.unicode()) {
    case '#':
        return IsmZone::Wall;
    case '.':
        return IsmZone::Free;
    case 'n':
        return IsmZone::Narrowing;
    case '3':
    case '4':
    case '5':
    case '6':
        return std::uint16_t(c.unicode() - '0');
    case 's':
        return SafeZone(0);
    case 'e':
        return EntryZone(0);
    case 'a':
        return RoomZone(0);
    case 'b':
        return RoomZone(1);
    case 'D':
        return DoorZone(0);
    case 'E':
        return DoorZone(1);
    case 'f':
        return StairZone(0);
    case 'r':
        return RampZone(1);
    default:
        return IsmZone::Empty;
    }
}

inline std::unique_ptr<TIsmMap> IsmMapFromText(const QStringList &ARows)
{
    const int h = int(ARows.size());
    const int w = int(ARows.first().size());
    auto map = std::make_unique<TIsmMap>(TIsmRect{0, 0, w - 1, h - 1});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            map->SetZoneIndex(x, y, IsmZoneOfChar(ARows[y][x]));
    return map;
}

// Clearances as digits (up to 9), one text row per grid row.
inline QStringList IsmClearanceText(const TIsmMap &AMap)
{
    QStringList rows;
    for (int y = 0; y < AMap.Height(); ++y) {
        QString row;
        for (int x = 0; x < AMap.Width(); ++x)
            row += QChar('0' + std::min<int>(AMap.Clearance(x, y), 9));
        rows << row;
    }
    return rows;
}

// Zones back as text, '?' for a code the legend does not have.
inline QStringList IsmZoneText(const TIsmMap &AMap)
{
    static const QString legend = QStringLiteral(" #.n3456seabDEfr");
    QStringList rows;
    for (int y = 0; y < AMap.Height(); ++y) {
        QString row;
        for (int x = 0; x < AMap.Width(); ++x) {
            QChar c('?');
            for (QChar l : legend)
                if (IsmZoneOfChar(l) == AMap.ZoneIndex(x, y))
                    c = l;
            row += c;
        }
        rows << row;
    }
    return rows;
}

#pragma once
// A timed path point and its list: QtCore only, so the engines can keep person paths too.
#include <QList>
#include <QPoint>

#include <cstdint>

// A point of a person's path with its time in seconds.
struct THPoint {
    int32_t X = 0;
    int32_t Y = 0;
    double T = 0;
};

class THPointList : public QList<THPoint> {
public:
    // Appends the point and answers its index.
    qsizetype Add(const QPoint &APoint, double AT)
    {
        append(THPoint{APoint.x(), APoint.y(), AT});
        return size() - 1;
    }
};

inline QPoint HPointToPoint(const THPoint &P)
{
    return QPoint(P.X, P.Y);
}

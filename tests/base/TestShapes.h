#pragma once
// Outlines the geometry and polygon tests share.
#include <QPoint>
#include <QPolygon>

inline const QPolygon Square10({QPoint(0, 0), QPoint(10, 0), QPoint(10, 10), QPoint(0, 10)});
// An L: the notch is the square (10, 10)-(20, 20).
inline const QPolygon LShape({QPoint(0, 0), QPoint(20, 0), QPoint(20, 10), QPoint(10, 10), QPoint(10, 20),
                              QPoint(0, 20)});

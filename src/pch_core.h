// Precompiled header of qv_core: the base set and the picture classes of QtGui.
#pragma once
#include "pch_base.h"
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QPolygon>
#include <QRect>

/*
 * Paints the selection frames on a transparent image that covers the viewport. Each change
 * notification ends in a full repaint: the size and origin are taken from the scene, the image is
 * cleared, the inherited Draw fills it, and the scene is told whether to show it. Points are
 * converted from picture to screen coordinates on the way.
 */
#include "plan/Select32Utils.h"

#include "base/misc_Geometry.h"
#include "base/u_Errors.h"

#include <QPainter>
#include <QPen>
#include <QPolygonF>

namespace {
const QColor FrameColor = QColor::fromRgba(0xFF0000FFu);

// Dashes of 10 and gaps of 3 screen pixels at a pen width of 2 (Qt counts in pen widths).
QPen FramePen(bool ADashed)
{
    QPen pen(FrameColor, 2);
    pen.setCapStyle(Qt::FlatCap);
    if (ADashed)
        pen.setDashPattern({10.0 / 2, 3.0 / 2});
    return pen;
}

void DrawFigure(QImage &AImage, const QPolygonF &APoints, bool AClosed)
{
    const QRectF box = APoints.boundingRect();
    // The points are already in screen pixels. A straight open border has no width or height and
    // counts as small, but AClosed keeps it dashed.
    const bool small = box.width() < 4 || box.height() < 4;
    QPainter painter(&AImage);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // A small closed figure would vanish between the dashes.
    painter.setPen(FramePen(!(small && AClosed)));
    if (AClosed)
        painter.drawPolygon(APoints);
    else
        painter.drawPolyline(APoints);
}
} // namespace

TSelection32::TSelection32(ISelectionScene *AScene) : FScene(AScene)
{
    QV_ASSERT(AScene != nullptr, "Сцена не задана");
}

void TSelection32::DoChange()
{
    TSelection<QImage>::DoChange();
    Draw();
}

void TSelection32::Draw()
{
    const QSize size = FScene->ViewportSize();
    // An empty viewport still gets a 1 by 1 image, because a QPainter cannot paint on a null one.
    if (FImage.size() != size)
        FImage = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    // Must be set before painting, since ScaleFloatPoint subtracts it.
    FBasePoint = FScene->ViewportOrigin();
    FImage.fill(0);
    FVisible = Draw(FImage);
    FScene->SelectionOverlayChanged(*this, FVisible);
}

QPointF TSelection32::ScaleFloatPoint(const QPointF &APoint) const
{
    const double s = FScene->ViewScale();
    // With origin (100, 50) and scale 2, point (110, 60) becomes (20, 20).
    return QPointF((APoint.x() - FBasePoint.x()) * s, (APoint.y() - FBasePoint.y()) * s);
}

QRectF TSelection32::ScaleFloatRect(const QRect &ARect) const
{
    return QRectF(ScaleFloatPoint(QPointF(ARect.x(), ARect.y())),
                  ScaleFloatPoint(QPointF(RectRight(ARect), RectBottom(ARect))));
}

QRectF TSelection32::ScaleFloatRectPos(const QRect &ARect) const
{
    // Only the centre is scaled: at scale 2 and origin 0, a handle with x 97 and width 6 spans 197
    // to 203.
    const QPointF centre =
        ScaleFloatPoint(QPointF((ARect.x() + RectRight(ARect)) / 2, (ARect.y() + RectBottom(ARect)) / 2));
    return QRectF(centre.x() - ARect.width() / 2.0, centre.y() - ARect.height() / 2.0, ARect.width(),
                  ARect.height());
}

bool TSelection32::DrawFrameRect(QImage &AImage, const QRect &ARect)
{
    QPolygonF corners;
    for (const QPoint &p :
         {QPoint(ARect.x(), ARect.y()), QPoint(RectRight(ARect), ARect.y()),
          QPoint(RectRight(ARect), RectBottom(ARect)), QPoint(ARect.x(), RectBottom(ARect))})
        corners << ScaleFloatPoint(p);
    DrawFigure(AImage, corners, true);
    return true;
}

bool TSelection32::DrawBorder(QImage &AImage, const QPolygon &ABounds, bool AClosed)
{
    QPolygonF points;
    for (const QPoint &p : ABounds)
        points << ScaleFloatPoint(p);
    DrawFigure(AImage, points, AClosed);
    return true;
}

bool TSelection32::DrawHandle(QImage &AImage, const QRect &ARect, bool)
{
    QPainter painter(&AImage);
    painter.fillRect(ScaleFloatRectPos(ARect), FrameColor);
    return true;
}

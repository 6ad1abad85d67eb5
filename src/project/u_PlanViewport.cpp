/*
 * Converts between control pixels and plan pixels with one uniform scale and one offset: control =
 * plan * FScale + FOffset. Scrolling, centring, zooming, fitting and bringing a rectangle into
 * view all come down to new values for these two, and a change of either ends in Clamp, which
 * holds the offset in the range the current sizes and scale allow. A new scale therefore has to be
 * set before the final offset. ComposePlanLayers uses the same conversions to paint the layers.
 */
#include "project/u_PlanViewport.h"

#include "base/misc_Geometry.h"
#include "project/u_PlanLayers.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Round to nearest, halves to even.
int RoundEven(double AValue)
{
    return int(std::nearbyint(AValue));
}

// The offset along one axis: centred when the plan is narrower than the control, else kept
// within the scroll range.
double ClampAxis(double AOffset, double AControl, double APlan)
{
    // AOffset is ignored here; the floor puts the plan on a whole pixel, so a gap of 301 gives
    // 150.
    if (APlan <= AControl)
        return std::floor((AControl - APlan) / 2);
    // The lower bound is negative here, so the bounds are in the order std::clamp requires: a
    // control of 800 over a plan of 4000 allows -3200 to 0.
    return std::clamp(AOffset, AControl - APlan, 0.0);
}

} // namespace

void TPlanViewport::SetControlSize(const QSize &ASize)
{
    FControlSize = ASize.expandedTo(QSize(1, 1));
    Clamp();
}

void TPlanViewport::SetBitmapSize(const QSize &ASize)
{
    FBitmapSize = ASize;
    Clamp();
}

void TPlanViewport::SetScale(float AValue)
{
    // The negated test also refuses NaN; FScale is a divisor in ControlToBitmapF and must stay
    // above zero.
    if (!(AValue > 0) || AValue == FScale)
        return;
    const QPointF c(FControlSize.width() / 2.0, FControlSize.height() / 2.0);
    // Has to be read with the old scale, before FScale changes. Clamp may still shift the point
    // near the plan's edges.
    const QPointF p = ControlToBitmapF(c);
    FScale = AValue;
    FOffset = c - p * FScale;
    Clamp();
}

void TPlanViewport::SetOffset(const QPointF &AValue)
{
    FOffset = AValue;
    Clamp();
}

void TPlanViewport::ScrollBy(double ADX, double ADY)
{
    SetOffset(FOffset - QPointF(ADX, ADY));
}

void TPlanViewport::CenterOn(const QPointF &APlanPoint)
{
    SetOffset(QPointF(FControlSize.width() / 2.0, FControlSize.height() / 2.0) - APlanPoint * FScale);
}

QPointF TPlanViewport::ControlToBitmapF(const QPointF &APos) const
{
    return (APos - FOffset) / FScale;
}

QPointF TPlanViewport::BitmapToControlF(const QPointF &APos) const
{
    return APos * FScale + FOffset;
}

void TPlanViewport::ControlToBitmap(int srcX, int srcY, int &dstX, int &dstY) const
{
    const QPointF p = ControlToBitmapF(QPointF(srcX, srcY));
    // Floor rather than truncation, so that a position just outside the plan is not taken for its
    // first pixel: -0.5 becomes -1, not 0.
    dstX = int(std::floor(p.x()));
    dstY = int(std::floor(p.y()));
}

QPoint TPlanViewport::ControlToBitmap(const QPoint &APos) const
{
    QPoint result;
    ControlToBitmap(APos.x(), APos.y(), result.rx(), result.ry());
    return result;
}

QRect TPlanViewport::ControlToBitmapViewportRect(int AExtendOffset) const
{
    int l, t, r, b;
    ControlToBitmap(0, 0, l, t);
    ControlToBitmap(FControlSize.width(), FControlSize.height(), r, b);
    return RectFromEdges(l - AExtendOffset, t - AExtendOffset, r + AExtendOffset, b + AExtendOffset);
}

bool TPlanViewport::WheelZoomsIn(int AWheelDelta, bool AInvertMouseWheel)
{
    return (AWheelDelta > 0 && !AInvertMouseWheel) || (AWheelDelta <= 0 && AInvertMouseWheel);
}

bool TPlanViewport::ZoomByWheel(bool AZoomIn, const QPoint &AMousePos, bool AZoomToMouse)
{
    const QPoint c = ControlToBitmap(QPoint(FControlSize.width() / 2, FControlSize.height() / 2));
    const QPoint m = ControlToBitmap(AMousePos);
    const double s = FScale;
    // The distance from the mouse to the centre in screen pixels, measured before SetScale changes
    // the conversion.
    const int dx = RoundEven((c.x() - m.x()) * s);
    const int dy = RoundEven((c.y() - m.y()) * s);
    double factor = 1;
    if (AZoomIn) {
        // The bound is tested before the step, so the last step may pass it: 1.95 still becomes
        // about 2.05.
        if (s < MaxWheelScale)
            factor = ZoomInFactor;
    } else if (s > MinWheelScale)
        factor = ZoomOutFactor;
    if (factor == 1)
        return false;
    SetScale(float(s * factor));
    // SetScale kept the centre, so the point under the mouse drifted. With the mouse 100 pixels
    // right of the centre, dx is -100; at 1.05 the point moves to 105, and scrolling by -100 + 105
    // = 5 brings it back.
    if (AZoomToMouse)
        ScrollBy(RoundEven(dx - dx * factor), RoundEven(dy - dy * factor));
    return true;
}

void TPlanViewport::Fit(const QRect &ABounds)
{
    // At scale 1 the view rectangle below measures the control itself, so 1 / r can be used as the
    // new scale directly.
    SetScale(1.0f);
    if (ABounds.isEmpty()) {
        CenterOn(QPointF(FBitmapSize.width() / 2.0, FBitmapSize.height() / 2.0));
        return;
    }
    const QRect v = ControlToBitmapViewportRect(0);
    if (v.width() > 0 && v.height() > 0) {
        const double r = std::min(double(ABounds.width()) / v.width(), double(ABounds.height()) / v.height());
        if (r > 1.1)
            SetScale(float(1 / r));
    }
    CenterOn(QPointF(ABounds.x() + ABounds.width() / 2.0, ABounds.y() + ABounds.height() / 2.0));
}

bool TPlanViewport::MakeVisible(const QRect &APlanRect)
{
    const QRect v0 = ControlToBitmapViewportRect(-10);
    QRect v = v0;
    // Normalised by its edges, as a reversed rectangle from (x, y) to (x + w, y + h).
    const int l = std::min(APlanRect.x(), RectRight(APlanRect)),
              t = std::min(APlanRect.y(), RectBottom(APlanRect));
    const QRect r = RectFromEdges(l, t, std::max(APlanRect.x(), RectRight(APlanRect)),
                                  std::max(APlanRect.y(), RectBottom(APlanRect)));
    // Far edges first, near edges last: a later shift overrides an earlier one, which is how the
    // top-left corner wins. For a view of 10 to 790 and a rectangle of 100 to 1100, the view goes
    // to 320 to 1100, then back to 100 to 880.
    if (RectRight(r) > RectRight(v))
        v.translate(RectRight(r) - RectRight(v), 0);
    if (RectBottom(r) > RectBottom(v))
        v.translate(0, RectBottom(r) - RectBottom(v));
    if (r.left() < v.left())
        v.translate(r.left() - v.left(), 0);
    if (r.top() < v.top())
        v.translate(0, r.top() - v.top());
    if (v == v0)
        return false;
    CenterOn(QPointF(v.x() + v.width() / 2.0, v.y() + v.height() / 2.0));
    return true;
}

void TPlanViewport::Clamp()
{
    FOffset.setX(ClampAxis(FOffset.x(), FControlSize.width(), FBitmapSize.width() * double(FScale)));
    FOffset.setY(ClampAxis(FOffset.y(), FControlSize.height(), FBitmapSize.height() * double(FScale)));
}

void ComposePlanLayers(QPainter &APainter, const TPlanLayerList &ALayers, const TPlanViewport &AViewport,
                       const QRect &AControlRect, bool ASmooth)
{
    const QRectF visible(AViewport.ControlToBitmapF(AControlRect.topLeft()),
                         AViewport.ControlToBitmapF(QPointF(AControlRect.x() + AControlRect.width(),
                                                            AControlRect.y() + AControlRect.height())));
    const double opacity = APainter.opacity();
    for (int i = 0; i < ALayers.Count(); ++i) {
        const TPlanLayer *layer = ALayers.Item(i);
        if (!layer->Visible || layer->IsEmpty() || layer->MasterAlpha <= 0)
            continue;
        const QRectF part = layer->Location.intersected(visible);
        if (part.isEmpty())
            continue;
        // Only the visible part of the layer is scaled onto the screen.
        const double kx = layer->Image.width() / layer->Location.width();
        const double ky = layer->Image.height() / layer->Location.height();
        // Plan units to image pixels: with a 500-pixel image placed over 1000 plan units, a part
        // starting 200 units in is read from pixel 100.
        const QRectF source((part.x() - layer->Location.x()) * kx, (part.y() - layer->Location.y()) * ky,
                            part.width() * kx, part.height() * ky);
        const QRectF target(AViewport.BitmapToControlF(part.topLeft()),
                            AViewport.BitmapToControlF(part.bottomRight()));
        // Multiplied into the opacity the painter came with, so a caller's own fading still
        // applies.
        APainter.setOpacity(opacity * layer->MasterAlpha / 255.0);
        APainter.setRenderHint(QPainter::SmoothPixmapTransform, layer->Smooth && ASmooth);
        APainter.drawImage(target, layer->Image, source);
    }
    APainter.setOpacity(opacity);
}

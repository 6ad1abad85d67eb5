#pragma once
// The viewport maths of the plan view, kept apart from the widget so that it is tested without a
// window: a uniform scale and a pixel offset between the control and the plan bitmap, the wheel
// zoom steps, fitting a floor and bringing a rectangle into view. GUI thread only.
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>

class QPainter;
class TPlanLayerList;

class TPlanViewport {
public:
    // The wheel zooms in only below the upper bound and out only above the lower one.
    static constexpr float MaxWheelScale = 2.0f;
    static constexpr float MinWheelScale = 0.3f;
    static constexpr double ZoomInFactor = 1.05;
    static constexpr double ZoomOutFactor = 0.95;

    // The offset is clamped again for the new size.
    void SetControlSize(const QSize &ASize);
    QSize BitmapSize() const { return FBitmapSize; }
    void SetBitmapSize(const QSize &ASize);

    // Screen pixels per plan pixel.
    float Scale() const { return FScale; }
    // Keeps the plan point at the centre of the control where it is.
    void SetScale(float AValue);
    // Control position of the plan origin.
    QPointF Offset() const { return FOffset; }
    void SetOffset(const QPointF &AValue);
    // Moves the view by (ADX, ADY) screen pixels: the plan moves the other way.
    void ScrollBy(double ADX, double ADY);
    // Puts the plan point at the centre of the control (as far as the scroll range allows).
    void CenterOn(const QPointF &APlanPoint);

    QPointF ControlToBitmapF(const QPointF &APos) const;
    QPointF BitmapToControlF(const QPointF &APos) const;
    void ControlToBitmap(int srcX, int srcY, int &dstX, int &dstY) const;
    QPoint ControlToBitmap(const QPoint &APos) const;
    // The visible plan (the control's corners converted), inflated by AExtendOffset on every side
    // (shrunk when negative).
    QRect ControlToBitmapViewportRect(int AExtendOffset) const;

    // Wheel direction: in for a positive delta, swapped by the inverting setting.
    static bool WheelZoomsIn(int AWheelDelta, bool AInvertMouseWheel);
    // One wheel step at the control position AMousePos; with AZoomToMouse the plan point under
    // the mouse stays there. False when the scale is at its bound for that direction.
    bool ZoomByWheel(bool AZoomIn, const QPoint &AMousePos, bool AZoomToMouse);
    // Scale 1, then smaller when the floor's drawing ABounds is much larger than the view, and
    // the drawing centred; an empty ABounds centres the whole plan.
    void Fit(const QRect &ABounds);
    // Scrolls as little as needed so that APlanRect lies inside the view less a 10-pixel margin;
    // the top-left corner wins when it does not fit. True when the view moved.
    bool MakeVisible(const QRect &APlanRect);

private:
    void Clamp();

    QSize FControlSize{1, 1};
    QSize FBitmapSize{4000, 4000};
    float FScale = 1.0f;
    QPointF FOffset{0, 0};
};

// Draws the visible part of every visible layer, back to front, scaled into the control
// rectangle AControlRect of APainter's device: a repaint never redraws a plan. ASmooth allows
// smooth scaling for the layers that ask for it.
void ComposePlanLayers(QPainter &APainter, const TPlanLayerList &ALayers, const TPlanViewport &AViewport,
                       const QRect &AControlRect, bool ASmooth);

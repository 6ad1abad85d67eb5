// The viewport maths of the plan view: wheel zoom steps and their bounds, zoom to the mouse,
// fitting a floor and bringing a rectangle into view.
#include "project/u_PlanViewport.h"

#include <gtest/gtest.h>

namespace {

TPlanViewport MakeViewport(int AW = 1000, int AH = 800)
{
    TPlanViewport v;
    v.SetBitmapSize(QSize(4000, 4000));
    v.SetControlSize(QSize(AW, AH));
    return v;
}

} // namespace

TEST(TPlanViewport, WheelZoomStopsAtItsBoundsInSinglePrecision)
{
    TPlanViewport v = MakeViewport();
    v.SetScale(1.98f);
    EXPECT_TRUE(v.ZoomByWheel(true, QPoint(500, 400), true));
    EXPECT_EQ(v.Scale(), 2.079f);
    EXPECT_FALSE(v.ZoomByWheel(true, QPoint(500, 400), true));
    EXPECT_EQ(v.Scale(), 2.079f);

    v.SetScale(0.31f);
    EXPECT_TRUE(v.ZoomByWheel(false, QPoint(500, 400), true));
    EXPECT_EQ(v.Scale(), float(double(0.31f) * 0.95));
    EXPECT_NEAR(v.Scale(), 0.2945, 1e-6);
    EXPECT_FALSE(v.ZoomByWheel(false, QPoint(500, 400), true));
}

TEST(TPlanViewport, WheelDirectionSwapsWhenInverted)
{
    EXPECT_TRUE(TPlanViewport::WheelZoomsIn(120, false));
    EXPECT_FALSE(TPlanViewport::WheelZoomsIn(-120, false));
    EXPECT_FALSE(TPlanViewport::WheelZoomsIn(120, true));
    EXPECT_TRUE(TPlanViewport::WheelZoomsIn(-120, true));
    EXPECT_TRUE(TPlanViewport::WheelZoomsIn(0, true));
}

TEST(TPlanViewport, ZoomToMouseKeepsThePlanPointUnderTheMouse)
{
    TPlanViewport v = MakeViewport();
    v.CenterOn(QPointF(2000, 2000));
    const QPoint mouse(800, 600);
    const QPointF before = v.ControlToBitmapF(mouse);
    v.ZoomByWheel(true, mouse, true);
    const QPointF after = v.ControlToBitmapF(mouse);
    // Within the rounding of the scroll step to whole screen pixels.
    EXPECT_NEAR(after.x(), before.x(), 1.0);
    EXPECT_NEAR(after.y(), before.y(), 1.0);
}

TEST(TPlanViewport, ZoomWithoutZoomToMouseKeepsTheCentre)
{
    TPlanViewport v = MakeViewport();
    v.CenterOn(QPointF(2000, 1500));
    const QPointF centre = v.ControlToBitmapF(QPointF(500, 400));
    v.ZoomByWheel(false, QPoint(900, 700), false);
    EXPECT_FLOAT_EQ(v.Scale(), 0.95f);
    const QPointF after = v.ControlToBitmapF(QPointF(500, 400));
    EXPECT_NEAR(after.x(), centre.x(), 1e-3);
    EXPECT_NEAR(after.y(), centre.y(), 1e-3);
}

TEST(TPlanViewport, FitUsesTheSmallerRatio)
{
    struct TCase {
        QRect Bounds;
        float Scale;
    };
    const TCase cases[] = {
        // 3 and 0.5: the smaller ratio 0.5 leaves scale 1.
        {QRect(500, 1000, 3000, 500), 1.0f},
        // Both 2.5: the drawing is shrunk to fit.
        {QRect(0, 0, 2500, 2500), 0.4f},
        // 1.1 exactly is still shown at full size.
        {QRect(100, 100, 1100, 1100), 1.0f},
    };
    for (const TCase &c : cases) {
        TPlanViewport v = MakeViewport(1000, 1000);
        v.SetScale(0.5f);
        v.Fit(c.Bounds);
        EXPECT_FLOAT_EQ(v.Scale(), c.Scale) << c.Bounds.width() << "x" << c.Bounds.height();
    }
    TPlanViewport v = MakeViewport(1000, 1000);
    v.Fit(QRect(1500, 2000, 600, 400));
    const QPointF centre = v.ControlToBitmapF(QPointF(500, 500));
    EXPECT_DOUBLE_EQ(centre.x(), 1800);
    EXPECT_DOUBLE_EQ(centre.y(), 2200);
    // Nothing to fit: the middle of the plan.
    v.Fit(QRect());
    EXPECT_DOUBLE_EQ(v.ControlToBitmapF(QPointF(500, 500)).x(), 2000);
}

TEST(TPlanViewport, ViewportRectIsInflatedOrShrunk)
{
    TPlanViewport v = MakeViewport();
    v.SetOffset(QPointF(-300, -200));
    EXPECT_EQ(v.ControlToBitmapViewportRect(0), QRect(300, 200, 1000, 800));
    EXPECT_EQ(v.ControlToBitmapViewportRect(50), QRect(250, 150, 1100, 900));
    EXPECT_EQ(v.ControlToBitmapViewportRect(-10), QRect(310, 210, 980, 780));
    v.SetScale(2.0f);
    EXPECT_EQ(v.ControlToBitmapViewportRect(0).size(), QSize(500, 400));
}

TEST(TPlanViewport, MakeVisibleScrollsAsLittleAsNeeded)
{
    TPlanViewport v = MakeViewport();
    v.SetOffset(QPointF(0, 0));
    // Already inside the view less the 10-pixel margin.
    EXPECT_FALSE(v.MakeVisible(QRect(100, 100, 50, 50)));
    EXPECT_EQ(v.Offset(), QPointF(0, 0));

    // Past the right edge by 310: the view moves right by that much.
    EXPECT_TRUE(v.MakeVisible(QRect(1200, 100, 100, 100)));
    EXPECT_EQ(v.ControlToBitmapViewportRect(-10), QRect(320, 10, 980, 780));

    // Past the bottom edge and left of the view.
    EXPECT_TRUE(v.MakeVisible(QRect(50, 1000, 20, 20)));
    EXPECT_EQ(v.ControlToBitmapViewportRect(-10), QRect(50, 240, 980, 780));

    // Larger than the view: the top-left corner wins; a reversed rectangle is normalised.
    EXPECT_TRUE(v.MakeVisible(QRect(3000, 2500, -2000, -1500)));
    EXPECT_EQ(v.ControlToBitmapViewportRect(-10).topLeft(), QPoint(1000, 1000));
}

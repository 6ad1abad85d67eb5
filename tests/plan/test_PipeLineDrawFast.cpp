// The network drawing takes shortcuts on large floors (lines filled as rectangles, node glyphs
// and badges blitted from pre-rendered images, only the painted area cleared). These tests hold
// the shortcuts to the pixels of drawing every item in place with the painter.
#include "PipeLineTestUtils.h"

#include "base/Gr32Utils.h"

#include <QPainter>
#include <QPen>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// In premultiplied ARGB a fully transparent pixel has zero colour channels as well, so it can be
// compared with plain 0.
constexpr QRgb Transparent = 0;

// The display switches start off, and a test turns back on the one it examines. The line colour is
// set without alpha; the reference drawings use it as opaque 0xFF008000.
struct TFastNet : TTestNet {
    TFastNet()
    {
        Sets.Str_v = false;
        Sets.QuestionMark = false;
        Sets.MarkAreaVisible = false;
        Sets.ColorUch = 0x008000;
        Net.Num_visible = false;
    }
    QImage Paint(bool AFull, const QRect &ARect = QRect(0, 0, 300, 240))
    {
        // QImage leaves the pixels of a new image uninitialised, so a match with a reference also
        // requires Draw to clear the area it was given.
        QImage img(300, 240, QImage::Format_ARGB32_Premultiplied);
        Net.Draw(img, 1, AFull, ARect);
        return img;
    }
};

QPen RefPen(QRgb AColor, double AWidth, bool ADashed)
{
    // Widths below 1 are raised to 1, which also keeps the divisions of the dash pattern away from
    // zero.
    QPen pen(QColor::fromRgba(AColor), std::max(AWidth, 1.0));
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(4);
    // Qt measures dash patterns in pen widths, so dividing by the width gives 12 pixels of dash
    // and 3 of gap at any width. Width 3, for example, gives the pattern {4, 1}.
    if (ADashed)
        pen.setDashPattern({12 / pen.widthF(), 3 / pen.widthF()});
    return pen;
}

// The node glyph drawn in place: white circle, black outline, and the arrow of entries and exits.
void RefNode(QPainter &APainter, quint8 AKind, const QPoint &AC, int ARadius, int AOutline)
{
    APainter.setPen(RefPen(0xFF000000, AOutline, false));
    APainter.setBrush(Qt::white);
    APainter.drawEllipse(QPointF(AC), ARadius, ARadius);
    APainter.setBrush(Qt::NoBrush);
    const int x = AC.x(), y = AC.y(), r = ARadius;
    if (AKind == ntEnter) {
        APainter.setPen(RefPen(0xFF0000FF, 2, false));
        // The shaft runs from near the left rim to just past the centre, and the head is drawn in
        // the same stroke. With x = 100 and r = 7 it goes from 95 to 102, back to 100 for both
        // barbs, and closes at the tip.
        APainter.drawPolyline(QPolygon{QPoint(x - r + 2, y), QPoint(x + 2, y), QPoint(x, y - 2),
                                       QPoint(x, y + 2), QPoint(x + 2, y)});
    } else if (AKind == ntExit) {
        APainter.setPen(RefPen(0xFFFF0000, 2, false));
        // Mirror image of the entry arrow: with x = 100 and r = 7 it runs from 105 to 98.
        APainter.drawPolyline(QPolygon{QPoint(x + r - 2, y), QPoint(x - 2, y), QPoint(x, y - 2),
                                       QPoint(x, y + 2), QPoint(x - 2, y)});
    }
}

QImage Blank()
{
    QImage img(300, 240, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// Largest difference of any channel of any pixel.
int MaxDifference(const QImage &A, const QImage &B)
{
    int result = 0;
    // Both images are brought to one format so that equal shifts pick equal channels. The loops
    // take their bounds from the first image, so the second must be at least as large.
    const QImage a = A.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage b = B.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (int shift = 0; shift < 32; shift += 8)
                result = std::max(result, std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)));
        }
    return result;
}

} // namespace

TEST(TPipeLineDraw, StraightSegmentsMatchTheStrokedLine)
{
    struct TCase {
        QPoint From, To;
    } lines[] = {
        {QPoint(40, 100), QPoint(250, 100)}, // to the right
        {QPoint(250, 100), QPoint(40, 100)}, // to the left: the dashes start at the first end
        {QPoint(150, 20), QPoint(150, 213)}, // down
        {QPoint(150, 213), QPoint(150, 20)}, // up
        {QPoint(40, 30), QPoint(47, 30)},    // shorter than a dash
        {QPoint(40, 30), QPoint(240, 200)},  // oblique: stroked as before
    };
    for (const TCase &c : lines)
        for (int width : {1, 2, 3, 4, 6})
            for (bool dashed : {false, true}) {
                TFastNet t;
                t.Sets.ShUch = width;
                // Radius 0 reduces the end glyphs, so that the comparison is about the line
                // itself. The reference draws its nodes with the same radius.
                t.Sets.ShUz = 0;
                const int a = t.Node(ntNode, c.From.x(), c.From.y());
                const int b = t.Node(ntNode, c.To.x(), c.To.y());
                t.Area(a, b, atHorizontal, 10, 1.2);
                // New segments start with activ set, and an active node gets a thicker outline, so
                // the flag is cleared on all three items to get the plain look.
                t.Net.Area[1].activ = false;
                t.Net.Node[a].activ = false;
                t.Net.Node[b].activ = false;
                // A segment whose width is not confirmed is the one drawn dashed.
                t.Net.Area[1].IsWidthChecked = !dashed;

                QImage ref = Blank();
                {
                    // The inner block ends the painter before the reference image is read.
                    QPainter p(&ref);
                    p.setRenderHint(QPainter::Antialiasing, true);
                    const double len = std::hypot(c.To.x() - c.From.x(), c.To.y() - c.From.y());
                    // A line shorter than one 12-pixel dash is expected solid. The case from (40,
                    // 30) to (47, 30) is 7 long, so its reference has no dashes even when dashed
                    // is true.
                    p.setPen(RefPen(0xFF008000, width, dashed && len >= 12));
                    p.drawLine(c.From, c.To);
                    // The end nodes come after the line, because the network paints them on top of
                    // it.
                    RefNode(p, ntNode, c.From, 0, 1);
                    RefNode(p, ntNode, c.To, 0, 1);
                }
                // A difference of 2 out of 255 per channel is accepted, which leaves room for
                // rounding when antialiased edges are blended.
                EXPECT_LE(MaxDifference(t.Paint(false), ref), 2)
                    << c.From.x() << "," << c.From.y() << " -> " << c.To.x() << "," << c.To.y() << " width "
                    << width << (dashed ? " dashed" : "");
            }
}

TEST(TPipeLineDraw, NodeGlyphsAndBadgesMatchDrawingThemInPlace)
{
    struct TCase {
        quint8 Kind;
        int Radius;
        bool Hovered;
    } cases[] = {
        {ntNode, 7, false}, {ntNode, 7, true}, {ntEnter, 7, false}, {ntEnter, 9, true},
        {ntExit, 7, false}, {ntExit, 5, true}, {ntNode, 12, false},
    };
    for (const TCase &c : cases) {
        TFastNet t;
        t.Sets.ShUz = c.Radius;
        // Both size settings get the same value, so one reference radius serves plain nodes,
        // entries and exits.
        t.Sets.ENodeSize = c.Radius;
        t.Node(c.Kind, 100, 120);
        // The activ flag of a node is what shows as hovering: the expected outline grows from 1 to
        // 2.
        t.Net.Node[1].activ = c.Hovered;
        QImage ref = Blank();
        {
            QPainter p(&ref);
            p.setRenderHint(QPainter::Antialiasing, true);
            RefNode(p, c.Kind, QPoint(100, 120), c.Radius, c.Hovered ? 2 : 1);
        }
        EXPECT_LE(MaxDifference(t.Paint(false), ref), 2)
            << int(c.Kind) << " r " << c.Radius << " " << c.Hovered;
        // The full repaint must give the same pixels as the partial one.
        EXPECT_LE(MaxDifference(t.Paint(true), ref), 2)
            << int(c.Kind) << " r " << c.Radius << " " << c.Hovered;
    }

    // The "?" badge over a segment, in the segment's colour; two colours side by side.
    TFastNet t;
    t.Sets.QuestionMark = true;
    t.Sets.ShUz = 0;
    const int a = t.Node(ntNode, 40, 60), b = t.Node(ntNode, 260, 60);
    // The second segment ends at 261 instead of 260, so its length is odd and the rounding of its
    // middle is tested as well.
    const int c = t.Node(ntNode, 40, 180), d = t.Node(ntNode, 261, 180);
    t.Area(a, b, atHorizontal, 10, 0);
    t.Area(c, d, atDoorway, 10, 0);
    for (int i = 1; i <= 4; ++i)
        t.Net.Node[i].activ = false;
    t.Net.Area[1].activ = t.Net.Area[2].activ = false;
    t.Net.Area[1].IsWidthChecked = t.Net.Area[2].IsWidthChecked = true;
    QImage ref = Blank();
    {
        QPainter p(&ref);
        p.setRenderHint(QPainter::Antialiasing, true);
        QFont badge(QStringLiteral("Arial"));
        badge.setPointSize(10);
        badge.setBold(true);
        const struct {
            QPoint From, To;
            QRgb Color;
        } segments[] = {{QPoint(40, 60), QPoint(260, 60), 0xFF008000},
                        {QPoint(40, 180), QPoint(261, 180), t.Net.GetColorByAreaType(atDoorway)}};
        for (const auto &s : segments) {
            p.setPen(RefPen(s.Color, t.Sets.ShUch, false));
            p.drawLine(s.From, s.To);
            // Integer division truncates toward zero: 40 - (40 - 261) / 2 = 40 + 110 = 150, the
            // same middle as for the segment ending at 260. Rewriting the expression could move
            // the badge by a pixel.
            const QPoint m(s.From.x() - (s.From.x() - s.To.x()) / 2, s.From.y());
            RefNode(p, ntNode, m, 10, 1);
            p.setFont(badge);
            TGr32Helper::RenderText(p, m.x() - 3, m.y() - 7, QStringLiteral("?"), s.Color);
        }
        // The end nodes are drawn after both segments and their badges, in the stacking order of
        // the network.
        for (const QPoint &q : {QPoint(40, 60), QPoint(260, 60), QPoint(40, 180), QPoint(261, 180)})
            RefNode(p, ntNode, q, 0, 1);
    }
    EXPECT_LE(MaxDifference(t.Paint(false), ref), 2);
}

TEST(TPipeLineDraw, ARepaintOfAViewLeavesNothingOfTheEarlierPictureOutsideIt)
{
    TFastNet t;
    t.Sets.ShUz = 5;
    t.Sets.MarkAreaVisible = true;
    const int a = t.Node(ntNode, 30, 40), b = t.Node(ntNode, 270, 40);
    const int c = t.Node(ntNode, 30, 200), d = t.Node(ntNode, 270, 200);
    t.Area(a, b, atHorizontal, 10, 1.2);
    t.Area(c, d, atHorizontal, 10, 1.2);
    t.Net.Area[1].activ = t.Net.Area[2].activ = false;
    for (int i = 1; i <= 4; ++i)
        t.Net.Node[i].activ = false;

    const QRect top(0, 0, 300, 100), bottom(0, 120, 300, 120);
    // Draws one viewport on a clean image with the same network. Called between repaints of the
    // layer, it also makes the network alternate between two target images.
    const auto fresh = [&](const QRect &AView) {
        QImage img = Blank();
        t.Net.Draw(img, 1, false, AView);
        return img;
    };
    QImage layer(300, 240, QImage::Format_ARGB32_Premultiplied);
    t.Net.Draw(layer, 1, true, layer.rect());
    // These two points lie on the upper and the lower segment. Without them painted, the later
    // comparisons could pass on an empty picture.
    ASSERT_NE(layer.pixel(150, 40), Transparent);
    ASSERT_NE(layer.pixel(150, 200), Transparent);

    // Viewport after viewport on one layer, as panning does: each result equals drawing that
    // viewport alone on a clean layer (the segment labels reach outside the viewport too).
    for (const QRect &view : {top, bottom, top, QRect(100, 0, 50, 240), bottom}) {
        t.Net.Draw(layer, 1, false, view);
        // The comparison is exact, without the tolerance used above, since both pictures come from
        // Draw. Going from top to bottom must erase the segment at y = 40 although it lies outside
        // the new view.
        EXPECT_TRUE(layer == fresh(view)) << view.y() << " " << view.height();
    }
    // Somebody else painted on the layer: the next repaint knows nothing of it and clears it all.
    {
        QPainter p(&layer);
        p.fillRect(QRect(280, 5, 10, 10), Qt::black);
    }
    t.Net.Draw(layer, 1, false, bottom);
    // The black square lies in the top view, outside the bottom one being repainted, so clearing
    // just the requested area would leave it there.
    EXPECT_EQ(layer.pixel(285, 10), Transparent);
    EXPECT_TRUE(layer == fresh(bottom));
    // Another floor of the network replaces this one.
    t.Net.Draw(layer, 2, false, layer.rect());
    // The nodes and segments are on floor 1, so a repaint for floor 2 has to leave a wholly
    // transparent layer.
    EXPECT_TRUE(layer == Blank());
}

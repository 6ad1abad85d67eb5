// Painting of a network floor, checked on pixels of an offscreen image, and its extents.
#include "PipeLineTestUtils.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// QRgb holds alpha in the top byte, then red, green and blue, so 0xFF0000FF is opaque blue. Whole
// values are compared, so a half-transparent pixel fails as well.
constexpr QRgb Blue = 0xFF0000FF;
constexpr QRgb Red = 0xFFFF0000;
constexpr QRgb White = 0xFFFFFFFF;

struct TDrawNet : TTestNet {
    TDrawNet() : TTestNet(2)
    {
        Sets.ShUch = 4;
        Sets.Str_v = false;
        Sets.QuestionMark = true;
        Sets.MarkAreaVisible = false;
        Sets.ColorUch = 0x008000;    // green
        // The low byte of these settings is red: 0x00FFFF has red and green at 0xFF and blue at 0,
        // which the first test reads back as qRgba(255, 255, 0, 255).
        Sets.ColorLUpUch = 0x00FFFF; // yellow
        Net.Num_visible = false;
    }
    QImage Paint(int AEtag, bool AFull = true)
    {
        QImage img(400, 200, QImage::Format_ARGB32);
        Net.Draw(img, AEtag, AFull, img.rect());
        return img;
    }
    // Pixels along y = AY from AX1 to AX2 whose alpha is below half.
    static int Gaps(const QImage &AImg, int AX1, int AX2, int AY)
    {
        int result = 0;
        // Both ends count, so 110 to 180 looks at 71 pixels; an unbroken line gives 0.
        for (int x = AX1; x <= AX2; ++x)
            if (qAlpha(AImg.pixel(x, AY)) < 128)
                ++result;
        return result;
    }
};

} // namespace

TEST(TPipeLineDraw, AStairIsBlueBelowAndRedAboveWhateverItsKindColour)
{
    TDrawNet t;
    const int a = t.Node(ntNode, 100, 100, 1);
    const int b = t.Node(ntNode, 300, 100, 2);
    t.Area(a, b, atStairUp, 10, 1.2);
    t.Net.Area[1].activ = false;
    // The sample point lies a quarter of the way from x = 100 to 300, clear of both nodes and of
    // the middle.
    EXPECT_EQ(t.Paint(1).pixel(150, 100), Blue);
    EXPECT_EQ(t.Paint(2).pixel(150, 100), Red);
    // Reversed, the colours follow the floors, not the direction.
    t.Net.ChangeAreaDirection(1);
    EXPECT_EQ(t.Paint(1).pixel(150, 100), Blue);
    // A segment on one floor takes its kind colour.
    t.Net.Node[b].etag = 1;
    EXPECT_EQ(t.Paint(1).pixel(150, 100), qRgba(255, 255, 0, 255));
    EXPECT_EQ(t.Net.GetColorByAreaType(atStairDown), 0xFF008000u); // down uses its own default
}

TEST(TPipeLineDraw, AZeroWidthShowsTheBadgeAndAnUnconfirmedWidthIsDashed)
{
    TDrawNet t;
    const int a = t.Node(ntNode, 100, 100);
    const int b = t.Node(ntNode, 300, 100);
    t.Area(a, b, atHorizontal, 10, 0);
    t.Net.Area[1].activ = false;
    // Five pixels left of the segment's middle (200, 100) and five below it. The alpha of 0 found
    // here once the badge is gone shows that the line itself does not reach this point.
    const QPoint inBadge(195, 105);
    EXPECT_EQ(t.Paint(1).pixel(inBadge), White);
    EXPECT_GT(t.Gaps(t.Paint(1, false), 110, 180, 100), 0);
    EXPECT_EQ(t.Gaps(t.Paint(1, true), 110, 180, 100), 0); // picture export is never dashed
    t.Sets.QuestionMark = false;
    EXPECT_EQ(qAlpha(t.Paint(1).pixel(inBadge)), 0);
    t.Sets.QuestionMark = true;

    // Zero width and missing confirmation are lifted together, so badge and dashes both go and the
    // scan below may run across the middle, from 110 to 290.
    t.Net.Area[1].Sh = 1.2;
    t.Net.Area[1].IsWidthChecked = true;
    const QImage img = t.Paint(1, false);
    EXPECT_EQ(qAlpha(img.pixel(inBadge)), 0);
    EXPECT_EQ(t.Gaps(img, 110, 290, 100), 0);
    // Outside the clip rectangle nothing is painted.
    QImage part(400, 200, QImage::Format_ARGB32);
    // The clip covers x from 0 to 149: of the same segment, x = 120 is painted and x = 250 is not.
    t.Net.Draw(part, 1, false, QRect(0, 0, 150, 200));
    EXPECT_NE(qAlpha(part.pixel(120, 100)), 0);
    EXPECT_EQ(qAlpha(part.pixel(250, 100)), 0);
}

TEST(TPipeLineDraw, ArrowsOnlyOnSegmentsLongEnough)
{
    struct TCase {
        QPoint From, To;
        bool Arrow;
    } cases[] = {
        {QPoint(100, 100), QPoint(110, 105), false}, // shorter than Dl_str + 5 both ways
        {QPoint(100, 100), QPoint(300, 100), true},
        {QPoint(200, 20), QPoint(200, 180), true},
    };
    for (const TCase &c : cases) {
        TDrawNet t;
        t.Area(t.Node(ntNode, c.From.x(), c.From.y()), t.Node(ntNode, c.To.x(), c.To.y()), atHorizontal, 1,
               1);
        t.Net.Area[1].IsWidthChecked = true;
        t.Net.Area[1].activ = false;
        const QImage without = t.Paint(1);
        t.Sets.Str_v = true;
        // The two pictures differ in Str_v alone, so any difference between them is the arrow. The
        // vertical case has no extent in x, which shows that length along one axis is enough.
        EXPECT_EQ(t.Paint(1) != without, c.Arrow) << c.To.x() << "," << c.To.y();
    }
}

TEST(TPipeLineDraw, PersonCountOfAnEntryOnlyWithItsOption)
{
    TDrawNet t;
    t.Node(ntEnter, 100, 100, 1, 25);
    t.Net.Node[1].activ = false;
    // Paints afresh at each call, so it sees options changed in between. The loose colour limits
    // let the smoothed edges of the digits count, and the window starts 10 pixels below the node's
    // centre to leave out the node itself.
    const auto bluesBelowRight = [&] {
        const QImage img = t.Paint(1);
        int blues = 0;
        for (int y = 110; y < 140; ++y)
            for (int x = 101; x < 180; ++x)
                if (qBlue(img.pixel(x, y)) > 128 && qRed(img.pixel(x, y)) < 100 &&
                    qAlpha(img.pixel(x, y)) > 128)
                    ++blues;
        return blues;
    };
    EXPECT_EQ(bluesBelowRight(), 0);
    t.Sets.ShowNumChl = true;
    EXPECT_GT(bluesBelowRight(), 0);
}

TEST(TPipeLineDraw, TheRubberBandSnapsTheMousePositionWhenFastened)
{
    TDrawNet t;
    t.Node(ntNode, 100, 100);
    t.Net.lineOut = 1;
    t.Net.Fasten = true;
    t.Net.MouseXY = QPoint(38, 41);
    // The picture is dropped on purpose: painting writes the snapped position back to Net.MouseXY,
    // 38 becoming 37 and 41 becoming 42.
    t.Paint(1, false);
    EXPECT_EQ(t.Net.MouseXY, QPoint(37, 42));
}

TEST(TPipeLineDraw, ExportRectangleCoversTheFloorAndTheFarEndsOfStairs)
{
    TDrawNet t;
    const QRect empty = t.Net.CalcExportRect(1);
    EXPECT_EQ(empty.topLeft(), QPoint(0, 0));
    EXPECT_TRUE(empty.isEmpty());

    const int a = t.Node(ntNode, 100, 100, 1);
    const int b = t.Node(ntEnter, 300, 150, 2);
    t.Area(a, b, atStairUp);
    // Floor 2 holds just the node at (300, 150); the point (100, 100) gets in as the other end of
    // the stair, which stands on floor 1.
    const QRect r2 = t.Net.CalcExportRect(2);
    EXPECT_TRUE(r2.contains(QPoint(100, 100)));
    EXPECT_TRUE(r2.contains(QPoint(300 - 7, 150 - 7)));
    EXPECT_FALSE(r2.contains(QPoint(300 + 8, 150)));
    // Labels widen it.
    t.Net.Num_visible = true;
    EXPECT_GT(t.Net.CalcExportRect(2).right(), r2.right());
}

TEST(TPipeLineDraw, ProjectSizeWithMargins)
{
    // Each side is the largest coordinate plus 15, but at least 500: 484 + 15 = 499 is raised to
    // 500, 485 + 15 is exactly 500, and 1000 + 15 gives 1015.
    struct TCase {
        QPoint Node;
        QSize Expected;
    } cases[] = {
        {QPoint(484, 484), QSize(500, 500)},
        {QPoint(1000, 10), QSize(1015, 500)},
        {QPoint(485, 600), QSize(500, 615)},
    };
    for (const TCase &c : cases) {
        TDrawNet t;
        t.Node(ntNode, 3, 3);
        t.Node(ntNode, c.Node.x(), c.Node.y());
        EXPECT_EQ(t.Net.CalcCorrectSizeWithMargins(), c.Expected) << c.Node.x();
    }
    TDrawNet t;
    t.Node(ntNode, 10, 10);
    // A floor's bitmap counts with its offset: 50 + 600 + 15 = 665 wide and -10 + 700 + 15 = 705
    // high, well beyond the node at (10, 10).
    t.Net.bt[2] = std::make_shared<QImage>(600, 700, QImage::Format_RGB32);
    t.Net.btOffsets[2] = QPoint(50, -10);
    t.Net.SetupCorrectSizeWithMargins();
    EXPECT_EQ(t.Net.WSpaceG, 665);
    EXPECT_EQ(t.Net.WSpaceV, 705);
}

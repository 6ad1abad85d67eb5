// The density map: persons counted per cell with line of sight, colours, cells per metre, the
// caching by floor and second, and the background picture.
#include "ism/DensityMap.h"

#include "base/u_Errors.h"
#include "ism/engine/IsmProject.h"
#include "test_IsmReportFixture.h"

#include "base/u_ModelTypes.h"

#include <QFile>
#include <QScopeGuard>

#include <gtest/gtest.h>

namespace {

QRgb RgbOf(TColor c)
{
    return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// One 10 x 10 m room.
struct TDensityFixture : TIsmModelFixture {
    explicit TDensityFixture(int AFloors = 1) : TIsmModelFixture(AFloors)
    {
        AddRoom(QStringLiteral("Зал"), RectOutline(0, 0, 1000, 1000));
    }

    int CountAt(const TDensityMap &AMap, const QPoint &APlan) const
    {
        return AMap.DensityList().Count(CellAt(AMap.Ism()->Map().Offset(), APlan));
    }
};

TEST(DensityMapTest, CountsPerCellStartAtZeroAndGrowByOnePerPerson)
{
    TDictPosInt counts;
    EXPECT_EQ(counts.Count(QPoint(3, 4)), 0);
    counts.Using(QPoint(3, 4));
    counts.Using(QPoint(3, 4));
    counts.Using(QPoint(4, 3));
    counts.Add(QPoint(4, 3), 5);
    EXPECT_EQ(counts.Count(QPoint(3, 4)), 2);
    EXPECT_EQ(counts.Count(QPoint(4, 3)), 6);
    EXPECT_EQ(counts.Count(QPoint(4, 4)), 0);
    EXPECT_EQ(counts.Size(), 2);
}

TEST(DensityMapTest, CellsPerMetreComeFromTheOptionsAndAreCappedAtTen)
{
    TDensityFixture f;
    f.Plan->IsmOptions()->SetCellOnMetr(5);
    const struct {
        quint16 Asked, Taken;
    } cases[] = {{0, 5}, {1, 1}, {10, 10}, {12, 10}, {65535, 10}};
    for (const auto &c : cases)
        EXPECT_EQ(TDensityMap(f.Model.get(), c.Asked, true).CellOnMetr(), c.Taken) << c.Asked;
}

TEST(DensityMapTest, AModelWithoutIndividualFlowIsRefused)
{
    TDensityFixture f;
    f.Options.SetYVModelType(yvHollant);
    EXPECT_THROW(TDensityMap(f.Model.get(), 10, true), EQvError);
    EXPECT_THROW(TDensityMap(nullptr, 10, true), EQvError);
}

TEST(DensityMapTest, PersonsCountWithinOneAndAHalfMetresOnly)
{
    TDensityFixture f;
    f.AddStanding(QPoint(300, 300));
    TDensityMap map(f.Model.get(), 10, true);
    QImage image;
    map.DrawTo(image, 0, 0, true, false);
    // The person's own cells and those a metre away count once; 3 m away nothing.
    EXPECT_EQ(f.CountAt(map, QPoint(320, 320)), 1);
    EXPECT_EQ(f.CountAt(map, QPoint(320, 420)), 1);
    EXPECT_EQ(f.CountAt(map, QPoint(420, 320)), 1);
    EXPECT_EQ(f.CountAt(map, QPoint(650, 320)), 0);
    EXPECT_EQ(f.CountAt(map, QPoint(320, 650)), 0);
    // Every counted cell lies within the widened square of the person (0.5 m + 2 x 1.5 m).
    for (auto it = map.DensityList().Items().cbegin(); it != map.DensityList().Items().cend(); ++it) {
        EXPECT_EQ(it.value(), 1);
        const QPoint plan = (it.key() + map.Ism()->Map().Offset()) * 10;
        EXPECT_TRUE(QRect(QPoint(100, 100), QPoint(499, 499)).contains(plan)) << plan.x() << "," << plan.y();
    }
}

TEST(DensityMapTest, ASquareCutByTheGridsEdgeCountsToItsLastColumn)
{
    // No room: the grid is the modelling area of a small obstacle at x 500-520 and the person,
    // grown by 0.3 m. The person (0.5 m, its point at 980, 500) stands on cells 95-99 x 47-51;
    // the grid ends at column Trunc((1005 + 30) / 10) = 103. Its square widened by 15 cells
    // (1.5 m) is 80-114 x 32-66, centred on (97, 49), and cut at column 103: it sees 11 cells
    // far, (103 - 80) / 2. So the cut square's last column (103, 6 cells from the centre) counts
    // the person, and so do the cells up to 10 to the left of the centre, not 11.
    TIsmModelFixture f;
    f.AddObstacle(RectOutline(500, 480, 20, 40));
    f.AddStanding(QPoint(980, 500));
    TDensityMap map(f.Model.get(), 10, true);
    QImage image;
    map.DrawTo(image, 0, 0, true, false);
    const QPoint offset = map.Ism()->Map().Offset();
    ASSERT_EQ(offset.x() + map.Ism()->Map().Width() - 1, 103);
    const struct {
        int Column, Count;
    } cases[] = {{103, 1}, {100, 1}, {97, 1}, {87, 1}, {86, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(map.DensityList().Count(QPoint(c.Column, 49) - offset), c.Count) << c.Column;
}

TEST(DensityMapTest, AWallBlocksTheViewOfTheCellsBehindIt)
{
    const QPoint behind(660, 320);
    for (const bool wall : {false, true}) {
        TDensityFixture f;
        if (wall)
            f.AddObstacle(RectOutline(600, 0, 20, 1000));
        f.AddStanding(QPoint(540, 300));
        TDensityMap map(f.Model.get(), 10, true);
        QImage image;
        map.DrawTo(image, 0, 0, true, false);
        EXPECT_EQ(f.CountAt(map, QPoint(560, 320)), 1) << wall;
        EXPECT_EQ(f.CountAt(map, behind), wall ? 0 : 1) << wall;
    }
}

TEST(DensityMapTest, PersonsWithoutAPlaceAtThatSecondAddNothing)
{
    TDensityFixture f(2);
    f.AddRoom(QStringLiteral("Верх"), RectOutline(0, 0, 1000, 1000), 1);
    f.AddStanding(QPoint(300, 300), 1); // on the other floor
    TXqPerson *empty = f.AddStanding(QPoint(300, 300));
    empty->InitHistory(true);
    TDensityMap map(f.Model.get(), 10, true);
    QImage image;
    map.DrawTo(image, 0, 0, true, false);
    EXPECT_EQ(map.DensityList().Size(), 0);
    map.DrawTo(image, 1, 0, true, false);
    EXPECT_EQ(f.CountAt(map, QPoint(320, 320)), 1);
}

TEST(DensityMapTest, ColoursRunFromOneToTenPersons)
{
    const QPoint spot(250, 250);
    const QPoint pixelAt = spot + QPoint(20, 20);
    const struct {
        int Persons;
        bool BW;
        TColor Expected;
    } cases[] = {
        {1, false, 0xFF0000}, // blue
        {10, false, 0x0000FF},
        {12, false, 0x0000FF},
        {1, true, 0xFFFFFF},
        {10, true, 0x000000},
        {5, false, InterpolateColor(TDensityMap::Palette(false), 0, 1, 4.0 / 9.0)},
        {5, true, InterpolateColor(TDensityMap::Palette(true), 0, 1, 4.0 / 9.0)},
    };
    for (const auto &c : cases) {
        TDensityFixture f;
        for (int i = 0; i < c.Persons; ++i)
            f.AddStanding(spot);
        TDensityMap map(f.Model.get(), 10, true);
        QImage image;
        map.DrawTo(image, 0, 0, true, c.BW);
        EXPECT_EQ(f.CountAt(map, pixelAt), c.Persons);
        EXPECT_EQ(TDensityMap::DensityColor(c.Persons, c.BW), c.Expected) << c.Persons;
        const QPoint pixel = pixelAt - map.RectSrc().topLeft() + QPoint(5, 5);
        EXPECT_EQ(image.pixel(pixel) & 0xFFFFFF, RgbOf(c.Expected) & 0xFFFFFF) << c.Persons << " " << c.BW;
    }
    // The scale's middle really is between its ends, not a copy of one of them.
    const TColor mid = TDensityMap::DensityColor(5, false);
    EXPECT_NE(mid, TDensityMap::DensityColor(1, false));
    EXPECT_NE(mid, TDensityMap::DensityColor(10, false));
}

TEST(DensityMapTest, TheSameFloorAndSecondAreCountedOnce)
{
    TDensityFixture f(2);
    f.AddRoom(QStringLiteral("Верх"), RectOutline(0, 0, 1000, 1000), 1);
    f.AddWalker(QStringLiteral("А"), {QPoint(300, 300), QPoint(400, 300), QPoint(500, 300)});
    TDensityMap map(f.Model.get(), 10, true);
    QImage image;
    map.DrawTo(image, 0, 1, true, false);
    map.DrawTo(image, 0, 1, true, false);
    EXPECT_EQ(map.GridBuildCount(), 1);
    EXPECT_EQ(map.CountRunCount(), 1);
    EXPECT_FALSE(map.CalcDensity(1));

    map.DrawTo(image, 0, 2, true, false);
    EXPECT_EQ(map.GridBuildCount(), 1);
    EXPECT_EQ(map.CountRunCount(), 2);
    EXPECT_EQ(f.CountAt(map, QPoint(520, 320)), 1);
    EXPECT_EQ(f.CountAt(map, QPoint(220, 320)), 0);

    // Another floor at the same second: new grid, new counts.
    map.DrawTo(image, 1, 2, true, false);
    EXPECT_EQ(map.GridBuildCount(), 2);
    EXPECT_EQ(map.CountRunCount(), 3);
    EXPECT_EQ(map.FloorIndex(), 1);
    EXPECT_EQ(map.DensityList().Size(), 0);
}

TEST(DensityMapTest, DrawnAtPlanSizeOrFittedIntoTheImage)
{
    TDensityFixture f;
    f.AddStanding(QPoint(250, 250));
    TDensityMap map(f.Model.get(), 10, true);
    QImage image;
    map.DrawTo(image, 0, 0, true, false);
    EXPECT_EQ(image.size(), map.RectSrc().size());

    QImage fitted(200, 100, QImage::Format_RGB32);
    fitted.fill(Qt::white);
    map.DrawTo(fitted, 0, 0, false, false);
    EXPECT_EQ(fitted.size(), QSize(200, 100));
    // The person's cells are scaled into the image: some pixel is blue.
    bool blue = false;
    for (int y = 0; y < fitted.height() && !blue; ++y)
        for (int x = 0; x < fitted.width() && !blue; ++x)
            blue = (fitted.pixel(x, y) & 0xFFFFFF) == 0x0000FF;
    EXPECT_TRUE(blue);
}

TEST(DensityMapTest, AHugeFloorIsDrawnAtMost4096PixelsASide)
{
    // The plan's own limit of the drawing area is raised for the time of the test.
    SetMaxBitmapSize(20000, 20000);
    const auto restore = qScopeGuard([] { SetMaxBitmapSize(0, 0); });
    TIsmModelFixture f;
    f.AddRoom(QStringLiteral("Ангар"), RectOutline(0, 0, 9000, 500));
    ASSERT_GT(f.Plan->CalcModellingArea(0, 0).width(), TDensityMap::MaxPictureSide);
    TDensityMap map(f.Model.get(), 1, true);
    QImage image;
    map.DrawTo(image, 0, 0, true, false);
    EXPECT_EQ(image.width(), TDensityMap::MaxPictureSide);
    EXPECT_LT(image.height(), 300);
}

TEST(DensityMapTest, AnEmptyOrMissingFloorLeavesTheImageAlone)
{
    TIsmModelFixture f(2);
    f.AddRoom(QStringLiteral("Зал"), RectOutline(0, 0, 1000, 1000), 1);
    TDensityMap map(f.Model.get(), 10, true);
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::green);
    for (const int floor : {0, -1, 3}) {
        map.DrawTo(image, floor, 0, true, false);
        EXPECT_EQ(image.size(), QSize(30, 20)) << floor;
        EXPECT_EQ(image.pixel(10, 10), QColor(Qt::green).rgb()) << floor;
    }
}

TEST(DensityMapTest, BackgroundPicturesAreReducedOnlyAbove1024)
{
    const struct {
        QSize Source;
        bool Small;
        QSize Used;
    } cases[] = {
        {QSize(1024, 1024), true, QSize(1024, 1024)},
        {QSize(1025, 10), true, QSize(1024, 10)},
        {QSize(10, 2048), true, QSize(5, 1024)},
        {QSize(1025, 10), false, QSize(1025, 10)},
    };
    for (const auto &c : cases) {
        TDensityFixture f;
        QImage picture(c.Source, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        f.Images->Add(&picture);
        TDensityMap map(f.Model.get(), 10, c.Small);
        QImage image;
        map.DrawTo(image, 0, 0, true, false);
        ASSERT_NE(map.BackImage(), nullptr) << c.Source.width();
        EXPECT_EQ(map.BackImage()->size(), c.Used) << c.Source.width() << "x" << c.Source.height();
    }
}

TEST(DensityMapTest, AMissingBackgroundFileGivesAMapWithoutBackground)
{
    TDensityFixture f;
    QImage picture(50, 50, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    f.Images->Add(&picture);
    ASSERT_TRUE(QFile::remove(f.Images->GetImageFileName(0)));
    f.AddStanding(QPoint(250, 250));
    TDensityMap map(f.Model.get(), 10, true);
    QImage image;
    map.DrawTo(image, 0, 0, true, false);
    EXPECT_EQ(map.BackImage(), nullptr);
    EXPECT_FALSE(image.isNull());
    EXPECT_EQ(map.DensityList().Count(TIsmModelFixture::CellAt(map.Ism()->Map().Offset(), QPoint(270, 270))),
              1);
}

} // namespace

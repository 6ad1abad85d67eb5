// The fire-plan painter: colours and transparencies by kind and state, the hatch anchored at the
// plan's origin, window lines, degenerate figures, the layers in a view, and a drawn sample floor.
#include "PainterTestUtils.h"
#include "base/misc.h"
#include "plan/GraphicXQTestUtils.h"
#include "project/uXqPainter.h"

#include <QCoreApplication>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

struct TXqPainterFixture : TPlanFixture {
    TTestSettings Settings;
    TXqPainter Painter;

    TXqPainterFixture()
    {
        Painter.SetGraphicXq(Plan.get());
        Painter.SetGlobalState(Settings.State.get());
        // Names would lie over the pixels checked; the sample floor shows them.
        TRoomParams p = Settings.State->RoomParams();
        p.VisibleRoomName = false;
        Settings.State->SetRoomParams(p);
    }

    QImage DrawFloor(QSize ASize = QSize(200, 200))
    {
        QImage image(ASize, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        Painter.DrawMain(image, 0, -1);
        return image;
    }
};

int AlphaAt(const QImage &AImage, int x, int y)
{
    return AImage.pixelColor(x, y).alpha();
}

} // namespace

TEST(TXqPainter, AlphaTableByTransparencyAndCalculationState)
{
    struct TCase {
        int Transp;
        bool InCalc;
        bool DrawExcluded;
        int Fill;
        int Line;
    };
    const TCase cases[] = {
        {200, true, true, 200, 255},   // 1.5 t = 300 limited
        {200, false, true, 100, 200},  // excluded: 0.5 t and t
        {200, false, false, 200, 255}, // drawn as in the calculation
        {3, false, true, 2, 3},        // 1.5 rounded to even
        {5, true, true, 5, 8},         // 7.5 rounded to even
    };
    for (const TCase &c : cases) {
        TXqPainterFixture f;
        f.Settings.SetRoomTransp(c.Transp);
        f.Painter.SetIsDrawExcludeFromCalc(c.DrawExcluded);
        TGraphicRoom *room = f.AddRoom("A", RectOutline(10, 10, 100, 100));
        room->SetInCalc(c.InCalc);
        const TXqColors colors = f.Painter.RoomColors(room);
        EXPECT_EQ(int(colors.Fill >> 24), c.Fill) << c.Transp << " " << c.InCalc;
        EXPECT_EQ(int(colors.Line >> 24), c.Line) << c.Transp << " " << c.InCalc;
        // The drawn room carries the fill alpha inside.
        EXPECT_EQ(AlphaAt(f.DrawFloor(), 60, 60), c.Fill);
    }
}

TEST(TXqPainter, FireRoomIsRedUnlessTheFireSiteIsHidden)
{
    TXqPainterFixture f;
    TGraphicRoom *room = f.AddRoom("A", RectOutline(10, 10, 100, 100));
    room->SetInCalc(false);
    room->SetFire(true);
    EXPECT_EQ(f.Painter.RoomColors(room), (TXqColors{0x64FF0000u, 0x96FF0000u}));
    const QColor inside = f.DrawFloor().pixelColor(60, 60);
    EXPECT_EQ(inside.alpha(), 0x64);
    EXPECT_EQ(inside.red(), 255);
    f.Painter.SetIsShowFireSite(false);
    EXPECT_NE(f.Painter.RoomColors(room).Fill, 0x64FF0000u);
}

TEST(TXqPainter, DoorColourFollowsValidationAndWindowsTheirOwn)
{
    TXqPainterFixture f;
    const TDoorParams &p = f.Settings.State->DoorParams();
    TGraphicDoor door;
    door.Valid = dvTrueOut;
    EXPECT_EQ(f.Painter.DoorColors(&door).Fill, ColorToArgb(p.DoorColor2, p.DoorColorTransp));
    door.Valid = dvTrueInt;
    EXPECT_EQ(f.Painter.DoorColors(&door).Fill, ColorToArgb(p.DoorColor3, p.DoorColorTransp));
    door.Valid = dvFalse;
    EXPECT_EQ(f.Painter.DoorColors(&door).Line,
              ColorToArgb(p.DoorColor1, AlphaOneAndHalf(p.DoorColorTransp)));
    TGraphicDoor window(ptWindow);
    EXPECT_EQ(f.Painter.DoorColors(&window).Fill, ColorToArgb(p.WindowColor, p.DoorColorTransp));
    // Settings colours keep red in the low byte.
    EXPECT_EQ(ColorToArgb(0x0000FF, 255), 0xFFFF0000u);
}

TEST(TBrushPolygonFiller, HatchIsAnchoredAtThePlanOrigin)
{
    for (const Qt::BrushStyle style : {Qt::FDiagPattern, Qt::BDiagPattern, Qt::DiagCrossPattern}) {
        QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // An area that does not start on the pattern's grid.
        TBrushPolygonFiller(style, 0xFFFF0000u).Fill(painter, QPolygon(QRect(5, 3, 30, 30)));
        painter.end();
        for (int y = 3; y < 33; ++y)
            for (int x = 5; x < 35; ++x) {
                const bool expected = TBrushPolygonFiller::IsPatternPixel(style, x, y);
                ASSERT_EQ(AlphaAt(image, x, y) == 255, expected) << style << " at " << x << "," << y;
            }
    }
    EXPECT_TRUE(TBrushPolygonFiller::IsPatternPixel(Qt::FDiagPattern, 11, 3));
    EXPECT_TRUE(TBrushPolygonFiller::IsPatternPixel(Qt::BDiagPattern, 5, 3));
    EXPECT_FALSE(TBrushPolygonFiller::IsPatternPixel(Qt::SolidPattern, 0, 0));
}

TEST(TXqPainter, WindowLinesCutTheShortSidesIntoThirds)
{
    const auto lines =
        TXqPainter::WindowLines(QPolygon{QPoint(0, 0), QPoint(30, 0), QPoint(30, 6), QPoint(0, 6)});
    EXPECT_EQ(lines[0], QLine(QPoint(30, 2), QPoint(0, 2)));
    EXPECT_EQ(lines[1], QLine(QPoint(30, 4), QPoint(0, 4)));
    // An upright window: the lines run along its long sides.
    const auto upright =
        TXqPainter::WindowLines(QPolygon{QPoint(0, 0), QPoint(6, 0), QPoint(6, 30), QPoint(0, 30)});
    EXPECT_EQ(upright[0], QLine(QPoint(2, 0), QPoint(2, 30)));
    EXPECT_EQ(upright[1], QLine(QPoint(4, 0), QPoint(4, 30)));

    // Drawn: the line rows are more opaque than the fill between them.
    TXqPainterFixture f;
    f.AddDoor(QPolygon{QPoint(10, 10), QPoint(40, 10), QPoint(40, 16), QPoint(10, 16)}, 0, ptWindow);
    const QImage image = f.DrawFloor();
    const int fill = AlphaAt(image, 25, 13);
    EXPECT_GT(AlphaAt(image, 25, 12), fill);
    EXPECT_GT(AlphaAt(image, 25, 14), fill);
}

TEST(TXqPainter, TwoPointFigureIsALineWithASquareAtItsStart)
{
    TXqPainterFixture f;
    f.AddRoom("A", QPolygon{QPoint(50, 50), QPoint(150, 50)});
    const QImage image = f.DrawFloor();
    const quint32 line = f.Painter.RoomColors(f.Plan->Rooms.First()).Line;
    // The 4 x 4 square from (48, 48) to (52, 52), right and bottom excluded.
    EXPECT_EQ(image.pixel(48, 48) >> 24, line >> 24);
    EXPECT_EQ(AlphaAt(image, 47, 47), 0);
    EXPECT_EQ(AlphaAt(image, 49, 52), 0);
    EXPECT_GT(AlphaAt(image, 100, 50), 0);
    EXPECT_EQ(AlphaAt(image, 100, 53), 0);
}

TEST(TXqPainter, DrawUsesTheLayersOfTheView)
{
    TFakePlanScene scene; // outlives the painter
    TXqPainterFixture f;
    f.Painter.StoreScen(&scene);
    f.AddRoom("A", RectOutline(100, 100, 200, 100));
    f.Painter.SetVisible(true);
    f.Painter.Draw();
    ASSERT_NE(f.Painter.LayerMain(), nullptr);
    // The plan's content with a quarter block beyond it, in whole blocks from the origin.
    EXPECT_EQ(f.Painter.LayerMain()->PlanRect(), QRect(0, 0, 512, 512));
    EXPECT_TRUE(scene.LayerList.Contains(f.Painter.LayerMain()));
    // No object is being built: no construction layer.
    EXPECT_EQ(f.Painter.LayerNewObj(), nullptr);
    EXPECT_EQ(scene.SizeUpdates, 1);
    // The view's own colour is the settings' background, opaque.
    EXPECT_EQ(scene.Background, 0xFFFFFFFFu);
    // The settings colour taken unconverted leaves the layer transparent outside the rooms.
    EXPECT_EQ(AlphaAt(f.Painter.LayerMain()->Image, 10, 10), 0);
    EXPECT_GT(AlphaAt(f.Painter.LayerMain()->Image, 150, 150), 0);
    f.Painter.StoreScen(nullptr);
    EXPECT_EQ(scene.LayerList.Count(), 0);
}

TEST(PlanLayerPlace, ContentFromTheOriginAndTheViewInWholeBlocksWithinThePlan)
{
    const QSize plan(4000, 3000);
    struct TContentCase {
        QRect Content;
        QRect Expected;
    };
    const TContentCase contents[] = {
        {QRect(), QRect(0, 0, 512, 512)},                         // nothing drawn: one block
        {QRect(100, 100, 200, 100), QRect(0, 0, 512, 512)},       // the margin beyond it fits
        {QRect(0, 0, 384, 385), QRect(0, 0, 512, 1024)},          // one pixel into the next block
        {QRect(2100, 300, 100, 100), QRect(0, 0, 2560, 1024)},    // from the origin, not the content
        {QRect(3500, 2900, 1000, 1000), QRect(0, 0, 4000, 3000)}, // cut at the plan's edge
    };
    for (const TContentCase &c : contents)
        EXPECT_EQ(PlanContentPlace(c.Content, plan), c.Expected) << c.Content.x() << ',' << c.Content.y();
    // A plan smaller than a block.
    EXPECT_EQ(PlanContentPlace(QRect(0, 0, 50, 50), QSize(300, 200)), QRect(0, 0, 300, 200));

    struct TViewCase {
        const char *What;
        QRect Visible;
        QRect Current;
        QRect Expected;
    };
    const TViewCase views[] = {
        {"fresh, at the origin", QRect(0, 0, 1000, 800), QRect(), QRect(0, 0, 1536, 1024)},
        {"fresh, at the far corner", QRect(3000, 2500, 1000, 800), QRect(), QRect(2560, 2048, 1440, 952)},
        {"a little scroll keeps it", QRect(100, 100, 1000, 800), QRect(0, 0, 1536, 1024),
         QRect(0, 0, 1536, 1024)},
        {"past it: placed anew around the view", QRect(1000, 0, 1000, 800), QRect(0, 0, 1536, 1024),
         QRect(512, 0, 2048, 1024)},
        {"far larger than the view: shrunk", QRect(0, 0, 1000, 800), QRect(0, 0, 4000, 3000),
         QRect(0, 0, 1536, 1024)},
        {"the view off the plan to the left", QRect(-2000, -2000, 1000, 800), QRect(), QRect(0, 0, 512, 512)},
        {"the view off the plan to the right", QRect(5000, 4000, 1000, 800), QRect(),
         QRect(3584, 2560, 416, 440)},
    };
    for (const TViewCase &c : views)
        EXPECT_EQ(PlanViewPlace(c.Visible, c.Current, plan), c.Expected) << c.What;
}

TEST(TXqPainter, LayersHoldTheContentAndFollowTheViewOnlyWhereTheyMust)
{
    TFakePlanScene scene; // outlives the painter
    TXqPainterFixture f;
    f.Painter.StoreScen(&scene);
    f.AddRoom("A", RectOutline(100, 100, 200, 100));
    // A room outside the view is held too: scrolling to it draws nothing again.
    f.AddRoom("B", RectOutline(2100, 300, 100, 100));
    f.Painter.SetVisible(true);
    EXPECT_TRUE(f.Painter.LayersHold(scene.View)); // nothing made yet
    f.Painter.Draw();
    EXPECT_EQ(f.Painter.LayerNewObj(), nullptr);
    ASSERT_NE(f.Painter.LayerMain(), nullptr);
    EXPECT_EQ(f.Painter.LayerMain()->PlanRect(), QRect(0, 0, 2560, 1024));
    EXPECT_GT(AlphaAt(f.Painter.LayerMain()->Image, 2150, 350), 0);

    // The view far into the empty canvas: the plan's layer stays as it is, whatever is seen.
    scene.View = QRect(3000, 2500, 1000, 800);
    EXPECT_TRUE(f.Painter.LayersHold(scene.View));
    // The construction layer, made for setting the scale, darkens the view alone, placed on it
    // in plan coordinates.
    f.Plan->SetState(stSetScale);
    f.Painter.Draw();
    ASSERT_NE(f.Painter.LayerNewObj(), nullptr);
    EXPECT_TRUE(f.Painter.LayerNewObj()->Visible);
    EXPECT_EQ(f.Painter.LayerMain()->PlanRect(), QRect(0, 0, 2560, 1024));
    EXPECT_EQ(f.Painter.LayerNewObj()->PlanRect(), QRect(2560, 2048, 1440, 1536));
    EXPECT_EQ(f.Painter.LayerNewObj()->Location, QRectF(2560, 2048, 1440, 1536));
    EXPECT_GT(AlphaAt(f.Painter.LayerNewObj()->Image, 3900 - 2560, 3500 - 2048), 0);
    // Back at the start, the construction layer moves with the view and is no larger.
    scene.View = QRect(0, 0, 1000, 800);
    EXPECT_FALSE(f.Painter.LayersHold(scene.View));
    f.Painter.Draw();
    EXPECT_EQ(f.Painter.LayerNewObj()->PlanRect(), QRect(0, 0, 1536, 1024));
    EXPECT_TRUE(f.Painter.LayersHold(scene.View));
    // Nothing built any more: the construction layer gives its memory back.
    f.Plan->SetState(stDraw);
    f.Painter.Draw();
    EXPECT_EQ(f.Painter.LayerNewObj(), nullptr);
    EXPECT_EQ(scene.LayerList.Count(), 1);

    // Freed when no plan is shown, and made anew by the next drawing.
    f.Painter.FreePlanLayers();
    EXPECT_EQ(f.Painter.LayerMain(), nullptr);
    EXPECT_EQ(f.Painter.LayerNewObj(), nullptr);
    EXPECT_EQ(scene.LayerList.Count(), 0);
    f.Painter.Draw();
    ASSERT_NE(f.Painter.LayerMain(), nullptr);
    EXPECT_EQ(f.Painter.LayerMain()->PlanRect(), QRect(0, 0, 2560, 1024));
    EXPECT_GT(AlphaAt(f.Painter.LayerMain()->Image, 150, 150), 0);
    EXPECT_TRUE(scene.LayerList.Contains(f.Painter.LayerMain()));
    f.Painter.StoreScen(nullptr);
}

TEST(TXqPainter, AnOpaqueBackgroundColourMakesThePlanLayerFollowTheView)
{
    TFakePlanScene scene; // outlives the painter
    TXqPainterFixture f;
    f.Painter.StoreScen(&scene);
    f.Painter.SetVisible(true);
    // The empty plan shown in the middle of the plan bitmap, as a new project opens.
    scene.View = QRect(1700, 1750, 650, 500);
    f.Painter.Draw();
    ASSERT_NE(f.Painter.LayerMain(), nullptr);
    EXPECT_EQ(f.Painter.LayerMain()->PlanRect(), QRect(0, 0, 512, 512));
    EXPECT_EQ(f.Painter.LayerNewObj(), nullptr);
    EXPECT_TRUE(f.Painter.LayersHold(QRect(3000, 3000, 900, 900)));

    // A background colour with an alpha of its own covers the view, so the layer follows it.
    f.Settings.State->SetBkgColor(int(0x80FFFFFFu));
    EXPECT_TRUE(f.Painter.LayersHold(scene.View)); // not known before the next drawing
    f.AddRoom("A", RectOutline(1800, 1800, 200, 100));
    f.Painter.Draw();
    EXPECT_EQ(f.Painter.LayerMain()->PlanRect(), QRect(1536, 1536, 1024, 1024));
    EXPECT_EQ(AlphaAt(f.Painter.LayerMain()->Image, 2300 - 1536, 2200 - 1536), 0x80);
    // The room in plan coordinates, its fill over the background.
    EXPECT_GT(AlphaAt(f.Painter.LayerMain()->Image, 1900 - 1536, 1850 - 1536), 0x80);
    // Scrolled far away, the layer moves rather than grows.
    EXPECT_FALSE(f.Painter.LayersHold(QRect(3000, 3000, 650, 500)));
    scene.View = QRect(3000, 3000, 650, 500);
    f.Painter.Draw();
    EXPECT_EQ(f.Painter.LayerMain()->PlanRect(), QRect(2560, 2560, 1440, 1440));
    f.Painter.StoreScen(nullptr);
}

TEST(TXqPainter, CalcExportRectIsWidenedWithinTheLayer)
{
    TXqPainterFixture f;
    EXPECT_TRUE(f.Painter.CalcExportRect().isEmpty());
    f.AddRoom("A", RectOutline(5, 100, 200, 100));
    EXPECT_EQ(f.Painter.CalcExportRect(), QRect(0, 85, 220, 130));
}

TEST(TXqPainter, MissingBackgroundFileRemovesThePicture)
{
    TFakePlanScene scene; // outlives the painter
    TXqPainterFixture f;
    f.Painter.StoreScen(&scene);
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::green);
    const QString file = f.Settings.Dir.filePath(QStringLiteral("floor.png"));
    ASSERT_TRUE(picture.save(file));
    f.Floors.Add(std::make_unique<TFloor>());
    f.Plan->SetFloorCount(1);
    f.Painter.LoadBackgFromFile(file);
    ASSERT_NE(f.Painter.BackLayer(), nullptr);
    EXPECT_EQ(f.Painter.BackgImgFileName(), file);
    EXPECT_EQ(scene.LayerList.IndexOf(f.Painter.BackLayer()), 0);
    f.Painter.LoadBackgFromFile(f.Settings.Dir.filePath(QStringLiteral("missing.png")));
    EXPECT_EQ(f.Painter.BackLayer(), nullptr);
    EXPECT_TRUE(f.Painter.BackgImgFileName().isEmpty());
}

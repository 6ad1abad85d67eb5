// Floor picture export and the network painter's floor cache; a screenshot of the sample floor
// is written to the build folder for a look.
#include "SampleFloor.h"
#include "project/uXqPainter.h"
#include "project/uYvPainter.h"
#include "project/u_FloorExport.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

namespace {

bool IsWhite(const QImage &AImage, int x, int y)
{
    return AImage.pixel(x, y) == 0xFFFFFFFFu;
}

TFloorExportModel ModelOf(TSampleFloor &AFloor, bool AWithNet)
{
    TFloorExportModel m;
    m.Ovindra = AFloor.Plan.get();
    m.Hollant = AWithNet ? AFloor.Net.get() : nullptr;
    m.GlobalState = AFloor.Settings.State.get();
    return m;
}

} // namespace

TEST(ExportFloorImage, CutsTheContentWithItsMargins)
{
    TSampleFloor f;
    f.AddRoom("A", RectOutline(500, 300, 400, 400));
    const TFloorExportModel model = ModelOf(f, false);
    EXPECT_EQ(CalcFloorExportRect(model, 0, dtAll), QRect(500, 300, 400, 400));
    QImage picture;
    ASSERT_TRUE(ExportFloorImage(model, picture, 0, dtAll, true, false, false, 15, false, -1));
    ASSERT_EQ(picture.size(), QSize(430, 430));
    // The top-left pixel is plan point (485, 285): the room starts 15 pixels in.
    const int mid = 215;
    EXPECT_TRUE(IsWhite(picture, 0, 0));
    EXPECT_TRUE(IsWhite(picture, 12, mid));
    EXPECT_FALSE(IsWhite(picture, 18, mid));
    EXPECT_FALSE(IsWhite(picture, 411, mid));
    EXPECT_TRUE(IsWhite(picture, 418, mid));
    EXPECT_TRUE(IsWhite(picture, mid, 12));
    EXPECT_FALSE(IsWhite(picture, mid, 18));
}

TEST(ExportFloorImage, EmptyFloorGivesAWhiteSquareOnlyWhenAsked)
{
    TSampleFloor f;
    const TFloorExportModel model = ModelOf(f, true);
    QImage picture;
    EXPECT_FALSE(ExportFloorImage(model, picture, 0, dtAll, true, false, false, 10, false, -1));
    EXPECT_TRUE(picture.isNull());
    ASSERT_TRUE(ExportFloorImage(model, picture, 0, dtAll, true, false, true, 10, false, -1));
    EXPECT_EQ(picture.size(), QSize(120, 120));
    EXPECT_TRUE(IsWhite(picture, 60, 60));
}

TEST(ExportFloorImage, DrawTypeChoosesTheContent)
{
    TSampleFloor f;
    f.Build();
    const TFloorExportModel model = ModelOf(f, true);
    // The network's exit node lies right of the plan.
    const QRect plan = CalcFloorExportRect(model, 0, dtOvindra);
    const QRect all = CalcFloorExportRect(model, 0, dtAll);
    EXPECT_GT(all.right(), plan.right());
    QImage ovindra, hollant;
    ASSERT_TRUE(ExportFloorImage(model, ovindra, 0, dtOvindra, true, true, false, 0, false, -1));
    ASSERT_TRUE(ExportFloorImage(model, hollant, 0, dtHollant, true, true, false, 0, false, -1));
    // A room's inside is coloured in the fire-plan picture; the network picture, without the
    // individual-flow objects, has no fire plan there.
    const QPoint inRoom = QPoint(40 + 225, 40 + 40) - plan.topLeft();
    EXPECT_FALSE(IsWhite(ovindra, inRoom.x(), inRoom.y()));
    const QRect net = CalcFloorExportRect(model, 0, dtHollant);
    const QPoint inRoomNet = QPoint(40 + 225, 40 + 40) - net.topLeft();
    ASSERT_TRUE(QRect(QPoint(0, 0), hollant.size()).contains(inRoomNet));
    EXPECT_TRUE(IsWhite(hollant, inRoomNet.x(), inRoomNet.y()));
}

TEST(ExportFloorImage, SampleFloorScreenshot)
{
    TSampleFloor f;
    f.Build();
    // Room names are drawn in the screenshot.
    const TFloorExportModel model = ModelOf(f, true);
    QImage picture;
    ASSERT_TRUE(ExportFloorImage(model, picture, 0, dtAll, true, true, false, 15, false, -1));
    const QString file =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("PainterSampleFloor.png"));
    ASSERT_TRUE(picture.save(file));
    // The fire room is red.
    const QRect r = CalcFloorExportRect(model, 0, dtAll).adjusted(-15, -15, 15, 15);
    const QColor fire = picture.pixelColor(QPoint(40 + 120, 40 + 100) - r.topLeft());
    EXPECT_GT(fire.red(), 200);
    EXPECT_LT(fire.green(), 200);
}

TEST(ExportFloorImage, PersonStepIsLeftAloneWithoutResults)
{
    TSampleFloor f;
    f.Build();
    f.Plan->PersonList().StoreCurrentPosIndex(-1);
    QImage picture;
    ASSERT_TRUE(ExportFloorImage(ModelOf(f, false), picture, 0, dtOvindra, true, false, false, 5, true, -1));
    EXPECT_EQ(f.Plan->PersonList().CurrentPosIndex(), -1);
}

TEST(TYvPainter, FullRedrawOfTheSameFloorPaintsOnce)
{
    TFakePlanScene scene; // outlives the painter
    TSampleFloor f;
    f.Build();
    TYvPainter painter;
    painter.StoreScen(&scene);
    painter.StoreHollant(f.Net.get());
    // The layer is made when the network is first drawn.
    EXPECT_EQ(painter.YvLayer(), nullptr);
    EXPECT_TRUE(painter.LayerHolds(scene.View));

    const auto painted = [&] {
        const QImage &img = painter.YvLayer()->Image;
        return img.pixelColor(40 + 375, 40 + 100).alpha() > 0;
    };
    painter.DrawYv(QRect(), true);
    ASSERT_NE(painter.YvLayer(), nullptr);
    EXPECT_TRUE(scene.LayerList.Contains(painter.YvLayer()));
    EXPECT_TRUE(painter.IsFull());
    EXPECT_EQ(painter.DrawFloorIndex(), 1);
    ASSERT_TRUE(painted());
    // The second full draw leaves the layer as it is.
    painter.YvLayer()->Image.fill(Qt::transparent);
    painter.DrawYv(QRect(), true);
    EXPECT_FALSE(painted());
    // Forcing it, or another network, paints again.
    painter.SetDrawFloorIndex(-1);
    painter.DrawYv(QRect(), true);
    EXPECT_TRUE(painted());
    // A viewport redraw leaves the layer not full.
    painter.DrawYv(QRect(0, 0, 300, 300), false);
    EXPECT_FALSE(painter.IsFull());
    painter.DrawYv(QRect(), true);
    EXPECT_TRUE(painted());
    painter.StoreHollant(nullptr);
    EXPECT_EQ(painter.DrawFloorIndex(), -1);
    painter.ClearLayers();
    EXPECT_EQ(painter.YvLayer(), nullptr);
    EXPECT_FALSE(scene.LayerList.Contains(painter.YvLayer()));
}

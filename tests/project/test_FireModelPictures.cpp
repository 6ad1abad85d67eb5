// A model variant's floor pictures: its ExportImage (into a picture or a bitmap file),
// ExportImageToSourceData, CalcExportRect and BoundsRect draw and measure the variant's own floor.
#include "plan/GraphicXQTestUtils.h"
#include "plan/u_GraphicXQ.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_ModelCommands.h"
#include "project/u_UnionModel.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A project whose base model has rooms A (500,300)-(700,500) and B (710,300)-(910,500), far edges, on the
// first floor, a door (690,390)-(720,410) through the wall between them, and a second floor
// without content.
struct TPictureProject {
    QTemporaryDir Dir;
    std::unique_ptr<TFMScenario> Project;
    TFireModel *Model = nullptr;
    TGraphicRoom *A = nullptr;
    TGraphicRoom *B = nullptr;

    TPictureProject()
    {
        Project = std::make_unique<TFMScenario>(nullptr, Dir.path());
        Project->New();
        Model = Project->BaseModel();
        TModelCommands(*Model).DoAddFloor();
        A = AddRoom(RectOutline(500, 300, 200, 200));
        B = AddRoom(RectOutline(710, 300, 200, 200));
        TGraphicXQ *plan = Model->Ovindra();
        auto door = std::make_unique<TGraphicDoor>(ptDoor);
        door->Bounds = QPolygon{QPoint(690, 390), QPoint(690, 410), QPoint(720, 410), QPoint(720, 390)};
        plan->SetupParent(plan->Doors.Add(std::move(door)));
    }

    TGraphicRoom *AddRoom(const QPolygon &AOutline)
    {
        TGraphicXQ *plan = Model->Ovindra();
        auto room = std::make_unique<TGraphicRoom>(0);
        room->Bounds = AOutline;
        room->Height = 3;
        TGraphicRoom *added = plan->Rooms.Add(std::move(room));
        plan->SetupParent(added);
        return added;
    }
};

} // namespace

TEST(TFireModel, ExportImageDrawsTheFloorCutToItsContentWithTheMargins)
{
    TPictureProject p;
    EXPECT_EQ(p.Model->CalcExportRect(0, dtOvindra), QRect(500, 300, 410, 200));
    QImage picture;
    ASSERT_TRUE(p.Model->ExportImage(picture, 0, dtOvindra, true, false, false, 15, false, -1));
    // From (485, 285): the content and 15 pixels on every side.
    ASSERT_EQ(picture.size(), QSize(440, 230));
    EXPECT_EQ(picture.pixel(5, 5), 0xFFFFFFFFu) << "the margin is white";
    EXPECT_NE(picture.pixel(600 - 485, 400 - 285), 0xFFFFFFFFu) << "room A is drawn";

    // Nothing on the second floor: no picture, or a white square when an empty one is asked for.
    EXPECT_FALSE(p.Model->ExportImage(picture, 1, dtOvindra, true, false, false, 10, false, -1));
    ASSERT_TRUE(p.Model->ExportImage(picture, 1, dtOvindra, true, false, true, 10, false, -1));
    EXPECT_EQ(picture.size(), QSize(120, 120));

    // The file form writes the same picture as a Windows bitmap.
    ASSERT_TRUE(p.Model->ExportImage(picture, 0, dtOvindra, true, false, false, 15, false, -1));
    const QString file = p.Dir.filePath(QStringLiteral("floor.bmp"));
    ASSERT_TRUE(p.Model->ExportImage(file, 0, dtOvindra, true, false, false, 15));
    QFile bytes(file);
    ASSERT_TRUE(bytes.open(QIODevice::ReadOnly));
    EXPECT_EQ(bytes.read(2), QByteArray("BM"));
    const QImage back(file);
    ASSERT_EQ(back.size(), picture.size());
    EXPECT_EQ(back.pixel(600 - 485, 400 - 285), picture.pixel(600 - 485, 400 - 285));
    const QString none = p.Dir.filePath(QStringLiteral("none.bmp"));
    EXPECT_FALSE(p.Model->ExportImage(none, 1, dtOvindra, true, false, false, 15));
    EXPECT_FALSE(QFile::exists(none));
}

TEST(TFireModel, ExportImageToSourceDataDrawsAUnionAsOneShapeWithMargins15)
{
    TPictureProject p;
    ASSERT_TRUE(p.Model->Ovindra()->UnionRooms({p.A, p.B}));
    QImage source;
    ASSERT_TRUE(p.Model->ExportImageToSourceData(source, 0, false));
    ASSERT_EQ(source.size(), QSize(440, 230));
    const QPoint roomA(680 - 485, 480 - 285), doorInWall(705 - 485, 400 - 285);
    EXPECT_EQ(source.pixel(doorInWall), source.pixel(roomA)) << "the door is part of the union's shape";

    QImage plain;
    ASSERT_TRUE(p.Model->ExportImage(plain, 0, dtOvindra, false, true, true, 15, false, -1));
    EXPECT_NE(plain.pixel(doorInWall), plain.pixel(roomA)) << "drawn room by room, the door is a door";

    // An empty floor still gives a picture.
    ASSERT_TRUE(p.Model->ExportImageToSourceData(source, 1, false));
    EXPECT_EQ(source.size(), QSize(130, 130));
}

TEST(TFireModel, BoundsRectIsTheContentOfTheActiveFloorOrTheOneAsked)
{
    TPictureProject p;
    p.Model->SetActiveFloor(0);
    const QRect content = p.Model->BoundsRect(-1);
    EXPECT_EQ(content, p.Model->BoundsRect(0));
    EXPECT_TRUE(content.contains(QRect(QPoint(500, 300), QPoint(909, 499))))
        << content.x() << "," << content.y() << " " << content.width() << "x" << content.height();
    EXPECT_TRUE(p.Model->BoundsRect(1).isNull()) << "nothing on the second floor";
    p.Model->SetActiveFloor(1);
    EXPECT_TRUE(p.Model->BoundsRect(-1).isNull());
}

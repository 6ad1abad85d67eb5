// The source-data floor picture of a room union whose rooms share a wall: the union is one shape
// whose outline runs around it only, never along the shared wall beside the door.
#include "SampleFloor.h"
#include "project/u_FloorExport.h"

#include <gtest/gtest.h>

namespace {

// Rooms A (100,100)-(200,200) and B (200,100)-(300,200) with the wall x = 200 between them, a
// door through it, made a union; the room colour blue, the doors green.
struct TWallFloor : TSampleFloor {
    TGraphicRoom *A;
    TGraphicRoom *B;

    explicit TWallFloor(const QPolygon &ADoor)
    {
        TRoomParams room = Settings.State->RoomParams();
        room.VisibleRoomName = false;
        room.RoomColor = 0xFF0000; // blue (red in the low byte)
        room.RoomColorTransp = 100;
        Settings.State->SetRoomParams(room);
        TDoorParams door = Settings.State->DoorParams();
        door.DoorColor1 = door.DoorColor2 = door.DoorColor3 = 0x00FF00;
        Settings.State->SetDoorParams(door);
        A = AddRoom(QStringLiteral("A"), RectOutline(100, 100, 100, 100));
        B = AddRoom(QStringLiteral("B"), RectOutline(200, 100, 100, 100));
        AddDoor(ADoor);
        EXPECT_TRUE(Plan->UnionRooms({A, B}));
    }
};

// The picture starts 15 pixels before the content's top-left corner (100, 100).
QColor WallPixel(const QImage &APicture, int APlanX, int APlanY)
{
    return APicture.pixelColor(APlanX - 85, APlanY - 85);
}

// Vertices 0 and 1 on the left, 2 and 3 on the right.
QPolygon DoorAcross(int ALeft, int ATop, int ARight, int ABottom)
{
    return QPolygon{QPoint(ALeft, ATop), QPoint(ALeft, ABottom), QPoint(ARight, ABottom),
                    QPoint(ARight, ATop)};
}

} // namespace

TEST(SourceDataPicture, AUnionOfRoomsWallToWallHasNoOutlineAlongTheSharedWall)
{
    const struct {
        const char *Case;
        QPolygon Door;
        // Plan points that lie inside the one shape, on the rooms' walls beside the door.
        QList<QPoint> Inside;
    } cases[] = {
        {"a door narrower than the wall",
         DoorAcross(190, 140, 210, 160),
         {QPoint(200, 110), QPoint(200, 125), QPoint(199, 125), QPoint(200, 150), QPoint(200, 175),
          QPoint(199, 190)}},
        {"a door as wide as the wall", DoorAcross(190, 100, 210, 200), {QPoint(200, 125), QPoint(200, 175)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        TWallFloor f(c.Door);
        const QImage picture = f.Picture();
        const QColor fill = WallPixel(picture, 150, 150); // inside room A
        ASSERT_GT(fill.blue(), fill.red()) << "the room colour over white";
        for (const QPoint &p : c.Inside)
            EXPECT_EQ(WallPixel(picture, p.x(), p.y()), fill)
                << p.x() << "," << p.y() << ": no outline there";
        // The outline around the shape is there.
        for (const QPoint &p :
             {QPoint(150, 100), QPoint(250, 100), QPoint(100, 150), QPoint(300, 150), QPoint(150, 200)})
            EXPECT_LT(WallPixel(picture, p.x(), p.y()).red(), fill.red() - 20)
                << p.x() << "," << p.y() << ": the union's line colour";
    }
}

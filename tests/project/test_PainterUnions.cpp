// Room unions in the source-data floor pictures of the reports: two rooms with a wall between them,
// joined by a door and made a union, are one shape (rooms and door) with one outline in the
// union's line colour; the door is not drawn on its own.
#include "SampleFloor.h"
#include "base/misc.h"
#include "project/uXqPainter.h"
#include "project/u_FloorExport.h"

#include <gtest/gtest.h>

namespace {

// Rooms (100,100)-(200,200) and (210,100)-(310,200) with a wall 10 pixels thick between them,
// a door (190,140)-(220,160) through the wall; the room colour blue, the doors green.
struct TUnionFloor : TSampleFloor {
    TGraphicRoom *A;
    TGraphicRoom *B;
    TGraphicDoor *Door;

    TUnionFloor()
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
        B = AddRoom(QStringLiteral("B"), RectOutline(210, 100, 100, 100));
        // Vertices 0 and 1 in A, 2 and 3 in B.
        Door = AddDoor(QPolygon{QPoint(190, 140), QPoint(190, 160), QPoint(220, 160), QPoint(220, 140)});
    }
};

// The picture starts 15 pixels before the content's top-left corner (100, 100).
QColor Pixel(const QImage &APicture, int APlanX, int APlanY)
{
    return APicture.pixelColor(APlanX - 85, APlanY - 85);
}

} // namespace

TEST(SourceDataPicture, ARoomUnionJoinedByADoorIsOneShapeWithOneOutline)
{
    TUnionFloor f;
    ASSERT_TRUE(f.Plan->UnionRooms({f.A, f.B}));
    const QImage picture = f.Picture();
    ASSERT_EQ(picture.size(), QSize(240, 130));

    const QColor fill = Pixel(picture, 150, 150); // inside room A
    EXPECT_EQ(fill.green(), fill.red()) << "blue over white, no door colour";
    EXPECT_LT(fill.blue() - fill.red(), 255);
    EXPECT_GT(fill.blue(), fill.red());
    const struct {
        const char *Where;
        int X, Y;
        bool Outline;
    } points[] = {
        {"the union's top edge over room A", 150, 100, true},
        {"the union's top edge over room B", 260, 100, true},
        {"the door's edge in the wall", 205, 140, true},
        {"the door's middle in the wall", 205, 150, false},
        {"room A's wall side where the door joins it", 200, 150, false},
        {"room B's wall side where the door joins it", 210, 150, false},
    };
    for (const auto &p : points) {
        const QColor c = Pixel(picture, p.X, p.Y);
        EXPECT_EQ(c.green(), c.red()) << p.Where << ": the door is not drawn over the union";
        if (p.Outline)
            EXPECT_LT(c.red(), fill.red() - 20) << p.Where << ": the union's line colour";
        else
            EXPECT_EQ(c, fill) << p.Where << ": inside the one shape";
    }
    EXPECT_EQ(Pixel(picture, 205, 120), QColor(Qt::white)) << "the wall beside the door";
}

TEST(SourceDataPicture, WithoutAUnionTheRoomsAndTheDoorAreDrawnEachOnItsOwn)
{
    TUnionFloor f;
    const QImage picture = f.Picture();
    const QColor door = Pixel(picture, 205, 150);
    EXPECT_GT(door.green(), door.red()) << "the door in its own colour";
    EXPECT_EQ(f.Door->UnionRoom(), nullptr);
}

// Where a paste steps on a picture that is not square: back up at the bottom edge and back left at
// the right edge, each measured against its own side of the picture.
#include "plan/u_GraphicCopy.h"

#include "GraphicXQTestUtils.h"

#include "base/u_ModelTypes.h"

#include <QScopeGuard>
#include <gtest/gtest.h>

TEST(TGraphicCopy, APasteStepsBackOnlyAtTheEdgeOfItsOwnSide)
{
    const struct {
        const char *Case;
        int Width, Height; // of the picture
        QPoint At;         // the copied room's corner; the room is 98 x 98
        QPoint Shift;
    } cases[] = {
        {"wide picture, bottom edge", 10000, 4000, QPoint(40, 3900), QPoint(5, -5)},
        {"wide picture, right edge", 10000, 4000, QPoint(9900, 40), QPoint(-5, 5)},
        {"wide picture, right of where it is high", 10000, 4000, QPoint(3950, 40), QPoint(5, 5)},
        {"tall picture, bottom edge", 4000, 10000, QPoint(40, 9900), QPoint(5, -5)},
        {"tall picture, below where it is wide", 4000, 10000, QPoint(40, 3950), QPoint(5, 5)},
        {"tall picture, right edge", 4000, 10000, QPoint(3900, 40), QPoint(-5, 5)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        SetMaxBitmapSize(quint16(c.Width), quint16(c.Height));
        const auto restore = qScopeGuard([] { SetMaxBitmapSize(0, 0); });
        ASSERT_EQ(GetMaxBitmapRect(), QRect(0, 0, c.Width, c.Height));
        TCustomSelection selection; // outlives the plan
        TPlanFixture f;
        f.Plan->SetSelection(&selection);
        TGraphicCopy buffer;
        TGraphicRoom room(0);
        room.SetName(QStringLiteral("A"));
        room.Bounds = RectOutline(c.At.x(), c.At.y(), 98, 98);
        buffer.AddObject(&room);
        buffer.SetBoundsRect(QRect(c.At, QSize(98, 98)));

        f.Plan->PasteFromBuffer(&buffer, TTDItemTypes());
        ASSERT_EQ(f.Plan->Rooms.Count(), 1);
        const QPolygon &pasted = f.Plan->Rooms.GetItem(0)->Bounds;
        EXPECT_EQ(pasted.boundingRect().x() - c.At.x(), c.Shift.x());
        EXPECT_EQ(pasted.boundingRect().y() - c.At.y(), c.Shift.y());
        EXPECT_EQ(pasted, RectOutline(c.At.x() + c.Shift.x(), c.At.y() + c.Shift.y(), 98, 98));
    }
}

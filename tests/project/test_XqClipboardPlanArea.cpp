// A fire-plan clipboard text from outside may place objects anywhere in the integer range. The
// paste steps what it pastes by five pixels, which overflowed at the ends of the range; objects
// outside the plan area are now left out when the text is read.
#include "base/u_ModelTypes.h"
#include "plan/GraphicXQTestUtils.h"
#include "plan/u_GraphicCopy.h"
#include "plan/u_XqIsmClasses.h"
#include "project/u_XqClipboard.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Carries one mixed buffer through the whole clipboard path: written as text, read into a second
// buffer, then pasted into a one-floor plan. The source holds objects inside the plan area, across
// its edge and at the ends of the integer range. Counts taken after the reading show that the
// filtering happens there, before the paste moves anything.
constexpr int IntMin = std::numeric_limits<int>::min();
constexpr int IntMax = std::numeric_limits<int>::max();

TXqClipboardLists ListsOf(TGraphicCopy &ABuffer, QRect &ABounds)
{
    // The entries are positional and point into ABuffer and at ABounds, so both must outlive the
    // result, and reading through it fills them directly.
    return TXqClipboardLists{&ABuffer.Rooms(),
                             &ABuffer.Doors(),
                             &ABuffer.BuildingBorder(),
                             &ABuffer.PersonList(),
                             &ABuffer.SafeAreaList(),
                             &ABuffer.ImpassList(),
                             &ABuffer.StairList(),
                             &ABuffer.EntryList(),
                             &ABuffer.InspectorList(),
                             &ABuffer.SizeList(),
                             &ABounds};
}

template <typename T> std::unique_ptr<T> WithOutline(std::unique_ptr<T> AItem, const QPolygon &AOutline)
{
    AItem->Bounds = AOutline;
    return AItem;
}

std::unique_ptr<TXqPerson> PersonAt(const QPoint &APos)
{
    auto person = std::make_unique<TXqPerson>(0);
    person->SetStartPos(APos);
    return person;
}

} // namespace

TEST(XqClipboard, ObjectsOutsideThePlanAreaAreLeftOutAndThePasteStaysInRange)
{
    const QRect plan = GetMaxBitmapRect();
    TGraphicCopy source;
    source.Doors().Add(WithOutline(std::make_unique<TGraphicDoor>(ptDoor), RectOutline(0, 0, 20, 4)));
    // A single corner out of range drops the whole door, though its other two points lie inside.
    source.Doors().Add(WithOutline(std::make_unique<TGraphicDoor>(ptDoor),
                                   QPolygon({QPoint(IntMin, 0), QPoint(10, 0), QPoint(10, 4)})));
    source.Rooms().Add(WithOutline(std::make_unique<TGraphicRoom>(0),
                                   QPolygon({QPoint(0, 0), QPoint(IntMax, 0), QPoint(IntMax, 10)})));
    // Starts two pixels above the bottom edge but is 10 high, so it is only partly outside, and
    // that is enough to lose it.
    source.SafeAreaList().Add(
        WithOutline(std::make_unique<TSafeArea>(0), RectOutline(5, plan.bottom() - 2, 10, 10)));
    // One pixel past the left edge, the smallest overstep there.
    source.SizeList().Add(WithOutline(std::make_unique<TXqSize>(0), QPolygon({QPoint(-1, 3), QPoint(5, 3)})));
    source.PersonList().Add(PersonAt(QPoint(7, 8)));
    source.PersonList().Add(PersonAt(QPoint(IntMax, IntMax)));
    QRect frame(QPoint(IntMin, IntMin), QPoint(IntMax, IntMax));
    const QString text = XqClipboardText(ListsOf(source, frame));

    TPlanFixture target;
    target.Plan->SetFloorCount(1);
    target.Plan->SetActiveFloor(0);
    TGraphicCopy pasted;
    QRect bounds;
    TXqClipboardLists lists = ListsOf(pasted, bounds);
    ASSERT_TRUE(XqClipboardFromText(target.Plan.get(), text, lists));
    pasted.SetBoundsRect(bounds);
    // An out-of-range frame does not fail the reading; it just leaves the bounds null.
    EXPECT_TRUE(bounds.isNull());
    // Of the seven objects written, one door and one person remain.
    ASSERT_EQ(pasted.Count(), 2);
    ASSERT_EQ(pasted.Doors().Count(), 1);
    EXPECT_EQ(pasted.Doors()[0]->Bounds, RectOutline(0, 0, 20, 4));
    ASSERT_EQ(pasted.PersonList().Count(), 1);

    // The paste shifts by (5, 5): the door goes from (0, 0) to (5, 5), the person from (7, 8) to
    // (12, 13).
    target.Plan->PasteFromBuffer(&pasted, TTDItemTypes());
    ASSERT_EQ(target.Plan->Doors.Count(), 1);
    EXPECT_EQ(target.Plan->Doors[0]->Bounds, RectOutline(5, 5, 20, 4));
    ASSERT_EQ(target.Plan->PersonList().Count(), 1);
    EXPECT_EQ(target.Plan->PersonList()[0]->StartPos(), QPoint(12, 13));
    EXPECT_TRUE(target.Plan->Rooms.IsEmpty());

    // A frame inside the plan area still travels and still turns the step at the edge.
    frame = QRect(QPoint(0, 0), QPoint(plan.right(), 4));
    // The same lists still point at bounds, so this reading overwrites it. The frame ends exactly
    // on plan.right(), which still counts as inside.
    ASSERT_TRUE(XqClipboardFromText(target.Plan.get(), XqClipboardText(ListsOf(source, frame)), lists));
    EXPECT_EQ(bounds, frame);
}

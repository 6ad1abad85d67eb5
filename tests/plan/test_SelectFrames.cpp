/*
 * Drives selection frames at three levels: a lone TSelectionItem, a TCustomSelection that drags
 * several items together, and a TSelection32 that paints them onto an overlay image. A drag starts
 * with a press point (LocalSelect or BeginFocus), which decides between moving and resizing. Steps
 * then follow, as deltas for an item and as absolute mouse points for a selection's Processing. A
 * step can be cancelled on the item or refused by the owner, and both must restore the earlier
 * outline. Small fakes play the owner, the cursor target and the scene and store what they are
 * told.
 */
#include "plan/Select32Utils.h"
#include "plan/SelectUtils.h"

#include "PlanTestUtils.h"
#include "base/misc_Geometry.h"
#include "base/u_Errors.h"
#include "plan/u_XqClasses.h"

#include <gtest/gtest.h>

namespace {

// Counts DoChange calls, so tests can check both that a notification came and that none came.
class TCountingSelection : public TCustomSelection {
public:
    int Changes = 0;

protected:
    void DoChange() override { ++Changes; }
};

class TCursorTarget : public ISelectionCursorTarget {
public:
    // Starts with a shape that no test expects, so a matching cursor proves that
    // SetSelectionCursor was called.
    TCursor Cursor = Qt::BlankCursor;
    void SetSelectionCursor(TCursor ACursor) override { Cursor = ACursor; }
};

struct TAfterCall {
    TClonableObject *Object;
    TSelectionChangeState State;
    int DX, DY;
};

// Records every after-change and refuses the objects listed in Refuse.
struct TOwner {
    QList<TClonableObject *> Refuse;
    QList<TAfterCall> After;
    int Asked = 0;

    // The handlers capture this owner's address, so it must stay in place while the selection can
    // still call them.
    void Attach(TCustomSelection &ASelection)
    {
        ASelection.OnCanChange = [this](TSelectionItem *, TClonableObject *AObject, TSelectionChangeState,
                                        bool &Valid) {
            ++Asked;
            // Valid is only ever lowered here; for an object outside Refuse the value passed in by
            // the selection stands.
            if (Refuse.contains(AObject))
                Valid = false;
        };
        ASelection.OnAfterChange = [this](TSelectionItem *, TClonableObject *AObject,
                                          TSelectionChangeState AState, int ADX, int ADY) {
            After.append({AObject, AState, ADX, ADY});
        };
    }
};

// Returns the text of the EQvAssertion thrown by f, or a null string if f returns normally.
// Comparing with a non-empty message therefore catches a missing throw as well as a wrong text.
// Other exceptions pass through and fail the test.
QString AssertionText(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EQvAssertion &e) {
        return e.text();
    }
    return QString();
}

} // namespace

TEST(TSelectionItem, RectangleFrameIsMoveOnly)
{
    TGraphicRoom object;
    TSelectionItem frame(RectFromEdges(10, 10, 50, 30), &object);
    EXPECT_TRUE(frame.IsRect());
    EXPECT_TRUE(frame.IsFixRect());
    // The outline runs clockwise from the top-left corner and keeps the edges as given, 50 and 30,
    // without the minus one of QRect::right() and bottom().
    EXPECT_EQ(frame.Bounds(), (QPolygon{QPoint(10, 10), QPoint(50, 10), QPoint(50, 30), QPoint(10, 30)}));
    QRect r;
    EXPECT_FALSE(frame.NodeRect(0, r));
    EXPECT_FALSE(frame.LineRect(0, r));
    TCursor cursor = crDefault;
    EXPECT_TRUE(frame.UpdateCursor(QPoint(10, 10), cursor)) << "a corner is only the frame";
    EXPECT_EQ(cursor, crSizeAll);
    EXPECT_TRUE(frame.LocalSelect(QPoint(20, 20)));
    // This frame has no handles, so the same delta that Resize refuses is accepted by Move.
    EXPECT_FALSE(frame.Resize(5, 5));
    EXPECT_TRUE(frame.Move(5, 5));
    EXPECT_EQ(frame.DeltaPos(), QPoint(5, 5));
    // Cancelling undoes the finished Move: the first point returns from (15, 15) to (10, 10).
    EXPECT_TRUE(frame.CancelChange());
    EXPECT_EQ(frame.Bounds()[0], QPoint(10, 10));

    // An outline without points is rejected in the constructor, so no half-built item comes into
    // being.
    EXPECT_EQ(AssertionText([&] { TSelectionItem empty(QPolygon(), &object, false, false, false, false); }),
              QStringLiteral("Некорректная область выделения"));
}

TEST(TSelectionItem, HandlesIncludeTheirLeftAndTopEdgesOnly)
{
    TGraphicRoom object;
    TSelectionItem frame(RectOutline(100, 100, 40, 20), &object, true, false, false, false);
    struct Case {
        QPoint P;
        bool Hit;
        TCursor Cursor;
    };
    // A handle is a 6 px square around its point, closed at the left and top and open at the right
    // and bottom. For point 0 at (100, 100) it takes x and y from 97 to 102, and 103 is already a
    // miss.
    const Case cases[] = {
        {QPoint(97, 97), true, crDrag}, // handle of point 0, top-left corner
        {QPoint(102, 102), true, crDrag},
        {QPoint(103, 100), false, crDefault}, // right edge of the handle square
        {QPoint(100, 103), false, crDefault}, // bottom edge
        {QPoint(120, 100), true, crSizeNS},   // middle of the top edge
        {QPoint(140, 110), true, crSizeWE},   // middle of the right edge
    };
    for (const Case &c : cases) {
        // Each case gets a new item, so no state from the previous probe can affect the result.
        TSelectionItem probe(RectOutline(100, 100, 40, 20), &object, true, false, false, false);
        TCursor cursor = crDefault;
        // Outside the outline a miss of the handles is a miss altogether.
        const bool outside = !PointInPolygon(c.P, probe.Bounds());
        const bool hit = probe.UpdateCursor(c.P, cursor);
        // A miss has two valid outcomes. Outside the outline there is no hit and the cursor keeps
        // crDefault; inside, the frame itself answers with the move cursor. (103, 100) and (100,
        // 103) lie on the outline, so PointInPolygon's treatment of edges picks the branch.
        if (c.Hit || outside) {
            EXPECT_EQ(hit, c.Hit) << c.P.x() << "," << c.P.y();
            EXPECT_EQ(cursor, c.Cursor) << c.P.x() << "," << c.P.y();
        } else {
            EXPECT_EQ(cursor, crSizeAll) << "inside, no handle";
        }
    }
    // LocalSelect picks the handle that the following Resize will drag, here the middle of the top
    // edge.
    EXPECT_TRUE(frame.LocalSelect(QPoint(120, 100)));
    EXPECT_TRUE(frame.Resize(7, -4)) << "the top edge moves up only";
    // The 7 is ignored because an edge handle moves along one axis. The top goes from 100 to 96
    // while the bottom stays at 120, so the height grows from 20 to 24.
    EXPECT_EQ(frame.Bounds(), RectOutline(100, 96, 40, 24));
    EXPECT_TRUE(frame.CancelChange());
    EXPECT_EQ(frame.Bounds(), RectOutline(100, 100, 40, 20));
}

TEST(TSelectionItem, CornersKeepRectanglesAndSnapFreeOutlines)
{
    TGraphicRoom object;
    TSelectionItem rect(RectOutline(0, 0, 100, 50), &object, true, false, false, false);
    ASSERT_TRUE(rect.LocalSelect(QPoint(100, 50))); // point 2
    EXPECT_TRUE(rect.Resize(10, 5));
    // Point 0 stays fixed and both neighbours of the dragged corner follow it, which keeps the
    // outline rectangular.
    EXPECT_EQ(rect.Bounds(), RectOutline(0, 0, 110, 55));
    EXPECT_EQ(rect.DeltaPos(), QPoint(10, 5));

    // A free outline: point 2 dragged to within 3 px of its next point's x snaps onto it.
    const QPolygon free{QPoint(0, 0), QPoint(100, 0), QPoint(80, 60), QPoint(20, 80)};
    TSelectionItem frame(free, &object, false, false, false, false);
    EXPECT_FALSE(frame.IsFixRect());
    ASSERT_TRUE(frame.LocalSelect(QPoint(80, 60)));
    EXPECT_TRUE(frame.Resize(-58, 0)); // to x 22, next point at x 20
    EXPECT_EQ(frame.Bounds()[2], QPoint(20, 60));
    EXPECT_EQ(frame.DeltaPos(), QPoint(-60, 0)) << "the movement after snapping";
    EXPECT_FALSE(frame.Resize(0, 0));
    // The zero step before this did not replace the saved outline, so cancelling still undoes the
    // whole snapped move.
    EXPECT_TRUE(frame.CancelChange());
    EXPECT_EQ(frame.Bounds(), free);
}

TEST(TCustomSelection, DragMovesEveryFrameAndReportsTheSteps)
{
    TCountingSelection selection;
    TCursorTarget cursorTarget;
    selection.SetParent(&cursorTarget);
    TOwner owner;
    owner.Attach(selection);
    TGraphicRoom a, b;
    selection.SelectItem(RectOutline(0, 0, 50, 50), &a, false);
    selection.SelectItem(RectOutline(100, 0, 50, 50), &b, true);
    EXPECT_FALSE(selection.SelectItem(RectOutline(0, 0, 5, 5), &a, false)) << "one frame per object";
    EXPECT_EQ(selection.Count(), 2);

    // The press lies inside b's outline only and clear of its handles, so this begins a move, not
    // a resize.
    ASSERT_TRUE(selection.BeginFocus(QPoint(120, 20)));
    EXPECT_EQ(selection.FocusedObject(), &b);
    bool changed = false;
    EXPECT_TRUE(selection.Processing(QPoint(130, 25), changed));
    EXPECT_TRUE(changed);
    // The step is the mouse's way from (120, 20) to (130, 25), that is (10, 5). It applies to a as
    // well, although only b has the focus.
    EXPECT_EQ(selection.ItemOf(&a)->Bounds()[0], QPoint(10, 5));
    EXPECT_EQ(selection.ItemOf(&b)->Bounds()[0], QPoint(110, 5));
    // One report per frame, in the order of selection, so a comes first even though b is focused.
    ASSERT_EQ(owner.After.size(), 2);
    EXPECT_EQ(owner.After[0].Object, &a);
    EXPECT_EQ(owner.After[1].State, scMove);
    EXPECT_EQ(owner.After[1].DX, 10);
    EXPECT_EQ(owner.After[1].DY, 5);
    EXPECT_EQ(cursorTarget.Cursor, crSizeAll);

    // The mouse back at the same place: nothing changes, nothing is reported.
    const int changes = selection.Changes;
    EXPECT_FALSE(selection.Processing(QPoint(130, 25), changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ(owner.After.size(), 2);
    EXPECT_EQ(selection.Changes, changes);

    EXPECT_TRUE(selection.EndFocus());
    EXPECT_EQ(selection.FocusedItem(), nullptr);
    // Ending the drag clears the focused item, but its object is still remembered here.
    EXPECT_EQ(selection.PredFocusedObject(), &b);
    EXPECT_EQ(RectRight(selection.BoundsRect()), 160);
}

TEST(TCustomSelection, RefusedMovePutsEveryFrameBack)
{
    TCountingSelection selection;
    TOwner owner;
    owner.Attach(selection);
    TGraphicRoom a, b, c;
    selection.SelectItem(RectOutline(0, 0, 20, 20), &a, false);
    selection.SelectItem(RectOutline(100, 0, 20, 20), &b, false);
    selection.SelectItem(RectOutline(200, 0, 20, 20), &c, false);
    const QPolygon before[] = {selection.Items(0)->Bounds(), selection.Items(1)->Bounds(),
                               selection.Items(2)->Bounds()};

    // Focus the first frame, refuse the second: the first (focused) and second go back, the
    // third never moved.
    owner.Refuse = {&b};
    ASSERT_TRUE(selection.BeginFocus(QPoint(10, 10)));
    // Starts as true so that the check below proves Processing clears it on a refusal.
    bool changed = true;
    EXPECT_FALSE(selection.Processing(QPoint(15, 12), changed));
    EXPECT_FALSE(changed);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(selection.Items(i)->Bounds(), before[i]) << i;
    // The first frame had been accepted before the second was refused, yet nothing is reported:
    // reports wait until every frame has agreed.
    EXPECT_TRUE(owner.After.isEmpty());

    // Focus the last frame and refuse the first: the focused one, after the failing one, goes
    // back too.
    owner.Refuse = {&a};
    // Closes the first drag, so the next press can give the focus to another frame.
    selection.EndFocus();
    ASSERT_TRUE(selection.BeginFocus(QPoint(210, 10)));
    EXPECT_FALSE(selection.Processing(QPoint(220, 10), changed));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(selection.Items(i)->Bounds(), before[i]) << i;
    EXPECT_TRUE(owner.After.isEmpty());
}

TEST(TCustomSelection, ResizeIsCheckedRolledBackAndSnapped)
{
    TCountingSelection selection;
    TOwner owner;
    owner.Attach(selection);
    TGraphicRoom a;
    const QPolygon free{QPoint(0, 0), QPoint(100, 0), QPoint(80, 60), QPoint(20, 80)};
    selection.SelectItem(free, &a, false);

    owner.Refuse = {&a};
    ASSERT_TRUE(selection.BeginFocus(QPoint(80, 60)));
    bool changed = true;
    EXPECT_FALSE(selection.Processing(QPoint(70, 60), changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ(selection.Items(0)->Bounds(), free) << "a refused shape is never shown";

    owner.Refuse.clear();
    // The refused step is lost: the mouse stands at x 70, the node still at x 80. Going on to
    // x 12 moves the node by -58 to x 22, which snaps onto its neighbour's x 20.
    EXPECT_TRUE(selection.Processing(QPoint(12, 60), changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(selection.Items(0)->Bounds()[2], QPoint(20, 60));
    // Only the accepted step is recorded; the refused one left no report.
    ASSERT_EQ(owner.After.size(), 1);
    EXPECT_EQ(owner.After[0].State, scResize);
    // The report carries the mouse step, 12 - 70 = -58, not the -60 that the node travelled after
    // snapping.
    EXPECT_EQ(owner.After[0].DX, -58);
    // The base point followed the snapped node to x 20; a step back towards it while the mouse
    // is still on its far side is dropped, so the node stays snapped.
    EXPECT_FALSE(selection.Processing(QPoint(15, 60), changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ(selection.Items(0)->Bounds()[2], QPoint(20, 60));
    // Once the mouse passes the node again it follows.
    EXPECT_TRUE(selection.Processing(QPoint(30, 60), changed));
    // The dropped step still moved the base point to the mouse at x 15. The new step is 30 - 15 =
    // 15 and the node goes from 20 to 35, too far from its neighbour at x 20 to snap again.
    EXPECT_EQ(selection.Items(0)->Bounds()[2], QPoint(35, 60));
}

TEST(TCustomSelection, RubberBandSelectsWhatItTouches)
{
    TCountingSelection selection;
    TGraphicRoom a;
    selection.SelectItem(RectOutline(0, 0, 20, 20), &a, false);
    // Starting a rubber band drops the existing selection, which is why a frame was selected
    // first.
    EXPECT_TRUE(selection.BeginSelect(QPoint(50, 50)));
    EXPECT_TRUE(selection.IsEmpty());
    bool changed = false;
    EXPECT_TRUE(selection.Processing(QPoint(50, 90), changed)) << "zero width";
    EXPECT_FALSE(changed);
    EXPECT_FALSE(selection.InSelectFrame(QPolygon{QPoint(50, 60)}));
    // A band without area touches nothing, not even an outline that surrounds it completely.
    EXPECT_FALSE(selection.InSelectFrame(RectFromEdges(0, 0, 100, 100)));

    // Dragging to the left is allowed: the corners are put in order, and the band covers x from 10
    // up to 50 and y from 50 up to 90.
    selection.Processing(QPoint(10, 90), changed);
    struct Case {
        QPolygon Points;
        bool In;
    };
    const Case cases[] = {
        {QPolygon{QPoint(10, 50)}, true},  // left and top edges are inside
        {QPolygon{QPoint(50, 60)}, false}, // right edge is not
        {QPolygon{QPoint(30, 90)}, false}, // bottom edge is not
        {QPolygon{QPoint(0, 0), QPoint(30, 70)}, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(selection.InSelectFrame(c.Points), c.In) << c.Points[0].x() << "," << c.Points[0].y();
    // One point inside the band is enough; here only the corner (45, 85) is.
    EXPECT_TRUE(selection.InSelectFrame(RectFromEdges(45, 85, 100, 100)));
    EXPECT_TRUE(selection.EndSelect());
    EXPECT_FALSE(selection.EndSelect());
}

TEST(TCustomSelection, UnselectingNotifiesAndResetsTheCursor)
{
    TCountingSelection selection;
    TCursorTarget cursorTarget;
    selection.SetParent(&cursorTarget);
    // The result tells whether anything was selected; the notification and the cursor reset happen
    // either way.
    EXPECT_FALSE(selection.UnSelectAll());
    EXPECT_EQ(selection.Changes, 1) << "notifies even when empty";
    EXPECT_EQ(cursorTarget.Cursor, crDefault);

    TGraphicRoom a, b;
    selection.BeginUpdate();
    selection.SelectItem(RectOutline(0, 0, 20, 20), &a, false);
    selection.SelectItem(RectOutline(0, 0, 20, 20), &b, true, true);
    EXPECT_EQ(selection.Changes, 1) << "held back inside the bracket";
    // The two selections made inside the bracket arrive as a single notification, raising the
    // count from 1 to 2.
    selection.EndUpdate();
    EXPECT_EQ(selection.Changes, 2);
    EXPECT_TRUE(selection.Items(1)->IsBorder());
    EXPECT_TRUE(selection.UpdateBounds(&b, RectOutline(5, 5, 10, 10)));
    EXPECT_EQ(selection.Items(1)->Bounds()[0], QPoint(5, 5));

    // An index past the end is refused without an error.
    EXPECT_FALSE(selection.UnSelectItem(5));
    EXPECT_TRUE(selection.UnSelectItem(&a));
    EXPECT_FALSE(selection.IsSelectedObject(&a));
    // Removing a shifts b down to index 0, so index 1 is now past the end and yields nullptr.
    EXPECT_EQ(selection.GetSelectedObject(0), &b);
    EXPECT_EQ(selection.GetSelectedObject(1), nullptr);
    EXPECT_TRUE(selection.UnSelectAll());
    EXPECT_EQ(selection.BoundsRect(), QRect(0, 0, 0, 0));
}

namespace {
// A fixed view for the painting test: a scene point maps to the screen as (p - 100) * 2, and the
// overlay must take the viewport's 200 by 100 pixels.
class TTestScene : public ISelectionScene {
public:
    QSize ViewportSize() const override { return QSize(200, 100); }
    QPointF ViewportOrigin() const override { return QPointF(100, 100); }
    double ViewScale() const override { return 2.0; }
    void SelectionOverlayChanged(const TSelection32 &, bool AVisible) override
    {
        ++Calls;
        Visible = AVisible;
    }
    int Calls = 0;
    bool Visible = false;
};
} // namespace

TEST(TSelection32, PaintsFramesAndHandlesOnTheOverlay)
{
    EXPECT_EQ(AssertionText([] { TSelection32 none(nullptr); }), QStringLiteral("Сцена не задана"));

    TTestScene scene;
    TSelection32 selection(&scene);
    TGraphicRoom a;
    selection.SelectItem(RectOutline(110, 110, 40, 20), &a, false);
    EXPECT_GE(scene.Calls, 1);
    EXPECT_TRUE(scene.Visible);
    const QImage &image = selection.Overlay();
    EXPECT_EQ(image.size(), QSize(200, 100));
    // Point (110, 110) lands at (20, 20) on the screen; its handle stays 6 px wide.
    EXPECT_EQ(image.pixel(20, 20), 0xFF0000FFu);
    // The handle covers screen pixels from 17 up to 23, so (18, 18) is painted although it lies
    // outside the frame's corner.
    EXPECT_EQ(image.pixel(18, 18), 0xFF0000FFu);
    // On the screen the frame spans (20, 20) to (100, 60), which makes (60, 40) its centre.
    EXPECT_EQ(qAlpha(image.pixel(60, 40)), 0) << "inside the frame stays transparent";
    // Only the centre is mapped, from (110, 110) to (20, 20); the 6 by 6 size is not doubled by
    // the view scale.
    EXPECT_EQ(selection.ScaleFloatRectPos(RectFromEdges(107, 107, 113, 113)), QRectF(17, 17, 6, 6));

    // A rubber band without area draws nothing and hides the overlay.
    selection.BeginSelect(QPoint(120, 120));
    bool changed = false;
    selection.Processing(QPoint(120, 150), changed);
    EXPECT_FALSE(scene.Visible);
    selection.Processing(QPoint(150, 150), changed);
    EXPECT_TRUE(scene.Visible);
}

/*
 * Keeps the frames of the selected plan objects and turns mouse steps into moves and resizes of
 * them. A frame remembers which node, edge or area was grabbed and its points before the last
 * step, so that a refused step can be undone. The collection owns the frames: BeginFocus picks
 * one, Processing applies each mouse step to it, and EndFocus lets it go. BeginSelect, Processing
 * and EndSelect run the rubber band in the same way. Changes reach DoChange through Notify, which
 * stays quiet while updates are held back.
 */
#include "plan/SelectUtils.h"

#include "base/misc_Geometry.h"
#include "base/u_Errors.h"

#include <algorithm>
#include <cstdlib>

namespace {
// With InRect excluding the far edges, a node at x = 100 is grabbed from 97 to 102.
constexpr int HandleHalf = 3;
constexpr int SnapTol = 3;

// Left and top inclusive, right and bottom exclusive.
bool InRect(const QPoint &P, const QRect &R)
{
    return P.x() >= R.x() && P.x() < RectRight(R) && P.y() >= R.y() && P.y() < RectBottom(R);
}

QRect HandleAround(const QPoint &P)
{
    return RectFromEdges(P.x() - HandleHalf, P.y() - HandleHalf, P.x() + HandleHalf, P.y() + HandleHalf);
}

QPolygon RectCorners(const QRect &R)
{
    return QPolygon{QPoint(R.x(), R.y()), QPoint(RectRight(R), R.y()), QPoint(RectRight(R), RectBottom(R)),
                    QPoint(R.x(), RectBottom(R))};
}
} // namespace

// ---- TSelectionItem -----------------------------------------------------------------------------

TSelectionItem::TSelectionItem(const QPolygon &ABounds, TClonableObject *AObject, bool AIsFixRect,
                               bool AIsBorder, bool AIsBorderClosed, bool AOnlyMove)
    : FSelectedObject(AObject), FBounds(ABounds), FOnlyMove(AOnlyMove), FIsFixRect(false),
      FIsBorder(AIsBorder), FIsBorderClosed(AIsBorderClosed)
{
    QV_ASSERT(!ABounds.isEmpty(), "Некорректная область выделения");
    // The request for a fixed rectangle is dropped when the outline is not an axis-parallel one,
    // since MoveNode relies on that shape to drag the neighbours along.
    FIsFixRect = AIsFixRect && IsRect();
}

TSelectionItem::TSelectionItem(const QRect &ARect, TClonableObject *AObject)
    : TSelectionItem(RectCorners(ARect), AObject, true, false, false, true)
{
}

TSelectionItem::~TSelectionItem() = default;

bool TSelectionItem::IsRect() const
{
    if (FBounds.size() != 4)
        return false;
    const QPolygon &b = FBounds;
    // The first alternative has edge 0-1 horizontal, the second has it vertical, so both orders of
    // listing the corners are accepted.
    return (b[0].x() == b[3].x() && b[1].x() == b[2].x() && b[0].y() == b[1].y() && b[2].y() == b[3].y()) ||
           (b[0].y() == b[3].y() && b[1].y() == b[2].y() && b[0].x() == b[1].x() && b[2].x() == b[3].x());
}

bool TSelectionItem::NodeRect(int AInd, QRect &ARect) const
{
    if (FOnlyMove || AInd < 0 || AInd >= FBounds.size())
        return false;
    ARect = HandleAround(FBounds[AInd]);
    return true;
}

bool TSelectionItem::LineRect(int AInd, QRect &ARect) const
{
    if (FOnlyMove || !IsRect() || AInd < 0 || AInd >= FBounds.size())
        return false;
    const QPoint a = FBounds[AInd];
    const QPoint b = FBounds[Next(AInd)];
    // The handle sits in the middle of the edge: (0, 0)-(40, 0) gives (20, 0).
    const QPoint middle =
        a.y() == b.y() ? QPoint((a.x() + b.x()) / 2, a.y()) : QPoint(a.x(), (a.y() + b.y()) / 2);
    ARect = HandleAround(middle);
    return true;
}

bool TSelectionItem::HitsFrame(const QPoint &APoint) const
{
    if (FIsBorder)
        return PointOnPolyline(APoint, FBounds, 3, IsBorderClosed());
    return PointInPolygon(APoint, FBounds);
}

bool TSelectionItem::LocalSelect(const QPoint &APoint)
{
    // Also drops the remembered points, so a cancel cannot reach back to an earlier grab.
    UnLocalSelect();
    // The loop does not stop at a hit: among overlapping handles the last index wins. A node and a
    // line of different indices may both be set; Resize, FetchDeltaPos and CancelChange then all
    // prefer the node.
    for (int i = 0; i < FBounds.size(); ++i) {
        QRect r;
        if (NodeRect(i, r) && InRect(APoint, r))
            FSelectedNode = i;
        else if (LineRect(i, r) && InRect(APoint, r))
            FSelectedLine = i;
    }
    if (FSelectedNode >= 0 || FSelectedLine >= 0)
        return true;
    // The area counts only when no handle was hit, so a handle lying over the frame's interior
    // resizes instead of moving.
    FSelectedArea = HitsFrame(APoint);
    return FSelectedArea;
}

bool TSelectionItem::UnLocalSelect()
{
    const bool result = FSelectedNode >= 0 || FSelectedLine >= 0 || FSelectedArea;
    FSelectedNode = -1;
    FSelectedLine = -1;
    FSelectedArea = false;
    FPredBounds.clear();
    return result;
}

bool TSelectionItem::UpdateCursor(const QPoint &APoint, TCursor &ACursor) const
{
    bool hit = false;
    if (!FOnlyMove) {
        for (int i = 0; i < FBounds.size(); ++i) {
            QRect r;
            if (NodeRect(i, r) && InRect(APoint, r)) {
                ACursor = crDrag;
                hit = true;
            } else if (LineRect(i, r) && InRect(APoint, r)) {
                // The cursor shows the way the edge can go: a horizontal edge moves up and down.
                ACursor = FBounds[i].y() == FBounds[Next(i)].y() ? crSizeNS : crSizeWE;
                hit = true;
            }
        }
    }
    // Without a hit ACursor is left alone, so the caller's default stays in force.
    if (!hit && HitsFrame(APoint)) {
        ACursor = crSizeAll;
        hit = true;
    }
    return hit;
}

void TSelectionItem::UpdateBounds(const QPolygon &ABounds)
{
    FBounds = ABounds;
}

void TSelectionItem::UpdateBounds(const QRect &ARect)
{
    FBounds = RectCorners(ARect);
}

bool TSelectionItem::ExtractBounds(QPolygon &ABounds) const
{
    ABounds = FBounds;
    return true;
}

bool TSelectionItem::MoveArea(int ADX, int ADY)
{
    if (ADX == 0 && ADY == 0)
        return false;
    // One point is enough to undo a shift, as all points move alike.
    FPredBounds = QPolygon{FBounds[0]};
    FBounds.translate(ADX, ADY);
    // Frames that follow the grabbed one were not hit themselves; the flag makes CancelChange and
    // FetchDeltaPos treat them as moved areas.
    FSelectedArea = true;
    return true;
}

bool TSelectionItem::Move(int ADX, int ADY)
{
    // A frame held by a node or an edge does not move as a whole.
    return FSelectedArea && MoveArea(ADX, ADY);
}

bool TSelectionItem::Resize(int ADX, int ADY)
{
    if (FSelectedNode >= 0)
        return MoveNode(FSelectedNode, ADX, ADY);
    if (FSelectedLine >= 0)
        return MoveEdge(FSelectedLine, ADX, ADY);
    return false;
}

bool TSelectionItem::MoveNode(int AIndex, int ADX, int ADY)
{
    if ((ADX == 0 && ADY == 0) || AIndex < 0 || AIndex >= FBounds.size())
        return false;
    const int prev = Prev(AIndex);
    const int next = Next(AIndex);
    // CancelChange reads the points back in this order: the node, the previous one, the next one.
    FPredBounds = QPolygon{FBounds[AIndex], FBounds[prev], FBounds[next]};
    // A copy is needed, because the test below compares the position before the step with the
    // neighbour.
    const QPoint old = FBounds[AIndex];
    QPoint &p = FBounds[AIndex];
    p += QPoint(ADX, ADY);
    // In the rectangle (0, 0), (40, 0), (40, 20), (0, 20), moving node 0 by (5, 3) sets the next
    // corner to (40, 3) and the previous one to (5, 20); the opposite corner stays.
    if (FIsFixRect) {
        // The neighbours follow so that the frame stays a rectangle.
        if (old.x() == FBounds[next].x()) {
            FBounds[next].setX(p.x());
            FBounds[prev].setY(p.y());
        } else {
            FBounds[next].setY(p.y());
            FBounds[prev].setX(p.x());
        }
        return true;
    }
    // Pulls the node into line with its neighbours. With the node at (102, 57), next at (100, 10)
    // and previous at (10, 55), x snaps to 100 and then y to 55, giving a right angle. Each
    // neighbour fixes at most one axis.
    for (const int n : {next, prev}) {
        const QPoint &to = FBounds[n];
        if (std::abs(p.x() - to.x()) <= SnapTol)
            p.setX(to.x());
        else if (std::abs(p.y() - to.y()) <= SnapTol)
            p.setY(to.y());
    }
    return true;
}

bool TSelectionItem::MoveEdge(int AIndex, int ADX, int ADY)
{
    if ((ADX == 0 && ADY == 0) || !IsRect() || AIndex < 0 || AIndex > 3 || FOnlyMove)
        return false;
    const int next = Next(AIndex);
    FPredBounds = QPolygon{FBounds[AIndex], FBounds[next]};
    // An edge moves only across itself; the part of the step that runs along it is ignored.
    if (FBounds[AIndex].x() == FBounds[next].x()) {
        const int x = FBounds[AIndex].x() + ADX;
        FBounds[AIndex].setX(x);
        FBounds[next].setX(x);
    } else {
        const int y = FBounds[AIndex].y() + ADY;
        FBounds[AIndex].setY(y);
        FBounds[next].setY(y);
    }
    return true;
}

QPoint TSelectionItem::FetchDeltaPos() const
{
    // The result is the distance really covered in the last step, which snapping or a one-axis
    // edge move can make different from the requested one.
    if (FPredBounds.isEmpty())
        return QPoint(0, 0);
    // The upper bound matters because UpdateBounds may put in a shorter outline while the grabbed
    // index is kept.
    if (FSelectedNode >= 0 && FSelectedNode < FBounds.size())
        return FBounds[FSelectedNode] - FPredBounds[0];
    if (FSelectedLine >= 0 && FSelectedLine < FBounds.size())
        return FBounds[FSelectedLine] - FPredBounds[0];
    if (FSelectedArea)
        return FBounds[0] - FPredBounds[0];
    return QPoint(0, 0);
}

bool TSelectionItem::CancelChange()
{
    bool result = false;
    // The number of remembered points has to fit the kind of grab: three for a node, two for an
    // edge, one for the area.
    if (FSelectedNode >= 0 && FSelectedNode < FBounds.size() && FPredBounds.size() >= 3) {
        FBounds[FSelectedNode] = FPredBounds[0];
        FBounds[Prev(FSelectedNode)] = FPredBounds[1];
        FBounds[Next(FSelectedNode)] = FPredBounds[2];
        result = true;
    } else if (FSelectedLine >= 0 && FSelectedLine < FBounds.size() && FPredBounds.size() >= 2) {
        FBounds[FSelectedLine] = FPredBounds[0];
        FBounds[Next(FSelectedLine)] = FPredBounds[1];
        result = true;
    } else if (FSelectedArea && !FPredBounds.isEmpty()) {
        FBounds.translate(FPredBounds[0] - FBounds[0]);
        result = true;
    }
    // Only the last step can be undone; a second call in a row finds nothing and returns false.
    FPredBounds.clear();
    return result;
}

QRect TSelectionItem::BoundsRect() const
{
    // Starts from the first point, so the outline must not be empty.
    int left = FBounds[0].x(), right = left, top = FBounds[0].y(), bottom = top;
    for (const QPoint &p : FBounds) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    return RectFromEdges(left, top, right, bottom);
}

// ---- TCustomSelection ---------------------------------------------------------------------------

TCustomSelection::TCustomSelection() = default;

TCustomSelection::~TCustomSelection() = default;

TSelectionItem *TCustomSelection::FocusedItem() const
{
    return FItemIndex >= 0 && FItemIndex < Count() ? Items(FItemIndex) : nullptr;
}

TClonableObject *TCustomSelection::FocusedObject() const
{
    const TSelectionItem *item = FocusedItem();
    return item != nullptr ? item->SelectedObject() : nullptr;
}

void TCustomSelection::EndUpdate(bool AForce)
{
    // A forced end drops all nested holds at once. Otherwise each call releases one: at a count of
    // 2 the first call stays quiet and the second one notifies.
    if (AForce)
        FNotifyCount = 0;
    else if (FNotifyCount > 0)
        --FNotifyCount;
    Notify();
}

void TCustomSelection::Notify()
{
    if (FNotifyCount == 0)
        DoChange();
}

bool TCustomSelection::AddItem(std::unique_ptr<TSelectionItem> AItem)
{
    TClonableObject *object = AItem->SelectedObject();
    // The map holds a plain pointer, which has to be taken before AItem is moved from. It stays
    // valid when the vector grows, as the frames live on the heap.
    FObjects.insert(object, AItem.get());
    FItems.push_back(std::move(AItem));
    Notify();
    return true;
}

bool TCustomSelection::SelectItem(const QPolygon &ABounds, TClonableObject *AObject, bool AOnlyMove)
{
    // An object has at most one frame, so a repeated selection is refused without a notification.
    if (IsSelectedObject(AObject))
        return false;
    return AddItem(std::make_unique<TSelectionItem>(ABounds, AObject, false, false, false, AOnlyMove));
}

bool TCustomSelection::SelectItem(const QPolygon &ABounds, TClonableObject *AObject, bool AIsBorder,
                                  bool AIsBorderClosed)
{
    if (IsSelectedObject(AObject))
        return false;
    return AddItem(
        std::make_unique<TSelectionItem>(ABounds, AObject, false, AIsBorder, AIsBorderClosed, false));
}

bool TCustomSelection::SelectItem(const QRect &ARect, TClonableObject *AObject)
{
    if (IsSelectedObject(AObject))
        return false;
    return AddItem(std::make_unique<TSelectionItem>(ARect, AObject));
}

bool TCustomSelection::UnSelectItem(int AIndex)
{
    if (AIndex < 0 || AIndex >= Count())
        return false;
    // Erasing shifts the later frames down, so the stored indices would point at the wrong ones.
    FItemIndex = -1;
    FPredItemIndex = -1;
    // Has to come before the erase, which destroys the frame that names the object.
    FObjects.remove(FItems[AIndex]->SelectedObject());
    FItems.erase(FItems.begin() + AIndex);
    Notify();
    return true;
}

bool TCustomSelection::UnSelectItem(const TClonableObject *AObject)
{
    const TSelectionItem *item = ItemOf(AObject);
    if (item == nullptr)
        return false;
    for (int i = 0; i < Count(); ++i)
        if (Items(i) == item)
            return UnSelectItem(i);
    return false;
}

void TCustomSelection::RemoveAllItems()
{
    // The map goes first, as it points at the frames destroyed next.
    FObjects.clear();
    FItems.clear();
}

bool TCustomSelection::UnSelectAll()
{
    const bool result = !IsEmpty();
    FItemIndex = -1;
    FPredItemIndex = -1;
    RemoveAllItems();
    // No frame is left to be hit, so this just gives the parent the default cursor whatever the
    // point.
    UpdateCursor(QPoint(0, 0), crDefault);
    Notify();
    return result;
}

TClonableObject *TCustomSelection::GetSelectedObject(int AIndex) const
{
    return AIndex >= 0 && AIndex < Count() ? Items(AIndex)->SelectedObject() : nullptr;
}

TClonableObject *TCustomSelection::FetchPredFocusedObject() const
{
    // This index outlives EndFocus, so the object grabbed last is still known after the release.
    // Without one the most recently added object is taken.
    if (FPredItemIndex >= 0 && FPredItemIndex < Count())
        return Items(FPredItemIndex)->SelectedObject();
    if (!IsEmpty())
        return FItems.back()->SelectedObject();
    return nullptr;
}

bool TCustomSelection::UpdateBounds(const TClonableObject *AObject, const QPolygon &ABounds)
{
    TSelectionItem *item = ItemOf(AObject);
    if (item == nullptr)
        return false;
    item->UpdateBounds(ABounds);
    Notify();
    return true;
}

bool TCustomSelection::UpdateBounds(const TClonableObject *AObject, const QRect &ARect)
{
    TSelectionItem *item = ItemOf(AObject);
    if (item == nullptr)
        return false;
    item->UpdateBounds(ARect);
    Notify();
    return true;
}

QRect TCustomSelection::BoundsRect() const
{
    if (IsEmpty())
        return QRect(0, 0, 0, 0);
    // Starting from the first frame keeps the point (0, 0) out of the union.
    QRect result = Items(0)->BoundsRect();
    int left = result.x(), top = result.y(), right = RectRight(result), bottom = RectBottom(result);
    for (int i = 1; i < Count(); ++i) {
        const QRect r = Items(i)->BoundsRect();
        left = std::min(left, r.x());
        top = std::min(top, r.y());
        right = std::max(right, RectRight(r));
        bottom = std::max(bottom, RectBottom(r));
    }
    return RectFromEdges(left, top, right, bottom);
}

bool TCustomSelection::CanChange(TSelectionChangeState AState)
{
    for (int i = 0; i < Count(); ++i)
        if (!CanChangeItem(i, AState))
            return false;
    return true;
}

bool TCustomSelection::CanChangeItem(int AIndex, TSelectionChangeState AState)
{
    // A change is allowed when no handler is set; a handler refuses by clearing valid.
    bool valid = true;
    if (OnCanChange) {
        TSelectionItem *item = Items(AIndex);
        OnCanChange(item, item->SelectedObject(), AState, valid);
    }
    return valid;
}

bool TCustomSelection::UpdateCursor(const QPoint &APoint, TCursor ACursorDef)
{
    if (FParent == nullptr)
        return false;
    TCursor cursor = ACursorDef;
    bool hit = false;
    for (int i = 0; i < Count() && !hit; ++i)
        hit = Items(i)->UpdateCursor(APoint, cursor);
    FParent->SetSelectionCursor(cursor);
    return hit;
}

bool TCustomSelection::BeginFocus(const QPoint &APoint)
{
    FItemIndex = -1;
    // Goes from the last added frame down, so the later of two overlapping frames is grabbed. It
    // runs to the end because each frame has to drop the state of an earlier grab.
    for (int i = Count() - 1; i >= 0; --i) {
        if (FItemIndex < 0) {
            if (Items(i)->LocalSelect(APoint)) {
                FItemIndex = i;
                FPointCur = APoint;
                FPointBas = APoint;
            }
        } else {
            // Frames below the grabbed one let go.
            Items(i)->UnLocalSelect();
        }
    }
    FPredItemIndex = FItemIndex;
    return FItemIndex >= 0;
}

bool TCustomSelection::EndFocus()
{
    TSelectionItem *item = FocusedItem();
    if (item == nullptr)
        return false;
    // FPredItemIndex is kept for FetchPredFocusedObject.
    const bool result = item->UnLocalSelect();
    FItemIndex = -1;
    return result;
}

bool TCustomSelection::Processing(const QPoint &APoint, bool &AIsChange)
{
    UpdateCursor(APoint, crDefault);
    AIsChange = false;
    bool result = false;
    if (TSelectionItem *item = FocusedItem()) {
        // FPointCur is the last mouse position, FPointBas the grabbed point as far as the frame
        // has followed. If the frame is stuck at 100 while the mouse goes to 130 and back to 120,
        // the offset is 20 and the step -10, so the step is dropped and the frame waits for the
        // mouse to return.
        int dx = APoint.x() - FPointCur.x();
        int dy = APoint.y() - FPointCur.y();
        // A step is dropped while the mouse is on the far side of the grabbed point.
        if ((APoint.x() - FPointBas.x()) * dx < 0)
            dx = 0;
        if ((APoint.y() - FPointBas.y()) * dy < 0)
            dy = 0;
        if (item->Resize(dx, dy)) {
            // The step is applied before the question, so the handler sees the new outline; a
            // refusal puts the old points back.
            if (CanChangeItem(FItemIndex, scResize)) {
                AIsChange = true;
                if (OnAfterChange)
                    OnAfterChange(item, item->SelectedObject(), scResize, dx, dy);
                result = true;
            } else {
                item->CancelChange();
            }
        } else if (item->Move(dx, dy) && Move(dx, dy)) {
            // The grabbed frame has shifted itself by now, and the collection's Move has taken the
            // others along; had one refused, all would be back in place.
            AIsChange = true;
            result = true;
        }
        // Advances after a refused step too, so that the next step is counted from here and not
        // added to the refused one.
        FPointCur = APoint;
        if (result)
            FPointBas += item->DeltaPos();
    } else if (FFreeSelect) {
        // In a rubber-band drag only this corner follows the mouse. The caller gets true, but
        // AIsChange stays false as no object changed.
        FPointCur = APoint;
        result = true;
    }
    if (result)
        Notify();
    return result;
}

bool TCustomSelection::Move(int ADX, int ADY)
{
    int failed = -1;
    for (int i = 0; i < Count(); ++i) {
        // The focused frame is skipped because Processing has already moved it; shifting it here
        // would double its step.
        if (i != FItemIndex && !Items(i)->MoveArea(ADX, ADY)) {
            failed = i;
            break;
        }
        if (!CanChangeItem(i, scMove)) {
            Items(i)->CancelChange();
            failed = i;
            break;
        }
    }
    if (failed >= 0) {
        // Every frame returns to its place, the focused one included.
        for (int i = 0; i < failed; ++i)
            Items(i)->CancelChange();
        // A focused frame behind the failed one was moved before this loop reached it. With focus
        // on 3 and a refusal at 1, frame 1 is restored on the spot, 0 by the loop above and 3
        // here, while 2 has not moved yet.
        if (FItemIndex > failed && FItemIndex < Count())
            Items(FItemIndex)->CancelChange();
        return false;
    }
    // Reported only once all frames have accepted, so a handler never hears of a move that is then
    // taken back.
    if (OnAfterChange)
        for (int i = 0; i < Count(); ++i)
            OnAfterChange(Items(i), Items(i)->SelectedObject(), scMove, ADX, ADY);
    Notify();
    return true;
}

bool TCustomSelection::BeginSelect(const QPoint &APoint)
{
    // Without a focused frame Processing takes its rubber-band branch. Nothing is notified here;
    // the next Processing step or EndSelect does it.
    FItemIndex = -1;
    FPredItemIndex = -1;
    RemoveAllItems();
    FPointBas = APoint;
    FPointCur = APoint;
    FFreeSelect = true;
    return true;
}

bool TCustomSelection::EndSelect()
{
    const bool result = FFreeSelect;
    // Both corner points are kept, so InSelectFrame can still be asked after the band has ended.
    FFreeSelect = false;
    Notify();
    return result;
}

QRect TCustomSelection::SelectFrame() const
{
    // Sorting the corners allows a drag in any direction: from (80, 60) to (20, 10) the edges are
    // 20, 10, 80 and 60.
    return RectFromEdges(std::min(FPointBas.x(), FPointCur.x()), std::min(FPointBas.y(), FPointCur.y()),
                         std::max(FPointBas.x(), FPointCur.x()), std::max(FPointBas.y(), FPointCur.y()));
}

bool TCustomSelection::InSelectFrame(const QPolygon &ABounds) const
{
    const QRect frame = SelectFrame();
    // A plain click leaves a frame without area, which picks nothing.
    if (frame.width() <= 0 || frame.height() <= 0)
        return false;
    // One vertex inside is enough, but an outline that merely crosses the frame with no vertex in
    // it is not picked.
    for (const QPoint &p : ABounds)
        if (InRect(p, frame))
            return true;
    return false;
}

bool TCustomSelection::InSelectFrame(const QRect &ARect) const
{
    const QRect frame = SelectFrame();
    // Unlike the polygon variant this tests for overlap, so a rectangle that surrounds the whole
    // frame is picked too.
    return frame.width() > 0 && frame.height() > 0 && frame.intersects(ARect);
}

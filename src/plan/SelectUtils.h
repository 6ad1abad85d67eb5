#pragma once
// Selection frames: a copy of each selected object's outline with handles on its points (and on
// the middles of a rectangle's edges). Dragging a handle reshapes a frame, dragging inside moves
// every frame together, dragging on empty ground draws a rubber band. The frames know nothing of
// the objects: the owner is asked through OnCanChange whether a change may stand (a refused step
// is undone at once) and told through OnAfterChange to apply it.
// Coordinates are picture pixels of the floor plan. GUI thread only.
#include "base/uPolygons.h"

#include <QHash>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QtCore/qnamespace.h>

#include <functional>
#include <memory>
#include <vector>

class TClonableObject;
class TSelectionItem;

enum TSelectionChangeState : int { scCheck = 0, scResize, scMove };

// Mouse cursors of the frames.
using TCursor = Qt::CursorShape;
constexpr TCursor crDefault = Qt::ArrowCursor;
constexpr TCursor crDrag = Qt::DragMoveCursor;
constexpr TCursor crSizeNS = Qt::SizeVerCursor;
constexpr TCursor crSizeWE = Qt::SizeHorCursor;
constexpr TCursor crSizeAll = Qt::SizeAllCursor;

// The control whose mouse cursor the selection sets (the plan viewer).
class ISelectionCursorTarget {
public:
    virtual void SetSelectionCursor(TCursor ACursor) = 0;

protected:
    ~ISelectionCursorTarget() = default;
};

// Asked before a change stands; Valid comes in True.
using TCanSelectionChange = std::function<void(TSelectionItem *Sender, TClonableObject *AObject,
                                               TSelectionChangeState State, bool &Valid)>;
// Told after a change stood, with the mouse step that caused it.
using TAfterSelectionChange = std::function<void(TSelectionItem *Sender, TClonableObject *AObject,
                                                 TSelectionChangeState State, int ADX, int ADY)>;

// The frame of one object.
class TSelectionItem {
public:
    // An empty outline is an assertion failure.
    TSelectionItem(const QPolygon &ABounds, TClonableObject *AObject, bool AIsFixRect, bool AIsBorder,
                   bool AIsBorderClosed, bool AOnlyMove);
    // A fixed, move-only rectangle (far edges as in misc_Geometry.h).
    TSelectionItem(const QRect &ARect, TClonableObject *AObject);
    virtual ~TSelectionItem();
    TSelectionItem(const TSelectionItem &) = delete;
    TSelectionItem &operator=(const TSelectionItem &) = delete;

    TClonableObject *SelectedObject() const { return FSelectedObject; }
    bool IsFixRect() const { return FIsFixRect; }
    bool IsBorder() const { return FIsBorder; }
    // Every area outline counts as closed.
    bool IsBorderClosed() const { return !FIsBorder || FIsBorderClosed; }
    QPoint DeltaPos() const { return FetchDeltaPos(); }
    const QPolygon &Bounds() const { return FBounds; }

    // The handle square around point AInd; False for a move-only frame or a bad index.
    virtual bool NodeRect(int AInd, QRect &ARect) const;
    // The handle square around the middle of edge AInd of a rectangle.
    virtual bool LineRect(int AInd, QRect &ARect) const;

    // Four points forming an axis-parallel rectangle in either winding.
    bool IsRect() const;
    // Grabs the handle or the frame under APoint.
    bool LocalSelect(const QPoint &APoint);
    // Whether anything was grabbed; forgets the grab and the saved points.
    bool UnLocalSelect();
    bool UpdateCursor(const QPoint &APoint, TCursor &ACursor) const;
    void UpdateBounds(const QPolygon &ABounds);
    void UpdateBounds(const QRect &ARect);
    bool ExtractBounds(QPolygon &ABounds) const;
    bool MoveArea(int ADX, int ADY);
    bool Move(int ADX, int ADY);
    bool Resize(int ADX, int ADY);
    bool MoveNode(int AIndex, int ADX, int ADY);
    bool MoveEdge(int AIndex, int ADX, int ADY);
    // How far the grabbed point moved in the last change (after snapping).
    QPoint FetchDeltaPos() const;
    // Undoes the last change.
    bool CancelChange();
    QRect BoundsRect() const;

private:
    bool HitsFrame(const QPoint &APoint) const;
    int Prev(int AIndex) const { return (AIndex + FBounds.size() - 1) % FBounds.size(); }
    int Next(int AIndex) const { return (AIndex + 1) % FBounds.size(); }

    TClonableObject *FSelectedObject; // not owned
    QPolygon FPredBounds;
    QPolygon FBounds;
    bool FOnlyMove;
    bool FIsFixRect;
    bool FIsBorder;
    bool FIsBorderClosed;
    int FSelectedNode = -1;
    int FSelectedLine = -1;
    bool FSelectedArea = false;
};

// The frames of the selected objects with the drag protocol: BeginFocus or BeginSelect on a
// press, Processing on every move, EndFocus and EndSelect on release.
class TCustomSelection {
public:
    TCustomSelection();
    virtual ~TCustomSelection();
    TCustomSelection(const TCustomSelection &) = delete;
    TCustomSelection &operator=(const TCustomSelection &) = delete;

    ISelectionCursorTarget *Parent() const { return FParent; }
    void SetParent(ISelectionCursorTarget *Value) { FParent = Value; }
    TSelectionItem *FocusedItem() const;
    TClonableObject *FocusedObject() const;
    TClonableObject *PredFocusedObject() const { return FetchPredFocusedObject(); }
    TCanSelectionChange OnCanChange;
    TAfterSelectionChange OnAfterChange;

    int Count() const { return int(FItems.size()); }
    TSelectionItem *Items(int AIndex) const { return FItems.at(AIndex).get(); }
    TSelectionItem *ItemOf(const TClonableObject *AObject) const { return FObjects.value(AObject, nullptr); }

    void BeginUpdate() { ++FNotifyCount; }
    void EndUpdate(bool AForce = false);
    void Notify();

    // True when a frame was added (an object keeps the frame it has).
    bool SelectItem(const QPolygon &ABounds, TClonableObject *AObject, bool AOnlyMove);
    bool SelectItem(const QPolygon &ABounds, TClonableObject *AObject, bool AIsBorder, bool AIsBorderClosed);
    bool SelectItem(const QRect &ARect, TClonableObject *AObject);
    bool UnSelectItem(int AIndex);
    bool UnSelectItem(const TClonableObject *AObject);
    bool UnSelectAll();
    bool IsEmpty() const { return FItems.empty(); }
    bool IsSelectedObject(const TClonableObject *AObject) const { return FObjects.contains(AObject); }
    TClonableObject *GetSelectedObject(int AIndex) const;
    TClonableObject *FetchPredFocusedObject() const;
    bool UpdateBounds(const TClonableObject *AObject, const QPolygon &ABounds);
    bool UpdateBounds(const TClonableObject *AObject, const QRect &ARect);
    QRect BoundsRect() const;
    bool CanChange(TSelectionChangeState AState);
    bool CanChangeItem(int AIndex, TSelectionChangeState AState);
    bool UpdateCursor(const QPoint &APoint, TCursor ACursorDef);

    // Grabs the topmost frame or handle under APoint.
    bool BeginFocus(const QPoint &APoint);
    bool EndFocus();
    // One mouse-move step of a drag or rubber band.
    bool Processing(const QPoint &APoint, bool &AIsChange);
    // Moves every other frame with the focused one; a refusal puts every frame back.
    bool Move(int ADX, int ADY);
    bool BeginSelect(const QPoint &APoint);
    bool EndSelect();
    bool FreeSelect() const { return FFreeSelect; }
    // The rubber band, normalised (far edges as in misc_Geometry.h).
    QRect SelectFrame() const;
    // The rubber band has area and holds one of the points.
    bool InSelectFrame(const QPolygon &ABounds) const;
    bool InSelectFrame(const QRect &ARect) const;

protected:
    // Called by Notify outside update brackets; drawing variants repaint here, a plain
    // selection has nothing to redraw.
    virtual void DoChange() {}

private:
    bool AddItem(std::unique_ptr<TSelectionItem> AItem);
    void RemoveAllItems();

    std::vector<std::unique_ptr<TSelectionItem>> FItems;
    QHash<const TClonableObject *, TSelectionItem *> FObjects;
    int FNotifyCount = 0;
    ISelectionCursorTarget *FParent = nullptr; // not owned
    int FItemIndex = -1;
    int FPredItemIndex = -1;
    QPoint FPointCur;
    QPoint FPointBas;
    bool FFreeSelect = false;
};

// Frames drawn onto a picture of type T.
template <typename T> class TSelection : public TCustomSelection {
public:
    // The rubber band, or every frame with its handles; False when nothing was drawn.
    bool Draw(T &AImage)
    {
        if (FreeSelect()) {
            const QRect frame = SelectFrame();
            if (frame.width() > 0 && frame.height() > 0)
                return DrawFrameRect(AImage, frame);
            return false;
        }
        for (int i = 0; i < Count(); ++i) {
            const TSelectionItem *item = Items(i);
            DrawBorder(AImage, item->Bounds(), item->IsBorderClosed());
            for (int j = 0; j < item->Bounds().size(); ++j) {
                QRect r;
                if (item->NodeRect(j, r))
                    DrawHandle(AImage, r, false);
                if (item->LineRect(j, r))
                    DrawHandle(AImage, r, true);
            }
        }
        return !IsEmpty();
    }

protected:
    virtual bool DrawFrameRect(T &AImage, const QRect &ARect) = 0;
    virtual bool DrawBorder(T &AImage, const QPolygon &ABounds, bool AClosed) = 0;
    virtual bool DrawHandle(T &AImage, const QRect &ARect, bool AIsLine) = 0;
};

/*
 * Keeps a viewport transform, a list of cached layers and a selection overlay in step with the
 * scroll bars, the mouse and the keys. A change of view usually ends in ViewChanged, which sets
 * the bars from the transform and then has UpdateImage draw; when the user moves a bar,
 * scrollContentsBy carries the value the other way. Painting only composes what the painters
 * already hold, through RenderTo. A press is offered to the background edit, then to the draft
 * painter, then to the Input hook or, without one, to the model. BeginUpdate and EndUpdate hold
 * back the drawing but not the repaint request.
 */
#include "project/ui/u_ModelViewer.h"

#include "base/u_GlobalState.h"
#include "base/u_ModelTypes.h"
#include "plan/u_GraphicXQ.h"
#include "project/uXqPainter.h"
#include "project/uYvPainter.h"
#include "project/u_UnionModel.h"
#include "project/ui/u_PopupKeys.h"
#include "project/ui/u_ToolCursors.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>

namespace {

constexpr int ArrowStep = 10;
// The mouse must move more than this many control pixels along one axis before a new hint is
// armed: from x = 50, 53 is too near and 54 is enough.
constexpr int HintRearmDistance = 3;
// Side of the square stretch handle in control pixels, so it keeps its size on screen at every
// zoom. RenderTo draws it and BackgroundEditPress tests it with the same geometry; change both
// together.
constexpr double BackHandleSize = 8;

} // namespace

TModelViewer::TModelViewer(QWidget *AParent) : QAbstractScrollArea(AParent)
{
    FSelection = std::make_unique<TSelection32>(this);
    FSelection->SetParent(this);
    FXqPainter = std::make_unique<TXqPainter>();
    FYvPainter = std::make_unique<TYvPainter>();
    FLayers.OnChange = [this] { viewport()->update(); };
    FXqPainter->StoreScen(this);
    FYvPainter->StoreScen(this);
    setFocusPolicy(Qt::StrongFocus);
    // Bars that are always shown take the same room whether or not there is anything to scroll, so
    // zooming does not resize the viewport and start another resizeEvent.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Without tracking, Qt sends move events only while a button is held, and neither hover
    // handling nor the rearming of hints would work.
    viewport()->setMouseTracking(true);
    // Qt no longer erases the viewport before a paint event, so RenderTo has to cover the whole
    // rectangle itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    FViewport.SetBitmapSize(QSize(MaxBitmapWidth(), MaxBitmapHeight()));
    FViewport.SetControlSize(viewport()->size());
    SyncScrollBars();
}

// The cursor belongs to the viewport widget, which covers the plan area. SetSelectionCursor writes
// to the same place, so the later of the two calls wins.
void TModelViewer::SetToolCursor(int ASlot)
{
    viewport()->setCursor(ToolCursor(ASlot));
}

TModelViewer::~TModelViewer()
{
    // The model outlives the viewer, which does not own it, so its back pointer is cleared before
    // anything here is torn down.
    if (FFireModel != nullptr)
        FFireModel->SetViewer(nullptr);
    FFireModel = nullptr;
    // Freed by hand because FLayers is declared after the painters and would otherwise be
    // destroyed before them. This way the layer list and its OnChange still exist while the
    // painters go.
    FDraftPainter.reset();
    FXqPainter.reset();
    FYvPainter.reset();
    FSelection.reset();
}

TCustomSelection *TModelViewer::Selection() const
{
    return FSelection.get();
}

IXqPainter *TModelViewer::XqPainter() const
{
    return FXqPainter.get();
}

IYvPainter *TModelViewer::YvPainter() const
{
    return FYvPainter.get();
}

// Looked up anew on each call, so a state set or removed through SetGlobalState counts from the
// next wheel step or repaint.
TGlobalState &TModelViewer::Settings() const
{
    return FGlobalState != nullptr ? *FGlobalState : GlobalState();
}

// Detaches the old model completely before the new one is stored, so two models never have this
// viewer at once by way of this method. It does not fit or redraw the view; InitState does that.
void TModelViewer::StoreFireModel(TFireModel *Value)
{
    // Storing the shown model again must stop here, or the picture streams of its floors would be
    // cleared while it is still on screen.
    if (Value == FFireModel)
        return;
    if (FFireModel != nullptr) {
        // The variant's picture streams are only needed while it is shown.
        if (FFireModel->Ovindra() != nullptr && FFireModel->Ovindra()->FloorList() != nullptr)
            for (TFloor *floor : *FFireModel->Ovindra()->FloorList())
                floor->SourceBackgImg().clear();
        FFireModel->SetViewer(nullptr);
        FXqPainter->SetGraphicXq(nullptr);
        FYvPainter->StoreHollant(nullptr);
    }
    FFireModel = Value;
    if (Value == nullptr) {
        FXqPainter->ClearBackImage(true);
        // Nothing is shown: the plan pictures give their memory back.
        FXqPainter->FreePlanLayers();
        FYvPainter->ClearLayers();
        return;
    }
    Value->SetViewer(this);
    if (Value->Ovindra() != nullptr)
        FXqPainter->UpdateRBLayer(false);
}

void TModelViewer::SetDraftPainter(std::unique_ptr<IDraftPainter> APainter)
{
    // The layer has to leave FLayers while the painter still exists to name it; after the reset
    // there would be no way to find it.
    if (APainter == nullptr) {
        if (FDraftPainter != nullptr && FDraftPainter->Layer() != nullptr)
            FLayers.Remove(FDraftPainter->Layer());
        FDraftPainter.reset();
        return;
    }
    // The painter offered is destroyed with the parameter on this return. To exchange painters,
    // pass nullptr first and then the new one.
    if (FDraftPainter != nullptr)
        return;
    FDraftPainter = std::move(APainter);
    if (FDraftPainter->Layer() != nullptr)
        FLayers.Add(FDraftPainter->Layer());
}

void TModelViewer::UpdateSize()
{
    FViewport.SetBitmapSize(QSize(MaxBitmapWidth(), MaxBitmapHeight()));
    SyncScrollBars();
}

QRect TModelViewer::ControlToBitmapViewportRect(int AExtendOffset) const
{
    return FViewport.ControlToBitmapViewportRect(AExtendOffset);
}

void TModelViewer::ControlToBitmap(int srcX, int srcY, int &dstX, int &dstY) const
{
    FViewport.ControlToBitmap(srcX, srcY, dstX, dstY);
}

void TModelViewer::SetBackgroundColor(quint32 AColor)
{
    if (FBackgroundColor == AColor)
        return;
    FBackgroundColor = AColor;
    viewport()->update();
}

void TModelViewer::LayersChanged()
{
    viewport()->update();
}

QSize TModelViewer::ViewportSize() const
{
    return viewport()->size();
}

// The plan point under the control's top-left corner. Together with ViewScale it lets the
// selection place its overlay in control pixels.
QPointF TModelViewer::ViewportOrigin() const
{
    return FViewport.ControlToBitmapF(QPointF(0, 0));
}

void TModelViewer::SelectionOverlayChanged(const TSelection32 &, bool)
{
    viewport()->update();
}

void TModelViewer::SetSelectionCursor(TCursor ACursor)
{
    viewport()->setCursor(ACursor);
}

// Calls may be nested, and a surplus call leaves the count at zero instead of making it negative.
// Ending the last update draws nothing by itself, so the caller follows it with UpdateImage or
// ViewChanged.
void TModelViewer::EndUpdate()
{
    if (FUpdateCount > 0)
        --FUpdateCount;
}

void TModelViewer::UpdateImage()
{
    // This only queues a paint event, which runs after control returns to the event loop, so the
    // drawing below is finished by then. It comes before the count check, so a held-back update
    // still repaints from the cached layers.
    viewport()->update();
    if (FUpdateCount > 0)
        return;
    if (FFireModel != nullptr) {
        // A view the plan layers no longer suit (past them, or much smaller) has them placed anew
        // and drawn whole; the painters place them for the same rectangle.
        const QRect seen = ControlToBitmapViewportRect(0);
        // One painter whose layers no longer hold the visible rectangle is enough to ask for the
        // full redraw of both.
        FFireModel->Draw(false, true, !FXqPainter->LayersHold(seen) || !FYvPainter->LayerHolds(seen), true);
    }
    if (FDraftPainter != nullptr && FDraftPainter->Visible()) {
        // Stays -1 without a model, which fails the range check below and leads to ClearItems, so
        // items of a floor no longer shown do not linger.
        const int floor = FFireModel != nullptr ? FFireModel->ActiveFloor() : -1;
        TFloorList *floors = FFireModel != nullptr && FFireModel->Ovindra() != nullptr
                                 ? FFireModel->Ovindra()->FloorList()
                                 : nullptr;
        if (floor >= 0 && floors != nullptr && floors->AllowIndex(floor) && FDraftPainter->HasFloor(floor)) {
            const TFloatRect &l = floors->GetItem(floor)->Location();
            // Rounded to whole plan pixels; in the default rounding mode halves go to the even
            // neighbour, so 12.5 becomes 12 and 13.5 becomes 14.
            FDraftPainter->DrawFloor(floor, QPoint(int(std::nearbyint(l.Left)), int(std::nearbyint(l.Top))),
                                     FViewport.Scale());
        } else
            FDraftPainter->ClearItems();
    }
    // The overlay is an image in control pixels, so it is out of place after any scroll or zoom
    // until the selection is told.
    FSelection->Notify();
}

void TModelViewer::ViewChanged()
{
    SyncScrollBars();
    UpdateImage();
}

void TModelViewer::SyncScrollBars()
{
    // Setting a range or value can make Qt call scrollContentsBy at once. The flag makes that call
    // return, or a half-updated pair of bars would be written back into the offset.
    FSyncingBars = true;
    const double s = FViewport.Scale();
    const QSize vs = viewport()->size();
    // Rounded up so that the last partial pixel can still be reached. A plan 1000 wide at scale
    // 1.5 takes 1500 pixels; in a viewport 600 wide the bar runs from 0 to 900.
    const int planW = int(std::ceil(FViewport.BitmapSize().width() * s));
    const int planH = int(std::ceil(FViewport.BitmapSize().height() * s));
    horizontalScrollBar()->setRange(0, std::max(0, planW - vs.width()));
    horizontalScrollBar()->setPageStep(vs.width());
    horizontalScrollBar()->setSingleStep(ArrowStep);
    verticalScrollBar()->setRange(0, std::max(0, planH - vs.height()));
    verticalScrollBar()->setPageStep(vs.height());
    verticalScrollBar()->setSingleStep(ArrowStep);
    // The offset is the negative of the bar value: -300 gives 300. Values are set after the ranges
    // because Qt clamps them to the range in force at that moment.
    horizontalScrollBar()->setValue(int(std::lround(-FViewport.Offset().x())));
    verticalScrollBar()->setValue(int(std::lround(-FViewport.Offset().y())));
    FSyncingBars = false;
}

void TModelViewer::scrollContentsBy(int, int)
{
    if (FSyncingBars)
        return;
    QPointF offset = FViewport.Offset();
    // A bar with nothing to scroll stands at 0 whatever the offset is. Copying it would throw away
    // the position of a plan smaller than the view, so that axis keeps its offset.
    if (horizontalScrollBar()->maximum() > 0)
        offset.setX(-horizontalScrollBar()->value());
    if (verticalScrollBar()->maximum() > 0)
        offset.setY(-verticalScrollBar()->value());
    FViewport.SetOffset(offset);
    UpdateImage();
}

void TModelViewer::resizeEvent(QResizeEvent *AEvent)
{
    QAbstractScrollArea::resizeEvent(AEvent);
    // The transform must know the new size before ViewChanged reads the offset for the bars and
    // the visible rectangle for the drawing.
    FViewport.SetControlSize(viewport()->size());
    ViewChanged();
}

void TModelViewer::InitState()
{
    UpdateSize();
    FSelection->UnSelectAll();
    // Stays a null rectangle when there is no model, and Fit is then called with that.
    QRect bounds;
    if (FFireModel != nullptr)
        bounds = FFireModel->BoundsRect(-1);
    BeginUpdate();
    FViewport.Fit(bounds);
    EndUpdate();
    ViewChanged();
    // A viewer that is its own top-level window does not take the focus here.
    if (QWidget *w = window(); w != nullptr && w != this)
        setFocus();
}

void TModelViewer::MakeVisible(const QRect &ARect)
{
    if (FViewport.MakeVisible(ARect))
        ViewChanged();
}

void TModelViewer::SetZoom(double AScale)
{
    FViewport.SetScale(static_cast<float>(AScale));
    ViewChanged();
}

void TModelViewer::CenterOn(const QPoint &APlanPoint)
{
    FViewport.CenterOn(QPointF(APlanPoint));
    ViewChanged();
}

// Only the sign and the inversion setting matter: a delta of 240 still gives one step, like 120.
// The fixed point for zooming to the mouse is MouseCurrPos, which wheelEvent updates first.
void TModelViewer::ZoomByWheel(Qt::KeyboardModifiers, int AWheelDelta)
{
    const bool zoomIn = TPlanViewport::WheelZoomsIn(AWheelDelta, Settings().InvertMouseWheel());
    if (FViewport.ZoomByWheel(zoomIn, MouseCurrPos, Settings().ZoomToMouse()))
        ViewChanged();
}

void TModelViewer::RenderTo(QPainter &APainter, const QRect &AControlRect)
{
    // The alpha byte is forced to full, so a colour given as 0x00C0C0C0 is painted as 0xFFC0C0C0
    // and no old pixels show through. What follows is painted from bottom to top: layers, edit
    // frame, selection overlay.
    APainter.fillRect(AControlRect, QColor::fromRgba(FBackgroundColor | 0xFF000000u));
    ComposePlanLayers(APainter, FLayers, FViewport, AControlRect, Settings().Resampling());
    // The frame of the background picture while the user moves and stretches it.
    if (FXqPainter->IsEditingBackground() && FXqPainter->BackLayer() != nullptr) {
        const QRectF r(FViewport.BitmapToControlF(FXqPainter->BackLayer()->Location.topLeft()),
                       FViewport.BitmapToControlF(FXqPainter->BackLayer()->Location.bottomRight()));
        QPen pen(Qt::black, 1, Qt::DashLine);
        APainter.setPen(pen);
        APainter.setBrush(Qt::NoBrush);
        APainter.drawRect(r);
        APainter.fillRect(QRectF(r.bottomRight() - QPointF(BackHandleSize, BackHandleSize),
                                 QSizeF(BackHandleSize, BackHandleSize)),
                          Qt::black);
    }
    if (FSelection->OverlayVisible() && !FSelection->Overlay().isNull())
        APainter.drawImage(QPoint(0, 0), FSelection->Overlay());
}

void TModelViewer::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    RenderTo(painter, viewport()->rect());
}

// Starts a move or a stretch and answers whether the press was taken. It declines when the
// background is not being edited, has no layer, or was missed, and the press then goes on to the
// draft and the model.
bool TModelViewer::BackgroundEditPress(const QPoint &APos)
{
    TPlanLayer *back = FXqPainter->BackLayer();
    if (!FXqPainter->IsEditingBackground() || back == nullptr)
        return false;
    const QRectF r(FViewport.BitmapToControlF(back->Location.topLeft()),
                   FViewport.BitmapToControlF(back->Location.bottomRight()));
    const QRectF handle(r.bottomRight() - QPointF(BackHandleSize, BackHandleSize),
                        QSizeF(BackHandleSize, BackHandleSize));
    // The handle lies inside the picture, so it is tested first. With the corner at (200, 150) it
    // reaches from (192, 142), and a press at (195, 145) stretches instead of moving.
    if (handle.contains(APos))
        FBackDrag = 2;
    else if (r.contains(APos))
        FBackDrag = 1;
    else
        return false;
    // The start point is kept in plan coordinates, so at scale 2 a drag of 30 control pixels moves
    // the picture by 15 plan pixels.
    FBackDragStart = FViewport.ControlToBitmapF(APos);
    FBackDragRect = back->Location;
    return true;
}

bool TModelViewer::viewportEvent(QEvent *AEvent)
{
    if (AEvent->type() == QEvent::ToolTip) {
        // A non-empty FHint means that a hint is armed. It is disarmed even when the model has no
        // text, so the model is not asked again until mouseMoveEvent rearms it.
        if (!FHint.isEmpty()) {
            FHint.clear();
            QString text;
            if (FFireModel != nullptr) {
                HintPos = MouseCurrPos;
                text = FFireModel->GetHintText(FViewport.ControlToBitmap(HintPos));
            }
            if (!text.isEmpty())
                QToolTip::showText(static_cast<QHelpEvent *>(AEvent)->globalPos(), text, viewport());
        }
        // The tooltip event counts as handled in either case, so the base class does not show a
        // tooltip of its own.
        return true;
    }
    return QAbstractScrollArea::viewportEvent(AEvent);
}

void TModelViewer::mousePressEvent(QMouseEvent *AEvent)
{
    PressToModel(AEvent);
    InputDone();
}

void TModelViewer::PressToModel(QMouseEvent *AEvent)
{
    // Withdrawn at the start of each press and granted again only at the end, so a double click or
    // any other early return leaves the menu barred for a right click.
    FPopupAllowed = false;
    const QPoint pos = AEvent->position().toPoint();
    if (!viewport()->rect().contains(pos))
        return;
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    const Qt::KeyboardModifiers shift = AEvent->modifiers();
    // The second press of a double click is not a new press: MouseDownPos keeps the point of the
    // first one, and that point goes to the draft painter and then to the model.
    if (isDblClick) {
        isDblClick = false;
        const int floor = FFireModel != nullptr ? FFireModel->ActiveFloor() : -1;
        if (FDraftPainter != nullptr &&
            FDraftPainter->DblClick(FViewport.ControlToBitmap(MouseDownPos), floor))
            return;
        if (FFireModel != nullptr) {
            if (Input.DoDblClick)
                Input.DoDblClick();
            else
                FFireModel->DoDblClick(FViewport.ControlToBitmap(MouseDownPos));
        }
        return;
    }
    MouseDownPos = pos;
    bool used = false;
    if (AEvent->button() == Qt::LeftButton && BackgroundEditPress(pos))
        used = true;
    else if (FFireModel != nullptr) {
        // A press that selects a draft item is kept from the model but counts as unused, so a
        // right click on the item can still open the menu.
        if (FDraftPainter != nullptr &&
            FDraftPainter->SelectItem(FViewport.ControlToBitmap(MouseDownPos), FFireModel->ActiveFloor()))
            used = false;
        else if (Input.DoMouseDown)
            used = Input.DoMouseDown(AEvent->button(), shift, pos.x(), pos.y());
        else
            used = FFireModel->DoMouseDown(AEvent->button(), shift, FViewport.ControlToBitmap(pos));
    }
    if (!used)
        FPopupAllowed = true;
    QAbstractScrollArea::mousePressEvent(AEvent);
}

void TModelViewer::mouseDoubleClickEvent(QMouseEvent *AEvent)
{
    // Only marks the press; PressToModel reads and clears the mark. A double click with another
    // button is handled as an ordinary press.
    if (AEvent->button() == Qt::LeftButton)
        isDblClick = true;
    mousePressEvent(AEvent);
}

void TModelViewer::mouseMoveEvent(QMouseEvent *AEvent)
{
    const QPoint pos = AEvent->position().toPoint();
    if (AEvent->buttons() & Qt::MiddleButton) {
        // MouseCurrPos still holds the previous position here. Moving from x = 100 to 90 scrolls
        // by 10, so the plan follows the mouse.
        FViewport.ScrollBy(MouseCurrPos.x() - pos.x(), MouseCurrPos.y() - pos.y());
        ViewChanged();
    }
    if (FBackDrag != 0 && (AEvent->buttons() & Qt::LeftButton)) {
        const QPointF d = FViewport.ControlToBitmapF(pos) - FBackDragStart;
        // Each move starts again from the rectangle at the press, so rounding does not build up
        // during a long drag.
        QRectF r = FBackDragRect;
        if (FBackDrag == 1)
            r.translate(d);
        else {
            // Proportional stretching from the top-left corner.
            const double k = std::max((r.width() + d.x()) / r.width(), (r.height() + d.y()) / r.height());
            // The larger ratio wins and both sides use it: 200 x 100 dragged by (20, 30) gives 1.1
            // and 1.3, hence 260 x 130. The lower bound keeps the size from reaching zero or
            // turning negative.
            r.setSize(r.size() * std::max(k, 0.01));
        }
        FXqPainter->SetBackgroundLocation(r);
    } else if (FFireModel != nullptr && pos != MouseCurrPos) {
        if (Input.DoMouseMove)
            Input.DoMouseMove(AEvent->modifiers(), pos.x(), pos.y());
        else
            FFireModel->DoMouseMove(AEvent->buttons(), AEvent->modifiers(), FViewport.ControlToBitmap(pos));
        if (FHint.isEmpty() && (std::abs(pos.x() - HintPos.x()) > HintRearmDistance ||
                                std::abs(pos.y() - HintPos.y()) > HintRearmDistance)) {
            QToolTip::hideText();
            FHint = QStringLiteral("X");
        }
    }
    MouseCurrPos = pos;
    QAbstractScrollArea::mouseMoveEvent(AEvent);
}

void TModelViewer::mouseReleaseEvent(QMouseEvent *AEvent)
{
    // The release that ends a background drag stays here: the model did not see the press either,
    // and OnInputDone is not run.
    if (FBackDrag != 0) {
        FBackDrag = 0;
        return;
    }
    const QPoint pos = AEvent->position().toPoint();
    if (FFireModel != nullptr) {
        if (Input.DoMouseUp)
            Input.DoMouseUp(AEvent->button(), AEvent->modifiers(), pos.x(), pos.y());
        else
            FFireModel->DoMouseUp(AEvent->button(), AEvent->modifiers(), FViewport.ControlToBitmap(pos));
    }
    QAbstractScrollArea::mouseReleaseEvent(AEvent);
    InputDone();
}

void TModelViewer::keyPressEvent(QKeyEvent *AEvent)
{
    if (FFireModel == nullptr)
        return;
    if (IsContextMenuKey(*AEvent)) {
        // The empty positions do no harm, because contextMenuEvent works out its own point for any
        // reason other than the mouse.
        QContextMenuEvent e(QContextMenuEvent::Keyboard, QPoint(), QPoint(), AEvent->modifiers());
        contextMenuEvent(&e);
        return;
    }
    const int key = AEvent->key();
    const bool arrow =
        key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    // Arrows of the numeric keypad carry KeypadModifier; without this mask they would not count as
    // plain arrows. Plain arrows scroll the view, while Shift+Left, for example, goes to the hook
    // or the model with its modifiers unchanged.
    const Qt::KeyboardModifiers shift = AEvent->modifiers() & ~Qt::KeypadModifier;
    if (shift != Qt::NoModifier || !arrow) {
        if (Input.DoKeyDown) {
            Input.DoKeyDown(key, AEvent->modifiers());
        } else {
            int k = key;
            FFireModel->DoKeyDown(k, AEvent->modifiers());
        }
        InputDone();
        return;
    }
    switch (key) {
    case Qt::Key_Left:
        FViewport.ScrollBy(-ArrowStep, 0);
        break;
    case Qt::Key_Up:
        FViewport.ScrollBy(0, -ArrowStep);
        break;
    case Qt::Key_Right:
        FViewport.ScrollBy(ArrowStep, 0);
        break;
    default:
        FViewport.ScrollBy(0, ArrowStep);
        break;
    }
    ViewChanged();
}

// Releases are not sorted as presses are: the release of a plain arrow also reaches the hook or
// the model, though its press only scrolled.
void TModelViewer::keyReleaseEvent(QKeyEvent *AEvent)
{
    if (FFireModel == nullptr)
        return;
    if (Input.DoKeyUp) {
        Input.DoKeyUp(AEvent->key(), AEvent->modifiers());
    } else {
        int k = AEvent->key();
        FFireModel->DoKeyUp(k, AEvent->modifiers());
    }
}

void TModelViewer::wheelEvent(QWheelEvent *AEvent)
{
    MouseCurrPos = AEvent->position().toPoint();
    const int delta = AEvent->angleDelta().y();
    if (delta != 0)
        ZoomByWheel(AEvent->modifiers(), delta);
    // Accepted even for a purely horizontal turn, which does nothing here, so that the wheel does
    // not go on to a parent widget.
    AEvent->accept();
}

void TModelViewer::contextMenuEvent(QContextMenuEvent *AEvent)
{
    // A right click opens the menu only after a press the variant did not use (a right click
    // that ends a polygon does not); the keyboard opens it at the mouse when it is over the plan.
    const bool byMouse = AEvent->reason() == QContextMenuEvent::Mouse;
    const bool allowed = !byMouse || FPopupAllowed;
    // The permission is good for one menu only; the next right click needs an unused press of its
    // own.
    FPopupAllowed = false;
    if (!allowed || FPopupMenu == nullptr)
        return;
    QPoint global = AEvent->globalPos();
    if (!byMouse) {
        const QRect area = viewport()->rect();
        global = viewport()->mapToGlobal(area.contains(MouseCurrPos) ? MouseCurrPos : area.center());
    }
    // Has to run before the check below, since it decides which items are visible.
    if (OnPopup)
        OnPopup();
    if (HasVisibleItem(*FPopupMenu))
        FPopupMenu->popup(global);
}

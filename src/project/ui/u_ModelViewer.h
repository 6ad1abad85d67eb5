#pragma once
// The plan window: a scrollable, zoomable view of the active floor of one model variant. It
// composes the painters' cached layers (background picture, fire plan, construction layer,
// network, the survey draft's layer) and the selection overlay; scrolling and zooming only
// re-compose them. Mouse and keys it does not use go to the variant's input hooks. GUI thread only.
#include "plan/Select32Utils.h"
#include "project/u_PlanLayers.h"
#include "project/u_PlanViewport.h"
#include "project/u_UnionModelIntf.h"

#include <QAbstractScrollArea>
#include <QPoint>

#include <functional>
#include <memory>

class QMenu;
class TFireModel;
class TXqPainter;
class TYvPainter;

// The survey draft's painter as the viewer drives it.
class IDraftPainter {
public:
    virtual ~IDraftPainter() = default;
    virtual bool Visible() const = 0;
    virtual TPlanLayer *Layer() = 0;
    // True when a draft item at the plan point was selected.
    virtual bool SelectItem(const QPoint &APos, int AFloorIndex) = 0;
    // True when the double click hit a draft item.
    virtual bool DblClick(const QPoint &APos, int AFloorIndex) = 0;
    // False when the floor is no floor of the draft.
    virtual bool HasFloor(int AFloorIndex) const = 0;
    virtual void DrawFloor(int AFloorIndex, const QPoint &ALocation, double AScale) = 0;
    virtual void ClearItems() = 0;
};

// Replacements of the variant's mouse and key handling (tests install them). Positions are
// control positions; DoMouseDown answers whether the press was used. A handler left empty sends
// the event to the shown variant's own handler in plan coordinates.
struct TModelViewerInput {
    std::function<bool(Qt::MouseButton, Qt::KeyboardModifiers, int, int)> DoMouseDown;
    std::function<void(Qt::KeyboardModifiers, int, int)> DoMouseMove;
    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int, int)> DoMouseUp;
    std::function<void()> DoDblClick;
    std::function<void(int, Qt::KeyboardModifiers)> DoKeyDown;
    std::function<void(int, Qt::KeyboardModifiers)> DoKeyUp;
};

class TModelViewer : public QAbstractScrollArea,
                     public IModelViewer,
                     public IPlanScene,
                     public ISelectionScene,
                     public ISelectionCursorTarget {
public:
    explicit TModelViewer(QWidget *AParent = nullptr);
    ~TModelViewer() override;

    TFireModel *FireModel() const { return FFireModel; }
    void StoreFireModel(TFireModel *Value);
    IDraftPainter *DraftPainter() const { return FDraftPainter.get(); }
    // nullptr frees the draft painter; an existing one is kept when another is offered.
    void SetDraftPainter(std::unique_ptr<IDraftPainter> APainter);
    TXqPainter *XqPainterObj() const { return FXqPainter.get(); }
    TPlanViewport &Viewport() { return FViewport; }
    const TPlanViewport &Viewport() const { return FViewport; }
    void SetPlanPopupMenu(QMenu *AMenu) { FPopupMenu = AMenu; }
    // Runs before the popup opens: the command module's filter of the popup items.
    std::function<void()> OnPopup;
    // A right click opens the plan menu only after a press nobody used.
    bool PopupAllowed() const { return FPopupAllowed; }
    // A hint will be composed when the platform next asks for one.
    bool HintArmed() const { return !FHint.isEmpty(); }
    // The viewer's settings (wheel direction, zoom to mouse); the global settings when unset.
    void SetGlobalState(TGlobalState *AValue) { FGlobalState = AValue; }

    TModelViewerInput Input;
    // After every press, release and key the variant has had: a tool may have ended there.
    std::function<void()> OnInputDone;

    void InitState();
    void MakeVisible(const QRect &ARect) override;
    void ControlToBitmap(int srcX, int srcY, int &dstX, int &dstY) const;
    void UpdateImage();
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    // One wheel step as the mouse wheel gives it (for tests and the wheel event).
    void ZoomByWheel(Qt::KeyboardModifiers AShift, int AWheelDelta);
    // The zoom commands: screen pixels per plan pixel, the view's centre kept.
    void SetZoom(double AScale);
    // Scrolls so that the plan point (bitmap coordinates) is at the centre, as far as possible.
    void CenterOn(const QPoint &APlanPoint);
    // The whole view into an image of the control's size: what a repaint shows.
    void RenderTo(QPainter &APainter, const QRect &AControlRect);

    // IModelViewer
    TCustomSelection *Selection() const override;
    IXqPainter *XqPainter() const override;
    IYvPainter *YvPainter() const override;
    void ClearBitmap(quint32 AColor) override { SetBackgroundColor(AColor); }
    QRect ControlToBitmapViewportRect(int AExtendOffset) const override;
    void SetToolCursor(int ASlot) override;
    // IPlanScene
    TPlanLayerList &Layers() override { return FLayers; }
    void UpdateSize() override;
    void SetBackgroundColor(quint32 AColor) override;
    void LayersChanged() override;
    // ISelectionScene
    QSize ViewportSize() const override;
    QPointF ViewportOrigin() const override;
    double ViewScale() const override { return FViewport.Scale(); }
    void SelectionOverlayChanged(const TSelection32 &ASelection, bool AVisible) override;
    // ISelectionCursorTarget
    void SetSelectionCursor(TCursor ACursor) override;

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;
    void scrollContentsBy(int ADX, int ADY) override;
    bool viewportEvent(QEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent *AEvent) override;
    void mouseMoveEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;
    void keyReleaseEvent(QKeyEvent *AEvent) override;
    void wheelEvent(QWheelEvent *AEvent) override;
    void contextMenuEvent(QContextMenuEvent *AEvent) override;

private:
    // Scrolling and zooming ask the variant for a merged update-only draw, then repaint.
    void ViewChanged();
    void SyncScrollBars();
    TGlobalState &Settings() const;
    bool BackgroundEditPress(const QPoint &APos);
    void PressToModel(QMouseEvent *AEvent);
    void InputDone()
    {
        if (OnInputDone)
            OnInputDone();
    }

    std::unique_ptr<TSelection32> FSelection;
    std::unique_ptr<IDraftPainter> FDraftPainter;
    TFireModel *FFireModel = nullptr; // not owned
    QPoint MouseDownPos;
    QPoint MouseCurrPos;
    QPoint HintPos;
    std::unique_ptr<TXqPainter> FXqPainter;
    std::unique_ptr<TYvPainter> FYvPainter;
    bool isDblClick = false;

    TPlanLayerList FLayers;
    TPlanViewport FViewport;
    QMenu *FPopupMenu = nullptr;          // the command module's, not owned
    TGlobalState *FGlobalState = nullptr; // not owned
    quint32 FBackgroundColor = 0xFFFFFFFFu;
    QString FHint = QStringLiteral("X");
    int FUpdateCount = 0;
    bool FPopupAllowed = false;
    bool FSyncingBars = false;
    // Dragging the background picture while it is edited: 0 none, 1 move, 2 stretch.
    int FBackDrag = 0;
    QPointF FBackDragStart;
    QRectF FBackDragRect;
};

#pragma once
// What a model variant needs of the world around it, kept narrow so that the variant stays free
// of widgets: the plan viewer that shows it, the two painters the viewer owns, the timer of the
// deferred draw and the shell's before-change question. The Qt viewer and the shell implement
// these; tests use fakes. GUI thread only.
#include "base/u_ModelTypes.h"

#include <QRect>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

class TFireModel;
class TGraphicXQ;
class THollant;
class TGlobalState;
class TCustomSelection;
struct TFloatRect;

// The fire-plan painter as the variant drives it.
class IXqPainter {
public:
    virtual ~IXqPainter() = default;

    // The plan drawn; nullptr makes the painter forget it.
    virtual TGraphicXQ *GraphicXq() const = 0;
    virtual void SetGraphicXq(TGraphicXQ *AValue) = 0;
    // The settings that give colours, sizes and fonts.
    virtual void SetGlobalState(TGlobalState *AValue) = 0;
    virtual bool Visible() const = 0;
    virtual void SetVisible(bool AValue) = 0;
    virtual void SetIsDrawIsm(bool AValue) = 0;
    // False until the first draw made the main layer.
    virtual bool HasMainLayer() const = 0;
    virtual void SetMainLayerMasterAlpha(int AAlpha) = 0;
    // Draws the plan's active floor.
    virtual void Draw() = 0;
    virtual void UpdateRBLayer(bool ASoft) = 0;
    // Re-reads the active floor's picture location; True when it changed.
    virtual bool UpdateBackgLocation() = 0;
    // Shows the picture file as the floor's background (empty: none).
    virtual void LoadBackgFromFile(const QString &AFileName) = 0;
    // Starts moving or resizing the active floor's picture on the rubber-band layer; a viewer
    // without that layer has nothing to start.
    virtual void StartEditRBLayer() {}
    // Ends that editing; True with the picture's new location when it was under way.
    virtual bool EndEditBackgImg(TFloatRect &ALocation)
    {
        Q_UNUSED(ALocation);
        return false;
    }
};

// The network painter as the variant drives it.
class IYvPainter {
public:
    virtual ~IYvPainter() = default;

    virtual THollant *Hollant() const = 0;
    virtual void SetHollant(THollant *AValue) = 0;
    // Frees the layer; the next draw makes it again.
    virtual void ClearLayers() = 0;
    // The 1-based floor whose whole drawing the layer holds; -1 forces a full redraw.
    virtual int DrawFloorIndex() const = 0;
    virtual void SetDrawFloorIndex(int AValue) = 0;
    virtual void PrepareYvScene() = 0;
    virtual bool LayerVisible() const = 0;
    virtual void SetLayerVisible(bool AValue) = 0;
    virtual void BringLayerToFront() = 0;
    virtual void SetLayerMasterAlpha(int AAlpha) = 0;
    // The layer holds a whole floor.
    virtual bool IsFull() const = 0;
    virtual void DrawYv(const QRect &AViewRect, bool AIsFull) = 0;
};

// The plan viewer as a variant sees it. The viewer calls TFireModel::SetViewer itself when it
// shows or stops showing a variant.
class IModelViewer {
public:
    virtual ~IModelViewer() = default;

    // The selection frames shared with the shown variant's fire plan; may be nullptr.
    virtual TCustomSelection *Selection() const = 0;
    virtual IXqPainter *XqPainter() const = 0;
    virtual IYvPainter *YvPainter() const = 0;
    // Fills the whole plan bitmap with an ARGB colour.
    virtual void ClearBitmap(quint32 AColor) = 0;
    // The visible part of the plan in bitmap coordinates, inflated by AExtendOffset on each side.
    virtual QRect ControlToBitmapViewportRect(int AExtendOffset) const = 0;
    // Scrolls so that the plan rectangle (bitmap coordinates) comes into view.
    virtual void MakeVisible(const QRect &ARect) { Q_UNUSED(ARect); }
    // Shows the cursor of a screen cursor slot: 0 the standard arrow, 1..5 the network tools'
    // cursors ("vhod", "vihod", "uzel", "line", "del"; see TFireModel::ToolCursorName).
    virtual void SetToolCursor(int ASlot) { Q_UNUSED(ASlot); }
};

// The single-shot-like timer of the deferred draw. While enabled it calls its handler every
// interval on the GUI thread, between messages.
class IDrawTimer {
public:
    virtual ~IDrawTimer() = default;

    virtual bool Enabled() const = 0;
    virtual void SetEnabled(bool AValue) = 0;
    virtual void SetOnTimer(std::function<void()> AHandler) = 0;
};

// The question asked before any change of a variant (the shell warns about running calculations
// and existing results and may clear them). ACanChange comes in True; False refuses the change.
class IModelBeforeChange {
public:
    virtual void ModelBeforeChange(TFireModel *ASender, TTDItemType AObjectType, bool &ACanChange) = 0;

protected:
    ~IModelBeforeChange() = default;
};

#pragma once
// The network painter: keeps the path network of the shown variant on its own plan layer and
// remembers which floor the layer holds in full, so that a full redraw of the same floor (every
// scroll and zoom outside the network view) costs nothing. GUI thread only.
#include "project/u_PlanLayers.h"
#include "project/u_UnionModelIntf.h"

#include <QRect>
#include <QSize>

class THollant;

class TYvPainter : public IYvPainter {
public:
    TYvPainter() = default;
    ~TYvPainter() override;
    TYvPainter(const TYvPainter &) = delete;
    TYvPainter &operator=(const TYvPainter &) = delete;

    // The 1-based floor the layer holds in full; -1 none. The variant resets it to force a
    // full redraw.
    int DrawFloorIndex() const override { return FFloorIndex; }
    void SetDrawFloorIndex(int Value) override { FFloorIndex = Value; }
    IPlanScene *Scen() const { return FScen; }
    void StoreScen(IPlanScene *Value);
    THollant *Hollant() const override { return FHollant; }
    void SetHollant(THollant *Value) override { StoreHollant(Value); }
    void StoreHollant(THollant *Value);
    // nullptr until prepared.
    TPlanLayer *YvLayer() { return FYvLayer.Image.isNull() ? nullptr : &FYvLayer; }

    // The layer, holding what the view shows (one block while the network is empty); in front
    // when it is new.
    void PrepareYvScene() override;
    // False when the layer is to be placed anew and drawn again for a view showing the plan
    // rectangle AVisible (see PlanViewPlace). True while there is none.
    bool LayerHolds(const QRect &AVisible) const;
    bool LayerVisible() const override { return FYvLayer.Visible; }
    void SetLayerVisible(bool AValue) override;
    void BringLayerToFront() override;
    void SetLayerMasterAlpha(int AAlpha) override;
    // Repaints the network's active floor: within AViewRect, or the whole floor with AIsFull
    // (skipped when the layer already holds that floor).
    void DrawYv(const QRect &AViewRect, bool AIsFull) override;
    bool IsFull() const override { return FFloorIndex >= 0; }
    void ClearLayers() override;

private:
    int FFloorIndex = -1;
    // The layer holds the part of the plan in view (false: an empty network).
    bool FFollowsView = false;
    IPlanScene *FScen = nullptr; // not owned
    TPlanLayer FYvLayer;
    THollant *FHollant = nullptr; // not owned
};

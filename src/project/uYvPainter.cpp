/*
 * Draws the network into a single plan layer and hands that layer to the scene. DrawYv goes
 * through PrepareYvScene, which places the layer, and then has the network paint itself into the
 * layer's image. FFloorIndex ties the methods together: it names a floor only after a full draw,
 * and a new place, another network or a partial draw sets it back to -1.
 */
#include "project/uYvPainter.h"

#include "base/u_ModelTypes.h"
#include "plan/u_YV_Hollant.h"

TYvPainter::~TYvPainter()
{
    // The scene's list holds a pointer to a member of this object, so it has to be taken out
    // before the member goes.
    ClearLayers();
}

void TYvPainter::StoreScen(IPlanScene *Value)
{
    if (Value == FScen)
        return;
    if (FScen != nullptr)
        FScen->Layers().Remove(&FYvLayer);
    FScen = Value;
    // The layer is made when the network is first drawn.
    if (FScen != nullptr && !FYvLayer.Image.isNull())
        PrepareYvScene();
}

void TYvPainter::StoreHollant(THollant *Value)
{
    if (Value == FHollant)
        return;
    // The picture belongs to the previous network, so even the same floor number must be drawn
    // again.
    FFloorIndex = -1;
    FHollant = Value;
}

void TYvPainter::PrepareYvScene()
{
    // A network with something to draw has the layer hold the view (its rubber lines and frames
    // follow the mouse anywhere in it); an empty one draws nothing.
    FFollowsView =
        FHollant != nullptr && (FHollant->GetNodeSize() > 0 || !FHollant->CalcCorrectSize().isEmpty());
    const QSize plan(MaxBitmapWidth(), MaxBitmapHeight());
    const QRect place = FFollowsView && FScen != nullptr
                            ? PlanViewPlace(FScen->ControlToBitmapViewportRect(0), FYvLayer.PlanRect(), plan)
                            : PlanContentPlace(QRect(), plan);
    if (FYvLayer.PlanRect() != place) {
        const bool isNew = FYvLayer.Image.isNull();
        FYvLayer.Place(place);
        // A placed layer lost its picture.
        FFloorIndex = -1;
        // Only a layer without an image gets these defaults; a moved one is left as it was set.
        if (isNew) {
            FYvLayer.Visible = true;
            FYvLayer.MasterAlpha = 255;
        }
        if (FScen != nullptr) {
            if (isNew || !FScen->Layers().Contains(&FYvLayer)) {
                FScen->Layers().Add(&FYvLayer);
                FScen->Layers().BringToFront(&FYvLayer);
            }
        }
    } else if (FScen != nullptr && !FScen->Layers().Contains(&FYvLayer)) {
        FScen->Layers().Add(&FYvLayer);
    }
}

void TYvPainter::DrawYv(const QRect &AViewRect, bool AIsFull)
{
    if (FHollant == nullptr)
        return;
    const int floor = FHollant->ActiveFloor();
    if (AIsFull && floor == FFloorIndex &&
        (FScen == nullptr || LayerHolds(FScen->ControlToBitmapViewportRect(0))))
        return;
    // Placing comes first because it can move the layer and reset FFloorIndex; the area is read
    // only afterwards.
    PrepareYvScene();
    const QRect area = FYvLayer.PlanRect();
    FHollant->Draw(FYvLayer.Image, floor, false, AIsFull ? area : AViewRect, area.topLeft());
    // After a partial draw the rest of the layer may be out of date, so the next full draw is not
    // skipped.
    FFloorIndex = AIsFull ? floor : -1;
    if (FScen != nullptr)
        FScen->LayersChanged();
}

bool TYvPainter::LayerHolds(const QRect &AVisible) const
{
    if (FYvLayer.Image.isNull() || !FFollowsView)
        return true;
    const QRect place = FYvLayer.PlanRect();
    // The current place is passed in and compared with the answer: the layer holds as long as
    // PlanViewPlace would keep it there.
    return PlanViewPlace(AVisible, place, QSize(MaxBitmapWidth(), MaxBitmapHeight())) == place;
}

void TYvPainter::ClearLayers()
{
    if (FScen != nullptr)
        FScen->Layers().Remove(&FYvLayer);
    FYvLayer.Free();
    FFloorIndex = -1;
}

void TYvPainter::SetLayerVisible(bool AValue)
{
    if (FYvLayer.Visible == AValue)
        return;
    FYvLayer.Visible = AValue;
    if (FScen != nullptr)
        FScen->LayersChanged();
}

void TYvPainter::BringLayerToFront()
{
    if (FScen != nullptr)
        FScen->Layers().BringToFront(&FYvLayer);
}

void TYvPainter::SetLayerMasterAlpha(int AAlpha)
{
    if (FYvLayer.MasterAlpha == AAlpha)
        return;
    FYvLayer.MasterAlpha = AAlpha;
    if (FScen != nullptr)
        FScen->LayersChanged();
}

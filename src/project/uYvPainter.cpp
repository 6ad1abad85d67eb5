#include "project/uYvPainter.h"

#include "base/u_ModelTypes.h"
#include "plan/u_YV_Hollant.h"

TYvPainter::~TYvPainter()
{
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
    FFloorIndex = -1;
    FHollant = Value;
}

void TYvPainter::PrepareYvScene()
{
    // A network with something to draw has the layer hold it all and what the view shows; an
    // empty one draws nothing.
    FFollowsView =
        FHollant != nullptr && (FHollant->GetNodeSize() > 0 || !FHollant->CalcCorrectSize().isEmpty());
    QRect needed;
    if (FFollowsView) {
        needed = QRect(QPoint(0, 0), FHollant->CalcCorrectSizeWithMargins());
        if (FScen != nullptr)
            needed |= FScen->ControlToBitmapViewportRect(PlanLayerBlock / 4);
    }
    const QSize size = PlanLayerSize(needed, FYvLayer.Image.isNull() ? QSize(0, 0) : FYvLayer.Image.size(),
                                     QSize(MaxBitmapWidth(), MaxBitmapHeight()));
    if (FYvLayer.Image.isNull() || size != FScenSize) {
        const bool isNew = FYvLayer.Image.isNull();
        FYvLayer.Resize(size);
        // A resized layer lost its picture.
        FFloorIndex = -1;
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
    FScenSize = size;
}

void TYvPainter::DrawYv(const QRect &AViewRect, bool AIsFull)
{
    if (FHollant == nullptr)
        return;
    const int floor = FHollant->ActiveFloor();
    if (AIsFull && floor == FFloorIndex)
        return;
    PrepareYvScene();
    const QRect rect = AIsFull ? FYvLayer.Image.rect() : AViewRect;
    FHollant->Draw(FYvLayer.Image, floor, false, rect);
    FFloorIndex = AIsFull ? floor : -1;
    if (FScen != nullptr)
        FScen->LayersChanged();
}

bool TYvPainter::LayerHolds(const QRect &AVisible) const
{
    if (FYvLayer.Image.isNull())
        return true;
    const QSize size = FYvLayer.Image.size();
    return PlanLayerSize(FFollowsView ? AVisible : QRect(), size,
                         QSize(MaxBitmapWidth(), MaxBitmapHeight())) == size;
}

void TYvPainter::ClearLayers()
{
    if (FScen != nullptr)
        FScen->Layers().Remove(&FYvLayer);
    FYvLayer.Free();
    FFloorIndex = -1;
    FScenSize = QSize(0, 0);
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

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
    if (FScen != nullptr)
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
    const QSize size(MaxBitmapWidth(), MaxBitmapHeight());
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

void TYvPainter::ClearLayers()
{
    if (FScen != nullptr)
        FScen->Layers().Remove(&FYvLayer);
    FYvLayer.Image = QImage();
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

#include "project/u_PlanLayers.h"

void TPlanLayer::Resize(const QSize &ASize)
{
    if (Image.size() != ASize || Image.format() != QImage::Format_ARGB32_Premultiplied)
        Image = QImage(ASize, QImage::Format_ARGB32_Premultiplied);
    Image.fill(Qt::transparent);
    Location = QRectF(QPointF(0, 0), QSizeF(ASize));
}

int TPlanLayerList::IndexOf(const TPlanLayer *ALayer) const
{
    for (int i = 0; i < FItems.size(); ++i)
        if (FItems[i] == ALayer)
            return i;
    return -1;
}

void TPlanLayerList::Add(TPlanLayer *ALayer)
{
    if (ALayer == nullptr || Contains(ALayer))
        return;
    FItems.append(ALayer);
    Changed();
}

void TPlanLayerList::Remove(TPlanLayer *ALayer)
{
    const int i = IndexOf(ALayer);
    if (i < 0)
        return;
    FItems.removeAt(i);
    Changed();
}

void TPlanLayerList::BringToFront(TPlanLayer *ALayer)
{
    const int i = IndexOf(ALayer);
    if (i < 0 || i == FItems.size() - 1)
        return;
    FItems.move(i, FItems.size() - 1);
    Changed();
}

void TPlanLayerList::SendToBack(TPlanLayer *ALayer)
{
    const int i = IndexOf(ALayer);
    if (i <= 0)
        return;
    FItems.move(i, 0);
    Changed();
}

void TPlanLayerList::Changed() const
{
    if (OnChange)
        OnChange();
}

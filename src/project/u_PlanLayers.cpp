#include "project/u_PlanLayers.h"

#include <algorithm>

void TPlanLayer::Resize(const QSize &ASize)
{
    if (Image.size() != ASize || Image.format() != QImage::Format_ARGB32_Premultiplied) {
        // The old picture goes first: the two never need memory at once.
        Image = QImage();
        Image = QImage(ASize, QImage::Format_ARGB32_Premultiplied);
    }
    Image.fill(Qt::transparent);
    Location = QRectF(QPointF(0, 0), QSizeF(ASize));
}

void TPlanLayer::Free()
{
    Image = QImage();
    Location = QRectF();
}

QSize PlanLayerSize(const QRect &ANeeded, const QSize &ACurrent, const QSize &APlan)
{
    const auto side = [](int ANeededEnd, int ACurrentSide, int APlanSide) {
        // Whole blocks up to the last pixel needed.
        const qint64 blocks = ANeededEnd > 0 ? (qint64(ANeededEnd) + PlanLayerBlock - 1) / PlanLayerBlock : 1;
        const qint64 wanted = std::max<qint64>({ACurrentSide, PlanLayerBlock, blocks * PlanLayerBlock});
        return int(std::max<qint64>(1, std::min<qint64>(wanted, APlanSide)));
    };
    const bool any = ANeeded.isValid();
    return QSize(side(any ? ANeeded.x() + ANeeded.width() : 0, ACurrent.width(), APlan.width()),
                 side(any ? ANeeded.y() + ANeeded.height() : 0, ACurrent.height(), APlan.height()));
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

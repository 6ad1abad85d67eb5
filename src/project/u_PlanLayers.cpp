/*
 * Works out which block-aligned rectangle of a plan a layer's picture should cover, holds that
 * picture, and keeps the stacking order of layers. PlanContentPlace and PlanViewPlace give
 * rectangles in plan coordinates, of the kind TPlanLayer::Place takes to allocate and clear its
 * image. TPlanLayerList holds bare pointers, the last one in front, and reports real changes
 * through OnChange.
 */
#include "project/u_PlanLayers.h"

#include <algorithm>
#include <utility>

void TPlanLayer::Resize(const QSize &ASize)
{
    Place(QRect(QPoint(0, 0), ASize));
}

void TPlanLayer::Place(const QRect &APlace)
{
    if (Image.size() != APlace.size() || Image.format() != QImage::Format_ARGB32_Premultiplied) {
        // The old picture goes first: the two never need memory at once.
        Image = QImage();
        Image = QImage(APlace.size(), QImage::Format_ARGB32_Premultiplied);
    }
    // Needed on both paths: a reused image still holds the old drawing, and a new QImage starts
    // uninitialised.
    Image.fill(Qt::transparent);
    Location = QRectF(APlace);
}

void TPlanLayer::Free()
{
    Image = QImage();
    Location = QRectF();
}

namespace {

qint64 BlockBelow(qint64 AValue)
{
    // Rounds down for negatives too, where plain division would round towards zero: with a block
    // of 100, -1 gives -100.
    return AValue >= 0 ? AValue / PlanLayerBlock * PlanLayerBlock
                       : -((-AValue + PlanLayerBlock - 1) / PlanLayerBlock) * PlanLayerBlock;
}

// The whole blocks over [AFrom, ATo) cut at the plan side ASide: [first, end). A span off the plan
// gives the block at the nearer edge.
std::pair<int, int> BlockSpan(qint64 AFrom, qint64 ATo, int ASide)
{
    const qint64 side = std::max(1, ASide);
    const qint64 from = std::clamp<qint64>(BlockBelow(AFrom), 0, side);
    // Adding a block less one rounds the end up. With a block of 100 and a side of 250, [120, 210)
    // becomes [100, 250).
    const qint64 to = std::clamp<qint64>(BlockBelow(ATo + PlanLayerBlock - 1), 0, side);
    if (to > from)
        return {int(from), int(to)};
    if (ATo <= 0)
        return {0, int(std::min<qint64>(PlanLayerBlock, side))};
    return {int(BlockBelow(side - 1)), int(side)};
}

QRect BlockRect(qint64 ALeft, qint64 ATop, qint64 ARight, qint64 ABottom, const QSize &APlan)
{
    const auto [l, r] = BlockSpan(ALeft, ARight, APlan.width());
    const auto [t, b] = BlockSpan(ATop, ABottom, APlan.height());
    // QRect corners are inclusive, while the spans end one past the last pixel.
    return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
}

} // namespace

QRect PlanContentPlace(const QRect &AContent, const QSize &APlan)
{
    if (AContent.isEmpty())
        return BlockRect(0, 0, 0, 0, APlan);
    return BlockRect(0, 0, qint64(AContent.x()) + AContent.width() + PlanLayerMargin,
                     qint64(AContent.y()) + AContent.height() + PlanLayerMargin, APlan);
}

QRect PlanViewPlace(const QRect &AVisible, const QRect &ACurrent, const QSize &APlan)
{
    const auto around = [&](qint64 AMargin) {
        return BlockRect(qint64(AVisible.x()) - AMargin, qint64(AVisible.y()) - AMargin,
                         qint64(AVisible.x()) + AVisible.width() + AMargin,
                         qint64(AVisible.y()) + AVisible.height() + AMargin, APlan);
    };
    const QRect seen = AVisible.intersected(QRect(QPoint(0, 0), APlan));
    // The current place is kept while it covers the visible part and reaches at most about one
    // block beyond the wanted margin, so small scrolls need no new place, yet an oversized one is
    // given up after zooming in.
    if (ACurrent.isValid() && (seen.isEmpty() || ACurrent.contains(seen)) &&
        around(PlanLayerMargin + PlanLayerBlock).contains(ACurrent))
        return ACurrent;
    return around(PlanLayerMargin);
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
    // A layer already in front, or not in the list, causes no notification.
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
    // Runs after the list is altered, so the handler sees the new order.
    if (OnChange)
        OnChange();
}

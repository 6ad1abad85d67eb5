// The segment labels of the network: what they show and where, and how they follow the
// segment array.
#include "plan/u_YV_PipeLine.h"

#include "base/FloatUtils.h"
#include "base/u_YV_DrawingSets.h"

// ---- TMarkArea ------------------------------------------------------------------------------------

const TArea *TMarkArea::SegmentOf(void *AOwner, int ASubIndex)
{
    // The cast is unchecked, so AOwner must be the TPipeLine that owns the label. The result
    // points into that network's own segment array and is no copy.
    const auto *net = static_cast<const TPipeLine *>(AOwner);
    if (net == nullptr || !net->IsValidArea(ASubIndex))
        return nullptr;
    const TArea &a = net->Area[ASubIndex];
    // Both ends are checked here, so DoPointLink and DoGetPosition can index Node with Top1 and
    // Top2 without tests of their own.
    if (!net->IsValidNode(a.Top1) || !net->IsValidNode(a.Top2))
        return nullptr;
    return &a;
}

QString TMarkArea::DoGetText(void *AOwner, int ASubIndex) const
{
    const auto *net = static_cast<const TPipeLine *>(AOwner);
    if (net == nullptr || !net->IsValidArea(ASubIndex))
        return QString();
    const TArea &a = net->Area[ASubIndex];
    // Length first, then width. The width pattern has the positive;negative;zero form, so a
    // segment 12 long with no width reads "12 / ?".
    return FormatFloat(QStringLiteral("0.##"), a.l) + QStringLiteral(" / ") +
           FormatFloat(QStringLiteral("0.##;;?"), a.Sh);
}

bool TMarkArea::DoPointLink(void *AOwner, int ASubIndex, QPoint &APoint) const
{
    const TArea *a = SegmentOf(AOwner, ASubIndex);
    if (a == nullptr)
        return false;
    const auto *net = static_cast<const TPipeLine *>(AOwner);
    const TNode &n1 = net->Node[a->Top1];
    const TNode &n2 = net->Node[a->Top2];
    APoint = QPoint((n1.X + n2.X) / 2, (n1.Y + n2.Y) / 2);
    // APoint is filled in even when the middle lies outside the largest bitmap and the answer is
    // false.
    return GetMaxBitmapRect().contains(APoint);
}

bool TMarkArea::DoGetPosition(void *AOwner, int ASubIndex, const QSize &ASize, QPoint &AStorePos,
                              QPoint &ADrawPos) const
{
    // A label with a place of its own keeps it; the text size and the segment play no part.
    if (IsFill()) {
        AStorePos = FPoint;
        ADrawPos = FPoint;
        return true;
    }
    const TArea *a = SegmentOf(AOwner, ASubIndex);
    if (a == nullptr)
        return false;
    const auto *net = static_cast<const TPipeLine *>(AOwner);
    const TNode &n1 = net->Node[a->Top1];
    const TNode &n2 = net->Node[a->Top2];
    const QPoint m((n1.X + n2.X) / 2, (n1.Y + n2.Y) / 2);
    const int w = ASize.width();
    const int h = ASize.height();
    // The sign tells the slope, and qint64 keeps the product from overflowing. Ends (0,0) and
    // (100,50) give (-100)*(-50) = 5000: the line falls to the right, so the label goes right of
    // the middle (50,25) and above it, at (52, 25-h-2). A rising line puts it on the left. Zero
    // means a vertical line, with the label to the right, or a horizontal one, with the label
    // centred above.
    const qint64 f = qint64(n1.X - n2.X) * (n1.Y - n2.Y);
    if (f > 0)
        ADrawPos = QPoint(m.x() + 2, m.y() - h - 2);
    else if (f < 0)
        ADrawPos = QPoint(m.x() - w - 2, m.y() - h - 2);
    else if (n1.X == n2.X)
        ADrawPos = QPoint(m.x() + 4, m.y() - h);
    else
        ADrawPos = QPoint(m.x() - w / 2, m.y() - h - 4);
    AStorePos = ADrawPos;
    return true;
}

bool TMarkArea::DoSetupFont(void *AOwner, int, TFontPrm &AFont) const
{
    const auto *net = static_cast<const TPipeLine *>(AOwner);
    // Without drawing settings the caller's font stays as it came.
    if (net != nullptr && net->DrawingSets != nullptr)
        AFont = net->DrawingSets->MarkAreaFont;
    return true;
}

bool TMarkArea::DoIsVisible(void *AOwner, int ASubIndex) const
{
    const auto *net = static_cast<const TPipeLine *>(AOwner);
    return net != nullptr && net->IsValidArea(ASubIndex) && net->Area[ASubIndex].etag == net->activ_etag;
}

bool TMarkArea::DoCanPlace(void *, int, const QPoint &, const QPoint &ADrawPos, const QSize &) const
{
    // Only the drawing position is tested, not the extent of the text.
    return GetMaxBitmapRect().contains(ADrawPos);
}

// ---- The network's label list ---------------------------------------------------------------------

void TPipeLine::MarkAddDefault(int AAreaIndex)
{
    MarkArea->AddItem(this, AAreaIndex);
}

void TPipeLine::MarkDelete(int AAreaIndex)
{
    MarkArea->DeleteItem(this, AAreaIndex, true);
}

void TPipeLine::MarkClear()
{
    MarkArea->Clear();
}

void TPipeLine::MarkUnselect()
{
    MarkArea->Unselect();
}

void TPipeLine::MarkMoveOwnedBy(const QPoint &AOffset)
{
    for (int i = 0; i < MarkArea->Count(); ++i) {
        TMarkArea *mark = MarkArea->Item(i);
        // Default labels are skipped because DoGetPosition works out their place from the nodes
        // each time.
        if (!mark->IsFill() || mark->Owner() != this || !IsValidArea(mark->SubIndex()) ||
            !Area[mark->SubIndex()].select)
            continue;
        // A label that cannot follow goes back to its default place.
        if (!mark->Move(AOffset.x(), AOffset.y()))
            mark->Clear();
    }
}

void TPipeLine::MarkAssignFrom(const TPipeLine &ASource)
{
    // The segments must be copied before this call, as the loop counts those of this network. Each
    // one first gets a default entry; the placed labels of the source then go over as text, with
    // this network as owner.
    MarkArea->Clear();
    for (int i = 1; i <= GetAreaSize(); ++i)
        MarkArea->AppendItem(this, i);
    for (int i = 0; i < ASource.MarkArea->Count(); ++i) {
        TMarkArea *mark = ASource.MarkArea->Item(i);
        if (mark->IsFill())
            MarkArea->AddItem(this, mark->AsString());
    }
}

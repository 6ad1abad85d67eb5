// Painting of one floor of the network and the extents derived from it.
#include "plan/u_YV_PipeLine.h"

#include "base/Gr32Utils.h"
#include "base/misc_Geometry.h"
#include "base/u_YV_DrawingSets.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace {

constexpr quint32 clBlue = 0xFF0000FFu;
constexpr quint32 clRed = 0xFFFF0000u;
constexpr quint32 clGreen = 0xFF00FF00u;
constexpr quint32 clSkyBlue = 0xFF87CEEBu;
constexpr quint32 clWhite = 0xFFFFFFFFu;
constexpr quint32 clBlack = 0xFF000000u;
constexpr double DashOn = 12;
constexpr double DashOff = 3;

// A stored settings colour (red in the low byte) as opaque 0xAARRGGBB.
quint32 OpaqueColor(int AColor)
{
    const quint32 c = static_cast<quint32>(AColor);
    return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

QColor Argb(quint32 AColor)
{
    return QColor::fromRgba(AColor);
}

QPen MakePen(quint32 AColor, double AWidth, bool ADashed)
{
    QPen pen(Argb(AColor), std::max(AWidth, 1.0));
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(4);
    if (ADashed) {
        // Dash lengths are in pen widths.
        const double w = pen.widthF();
        pen.setDashPattern({DashOn / w, DashOff / w});
    }
    return pen;
}

double Dist(const QPoint &A, const QPoint &B)
{
    return std::hypot(double(A.x() - B.x()), double(A.y() - B.y()));
}

void Circle(QPainter &APainter, const QPoint &AC, int ARadius, int AOutline)
{
    APainter.setPen(MakePen(clBlack, AOutline, false));
    APainter.setBrush(Argb(clWhite));
    APainter.drawEllipse(QPointF(AC), ARadius, ARadius);
    APainter.setBrush(Qt::NoBrush);
}

bool SegmentMeets(const QPoint &A, const QPoint &B, const QRect &AClip)
{
    if (AClip.contains(A) || AClip.contains(B))
        return true;
    const QRect box = RectFromEdges(std::min(A.x(), B.x()), std::min(A.y(), B.y()), std::max(A.x(), B.x()) + 1,
                                    std::max(A.y(), B.y()) + 1);
    return box.intersects(AClip);
}

} // namespace

quint32 TPipeLine::GetColorByAreaType(int AreaType) const
{
    if (DrawingSets == nullptr)
        return OpaqueColor(0);
    switch (AreaType) {
    case atStairDown:
    case atRampDown:
        return OpaqueColor(DrawingSets->ColorLDownUch);
    case atStairUp:
    case atRampUp:
        return OpaqueColor(DrawingSets->ColorLUpUch);
    case atDoorway:
        return OpaqueColor(DrawingSets->ColorDUch);
    default:
        return OpaqueColor(DrawingSets->ColorUch);
    }
}

namespace {

// One segment line with its arrow towards the second end.
void DrawSegmentLine(QPainter &APainter, const TYV_DrawingSets &ASets, int x1, int y1, int x2, int y2, bool ADashed,
                     int AWidth, quint32 AColor)
{
    const QPoint p1(x1, y1), p2(x2, y2);
    const double len = Dist(p1, p2);
    const double d = len / 2 - (ASets.Dl_str / 2);
    APainter.setBrush(Qt::NoBrush);
    APainter.setPen(MakePen(AColor, AWidth, ADashed && len >= 12));
    APainter.drawLine(p1, p2);
    if (!ASets.Str_v || len <= 0)
        return;
    if (std::abs(x1 - x2) < ASets.Dl_str + 5 && std::abs(y1 - y2) < ASets.Dl_str + 5)
        return;
    double slope;
    if (x1 == x2)
        slope = (y1 > y2 ? 1.0 : (y1 < y2 ? -1.0 : 0.0)) * 1.7976931348623156e306;
    else
        slope = double(y1 - y2) / double(x1 - x2);
    const QPoint tip(static_cast<int>(std::lround(((len - d) * x2 + d * x1) / len)),
                     static_cast<int>(std::lround(((len - d) * y2 + d * y1) / len)));
    double a1 = std::atan(slope) + ASets.angle_str;
    double a2 = std::atan(slope) - ASets.angle_str;
    if (x1 < tip.x()) {
        a1 += M_PI;
        a2 += M_PI;
    }
    const QPoint w1(tip.x() + static_cast<int>(std::lround(std::cos(a1) * ASets.Dl_str)),
                    tip.y() + static_cast<int>(std::lround(std::sin(a1) * ASets.Dl_str)));
    const QPoint w2(tip.x() + static_cast<int>(std::lround(std::cos(a2) * ASets.Dl_str)),
                    tip.y() + static_cast<int>(std::lround(std::sin(a2) * ASets.Dl_str)));
    const bool dashedHead = ADashed && Dist(tip, w1) >= 12 && Dist(w1, w2) >= 12;
    APainter.setPen(MakePen(AColor, AWidth, dashedHead));
    APainter.drawPolygon(QPolygon{tip, w1, w2});
}

} // namespace

void TPipeLine::Draw(QImage &ABmp32, int AEtag, bool IsFull, const QRect &ARect)
{
    if (ABmp32.isNull() || DrawingSets == nullptr)
        return;
    const TYV_DrawingSets &sets = *DrawingSets;
    const QRect clip = IsFull ? ABmp32.rect() : ARect.intersected(ABmp32.rect());
    if (IsFull)
        RotationChanged();
    ABmp32.fill(Qt::transparent);
    if (clip.isEmpty())
        return;
    const int h = sets.ShUz / 2;
    const quint32 hoverColor = OpaqueColor(sets.ColorUch + 70);
    const int hoverWidth = sets.ShUch + 2;
    const bool big = IsBigData();

    QPainter painter(&ABmp32);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (!IsFull)
        painter.setClipRect(clip);

    const auto pos = [this](int AIndex) { return QPoint(Node[AIndex].X, Node[AIndex].Y); };
    const auto segmentShown = [&](const TArea &a) {
        if (!IsValidNode(a.Top1) || !IsValidNode(a.Top2))
            return false;
        if (Node[a.Top1].etag != AEtag && Node[a.Top2].etag != AEtag)
            return false;
        return IsFull || SegmentMeets(pos(a.Top1), pos(a.Top2), clip);
    };

    QFont badgeFont(QStringLiteral("Arial"));
    badgeFont.setPointSize(10);
    badgeFont.setBold(true);

    // Segments.
    for (int i = 1; i <= GetAreaSize(); ++i) {
        const TArea &a = Area[i];
        if (!segmentShown(a))
            continue;
        quint32 color = GetColorByAreaType(a._type);
        int width = sets.ShUch;
        if (a.activ && !big) {
            color = hoverColor;
            width = hoverWidth;
        }
        const int f1 = Node[a.Top1].etag;
        const int f2 = Node[a.Top2].etag;
        // Blue when the far end lies higher, red when it lies lower.
        if (f1 < f2)
            color = f1 == AEtag ? clBlue : clRed;
        else if (f1 > f2)
            color = f1 == AEtag ? clRed : clBlue;
        const QPoint p1 = pos(a.Top1), p2 = pos(a.Top2);
        DrawSegmentLine(painter, sets, p1.x(), p1.y(), p2.x(), p2.y(), !a.IsWidthChecked && !IsFull, width, color);
        if (a.Sh == 0 && sets.QuestionMark) {
            const QPoint m(p1.x() - (p1.x() - p2.x()) / 2, p1.y() - (p1.y() - p2.y()) / 2);
            Circle(painter, m, 10, 1);
            painter.setFont(badgeFont);
            TGr32Helper::RenderText(painter, m.x() - 3, m.y() - 7, QStringLiteral("?"), color);
        }
    }

    // Segment labels draw themselves on the image; the painter must let go of it meanwhile.
    MarkArea->SetVisible(sets.MarkAreaVisible);
    if (MarkArea->Visible()) {
        painter.end();
        for (int k = 0; k < MarkArea->Count(); ++k) {
            TMarkArea *mark = MarkArea->Item(k);
            const int s = mark->SubIndex();
            if (mark->Owner() != this || !IsValidArea(s) || Area[s].etag != AEtag)
                continue;
            const TArea &a = Area[s];
            if (!IsFull && !(IsValidNode(a.Top1) && IsValidNode(a.Top2) && SegmentMeets(pos(a.Top1), pos(a.Top2), clip)))
                continue;
            mark->Draw(ABmp32);
        }
        painter.begin(&ABmp32);
        painter.setRenderHint(QPainter::Antialiasing, true);
        if (!IsFull)
            painter.setClipRect(clip);
    }

    // The segment being drawn.
    if (IsValidNode(lineOut)) {
        const QPoint from = pos(lineOut);
        const int under = MouseOnNode();
        if (IsValidNode(under) && Node[under].etag == Node[lineOut].etag) {
            painter.setPen(MakePen(clGreen, 1, false));
            painter.drawLine(from, pos(under));
        } else {
            if (Fasten)
                MouseXY = SnapToGrid(MouseXY);
            painter.setPen(MakePen(clGreen, 1, true));
            painter.drawLine(from, MouseXY);
        }
    }

    // Nodes.
    TFontPrm nodeFontPrm = sets.MarkNodeFont;
    QFont nodeFont;
    nodeFontPrm.ToFont(nodeFont, true);
    painter.setFont(nodeFont);
    for (int i = 1; i <= GetNodeSize(); ++i) {
        const TNode &n = Node[i];
        if (n.etag != AEtag)
            continue;
        const QPoint c(n.X, n.Y);
        if (!IsFull && !clip.contains(c))
            continue;
        const int outline = n.activ && !big ? 2 : 1;
        if (n._type == ntEnter) {
            Circle(painter, c, sets.ENodeSize, outline);
            painter.setPen(MakePen(clBlue, 2, false));
            painter.drawPolyline(QPolygon{QPoint(n.X - sets.ENodeSize + 2, n.Y), QPoint(n.X + 2, n.Y),
                                          QPoint(n.X, n.Y - 2), QPoint(n.X, n.Y + 2), QPoint(n.X + 2, n.Y)});
            if (sets.ShowNumChl)
                TGr32Helper::RenderText(painter, n.X + sets.DoNum,
                                        n.Y + sets.DoNum + static_cast<int>(std::lround(nodeFontPrm.Size * 1.2)),
                                        QString::number(n.H) + QStringLiteral(" чел."), clBlue);
        } else if (n._type == ntExit) {
            Circle(painter, c, sets.ENodeSize, outline);
            painter.setPen(MakePen(clRed, 2, false));
            painter.drawPolyline(QPolygon{QPoint(n.X + sets.ENodeSize - 2, n.Y), QPoint(n.X - 2, n.Y),
                                          QPoint(n.X, n.Y - 2), QPoint(n.X, n.Y + 2), QPoint(n.X - 2, n.Y)});
        } else {
            Circle(painter, c, sets.ShUz, outline);
        }
        if (Num_visible)
            TGr32Helper::RenderText(painter, n.X + sets.DoNum, n.Y + sets.DoNum, GetNodeNumString(i),
                                    n._type == ntEnter ? clBlue : OpaqueColor(nodeFontPrm.Color));
        if (n.select) {
            painter.setPen(MakePen(clBlue, 1, true));
            painter.drawPolyline(QPolygon{QPoint(n.X - h - 3, n.Y - h - 3), QPoint(n.X + h + 3, n.Y - h - 3),
                                          QPoint(n.X + h + 3, n.Y + h + 3), QPoint(n.X - h - 3, n.Y + h + 3),
                                          QPoint(n.X - h - 3, n.Y - h - 3)});
        }
    }

    // Selected segments.
    for (int i = 1; i <= GetAreaSize(); ++i) {
        const TArea &a = Area[i];
        if (!a.select || !segmentShown(a))
            continue;
        const QPoint p1 = pos(a.Top1), p2 = pos(a.Top2);
        const bool oneFloor = Node[a.Top1].etag == Node[a.Top2].etag;
        painter.setPen(MakePen(oneFloor ? clBlue : clSkyBlue, 1, false));
        painter.drawLine(p1, p2);
        const QPoint m(p1.x() - (p1.x() - p2.x()) / 2, p1.y() - (p1.y() - p2.y()) / 2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Argb(clBlue));
        for (const QPoint &q : {p1, p2, m})
            painter.drawRect(RectFromEdges(q.x() - 3, q.y() - 3, q.x() + 3, q.y() + 3));
        painter.setBrush(Qt::NoBrush);
    }

    // Selection frame.
    if (ramka) {
        painter.setPen(MakePen(clBlue, 1, true));
        painter.drawPolyline(QPolygon{MouseXYDwn, QPoint(MouseXY.x(), MouseXYDwn.y()), MouseXY,
                                      QPoint(MouseXYDwn.x(), MouseXY.y()), MouseXYDwn});
    }
}

QRect TPipeLine::CalcExportRect(int AFloorIndex)
{
    QRect result;
    bool any = false;
    const auto add = [&](const QRect &R) {
        result = any ? result.united(R) : R;
        any = true;
    };
    const TYV_DrawingSets *sets = DrawingSets;
    const auto nodeBox = [&](int AIndex) {
        const TNode &n = Node[AIndex];
        const int r = sets == nullptr ? 0 : (n._type == ntEnter || n._type == ntExit ? sets->ENodeSize : sets->ShUz);
        QRect box = RectFromEdges(n.X - r, n.Y - r, n.X + r, n.Y + r);
        if (sets != nullptr && Num_visible)
            box = box.united(sets->MarkNodeFont.TextRect(n.X + sets->DoNum, n.Y + sets->DoNum, GetNodeNumString(AIndex)));
        if (sets != nullptr && n._type == ntEnter && sets->ShowNumChl)
            box = box.united(sets->MarkNodeFont.TextRect(
                n.X + sets->DoNum, n.Y + sets->DoNum + static_cast<int>(std::lround(sets->MarkNodeFont.Size * 1.2)),
                QString::number(n.H) + QStringLiteral(" чел.")));
        add(box);
    };
    for (int i = 1; i <= GetNodeSize(); ++i)
        if (Node[i].etag == AFloorIndex)
            nodeBox(i);
    for (int i = 1; i <= GetAreaSize(); ++i) {
        const TArea &a = Area[i];
        if (!IsValidNode(a.Top1) || !IsValidNode(a.Top2))
            continue;
        const bool on1 = Node[a.Top1].etag == AFloorIndex;
        const bool on2 = Node[a.Top2].etag == AFloorIndex;
        if (on1 != on2)
            nodeBox(on1 ? a.Top2 : a.Top1);
    }
    if (sets != nullptr && sets->MarkAreaVisible) {
        for (int k = 0; k < MarkArea->Count(); ++k) {
            TMarkArea *mark = MarkArea->Item(k);
            if (mark->Owner() == this && IsValidArea(mark->SubIndex()) && Area[mark->SubIndex()].etag == AFloorIndex)
                add(mark->ClipRect());
        }
    }
    return any ? result : QRect(0, 0, 0, 0);
}

QSize TPipeLine::CalcCorrectSize() const
{
    int w = 0, h = 0;
    for (int k = 1; k <= etag_num; ++k) {
        if (!bt[k] || bt[k]->isNull())
            continue;
        w = std::max(w, btOffsets[k].x() + bt[k]->width());
        h = std::max(h, btOffsets[k].y() + bt[k]->height());
    }
    for (int i = 1; i <= GetNodeSize(); ++i) {
        w = std::max(w, Node[i].X);
        h = std::max(h, Node[i].Y);
    }
    return QSize(w, h);
}

QSize TPipeLine::CalcCorrectSizeWithMargins() const
{
    const QSize size = CalcCorrectSize();
    const auto margin = [](int v) { return v < 485 ? 500 : v + 15; };
    return QSize(margin(size.width()), margin(size.height()));
}

void TPipeLine::SetupCorrectSizeWithMargins()
{
    const QSize size = CalcCorrectSizeWithMargins();
    WSpaceG = size.width();
    WSpaceV = size.height();
}

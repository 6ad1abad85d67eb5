// Painting of one floor of the network and the extents derived from it.
#include "plan/u_YV_PipeLine.h"

#include "base/Gr32Utils.h"
#include "base/misc.h"
#include "base/misc_Geometry.h"
#include "base/u_YV_DrawingSets.h"

#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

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
QPen MakeSegmentPen(quint32 AColor, double AWidth, bool ADashed)
{
    QPen pen(QColor::fromRgba(AColor), std::max(AWidth, 1.0));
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
    APainter.setPen(MakeSegmentPen(clBlack, AOutline, false));
    APainter.setBrush(QColor::fromRgba(clWhite));
    APainter.drawEllipse(QPointF(AC), ARadius, ARadius);
    APainter.setBrush(Qt::NoBrush);
}

// ---- Pre-rendered glyphs ----
// Node circles and "?" badges repeat thousands of times on a large floor and stroking an
// antialiased circle is slow, so each distinct glyph is drawn once into a small image around an
// integer centre and then blitted. The blit at an integer offset keeps the sub-pixel alignment,
// so the pixels are those of drawing the glyph in place.

struct TSprite {
    QImage Image;
    QPoint Offset; // top-left corner relative to the centre
};

enum TSpriteKind : quint8 { skNode, skEnter, skExit, skBadge };

QFont BadgeFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(10);
    font.setBold(true);
    return font;
}

void PaintNodeGlyph(QPainter &APainter, const QPoint &AC, TSpriteKind AKind, int ARadius, int AOutline)
{
    Circle(APainter, AC, ARadius, AOutline);
    const int x = AC.x(), y = AC.y();
    if (AKind == skEnter) {
        APainter.setPen(MakeSegmentPen(clBlue, 2, false));
        APainter.drawPolyline(QPolygon{QPoint(x - ARadius + 2, y), QPoint(x + 2, y), QPoint(x, y - 2),
                                       QPoint(x, y + 2), QPoint(x + 2, y)});
    } else if (AKind == skExit) {
        APainter.setPen(MakeSegmentPen(clRed, 2, false));
        APainter.drawPolyline(QPolygon{QPoint(x + ARadius - 2, y), QPoint(x - 2, y), QPoint(x, y - 2),
                                       QPoint(x, y + 2), QPoint(x - 2, y)});
    }
}

constexpr int BadgeRadius = 10;

void PaintBadge(QPainter &APainter, const QPoint &AC, quint32 AColor)
{
    Circle(APainter, AC, BadgeRadius, 1);
    APainter.setFont(BadgeFont());
    TGr32Helper::RenderText(APainter, AC.x() - 3, AC.y() - 7, QStringLiteral("?"), AColor);
}

const TSprite &Sprite(TSpriteKind AKind, int ARadius, int AOutline, quint32 AColor)
{
    thread_local QHash<quint64, TSprite> sprites;
    const quint64 key = (quint64(AColor) << 32) | (quint64(AKind) << 24) | (quint64(quint8(AOutline)) << 16) |
                        quint64(quint16(ARadius));
    auto it = sprites.constFind(key);
    if (it != sprites.constEnd())
        return *it;
    if (sprites.size() > 256)
        sprites.clear();
    // The stroke reaches half the outline beyond the radius plus a pixel of antialiasing.
    const int reach = std::max(ARadius, 0) + std::max(AOutline, 1) + 2;
    QRect box(-reach, -reach, 2 * reach + 1, 2 * reach + 1);
    if (AKind == skBadge) {
        // The text label must fit whole: the text cache sizes labels by the device they go on.
        QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
        const QFontMetrics fm(BadgeFont(), &probe);
        box = box.united(QRect(-3, -7, fm.horizontalAdvance(QStringLiteral("? ")) + 1, fm.height() + 1));
    }
    TSprite sprite;
    sprite.Offset = box.topLeft();
    sprite.Image = QImage(box.size(), QImage::Format_ARGB32_Premultiplied);
    sprite.Image.fill(Qt::transparent);
    {
        QPainter p(&sprite.Image);
        p.setRenderHint(QPainter::Antialiasing, true);
        const QPoint centre = -box.topLeft();
        if (AKind == skBadge)
            PaintBadge(p, centre, AColor);
        else
            PaintNodeGlyph(p, centre, AKind, ARadius, AOutline);
    }
    // Blitting costs per pixel: keep only the rows and columns that hold something.
    QRect used;
    for (int y = 0; y < sprite.Image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(sprite.Image.constScanLine(y));
        for (int x = 0; x < sprite.Image.width(); ++x)
            if (line[x] != 0)
                used = used.united(QRect(x, y, 1, 1));
    }
    if (used.isEmpty())
        used = QRect(0, 0, 1, 1);
    sprite.Image = sprite.Image.copy(used);
    sprite.Offset += used.topLeft();
    return *sprites.insert(key, std::move(sprite));
}

void DrawSprite(QPainter &APainter, const QPoint &AC, const TSprite &ASprite)
{
    APainter.drawImage(AC + ASprite.Offset, ASprite.Image);
}

// ---- Clearing ----
// The network layer is cleared before each drawing. A layer of a large plan is many megabytes
// while a viewport repaint touches a small part of it, so the area painted on an image is
// remembered with the image's cache key (which changes whenever anything else writes to it):
// the next drawing on the unchanged image clears only that area and its own clip rectangle.

struct TPaintedImage {
    qint64 Key = 0;
    QRect Painted;
};

std::array<TPaintedImage, 8> &PaintedImages()
{
    thread_local std::array<TPaintedImage, 8> images;
    return images;
}

void ClearRect(QImage &AImage, const QRect &ARect)
{
    const QRect r = ARect.intersected(AImage.rect());
    if (r.isEmpty())
        return;
    // Partial clears only where transparent is all-zero bits; anything else at once.
    if (r == AImage.rect() || AImage.depth() != 32 || !AImage.hasAlphaChannel()) {
        AImage.fill(Qt::transparent);
        return;
    }
    const size_t bytes = size_t(r.width()) * 4;
    for (int y = r.top(); y <= r.bottom(); ++y)
        std::memset(AImage.scanLine(y) + size_t(r.left()) * 4, 0, bytes);
}

// Clears what a previous drawing left within or outside AClip, or the whole image when its
// content is unknown.
void ClearForDrawing(QImage &AImage, const QRect &AClip, bool AIsFull)
{
    if (!AIsFull) {
        for (const TPaintedImage &p : PaintedImages()) {
            if (p.Key != 0 && p.Key == AImage.cacheKey()) {
                ClearRect(AImage, AClip);
                if (!AClip.contains(p.Painted))
                    ClearRect(AImage, p.Painted);
                return;
            }
        }
    }
    AImage.fill(Qt::transparent);
}

void RememberPainted(qint64 AOldKey, const QImage &AImage, const QRect &APainted)
{
    auto &images = PaintedImages();
    auto slot =
        std::find_if(images.begin(), images.end(), [&](const TPaintedImage &p) { return p.Key == AOldKey; });
    if (slot == images.end()) {
        // The oldest entry goes; the entries are kept newest first.
        slot = images.end() - 1;
    }
    std::rotate(images.begin(), slot, slot + 1);
    images.front() = {AImage.cacheKey(), APainted};
}

bool SegmentMeets(const QPoint &A, const QPoint &B, const QRect &AClip)
{
    if (AClip.contains(A) || AClip.contains(B))
        return true;
    const QRect box = RectFromEdges(std::min(A.x(), B.x()), std::min(A.y(), B.y()),
                                    std::max(A.x(), B.x()) + 1, std::max(A.y(), B.y()) + 1);
    return box.intersects(AClip);
}

} // namespace

quint32 TPipeLine::GetColorByAreaType(int AreaType) const
{
    if (DrawingSets == nullptr)
        return ColorToArgb(0);
    switch (AreaType) {
    case atStairDown:
    case atRampDown:
        return ColorToArgb(DrawingSets->ColorLDownUch);
    case atStairUp:
    case atRampUp:
        return ColorToArgb(DrawingSets->ColorLUpUch);
    case atDoorway:
        return ColorToArgb(DrawingSets->ColorDUch);
    default:
        return ColorToArgb(DrawingSets->ColorUch);
    }
}

namespace {

// The painter's pen, set only when it changes: consecutive segments mostly share one.
class TPenState {
public:
    explicit TPenState(QPainter &APainter) : FPainter(APainter) {}
    void Use(quint32 AColor, double AWidth, bool ADashed)
    {
        if (FValid && AColor == FColor && AWidth == FWidth && ADashed == FDashed)
            return;
        FPainter.setPen(MakeSegmentPen(AColor, AWidth, ADashed));
        FValid = true;
        FColor = AColor;
        FWidth = AWidth;
        FDashed = ADashed;
    }
    // Someone else set the painter's pen.
    void Forget() { FValid = false; }

private:
    QPainter &FPainter;
    bool FValid = false;
    quint32 FColor = 0;
    double FWidth = 0;
    bool FDashed = false;
};

// Opaque rectangles straight into the pixels where they cover whole pixels of a 32-bit image
// (an opaque colour simply replaces what lies below); through the painter otherwise.
// Rectangles in plan coordinates on an image whose pixel (0, 0) is the plan point AOrigin.
class TRectFiller {
public:
    TRectFiller(QPainter &APainter, QImage &AImage, const QRect &AClip, const QPoint &AOrigin)
        : FPainter(APainter), FClip(AClip), FOrigin(AOrigin)
    {
        const QImage::Format f = AImage.format();
        if (f == QImage::Format_ARGB32_Premultiplied || f == QImage::Format_ARGB32 ||
            f == QImage::Format_RGB32) {
            FBits = AImage.bits();
            FStride = AImage.bytesPerLine();
        }
    }
    void Fill(const QRectF &ARect, quint32 AOpaqueColor)
    {
        const QRect whole = ARect.toAlignedRect();
        if (FBits == nullptr || QRectF(whole) != ARect) {
            FPainter.fillRect(ARect, QColor::fromRgba(AOpaqueColor));
            return;
        }
        const QRect r = whole.intersected(FClip).translated(-FOrigin);
        for (int y = r.top(); y <= r.bottom(); ++y) {
            auto *line = reinterpret_cast<quint32 *>(FBits + y * FStride) + r.left();
            std::fill_n(line, r.width(), AOpaqueColor);
        }
    }

private:
    QPainter &FPainter;
    QRect FClip;
    QPoint FOrigin;
    uchar *FBits = nullptr;
    qsizetype FStride = 0;
};

// Horizontal and vertical lines of width 2 and more are filled as rectangles, one per dash:
// the coverage of stroking them with flat caps, without the cost of the stroker. Thinner lines
// take the stroker's own one-pixel rendering. False when the line is not such a line.
bool FillAxisLine(TRectFiller &AFiller, const QPoint &A, const QPoint &B, int AWidth, bool ADashed,
                  quint32 AColor)
{
    if (AWidth < 2 || A == B || (A.x() != B.x() && A.y() != B.y()))
        return false;
    const bool horizontal = A.y() == B.y();
    const int len = horizontal ? std::abs(B.x() - A.x()) : std::abs(B.y() - A.y());
    const int dir = (horizontal ? B.x() - A.x() : B.y() - A.y()) > 0 ? 1 : -1;
    const double half = AWidth / 2.0;
    // From and to are distances from A along the line.
    const auto fill = [&](double AFrom, double ATo) {
        if (horizontal) {
            const double x1 = A.x() + dir * AFrom, x2 = A.x() + dir * ATo;
            AFiller.Fill(QRectF(std::min(x1, x2), A.y() - half, std::abs(x2 - x1), AWidth), AColor);
        } else {
            const double y1 = A.y() + dir * AFrom, y2 = A.y() + dir * ATo;
            AFiller.Fill(QRectF(A.x() - half, std::min(y1, y2), AWidth, std::abs(y2 - y1)), AColor);
        }
    };
    if (!ADashed) {
        fill(0, len);
        return true;
    }
    for (double from = 0; from < len; from += DashOn + DashOff)
        fill(from, std::min(from + DashOn, double(len)));
    return true;
}

// One segment line with its arrow towards the second end.
void DrawSegmentLine(QPainter &APainter, TPenState &APen, TRectFiller &AFiller, const TYV_DrawingSets &ASets,
                     int x1, int y1, int x2, int y2, bool ADashed, int AWidth, quint32 AColor)
{
    const QPoint p1(x1, y1), p2(x2, y2);
    const double len = Dist(p1, p2);
    const double d = len / 2 - (ASets.Dl_str / 2);
    const bool dashed = ADashed && len >= 12;
    if (!FillAxisLine(AFiller, p1, p2, AWidth, dashed, AColor)) {
        APen.Use(AColor, AWidth, dashed);
        APainter.drawLine(p1, p2);
    }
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
    APen.Use(AColor, AWidth, dashedHead);
    APainter.drawPolygon(QPolygon{tip, w1, w2});
}

} // namespace

void TPipeLine::Draw(QImage &ABmp32, int AEtag, bool IsFull, const QRect &ARect, const QPoint &AOrigin)
{
    if (ABmp32.isNull() || DrawingSets == nullptr)
        return;
    const TYV_DrawingSets &sets = *DrawingSets;
    // Plan coordinates throughout; the image covers the plan rectangle area.
    const QRect area(AOrigin, ABmp32.size());
    const QRect clip = IsFull ? area : ARect.intersected(area);
    if (IsFull)
        RotationChanged();
    const qint64 startKey = ABmp32.cacheKey();
    ClearForDrawing(ABmp32, clip.translated(-AOrigin), IsFull);
    if (clip.isEmpty()) {
        RememberPainted(startKey, ABmp32, QRect());
        return;
    }
    // Everything goes through the clipped painter except the segment labels.
    QRect painted = clip;
    const int h = sets.ShUz / 2;
    const quint32 hoverColor = ColorToArgb(sets.ColorUch + 70);
    const int hoverWidth = sets.ShUch + 2;
    const bool big = IsBigData();
    const bool clipped = clip != area;

    QPainter painter(&ABmp32);
    painter.translate(-AOrigin);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (clipped)
        painter.setClipRect(clip);
    TPenState pen(painter);
    TRectFiller filler(painter, ABmp32, clip, AOrigin);

    const auto pos = [this](int AIndex) { return QPoint(Node[AIndex].X, Node[AIndex].Y); };
    const auto segmentShown = [&](const TArea &a) {
        if (!IsValidNode(a.Top1) || !IsValidNode(a.Top2))
            return false;
        if (Node[a.Top1].etag != AEtag && Node[a.Top2].etag != AEtag)
            return false;
        return IsFull || SegmentMeets(pos(a.Top1), pos(a.Top2), clip);
    };

    // Segments.
    painter.setBrush(Qt::NoBrush);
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
        DrawSegmentLine(painter, pen, filler, sets, p1.x(), p1.y(), p2.x(), p2.y(),
                        !a.IsWidthChecked && !IsFull, width, color);
        if (a.Sh == 0 && sets.QuestionMark) {
            const QPoint m(p1.x() - (p1.x() - p2.x()) / 2, p1.y() - (p1.y() - p2.y()) / 2);
            DrawSprite(painter, m, Sprite(skBadge, BadgeRadius, 1, color));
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
            const bool ends = IsValidNode(a.Top1) && IsValidNode(a.Top2);
            if (!IsFull && !(ends && SegmentMeets(pos(a.Top1), pos(a.Top2), clip)))
                continue;
            mark->Draw(ABmp32, AOrigin);
            if (!IsFull) {
                // The label and its leader line to the middle of the segment.
                QRect extent = mark->ClipRect();
                if (ends)
                    extent = extent.united(QRect(pos(a.Top1), pos(a.Top2)).normalized());
                painted = painted.united(extent.adjusted(-2, -2, 2, 2));
            }
        }
        painter.begin(&ABmp32);
        painter.translate(-AOrigin);
        painter.setRenderHint(QPainter::Antialiasing, true);
        if (clipped)
            painter.setClipRect(clip);
        pen.Forget();
    }

    // The segment being drawn.
    if (IsValidNode(lineOut)) {
        const QPoint from = pos(lineOut);
        const int under = MouseOnNode();
        if (IsValidNode(under) && Node[under].etag == Node[lineOut].etag) {
            pen.Use(clGreen, 1, false);
            painter.drawLine(from, pos(under));
        } else {
            if (Fasten)
                MouseXY = SnapToGrid(MouseXY);
            pen.Use(clGreen, 1, true);
            painter.drawLine(from, MouseXY);
        }
    }

    // Nodes.
    TFontPrm nodeFontPrm = sets.MarkNodeFont;
    QFont nodeFont;
    nodeFontPrm.ToFont(nodeFont, true);
    painter.setFont(nodeFont);
    const quint32 nodeTextColor = ColorToArgb(nodeFontPrm.Color);
    const int countShift = static_cast<int>(std::lround(nodeFontPrm.Size * 1.2));
    for (int i = 1; i <= GetNodeSize(); ++i) {
        const TNode &n = Node[i];
        if (n.etag != AEtag)
            continue;
        const QPoint c(n.X, n.Y);
        if (!IsFull && !clip.contains(c))
            continue;
        const int outline = n.activ && !big ? 2 : 1;
        if (n._type == ntEnter) {
            DrawSprite(painter, c, Sprite(skEnter, sets.ENodeSize, outline, 0));
            if (sets.ShowNumChl)
                TGr32Helper::RenderText(painter, n.X + sets.DoNum, n.Y + sets.DoNum + countShift,
                                        QString::number(n.H) + QStringLiteral(" чел."), clBlue);
        } else if (n._type == ntExit) {
            DrawSprite(painter, c, Sprite(skExit, sets.ENodeSize, outline, 0));
        } else {
            DrawSprite(painter, c, Sprite(skNode, sets.ShUz, outline, 0));
        }
        if (Num_visible)
            TGr32Helper::RenderText(painter, n.X + sets.DoNum, n.Y + sets.DoNum, GetNodeNumString(i),
                                    n._type == ntEnter ? clBlue : nodeTextColor);
        if (n.select) {
            pen.Use(clBlue, 1, true);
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
        pen.Use(oneFloor ? clBlue : clSkyBlue, 1, false);
        painter.drawLine(p1, p2);
        const QPoint m(p1.x() - (p1.x() - p2.x()) / 2, p1.y() - (p1.y() - p2.y()) / 2);
        for (const QPoint &q : {p1, p2, m})
            painter.fillRect(RectFromEdges(q.x() - 3, q.y() - 3, q.x() + 3, q.y() + 3),
                             QColor::fromRgba(clBlue));
    }

    // Selection frame.
    if (ramka) {
        pen.Use(clBlue, 1, true);
        painter.drawPolyline(QPolygon{MouseXYDwn, QPoint(MouseXY.x(), MouseXYDwn.y()), MouseXY,
                                      QPoint(MouseXYDwn.x(), MouseXY.y()), MouseXYDwn});
    }
    painter.end();
    RememberPainted(startKey, ABmp32, IsFull ? ABmp32.rect() : painted.translated(-AOrigin));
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
        const int r =
            sets == nullptr ? 0 : (n._type == ntEnter || n._type == ntExit ? sets->ENodeSize : sets->ShUz);
        QRect box = RectFromEdges(n.X - r, n.Y - r, n.X + r, n.Y + r);
        if (sets != nullptr && Num_visible)
            box = box.united(
                sets->MarkNodeFont.TextRect(n.X + sets->DoNum, n.Y + sets->DoNum, GetNodeNumString(AIndex)));
        if (sets != nullptr && n._type == ntEnter && sets->ShowNumChl)
            box = box.united(sets->MarkNodeFont.TextRect(
                n.X + sets->DoNum,
                n.Y + sets->DoNum + static_cast<int>(std::lround(sets->MarkNodeFont.Size * 1.2)),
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
            if (mark->Owner() == this && IsValidArea(mark->SubIndex()) &&
                Area[mark->SubIndex()].etag == AFloorIndex)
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

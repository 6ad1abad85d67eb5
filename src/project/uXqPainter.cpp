/*
 * Draws one floor of the plan into images that an IPlanScene shows as layers: the background
 * picture, the plan itself, and the object being built or the scale line. Draw sizes the layers
 * through PrepareLayers and repaints the main one through DrawMain; FMainStale records that its
 * drawing was lost. The methods for single objects choose colours and mostly hand the outline to
 * DrawPolygonObject, which writes axis-parallel rectangles straight into the image while DrawMain
 * has FDirect set. The scene is given pointers to the layers, so they are taken out before their
 * images are freed.
 */
#include "project/uXqPainter.h"

#include "base/Gr32Utils.h"
#include "base/misc.h"
#include "base/misc_Geometry.h"
#include "base/u_Errors.h"
#include "base/u_GlobalState.h"
#include "base/u_ModelTypes.h"
#include "plan/u_BackImageList.h"
#include "plan/u_GraphicXQ.h"

#include <QFileInfo>
#include <QFont>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// These are 0xAARRGGBB values as QColor::fromRgba takes them: 0x64FF0000 is red with alpha 100 of
// 255. The settings colours further down have another byte order and go through ColorToArgb.
constexpr quint32 clRed32 = 0xFFFF0000u;
constexpr quint32 clBlack32 = 0xFF000000u;
constexpr quint32 clOrange32 = 0xFFFFA500u;
constexpr quint32 clFireFill = 0x64FF0000u;
constexpr quint32 clFireLine = 0x96FF0000u;
constexpr quint32 clUnionDash = 0xFFFFFF00u;
constexpr quint32 clObstacle = 0x64D2691Eu;
constexpr quint32 clRail = 0xFF007F7Fu;
constexpr quint32 clArrow = 0xFF007F00u;
// Stored settings colours (red in the low byte) of the individual-flow objects.
constexpr int BorderColor = 0x7F0000;    // 0x00007F as RGB
constexpr int EntryColor = 0xE22B8A;     // 0x8A2BE2
constexpr int SafeColor = 0x2FFFAD;      // 0xADFF2F
constexpr int StairColor = 0x7F7F00;     // 0x007F7F
constexpr int InspectorColor = 0x00A5FF; // 0xFFA500
constexpr int SizeColor = 0x007F00;      // 0x007F00

QPen MakePen(quint32 AColor, double AWidth)
{
    QPen pen(QColor::fromRgba(AColor), AWidth);
    // Flat caps end a line exactly at its end point, where Qt's default square cap would add half
    // the pen width. Miter joins keep corners sharp.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

QBrush MakeHatchTexture(Qt::BrushStyle AStyle, quint32 AColor)
{
    // The tile is as large as the period of IsPatternPixel, so the copies join without a seam. The
    // other pixels stay transparent.
    QImage tile(8, 8, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (TBrushPolygonFiller::IsPatternPixel(AStyle, x, y))
                tile.setPixelColor(x, y, QColor::fromRgba(AColor));
    return QBrush(tile);
}

int Mod8(int v)
{
    // In C++ the remainder of a negative number is negative: -3 % 8 is -3, which this turns into
    // 5. Without it the hatch would break left of or above the origin.
    return ((v % 8) + 8) % 8;
}

QFont FontOf(const TFontPrm &AFont)
{
    QFont font;
    AFont.ToFont(font, true);
    return font;
}

// A disc of radius r as a polygon of Trunc(pi / arccos(r / (r + 0.125))) vertices.
QPolygonF Disc(const QPointF &AC, double ARx, double ARy)
{
    // The smaller radius sets the number of vertices: 2 gives 9, and the lower limit 0.5 gives 4.
    // The limit also keeps a zero or negative radius out of the formula.
    const double r = std::max(std::min(ARx, ARy), 0.5);
    const int n = std::max(3, int(std::numbers::pi / std::acos(r / (r + 0.125))));
    QPolygonF poly;
    poly.reserve(n);
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        poly << QPointF(AC.x() + ARx * std::cos(a), AC.y() + ARy * std::sin(a));
    }
    return poly;
}

} // namespace

// Direct blending into a premultiplied ARGB32 image. Most plan outlines are axis-parallel
// rectangles; filling them here is exact (the same pixels QPainter covers) and avoids the
// painter's per-primitive work, which dominates on floors with thousands of rooms and doors.
struct TDirectImage {
    // Points into the image's own pixels and does not own them. It holds only while the QImage is
    // neither freed, replaced nor detached.
    uchar *Bits = nullptr;
    qsizetype Stride = 0;
    QRect Area;

    bool Valid() const { return Bits != nullptr; }

    static TDirectImage Of(QImage &AImage)
    {
        TDirectImage result;
        // Any other format leaves Bits null, so Valid() is false and the caller has to draw with
        // QPainter.
        if (AImage.format() == QImage::Format_ARGB32_Premultiplied && !AImage.isNull()) {
            result.Bits = AImage.bits();
            result.Stride = AImage.bytesPerLine();
            result.Area = AImage.rect();
        }
        return result;
    }

    // Source-over of one 0xAARRGGBB colour on every pixel of ARect (or only the hatch pixels).
    void Blend(const QRect &ARect, quint32 AColor, Qt::BrushStyle APattern = Qt::SolidPattern) const
    {
        // Cutting to the image keeps the raw writes below inside its buffer.
        const QRect r = ARect.intersected(Area);
        const quint32 a = AColor >> 24;
        if (r.isEmpty() || a == 0)
            return;
        // Both colours are premultiplied, so the result is source + destination * (255 - a) / 255,
        // and a channel cannot exceed 255.
        const quint32 src = qPremultiply(AColor);
        const quint32 inv = 255 - a;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            auto *line = reinterpret_cast<quint32 *>(Bits + y * Stride);
            for (int x = r.left(); x <= r.right(); ++x) {
                // The pattern goes by image coordinates, not by the corner of the rectangle, so
                // hatches of neighbouring shapes line up and match those of
                // TBrushPolygonFiller::Fill.
                if (APattern != Qt::SolidPattern && !TBrushPolygonFiller::IsPatternPixel(APattern, x, y))
                    continue;
                // An opaque colour replaces the pixel, so the old value need not be read.
                if (inv == 0) {
                    line[x] = src;
                    continue;
                }
                const quint32 d = line[x];
                // Per channel d * inv / 255, two channels at a time.
                quint32 rb = (d & 0x00FF00FFu) * inv;
                // Division by 255 with rounding, done by shifts. For a channel of 200 and inv 155
                // the product is 31000; 31000 + 121 + 128 = 31249, and shifting by 8 gives 122, as
                // 31000 / 255 = 121.57 does when rounded.
                rb = ((rb + ((rb >> 8) & 0x00FF00FFu) + 0x00800080u) >> 8) & 0x00FF00FFu;
                quint32 ag = ((d >> 8) & 0x00FF00FFu) * inv;
                // Alpha and green belong in the upper byte of each half, where the sum already has
                // them, so masking replaces the shift back.
                ag = (ag + ((ag >> 8) & 0x00FF00FFu) + 0x00800080u) & 0xFF00FF00u;
                line[x] = src + (rb | ag);
            }
        }
    }
};

namespace {

// An axis-parallel four-point outline; ARect gets its edges (far edges as in misc_Geometry.h).
bool AxisRectangle(const QPolygon &APoints, QRect &ARect)
{
    if (APoints.size() != 4)
        return false;
    int l = APoints[0].x(), r = l, t = APoints[0].y(), b = t;
    for (int i = 0; i < 4; ++i) {
        const QPoint &p = APoints[i], &q = APoints[(i + 1) % 4];
        // One slanting edge is enough to refuse, so rotated rectangles go to QPainter.
        if (p.x() != q.x() && p.y() != q.y())
            return false;
        l = std::min(l, p.x());
        r = std::max(r, p.x());
        t = std::min(t, p.y());
        b = std::max(b, p.y());
    }
    // Every corner once: a proper rectangle, not a folded line.
    for (const QPoint c : {QPoint(l, t), QPoint(r, t), QPoint(r, b), QPoint(l, b)})
        if (!APoints.contains(c))
            return false;
    ARect = RectFromEdges(l, t, r, b);
    return true;
}

} // namespace

int AlphaOneAndHalf(int t)
{
    // Capped at opaque: 100 gives 150, 200 gives 255. In the default rounding mode nearbyint takes
    // ties to the even number, so 3 gives 4.5 and then 4.
    return std::min(255, int(std::nearbyint(1.5 * t)));
}

int AlphaHalf(int t)
{
    // Ties go to the even number here too: 5 gives 2, 7 gives 4.
    return int(std::nearbyint(0.5 * t));
}

// ---- TBrushPolygonFiller --------------------------------------------------------------------------

bool TBrushPolygonFiller::IsPatternPixel(Qt::BrushStyle AStyle, int x, int y)
{
    // The lines repeat every 8 pixels. As y grows downwards, pixels with equal x - y form a line
    // falling to the right, and those with equal x + y a rising one. (3,3) and (11,3) both lie on
    // the first pattern.
    switch (AStyle) {
    case Qt::FDiagPattern:
        return Mod8(x - y) == 0;
    case Qt::BDiagPattern:
        return Mod8(x + y) == 0;
    case Qt::DiagCrossPattern:
        return Mod8(x - y) == 0 || Mod8(x + y) == 0;
    default:
        return false;
    }
}

bool TBrushPolygonFiller::PaintsNothing() const
{
    // Names the same three styles as IsPatternPixel. A style added there must be added here as
    // well, or Fill will skip it.
    return FStyle != Qt::FDiagPattern && FStyle != Qt::BDiagPattern && FStyle != Qt::DiagCrossPattern;
}

QBrush TBrushPolygonFiller::Brush() const
{
    return MakeHatchTexture(FStyle, FColor);
}

void TBrushPolygonFiller::Fill(QPainter &APainter, const QPolygon &APolygon) const
{
    if (PaintsNothing() || APolygon.size() < 3)
        return;
    // The caller's pen, brush and render hints come back at the end, so a hatch can be put between
    // other drawing steps.
    APainter.save();
    APainter.setRenderHint(QPainter::Antialiasing, false);
    // Ties the texture to the origin of the painter's coordinates and not to the polygon, to agree
    // with TDirectImage::Blend.
    APainter.setBrushOrigin(0, 0);
    APainter.setPen(Qt::NoPen);
    APainter.setBrush(Brush());
    APainter.drawPolygon(APolygon, Qt::OddEvenFill);
    APainter.restore();
}

// ---- TXqPainter -----------------------------------------------------------------------------------

TXqPainter::TXqPainter()
{
    // The construction layer stays hidden until Draw or CheckState has something to show on it.
    FLayerNewObj.Visible = false;
    FBackLayer.Smooth = true;
}

TXqPainter::~TXqPainter()
{
    // ClearScene calls into the scene, so the scene must outlive this object or be detached first
    // with StoreScen(nullptr).
    ClearScene();
}

void TXqPainter::StoreScen(IPlanScene *Value)
{
    if (Value == FScen)
        return;
    // The old scene was given the addresses of these layers and must let go of them before the new
    // one takes over.
    if (FScen != nullptr) {
        FScen->Layers().Remove(&FLayerMain);
        FScen->Layers().Remove(&FLayerNewObj);
        FScen->Layers().Remove(&FBackLayer);
    }
    FScen = Value;
    if (FScen != nullptr) {
        // Only layers with an image are added. The others join later, when PrepareLayers or
        // LoadBackImageLayer gives them one.
        if (!FBackLayer.Image.isNull()) {
            FScen->Layers().Add(&FBackLayer);
            FScen->Layers().SendToBack(&FBackLayer);
        }
        if (!FLayerMain.Image.isNull())
            FScen->Layers().Add(&FLayerMain);
        if (!FLayerNewObj.Image.isNull())
            FScen->Layers().Add(&FLayerNewObj);
        UpdateRBLayer(false);
    }
}

void TXqPainter::SetVisible(bool Value)
{
    FVisible = Value;
    if (!FLayerMain.Image.isNull()) {
        if (Value) {
            if (FScen != nullptr)
                FScen->Layers().BringToFront(&FLayerMain);
            FLayerMain.Visible = true;
        }
    }
    if (!Value)
        FLayerNewObj.Visible = false;
    if (FScen != nullptr)
        FScen->LayersChanged();
}

void TXqPainter::SetMainLayerMasterAlpha(int AAlpha)
{
    // An unchanged value returns early and spares the scene a change notice.
    if (FLayerMain.MasterAlpha == AAlpha)
        return;
    FLayerMain.MasterAlpha = AAlpha;
    if (FScen != nullptr)
        FScen->LayersChanged();
}

TFloor *TXqPainter::ActiveFloorObj() const
{
    return FGraphicXq == nullptr ? nullptr : FGraphicXq->ActiveFloorObj();
}

int TXqPainter::TranspRoom() const
{
    // Without settings rooms count as opaque, and so do doors below.
    return FGlobalState == nullptr ? 255 : FGlobalState->RoomParams().RoomColorTransp;
}

int TXqPainter::TranspDoor() const
{
    return FGlobalState == nullptr ? 255 : FGlobalState->DoorParams().DoorColorTransp;
}

void TXqPainter::PrepareLayers(bool ANewObj)
{
    QV_CHECK(FScen != nullptr);
    const QSize plan(MaxBitmapWidth(), MaxBitmapHeight());
    // ClearScene sets ScenSize back to 0 x 0, so the first call after it tells the scene its size
    // again.
    if (plan != ScenSize) {
        ScenSize = plan;
        FScen->UpdateSize();
    }
    // A plan with something to draw has its layers hold what the view shows and all the plan
    // has, so that scrolling over the plan draws nothing again. An empty plan draws nothing but
    // the background colour, which is transparent unless the colour has an alpha of its own.
    const QRect content = FGraphicXq != nullptr ? FGraphicXq->CalcModellingArea(-1, 0) : QRect();
    // The view is widened by a quarter of a block, so a small scroll stays inside the layer.
    // LayersHold is asked later whether that still holds.
    const QRect seen = FScen->ControlToBitmapViewportRect(PlanLayerBlock / 4) | content;
    const bool filled = FGlobalState != nullptr && (quint32(FGlobalState->BkgColor()) >> 24) != 0;
    FMainFollowsView = !content.isEmpty() || filled;
    // With nothing to draw and a fully transparent background, an empty rectangle is asked for
    // instead of the view.
    const QSize size = PlanLayerSize(FMainFollowsView ? seen : QRect(),
                                     FLayerMain.Image.isNull() ? QSize(0, 0) : FLayerMain.Image.size(), plan);
    // The construction layer is made when an object is first built (or the scale set); it may lie
    // anywhere in the view.
    if (ANewObj || !FLayerNewObj.Image.isNull()) {
        const QSize newSize =
            PlanLayerSize(seen, FLayerNewObj.Image.isNull() ? QSize(0, 0) : FLayerNewObj.Image.size(), plan);
        if (FLayerNewObj.Image.isNull() || FLayerNewObj.Image.size() != newSize) {
            // The new image needs painting again. Draw does that each time it shows this layer, so
            // no stale mark is kept for it.
            FLayerNewObj.Resize(newSize);
            FScen->Layers().Add(&FLayerNewObj);
        }
    }
    if (FLayerMain.Image.isNull() || FLayerMain.Image.size() != size) {
        FLayerMain.Resize(size);
        // Resizing loses the drawing. The mark makes Draw repaint the plan even while an object is
        // being built, when it would otherwise leave this layer alone.
        FMainStale = true;
        FScen->Layers().Add(&FLayerMain);
        // This may cover the construction layer, which is why Draw and CheckState raise that one
        // after calling PrepareLayers.
        if (FVisible)
            FScen->Layers().BringToFront(&FLayerMain);
    }
    InitRBLayer();
}

bool TXqPainter::LayersHold(const QRect &AVisible) const
{
    const QSize planSize(MaxBitmapWidth(), MaxBitmapHeight());
    const auto holds = [&](const TPlanLayer &ALayer, bool AFollowsView) {
        if (ALayer.Image.isNull())
            return true;
        const QSize size = ALayer.Image.size();
        // Asks the same function as PrepareLayers: if it returns the present size, the layer need
        // not grow to show AVisible. A layer without an image passes, since there is nothing to
        // enlarge.
        return PlanLayerSize(AFollowsView ? AVisible : QRect(), size, planSize) == size;
    };
    return holds(FLayerMain, FMainFollowsView) && holds(FLayerNewObj, true);
}

void TXqPainter::FreePlanLayers()
{
    // The background picture is kept. The next Draw makes the main layer again and, because of the
    // stale mark, paints it.
    if (FScen != nullptr) {
        FScen->Layers().Remove(&FLayerMain);
        FScen->Layers().Remove(&FLayerNewObj);
    }
    FLayerMain.Free();
    FLayerNewObj.Free();
    FMainStale = true;
}

void TXqPainter::Draw()
{
    QV_CHECK(FGraphicXq != nullptr && FGlobalState != nullptr && FScen != nullptr);
    TXqIsmGraphicConstructor *builder = FGraphicXq->NewObject();
    const bool building = builder != nullptr && builder->IsEditing();
    // The construction layer is needed for an object under way and for the scale line; otherwise
    // it is resized only if it already exists.
    PrepareLayers(building || FGraphicXq->State() == stSetScale);
    QV_CHECK(!FLayerMain.Image.isNull());
    FScen->SetBackgroundColor(ColorToArgb(FGlobalState->BkgColor(), 255));
    const int floor = FGraphicXq->ActiveFloor();
    const auto drawMain = [&] {
        // The settings colour taken as it stands: an RGB value has alpha 0, so the background
        // picture behind shows through.
        FLayerMain.Image.fill(QColor::fromRgba(quint32(FGlobalState->BkgColor())));
        DrawMain(FLayerMain.Image, floor, FGraphicXq->PersonList().CurrentPosIndex());
        FMainStale = false;
    };
    // While an object is being built only its own layer is repainted, and the plan below keeps its
    // last drawing. Setting the scale works the same way.
    if (building) {
        FLayerNewObj.Visible = true;
        FLayerNewObj.Image.fill(Qt::transparent);
        DrawNewObject(FLayerNewObj.Image, floor);
        FScen->Layers().BringToFront(&FLayerNewObj);
    } else if (FGraphicXq->State() == stSetScale) {
        FLayerNewObj.Visible = true;
        DrawScaleLine(FLayerNewObj.Image);
        FScen->Layers().BringToFront(&FLayerNewObj);
    } else {
        FLayerNewObj.Visible = false;
        drawMain();
    }
    // A layer that has just grown shows the plan under the object being built too.
    if (FMainStale)
        drawMain();
    FScen->LayersChanged();
}

void TXqPainter::DrawScaleLine(QImage &ABmp32)
{
    // Covers the whole layer with black at alpha 100, which darkens the plan beneath so that the
    // scale line stands out.
    ABmp32.fill(QColor::fromRgba(0x64000000u));
    TScale *scale = FGraphicXq->Scale();
    if (scale == nullptr)
        return;
    QPainter painter(&ABmp32);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(MakePen(clRed32, 1));
    painter.setBrush(Qt::NoBrush);
    // Every point gets its square, even a first one that has no line yet.
    for (const QPoint &p : scale->Points)
        painter.drawRect(QRect(p.x() - 3, p.y() - 3, 6, 6));
    if (scale->Points.size() < 2)
        return;
    const QPolygon line(scale->Points);
    // Three or more points enclose an area, which is filled in white. The red line drawn after it
    // stays open, as a polyline does not join the last point to the first.
    if (line.size() > 2) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(0xFFFFFFFFu));
        painter.drawPolygon(line);
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(MakePen(clRed32, 2));
    painter.drawPolyline(line);
}

void TXqPainter::DrawPolygonObject(QPainter &APainter, const QPolygon &ABounds, bool AHatch,
                                   quint32 ALineColor, quint32 AFillColor)
{
    const int n = ABounds.size();
    if (n < 2)
        return;
    const QRect box = ABounds.boundingRect();
    // An integer bounding rectangle counts its last pixel, so width() - 1 is the real extent:
    // points from x = 10 to 13 have width 4 and extent 3. An outline of at most 3 pixels each way
    // is shown as a dot.
    const bool degenerate = n <= 2 || (box.width() - 1 <= 3 && box.height() - 1 < 4);
    if (degenerate) {
        APainter.setRenderHint(QPainter::Antialiasing, false);
        // Two points make a line, and the dot below marks the first of them.
        if (n == 2) {
            APainter.setPen(MakePen(ALineColor, 2));
            APainter.drawLine(ABounds[0], ABounds[1]);
        }
        const QPoint p0 = ABounds[0];
        APainter.fillRect(QRect(p0.x() - 2, p0.y() - 2, 4, 4), QColor::fromRgba(ALineColor));
        return;
    }
    QRect rect;
    // Blend writes in image coordinates and knows no transform or clipping, so both must be
    // absent. FDirect is null outside DrawMain, so DrawNewObject takes the QPainter way further
    // down.
    if (FDirect != nullptr && FDirect->Valid() && APainter.transform().isIdentity() &&
        !APainter.hasClipping() && AxisRectangle(ABounds, rect)) {
        // The order is fill, hatch, outline, as in the QPainter branch; with translucent colours
        // another order would look different.
        FDirect->Blend(rect, AFillColor);
        if (AHatch)
            FDirect->Blend(rect, clRed32, Qt::DiagCrossPattern);
        if (ALineColor != AFillColor) {
            // The 2-pixel band centred on the edges, as the antialiased pen covers it.
            const int l = rect.left(), t = rect.top(), r = RectRight(rect), b = RectBottom(rect);
            // For edges 10 and 20 the band runs from 9 to 21. The top and bottom strips include
            // the corners and the side strips stop short of them, as a translucent colour blended
            // twice there would come out darker.
            FDirect->Blend(RectFromEdges(l - 1, t - 1, r + 1, t + 1), ALineColor);
            FDirect->Blend(RectFromEdges(l - 1, b - 1, r + 1, b + 1), ALineColor);
            FDirect->Blend(RectFromEdges(l - 1, t + 1, l + 1, b - 1), ALineColor);
            FDirect->Blend(RectFromEdges(r - 1, t + 1, r + 1, b - 1), ALineColor);
        }
        return;
    }
    APainter.setRenderHint(QPainter::Antialiasing, false);
    APainter.setPen(Qt::NoPen);
    APainter.setBrush(QColor::fromRgba(AFillColor));
    APainter.drawPolygon(ABounds, Qt::OddEvenFill);
    if (AHatch)
        TBrushPolygonFiller(Qt::DiagCrossPattern, clRed32).Fill(APainter, ABounds);
    // Equal line and fill colours mean no outline. DrawObstacle and DrawUnionRooms rely on this.
    if (ALineColor != AFillColor) {
        APainter.setRenderHint(QPainter::Antialiasing, true);
        APainter.setBrush(Qt::NoBrush);
        APainter.setPen(MakePen(ALineColor, 2));
        APainter.drawPolygon(ABounds);
    }
}

TXqColors TXqPainter::RoomColors(const TGraphicRoom *ARoom) const
{
    // A room counts as burning when its union does, and the fire colours then come before the
    // distinction by calculation.
    const bool onFire =
        ARoom->FetchFire() || (ARoom->UnionRoom() != nullptr && ARoom->UnionRoom()->FetchFire());
    if (FIsShowFireSite && onFire)
        return {clFireFill, clFireLine};
    const int color = FGlobalState == nullptr ? 0 : FGlobalState->RoomParams().RoomColor;
    const int t = TranspRoom();
    // The fill comes first in the pair, the line second. With transparency 100 a room in the
    // calculation gets 100 and 150, an excluded one 50 and 100, so the line is stronger than the
    // fill in both.
    if (IsExcluded(ARoom->IsInCalc()))
        return {ColorToArgb(color, AlphaHalf(t)), ColorToArgb(color, t)};
    return {ColorToArgb(color, t), ColorToArgb(color, AlphaOneAndHalf(t))};
}

TXqColors TXqPainter::UnionColors(const TRoomUnion *AUnion) const
{
    // The same alphas as for single rooms, but fire does not change the colour of a union.
    const int color = FGlobalState == nullptr ? 0 : FGlobalState->RoomParams().RoomColor;
    const int t = TranspRoom();
    if (IsExcluded(AUnion->IsInCalc()))
        return {ColorToArgb(color, AlphaHalf(t)), ColorToArgb(color, t)};
    return {ColorToArgb(color, t), ColorToArgb(color, AlphaOneAndHalf(t))};
}

TXqColors TXqPainter::DoorColors(const TGraphicDoor *ADoor) const
{
    int color = 0;
    if (FGlobalState != nullptr) {
        const TDoorParams &p = FGlobalState->DoorParams();
        // For a window the kind decides and Valid is not looked at. For the others any state but
        // dvTrueOut and dvTrueInt falls to DoorColor1, which is why DrawDoor validates first.
        if (ADoor->ProemType == ptWindow)
            color = p.WindowColor;
        else if (ADoor->Valid == dvTrueOut)
            color = p.DoorColor2;
        else if (ADoor->Valid == dvTrueInt)
            color = p.DoorColor3;
        else
            color = p.DoorColor1;
    }
    const int t = TranspDoor();
    if (IsExcluded(ADoor->IsInCalc()))
        return {ColorToArgb(color, AlphaHalf(t)), ColorToArgb(color, t)};
    return {ColorToArgb(color, t), ColorToArgb(color, AlphaOneAndHalf(t))};
}

// Finds the two lines that divide a window into three strips along its longer side. For (0,0),
// (30,0), (30,9), (0,9) the test 30 > 9 gives h = 1, so the short sides are divided and the lines
// run from (30,3) to (0,3) and from (30,6) to (0,6). Without exactly four points both lines stay
// null.
std::array<QLine, 2> TXqPainter::WindowLines(const QPolygon &APoints)
{
    std::array<QLine, 2> result;
    if (APoints.size() != 4)
        return result;
    const QPoint *P = APoints.constData();
    const int h = std::abs(P[1].x() - P[0].x()) > std::abs(P[2].y() - P[1].y()) ? 1 : 0;
    const QPoint a = P[h], b = P[h + 1], c = P[(h + 3) % 4], d = P[h + 2];
    for (int i = 1; i <= 2; ++i) {
        // The division comes before the multiplication and drops the remainder: a side of 10 is
        // cut at 3 and 6.
        const QPoint from(a.x() + i * ((b.x() - a.x()) / 3), a.y() + i * ((b.y() - a.y()) / 3));
        const QPoint to(c.x() + i * ((d.x() - c.x()) / 3), c.y() + i * ((d.y() - c.y()) / 3));
        result[i - 1] = QLine(from, to);
    }
    return result;
}

quint32 TXqPainter::PersonColor(int AMMGroup) const
{
    if (FGlobalState == nullptr)
        return clOrange32;
    const int c = MMGroupColor(FGlobalState->ISMParams(), AMMGroup);
    // -1 means that the group has no colour of its own, and orange stands in.
    return c == -1 ? clOrange32 : ColorToArgb(c, 255);
}

void TXqPainter::DrawRoom(QPainter &APainter, TGraphicRoom *ARoom, bool AHatch)
{
    const TXqColors colors = RoomColors(ARoom);
    DrawPolygonObject(APainter, ARoom->Bounds, AHatch, colors.Line, colors.Fill);
    // When unions are not drawn as one shape, their member rooms are marked by a dashed yellow
    // outline.
    if (!FIsSingleUnionRoom && ARoom->InUnion() && ARoom->Bounds.size() >= 2) {
        QPen pen = MakePen(clUnionDash, 5);
        // Qt measures dashes in pen widths, so 2/5 of a pen 5 wide is 2 pixels drawn and 2 left
        // out.
        pen.setDashPattern({2.0 / 5, 2.0 / 5});
        APainter.setRenderHint(QPainter::Antialiasing, false);
        APainter.setBrush(Qt::NoBrush);
        APainter.setPen(pen);
        APainter.drawPolygon(ARoom->Bounds);
    }
    if (FIsDrawIsm && ARoom->IsHall()) {
        TScale *scale = FGraphicXq->FloorScale(ARoom->Floor());
        // The narrow places are worked out from the doors and the floor's scale, so without a
        // scale above 0 none are drawn.
        if (scale != nullptr && scale->Scale() > 0 && ARoom->RefreshNarrows(FGraphicXq->Doors)) {
            for (int i = 0; i < ARoom->Narrows.size(); ++i) {
                QPolygon narrow;
                if (!ARoom->NarrowBoundsByIndex(narrow, i, scale->Scale()))
                    continue;
                TBrushPolygonFiller(Qt::BDiagPattern, colors.Line).Fill(APainter, narrow);
                APainter.setRenderHint(QPainter::Antialiasing, true);
                APainter.setBrush(Qt::NoBrush);
                APainter.setPen(MakePen(colors.Line, 1));
                APainter.drawPolygon(narrow);
            }
        }
    }
}

void TXqPainter::DrawUnionRooms(QPainter &APainter, int AFloorIndex)
{
    for (TRoomUnion *u : FGraphicXq->RoomUnionList()) {
        if (!u->InFloor(AFloorIndex))
            continue;
        const TXqColors colors = UnionColors(u);
        const TPolygons polys = FGraphicXq->GetUnionBounds(u);
        // A union in several pieces gets the fill colour as its line colour, which switches the
        // outline off in DrawPolygonObject.
        const quint32 line = polys.size() == 1 ? colors.Line : colors.Fill;
        for (const QPolygon &poly : polys) {
            // The union keeps the last outline drawn, as its name label and hit tests use it.
            u->Bounds = poly;
            DrawPolygonObject(APainter, poly, false, line, colors.Fill);
        }
    }
}

void TXqPainter::DrawDoor(QPainter &APainter, TGraphicDoor *ADoor)
{
    // The state is worked out on demand while drawing: dvEmpty means not yet known, and DoorColors
    // needs the answer.
    if (ADoor->ProemType != ptWindow && ADoor->Valid == dvEmpty)
        FGraphicXq->DoorValidation(ADoor, true, false);
    const TXqColors colors = DoorColors(ADoor);
    const bool hatch = ADoor->ProemType != ptWindow && ADoor->IsBlocked();
    DrawPolygonObject(APainter, ADoor->Bounds, hatch, colors.Line, colors.Fill);
    // The lines below index the corners, so any other shape stops here with just its outline.
    if (ADoor->Bounds.size() != 4)
        return;
    if (ADoor->ProemType == ptWindow) {
        APainter.setRenderHint(QPainter::Antialiasing, false);
        APainter.setPen(MakePen(colors.Line, 1));
        for (const QLine &l : WindowLines(ADoor->Bounds))
            APainter.drawLine(l);
    } else if (ADoor->ProemType == ptDoor && FIsDrawIsm) {
        APainter.setRenderHint(QPainter::Antialiasing, true);
        APainter.setPen(MakePen(colors.Line, 6));
        // A thick line along the edge from corner 0 to corner 1 marks a door of the
        // individual-flow model.
        APainter.drawLine(ADoor->Bounds[0], ADoor->Bounds[1]);
    }
}

void TXqPainter::DrawIsmArea(QPainter &APainter, const TXqPolygonObject *AObject, int ABaseColor)
{
    const int t = TranspDoor();
    DrawPolygonObject(APainter, AObject->Bounds, false, ColorToArgb(ABaseColor, AlphaOneAndHalf(t)),
                      ColorToArgb(ABaseColor, t));
}

void TXqPainter::DrawSafeArea(QPainter &APainter, const TXqPolygonObject *AObject, bool AWithName)
{
    DrawIsmArea(APainter, AObject, SafeColor);
    if (!AWithName || FGlobalState == nullptr)
        return;
    const TFontPrm &f = FGlobalState->RoomParams().MarkFont;
    APainter.setFont(FontOf(f));
    const QString name = AObject->GetName();
    const QRect r = AObject->BoundsRect();
    const QSize ts = APainter.fontMetrics().size(Qt::TextSingleLine, name);
    // Centres the name on the bounding rectangle; a name wider than the area sticks out equally on
    // both sides.
    TGr32Helper::RenderText(APainter, r.x() + (r.width() - ts.width()) / 2,
                            r.y() + (r.height() - ts.height()) / 2, name, ColorToArgb(f.Color, 255));
}

void TXqPainter::DrawBorder(QPainter &APainter, const TXqPolygonObject *AObject)
{
    // The fill has alpha 0, so only the outline is visible and the plan inside the border stays as
    // it is.
    DrawPolygonObject(APainter, AObject->Bounds, false,
                      ColorToArgb(BorderColor, AlphaOneAndHalf(TranspDoor())), ColorToArgb(BorderColor, 0));
}

void TXqPainter::DrawObstacle(QPainter &APainter, const TXqPolygonObject *AObject)
{
    // The same colour twice: filled, with no outline.
    DrawPolygonObject(APainter, AObject->Bounds, false, clObstacle, clObstacle);
}

void TXqPainter::DrawInspector(QPainter &APainter, const TXqPolygonObject *AObject)
{
    if (AObject->Bounds.size() < 2)
        return;
    APainter.setRenderHint(QPainter::Antialiasing, true);
    APainter.setBrush(Qt::NoBrush);
    APainter.setPen(MakePen(ColorToArgb(InspectorColor, AlphaOneAndHalf(TranspDoor())), 7));
    APainter.drawPolyline(AObject->Bounds);
}

void TXqPainter::DrawStair(QPainter &APainter, const TStairWay *AStair, bool AOwnFloor)
{
    const int t = TranspDoor();
    const quint32 line = ColorToArgb(StairColor, AlphaOneAndHalf(t));
    // A stairway shown on the floor above its own is left unfilled, only its lines being drawn.
    const quint32 fill = ColorToArgb(StairColor, AOwnFloor ? t : 0);
    const QPolygon &b = AStair->Bounds;
    DrawPolygonObject(APainter, b, false, line, fill);
    APainter.setBrush(Qt::NoBrush);
    // A ramp is a kind of stairway, so this test must come before the plain stair drawing.
    if (dynamic_cast<const TRamp *>(AStair) != nullptr) {
        if (b.size() >= 4) {
            // Halves the distance twice, giving the point a quarter of the way from AEnd: for
            // (0,0) and (40,0) the middle is 20 and the result (10,0). The two rails thus run a
            // quarter of the width in from each side.
            const auto quarter = [](const QPoint &AEnd, const QPoint &AOther) {
                const QPoint mid((AEnd.x() + AOther.x()) / 2, (AEnd.y() + AOther.y()) / 2);
                return QPoint((AEnd.x() + mid.x()) / 2, (AEnd.y() + mid.y()) / 2);
            };
            // A rail is one sixth as wide as the edge between corners 0 and 1, but at least 1
            // pixel.
            const double w = std::hypot(double(b[0].x() - b[1].x()), double(b[0].y() - b[1].y())) / 6;
            APainter.setRenderHint(QPainter::Antialiasing, true);
            APainter.setPen(MakePen(clRail, std::max(w, 1.0)));
            APainter.drawLine(quarter(b[0], b[1]), quarter(b[3], b[2]));
            APainter.drawLine(quarter(b[1], b[0]), quarter(b[2], b[3]));
        }
    } else if (b.size() >= 4) {
        APainter.setRenderHint(QPainter::Antialiasing, true);
        APainter.setPen(MakePen(line, 1));
        const QPoint c = AStair->FirstLineCenter();
        APainter.drawLine(c, b[2]);
        APainter.drawLine(c, b[3]);
    }
    // The red edge between corners 0 and 1 marks a stairway that IsTop reports as top.
    if (AStair->IsTop() && b.size() >= 3) {
        APainter.setRenderHint(QPainter::Antialiasing, true);
        APainter.setPen(MakePen(clRed32, 5));
        APainter.drawLine(b[0], b[1]);
    }
}

void TXqPainter::DrawStairWays(QPainter &APainter, int AFloorIndex)
{
    // A stairway appears filled on its own floors. A top one is also drawn on the floor above
    // them: one that reaches floor 2 shows as an outline on floor 3.
    for (TStairWay *s : FGraphicXq->StairList()) {
        if (s->InFloor(AFloorIndex))
            DrawStair(APainter, s, true);
        else if (s->IsTop() && s->InFloor(AFloorIndex - 1))
            DrawStair(APainter, s, false);
    }
}

void TXqPainter::DrawSizeMark(QPainter &APainter, const TXqSize *ASize)
{
    if (ASize->Bounds.size() < 2)
        return;
    const quint32 c = ColorToArgb(SizeColor, AlphaOneAndHalf(TranspDoor()));
    const QPoint p1 = ASize->Bounds[0], p2 = ASize->Bounds[1];
    APainter.setRenderHint(QPainter::Antialiasing, true);
    APainter.setBrush(Qt::NoBrush);
    APainter.setPen(MakePen(c, 3));
    APainter.drawLine(p1, p2);
    const double d = std::hypot(double(p2.x() - p1.x()), double(p2.y() - p1.y()));
    // Arrows shrink on short marks so that the two heads do not meet. From 30 pixels on the length
    // is 10, the half width 6 and the end bar reaches 9 to each side; a mark of 21 pixels gets 7,
    // 4 and 6.
    const int len = d < 30 ? int(std::nearbyint(d / 3)) : 10;
    const int o = int(std::nearbyint(std::tan(std::numbers::pi / 6) * len));
    const int len2 = int(std::nearbyint(1.5 * o));
    const auto arrow = [&](const QPoint &A, const QPoint &B) {
        const QPoint q = PointAtDistance(A, B, len);
        const QPoint tip = PointAtDistance(A, B, 1);
        APainter.setPen(MakePen(c, 3));
        const QPolygon head{PerpendicularPoint(q, A, o), tip, PerpendicularPoint(q, A, -o)};
        APainter.drawPolyline(head);
        APainter.setPen(MakePen(c, 1));
        APainter.drawLine(PerpendicularPoint(A, B, len2), PerpendicularPoint(A, B, -len2));
    };
    // Two coinciding points give no direction for an arrow.
    if (d > 0) {
        arrow(p1, p2);
        arrow(p2, p1);
    }
    if (ASize->Value() > 0) {
        QFont font(QStringLiteral("Arial"));
        font.setPointSize(10);
        font.setBold(true);
        APainter.setFont(font);
        // "0.##": at most two decimals, trailing zeros dropped.
        QLocale loc;
        loc.setNumberOptions(QLocale::OmitGroupSeparator);
        QString text = loc.toString(ASize->Value(), 'f', 2);
        const QChar point = loc.decimalPoint().at(0);
        if (text.contains(point)) {
            // The zeros go first and a bare decimal point after them: 12.50 becomes 12.5 and 12.00
            // becomes 12.
            while (text.endsWith(QLatin1Char('0')))
                text.chop(1);
            if (text.endsWith(point))
                text.chop(1);
        }
        const QSize ts = APainter.fontMetrics().size(Qt::TextSingleLine, text);
        const QPoint m((p1.x() + p2.x()) / 2, (p1.y() + p2.y()) / 2);
        // The text keeps off the line: to the right of a vertical one, above a horizontal one, and
        // for a slanting one above and on the side away from the line. From (0,0) to (100,50) dx
        // and dy are both negative, so it goes right.
        const int dx = p1.x() - p2.x(), dy = p1.y() - p2.y();
        QPoint at;
        if (dx == 0)
            at = m + QPoint(4, -ts.height());
        else if (dy == 0)
            at = m + QPoint(-(ts.width() / 2), -ts.height() - 4);
        else if ((dx > 0) == (dy > 0))
            at = m + QPoint(2, -ts.height() - 2);
        else
            at = m + QPoint(-ts.width() - 2, -ts.height() - 2);
        TGr32Helper::RenderText(APainter, at.x(), at.y(), text, c);
    }
}

void TXqPainter::DrawRoomNames(QPainter &APainter, int AFloorIndex)
{
    // Remembers the font last set on the painter, so that it can be compared with that of the next
    // label.
    TFontPrm lastFont;
    for (TGraphicRoom *room : FGraphicXq->Rooms) {
        if (!room->InFloor(AFloorIndex))
            continue;
        TMarkRoom *mark = room->Mark();
        if (mark == nullptr || !mark->Visible())
            continue;
        const QString text = mark->GetText();
        if (text.isEmpty())
            continue;
        TFontPrm font;
        mark->SetFont(font);
        const QRect r = mark->ClipRect();
        // Changing the painter's font is costly; labels mostly share one.
        if (!(font == lastFont)) {
            lastFont = font;
            APainter.setFont(FontOf(font));
        }
        TGr32Helper::RenderText(APainter, r.x(), r.y(), text, ColorToArgb(font.Color, 255));
    }
}

void TXqPainter::DrawCalcPoints(QPainter &APainter, int AFloorIndex)
{
    const TCalcPointParams &params = FGlobalState->CalcPointParams();
    const quint32 color = ColorToArgb(params.Color, 255);
    APainter.setFont(FontOf(params.MarkFont));
    const quint32 fontColor = ColorToArgb(params.MarkFont.Color, 255);
    for (TGraphicRoom *room : FGraphicXq->Rooms) {
        if (!room->InFloor(AFloorIndex) || room->CalcPointList() == nullptr)
            continue;
        for (TCalcPoint *p : *room->CalcPointList()) {
            const QRect r = CalcPointRect(p, params.Size);
            const double rad = params.Size / 2.0;
            APainter.setRenderHint(QPainter::Antialiasing, true);
            APainter.setPen(Qt::NoPen);
            APainter.setBrush(QColor::fromRgba(color));
            APainter.drawPolygon(Disc(QRectF(r).center(), rad, rad));
            // The name starts at the lower right corner of the mark, so it does not cover the
            // disc.
            TGr32Helper::RenderText(APainter, RectRight(r), RectBottom(r), p->GetName(), fontColor);
        }
    }
}

void TXqPainter::DrawPersonPath(QPainter &APainter, TXqPerson *APerson, int AFloorIndex, bool AHighlighted)
{
    const QList<QPointF> pts = APerson->History().FloorPathFloatPointArray(AFloorIndex);
    if (pts.isEmpty())
        return;
    APainter.setRenderHint(QPainter::Antialiasing, true);
    // The dot at the first point of the path is drawn only if the person is on this floor now and
    // has a position index above 0.
    if (APerson->Floor() == AFloorIndex && APerson->CurrentPosIndex() > 0) {
        const double r = AHighlighted ? 3 : 2;
        APainter.setPen(Qt::NoPen);
        APainter.setBrush(QColor::fromRgba(AHighlighted ? clRed32 : clBlack32));
        APainter.drawPolygon(Disc(pts.first(), r, r));
    }
    APainter.setBrush(Qt::NoBrush);
    APainter.setPen(MakePen(AHighlighted ? clRed32 : clBlack32, AHighlighted ? 3 : 1));
    APainter.drawPolyline(QPolygonF(pts));
}

void TXqPainter::DrawPerson(QPainter &APainter, TXqPerson *APerson, int AFloorIndex)
{
    const QRect r = FGraphicXq->PersonBounds(APerson, AFloorIndex);
    const QPointF c = APerson->FetchCurrentPos();
    APainter.setRenderHint(QPainter::Antialiasing, true);
    APainter.setBrush(Qt::NoBrush);
    APainter.save();
    // From here the shape is drawn around (0,0) with its axis along x; the painter puts it in
    // place and turns it.
    APainter.translate(c);
    APainter.rotate(APerson->DirectionAngle());
    APainter.setPen(MakePen(PersonColor(APerson->MMGroup()), 2));
    // For bounds of 40 x 40 the radii are 10 and 19. Taking off 1 leaves room for the outer half
    // of the pen, which is 2 wide, within the height of the bounds.
    APainter.drawPolygon(Disc(QPointF(0, 0), r.width() / 4.0, r.height() / 2.0 - 1));
    if (!APerson->IsWaiting()) {
        // Tip, two barbs and a notch on the axis.
        const double s = r.width() / 4.0;
        // With s = 10 the points are (0,0), (-10,-5), (-6,0) and (-10,5). As the person is turned
        // by DirectionAngle, the tip shows the direction. A waiting person has no arrow.
        const QPolygonF head{QPointF(0, 0), QPointF(-s, -s / 2), QPointF(-s * 0.6, 0), QPointF(-s, s / 2)};
        APainter.setPen(MakePen(clArrow, 2));
        APainter.drawPolygon(head);
    }
    // The cross below uses plan coordinates, so the shift and the turn must be undone first.
    APainter.restore();
    if (APerson->IsDead()) {
        APainter.setPen(MakePen(clRed32, 3));
        APainter.drawLine(r.topLeft(), QPoint(RectRight(r), RectBottom(r)));
        APainter.drawLine(QPoint(r.x(), RectBottom(r)), QPoint(RectRight(r), r.y()));
    }
}

void TXqPainter::DrawPersons(QPainter &APainter, int AFloorIndex)
{
    TXqPersonList &persons = FGraphicXq->PersonList();
    // All paths are drawn before the first person, so no path runs over a figure.
    if (FIsDrawIsmResult)
        for (TXqPerson *p : persons)
            DrawPersonPath(APainter, p, AFloorIndex, false);
    for (TXqPerson *p : persons) {
        // Visibility and drawing both read the current position, so without results it is set to
        // -1 just for these two calls and then put back. Leaving it changed would alter the state
        // of the persons by mere drawing.
        const int saved = p->CurrentPosIndex();
        if (!FIsDrawIsmResult)
            p->SetCurrentPosIndex(-1);
        if (p->VisibleInFloor(AFloorIndex))
            DrawPerson(APainter, p, AFloorIndex);
        p->SetCurrentPosIndex(saved);
    }
}

void TXqPainter::DrawMain(QImage &ABmp32, int AFloorIndex, int AT)
{
    QV_CHECK(FGraphicXq != nullptr && FGlobalState != nullptr);
    if (ABmp32.isNull())
        return;
    // Taken before the painter starts, so that no detach happens while it works.
    const TDirectImage direct = TDirectImage::Of(ABmp32);
    FDirect = &direct;
    // FDirect points to a local variable, so it has to be cleared however the method is left, by
    // an exception too. Being declared before the painter, this object goes after it.
    struct TReset {
        const TDirectImage *&Ref;
        ~TReset() { Ref = nullptr; }
    } reset{FDirect};
    QPainter painter(&ABmp32);
    painter.setBrushOrigin(0, 0);
    TGraphicXQ &plan = *FGraphicXq;

    // What is drawn later lies on top: rooms, then areas and stairs, doors, the border, names and
    // points, and at last inspectors, sizes and persons.
    for (TGraphicRoom *room : plan.Rooms) {
        if (!room->InFloor(AFloorIndex) || (FIsSingleUnionRoom && room->InUnion()))
            continue;
        // AT is the current position index of the person list. A room for which CheckOfp answers
        // yes at that moment is hatched in red.
        DrawRoom(painter, room, room->CheckOfp(AT));
    }
    if (FIsSingleUnionRoom) {
        // The doors between rooms of one union become part of its outline (and are not drawn
        // on their own below).
        plan.SetupDoorUnion(AFloorIndex);
        DrawUnionRooms(painter, AFloorIndex);
    }
    if (FIsDrawIsm) {
        for (TEntryWay *e : plan.EntryList())
            if (e->InFloor(AFloorIndex))
                DrawIsmArea(painter, e, EntryColor);
        DrawStairWays(painter, AFloorIndex);
        for (TSafeArea *s : plan.SafeAreaList())
            if (s->InFloor(AFloorIndex))
                DrawSafeArea(painter, s, true);
        for (TImpassableObstacle *o : plan.ImpassList())
            if (o->InFloor(AFloorIndex))
                DrawObstacle(painter, o);
    }
    // Must come before the loop, which then draws the doors in the state this check leaves them
    // in.
    plan.CheckFloorDoors(AFloorIndex);
    for (TGraphicDoor *door : plan.Doors) {
        if (!door->InFloor(AFloorIndex) || (FIsSingleUnionRoom && door->InUnion()))
            continue;
        DrawDoor(painter, door);
    }
    // The count is tested first because First() is used without a check. Only the first border is
    // drawn.
    if (FIsDrawIsm && plan.BuildingBorder().Count() > 0) {
        TBuildingBorder *border = plan.BuildingBorder().First();
        if (border->InFloor(AFloorIndex))
            DrawBorder(painter, border);
    }
    if (FGlobalState->RoomParams().VisibleRoomName)
        DrawRoomNames(painter, AFloorIndex);
    DrawCalcPoints(painter, AFloorIndex);
    if (FIsDrawIsm) {
        for (TXqInspector *i : plan.InspectorList())
            if (i->InFloor(AFloorIndex))
                DrawInspector(painter, i);
        for (TXqSize *s : plan.SizeList())
            if (s->InFloor(AFloorIndex))
                DrawSizeMark(painter, s);
        DrawPersons(painter, AFloorIndex);
    }
}

bool TXqPainter::DrawNewObject(QImage &ABmp32, int AFloorIndex)
{
    // The caller has already cleared the image, so a false answer leaves an empty layer.
    if (FGraphicXq == nullptr || FGraphicXq->NewObject() == nullptr || !FGraphicXq->NewObject()->IsEditing())
        return false;
    TXqGraphicObject *obj = FGraphicXq->NewObject()->EditObject();
    QPainter painter(&ABmp32);
    painter.setBrushOrigin(0, 0);
    // Each cast gives null for another class, and also when there is no edited object, in which
    // case nothing is drawn and the answer is still true.
    if (auto *room = dynamic_cast<TGraphicRoom *>(obj))
        DrawRoom(painter, room, false);
    else if (auto *door = dynamic_cast<TGraphicDoor *>(obj)) {
        // The outline changes while the door is being drawn, so its state is forgotten and
        // DrawDoor works it out anew each time.
        door->Valid = dvEmpty;
        DrawDoor(painter, door);
    } else if (auto *border = dynamic_cast<TBuildingBorder *>(obj))
        DrawBorder(painter, border);
    else if (auto *person = dynamic_cast<TXqPerson *>(obj))
        DrawPerson(painter, person, AFloorIndex);
    else if (auto *safe = dynamic_cast<TSafeArea *>(obj))
        DrawSafeArea(painter, safe, false);
    else if (auto *obstacle = dynamic_cast<TImpassableObstacle *>(obj))
        DrawObstacle(painter, obstacle);
    else if (auto *stair = dynamic_cast<TStairWay *>(obj))
        DrawStair(painter, stair, true);
    else if (auto *entry = dynamic_cast<TEntryWay *>(obj))
        DrawIsmArea(painter, entry, EntryColor);
    else if (auto *inspector = dynamic_cast<TXqInspector *>(obj))
        DrawInspector(painter, inspector);
    else if (auto *size = dynamic_cast<TXqSize *>(obj))
        DrawSizeMark(painter, size);
    return true;
}

void TXqPainter::CheckState()
{
    // Before the first Draw there are no layers whose state could be set.
    if (FLayerMain.Image.isNull())
        return;
    // Hidden by default; only the states listed below show the layer again.
    FLayerNewObj.Visible = false;
    if (FGraphicXq != nullptr) {
        switch (FGraphicXq->State()) {
        case stAddNewRoom:
        case stAddNewRoomRect:
        case stAddNewDoor:
        case stAddNewDoorRect:
        case stAddNewWindow:
        case stAddNewWindowRect:
        case stSetScale:
            // PrepareLayers insists on a scene, hence the test. Without one the layer may have no
            // image, and the next line then keeps it hidden.
            if (FScen != nullptr)
                PrepareLayers(true);
            FLayerNewObj.Visible = !FLayerNewObj.Image.isNull();
            if (FScen != nullptr)
                FScen->Layers().BringToFront(&FLayerNewObj);
            break;
        default:
            break;
        }
    }
    if (FScen != nullptr)
        FScen->LayersChanged();
}

QRect TXqPainter::CalcExportRect()
{
    if (FGraphicXq == nullptr)
        return QRect();
    const QRect r = FGraphicXq->CalcExportRect(FGraphicXq->ActiveFloor(), true, true, false);
    if (r.isEmpty())
        return r;
    const QSize size(MaxBitmapWidth(), MaxBitmapHeight());
    // Adds a margin of 15 pixels and cuts it at the plan's borders: a left edge at 40 moves to 25,
    // one at 10 to 0. An empty rectangle is returned above without a margin.
    return RectFromEdges(std::max(0, r.x() - 15), std::max(0, r.y() - 15),
                         std::min(size.width(), RectRight(r) + 15),
                         std::min(size.height(), RectBottom(r) + 15));
}

void TXqPainter::ClearScene()
{
    // The scene has to drop the layers before their images go.
    if (FScen != nullptr) {
        FScen->Layers().Remove(&FBackLayer);
        FScen->Layers().Remove(&FLayerMain);
        FScen->Layers().Remove(&FLayerNewObj);
    }
    FBackLayer.Image = QImage();
    FLayerMain.Free();
    FLayerNewObj.Free();
    FMainStale = true;
    FRBInitialized = false;
    FRBEditing = false;
    // The zero size makes the next PrepareLayers report the plan size again, and the empty file
    // name below lets the same picture be loaded again.
    ScenSize = QSize(0, 0);
    FBackgImgFileName.clear();
}

// ---- Background picture ---------------------------------------------------------------------------

void TXqPainter::InitRBLayer()
{
    // PrepareLayers calls this on every Draw. The early return keeps that from ending an edit of
    // the picture's place that is under way.
    if (FRBInitialized)
        return;
    FRBInitialized = true;
    FRBEditing = false;
}

void TXqPainter::UpdateRBLayer(bool ASoft)
{
    // The soft form only puts the picture back behind the other layers; its place is not read
    // again.
    if (ASoft) {
        if (!FBackLayer.Image.isNull() && FScen != nullptr)
            FScen->Layers().SendToBack(&FBackLayer);
        return;
    }
    InitRBLayer();
    TFloor *floor = ActiveFloorObj();
    if (!FBackLayer.Image.isNull() && floor != nullptr) {
        const TFloatRect &loc = floor->Location();
        // An empty or reversed rectangle means that the floor has no usable place stored, and the
        // picture stays where it is.
        if (loc.Right > loc.Left && loc.Bottom > loc.Top)
            FBackLayer.Location = QRectF(QPointF(loc.Left, loc.Top), QPointF(loc.Right, loc.Bottom));
        if (FScen != nullptr) {
            FScen->Layers().SendToBack(&FBackLayer);
            FScen->LayersChanged();
        }
    }
}

void TXqPainter::StartEditRBLayer()
{
    // There must be a picture to move and a plan whose state can be switched to stBkg.
    if (FBackLayer.Image.isNull() || FGraphicXq == nullptr)
        return;
    FGraphicXq->SetState(stBkg);
    FRBEditing = true;
    if (FScen != nullptr)
        FScen->LayersChanged();
}

bool TXqPainter::EndEditBackgImg(TFloatRect &ALocation)
{
    if (!FRBInitialized)
        return false;
    // Read before it is cleared, as the answer depends on whether an edit was really going on.
    // ALocation is written only when the answer is true.
    const bool was = FRBEditing;
    FRBEditing = false;
    if (FScen != nullptr)
        FScen->LayersChanged();
    if (FBackLayer.Image.isNull() || !was)
        return false;
    const QRectF &l = FBackLayer.Location;
    ALocation = TFloatRect{float(l.left()), float(l.top()), float(l.right()), float(l.bottom())};
    return true;
}

void TXqPainter::SetBackgroundLocation(const QRectF &ALocation)
{
    // Sizes under 10, negative ones included, are refused, so the picture cannot be dragged down
    // to nothing or turned inside out.
    if (FBackLayer.Image.isNull() || ALocation.width() < 10 || ALocation.height() < 10)
        return;
    FBackLayer.Location = ALocation;
    if (FScen != nullptr)
        FScen->LayersChanged();
}

void TXqPainter::LoadBackgFromFile(const QString &AFileName)
{
    // No name or a missing file takes away the picture shown so far.
    if (AFileName.isEmpty() || !QFileInfo::exists(AFileName)) {
        ClearBackImage(false);
        return;
    }
    // Only the name is compared, so a file changed on disk is not read again until the name is
    // forgotten, for example by ClearBackImage.
    if (AFileName == FBackgImgFileName)
        return;
    QV_CHECK(FGraphicXq != nullptr);
    // Forgotten before loading: if LoadBackImageLayer throws, a second try with the same name is
    // not mistaken for a picture already shown.
    FBackgImgFileName.clear();
    if (TFloor *floor = ActiveFloorObj())
        floor->SetSourceBackgImgFileName(QFileInfo(AFileName).fileName());
    LoadBackImageLayer(AFileName);
    // A place stored in the floor overrides the first place chosen while loading; without one the
    // floor takes over that first place.
    UpdateBackgLocation();
    if (!FBackLayer.Image.isNull())
        FBackgImgFileName = AFileName;
}

void TXqPainter::LoadBackImageLayer(const QString &AFileName)
{
    if (FScen == nullptr)
        return;
    // The old picture goes before the new one is read, so after a failure there is none.
    FScen->Layers().Remove(&FBackLayer);
    FBackLayer.Image = QImage();
    QImage image;
    QString reason;
    if (!LoadBackImage(AFileName, image, &reason) || image.isNull())
        throw EQvError(QStringLiteral("Не удалось загрузить изображение из файла \"%1\"%2.")
                           .arg(AFileName, reason.isEmpty() ? QString() : QStringLiteral(": ") + reason));
    // Converted once here to the premultiplied form, the one Qt draws fastest.
    FBackLayer.Image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // First place: the picture's own size centred in the view, at most 0.9 of half the plan.
    const QRect view = FScen->ControlToBitmapViewportRect(0);
    const QPointF c = QRectF(view).center();
    double hw = image.width() / 2.0, hh = image.height() / 2.0;
    // The limits apply to half sizes. On a plan of 2000 x 2000 both are 900, so a picture of 4000
    // x 2000 with halves 2000 and 1000 shrinks to 900 and 450, that is to 1800 x 900.
    const double maxW = 0.9 * (MaxBitmapWidth() / 2), maxH = 0.9 * (MaxBitmapHeight() / 2);
    const auto limitW = [&] {
        if (hw > maxW) {
            hh = hh * maxW / hw;
            hw = maxW;
        }
    };
    const auto limitH = [&] {
        if (hh > maxH) {
            hw = hw * maxH / hh;
            hh = maxH;
        }
    };
    // The longer side is limited first, then the other in case it is still too large. Both steps
    // scale the two halves together, so the proportions stay.
    if (image.width() > image.height()) {
        limitW();
        limitH();
    } else {
        limitH();
        limitW();
    }
    FBackLayer.Location = QRectF(c.x() - hw, c.y() - hh, 2 * hw, 2 * hh);
    FBackLayer.Visible = true;
    FBackLayer.MasterAlpha = 255;
    FScen->Layers().Add(&FBackLayer);
    FScen->Layers().SendToBack(&FBackLayer);
    FScen->LayersChanged();
}

bool TXqPainter::UpdateBackgLocation()
{
    // Brings the picture and the active floor into agreement. A usable place in the floor wins and
    // moves the picture; otherwise the floor receives the picture's place. True means that one of
    // the two was changed.
    if (FBackLayer.Image.isNull())
        return false;
    TFloor *floor = ActiveFloorObj();
    if (floor == nullptr)
        return false;
    const TFloatRect &loc = floor->Location();
    if (loc.Right > loc.Left && loc.Bottom > loc.Top) {
        const QRectF r(QPointF(loc.Left, loc.Top), QPointF(loc.Right, loc.Bottom));
        if (FBackLayer.Location == r)
            return false;
        FBackLayer.Location = r;
        if (FScen != nullptr)
            FScen->LayersChanged();
        return true;
    }
    const QRectF &l = FBackLayer.Location;
    // Compared as floats, the type the floor stores; in double precision a rounding difference
    // could pass for a change.
    const TFloatRect now{float(l.left()), float(l.top()), float(l.right()), float(l.bottom())};
    if (now == loc)
        return false;
    floor->SetLocation(now);
    return true;
}

void TXqPainter::ClearBackImage(bool ASoft)
{
    // The soft form leaves the picture on view and forgets just its file name, so the next
    // LoadBackgFromFile reads the file even if the name is the same.
    if (!ASoft) {
        if (FScen != nullptr) {
            FScen->Layers().Remove(&FBackLayer);
            FScen->LayersChanged();
        }
        FBackLayer.Image = QImage();
        FRBEditing = false;
    }
    FBackgImgFileName.clear();
}

/*
 * Paints how crowded one floor is at one second, from the stored histories of the persons. DrawTo
 * drives it: PrepareFloor builds the cell grid when the floor changes, CalcDensity counts persons
 * per cell when the second changes, and then background, coloured cells and outlines are painted
 * in that order. Cells become plan units through the grid offset and FCellSize, and plan units
 * become pixels by mapping FRectSrc onto the target rectangle. FFloorIndex and FT record what the
 * grid and the counts belong to, so they must be reset together with that data.
 */
#include "ism/DensityMap.h"

#include "base/FloatUtils.h"
#include "base/misc_Draw.h"
#include "base/misc_Geometry.h"
#include "base/u_Errors.h"
#include "base/u_Floors.h"
#include "base/u_GlobalState.h"
#include "ism/IsmConverter.h"
#include "ism/engine/IsmProject.h"
#include "plan/MarkUtils.h"
#include "plan/u_BackImageList.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_XqClasses.h"
#include "plan/u_XqIsmClasses.h"
#include "project/u_UnionModel.h"

#include <QFileInfo>
#include <QFont>
#include <QPainter>

#include <algorithm>
#include <vector>

namespace {

// The lowest byte is red, so the channels are taken apart by hand: 0xFF0000 becomes QColor(0, 0,
// 255), which is blue.
QColor DensityQColor(TColor c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

QRect DensityMapRect(const QRect &ASrc, const QRect &ADst, const QRect &R)
{
    return ScalePointsToRect(ASrc, ADst, QPolygon(R, false)).boundingRect();
}

// drawPolyline does not join the ends, so the first point is repeated.
void DrawClosedOutline(QPainter &ACanvas, const QRect &ASrc, const QRect &ADst, const QPolygon &APoints)
{
    if (APoints.size() < 2)
        return;
    QPolygon p = ScalePointsToRect(ASrc, ADst, APoints);
    p << p.first();
    ACanvas.drawPolyline(p);
}

} // namespace

TDensityMap::TDensityMap(TFireModel *AFireModel, quint16 ACellOnMetr, bool ASmallImage)
    : FFireModel(AFireModel), FSmallImage(ASmallImage)
{
    QV_ASSERT(AFireModel != nullptr && !AFireModel->IsmModelNil(),
              "IsmChart: нет модели индивидуально-поточной эвакуации");
    FCellOnMetr = ACellOnMetr;
    if (FCellOnMetr == 0) {
        const TIsmOptions *options = AFireModel->Ovindra()->IsmOptions();
        FCellOnMetr = options != nullptr ? options->CellOnMetr() : 0;
    }
    FCellOnMetr = std::min<quint16>(FCellOnMetr, MaxCellOnMetr);
}

// Defined here because TIsmProject is only declared in the header, and unique_ptr needs the
// complete type to delete it.
TDensityMap::~TDensityMap() = default;

TArrayOfColor TDensityMap::Palette(bool ABW)
{
    // Colours are stored blue-green-red, as the settings hold them.
    if (ABW)
        return {0xFFFFFF, 0x000000};
    return {0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x0000FF};
}

// The scale runs linearly over counts 1 to FullCount: 1 gives position 0, 4 gives 3/9 or about
// 0.33, and 10 gives 1. The clamp holds 0 and larger counts at the ends.
TColor TDensityMap::DensityColor(int ACount, bool ABW)
{
    const double position = std::clamp(double(ACount - 1) / double(FullCount - 1), 0.0, 1.0);
    return InterpolateColor(Palette(ABW), 0, 1, position);
}

void TDensityMap::LoadBackImage(int AFloorIndex)
{
    // Shared with the floors of the same picture; the last floor's goes only after it is taken, so
    // that a picture both share is not decoded again. A missing or unreadable one leaves the floor
    // without.
    const TBackImageList *images = FFireModel->BackImages();
    const QImage picture =
        images != nullptr ? images->Picture(AFloorIndex, FSmallImage ? MaxSmallImageSize : 0) : QImage();
    FBackImage = picture.isNull() ? nullptr : std::make_unique<QImage>(picture);
}

// The floor index is the whole cache key, so a changed plan is seen only after another index has
// been prepared. FFloorIndex is set last: an exception on the way leaves it at -1, and the next
// call for a real floor builds again.
void TDensityMap::PrepareFloor(int AFloorIndex)
{
    if (AFloorIndex == FFloorIndex)
        return;
    TGraphicXQ *plan = FFireModel->Ovindra();
    TFloorList *floors = plan->FloorList();
    QV_ASSERT(floors != nullptr, "IsmChart: нет списка этажей");
    // Nothing stays half built when the converter fails.
    FFloorIndex = -1;
    // Without this, going from floor 0 to floor 1 at second 30 would make CalcDensity return early
    // and leave the cleared counts empty.
    FT = -1;
    FDensityList.Clear();
    FIsm.reset();
    // A floor the plan does not have is drawn as an empty one.
    FRectSrc = floors->AllowIndex(AFloorIndex) && AFloorIndex < plan->FloorCount()
                   ? plan->CalcModellingArea(AFloorIndex, 0)
                   : QRect();
    // A project is made even for a floor without an area. IsUnderground is reached only with a
    // non-empty rectangle, which means the index has passed AllowIndex.
    auto ism = std::make_unique<TIsmProject>(AFloorIndex, 0,
                                             !FRectSrc.isEmpty() && floors->IsUnderground(AFloorIndex));
    if (!FRectSrc.isEmpty()) {
        TIsmConverter converter(plan, FCellOnMetr);
        converter.ConvertMap(ism.get(), FRectSrc, false);
        FCellSize = converter.IsmCellSize();
        ism->CalcClearance();
    }
    FIsm = std::move(ism);
    LoadBackImage(AFloorIndex);
    FFloorIndex = AFloorIndex;
    ++FGridBuildCount;
}

// Goes by person, not by cell: each person's box is widened by the radius and clipped to the grid,
// and the cells in it that are visible from its centre get one more. Without a grid or an area it
// also returns false.
bool TDensityMap::CalcDensity(double AT)
{
    if (FIsm == nullptr || FRectSrc.isEmpty() || SameValue(AT, FT))
        return false;
    FDensityList.Clear();
    TGraphicXQ *plan = FFireModel->Ovindra();
    const TIsmConverter converter(plan, FCellOnMetr);
    const int r = converter.MetrToCell(CountRadius, true);
    TIsmPerson scratch(-1);
    const TIsmMap &map = FIsm->Map();
    const TIsmRect grid{0, 0, map.Width() - 1, map.Height() - 1};
    // Counted on a dense grid first: a dictionary update per visible cell costs more than the
    // line-of-sight test itself.
    std::vector<int> counts(size_t(grid.Right + 1) * size_t(grid.Bottom + 1), 0);
    TXqPersonList &persons = plan->PersonList();
    for (int n = 0; n < persons.Count(); ++n) {
        const TXqPerson *person = persons.GetItem(n);
        const int p = person->PosAt(FFloorIndex, AT);
        if (p < 0 || p >= person->History().Points().size())
            continue;
        const THPoint &at = person->History().Points().at(p);
        converter.ConvertLocationPerson(FIsm.get(), person, QPoint(at.X, at.Y), &scratch);
        TIsmRect b = scratch.Bounds();
        // The radius is added on every side of the body's box, so the reach starts at its edge:
        // cells 10 to 12 with r = 6 become 4 to 18.
        b.Left -= r;
        b.Top -= r;
        b.Right += r;
        b.Bottom += r;
        // Taken before the clipping, so that it stays on the person near the edge of the grid: -3
        // to 9 has its centre at 3, but clipped to 0 to 9 it would move to 4.
        const QPoint c((b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2);
        b.Left = std::max(b.Left, grid.Left);
        b.Top = std::max(b.Top, grid.Top);
        b.Right = std::min(b.Right, grid.Right);
        b.Bottom = std::min(b.Bottom, grid.Bottom);
        if (b.Left > b.Right || b.Top > b.Bottom)
            continue;
        const int d = (b.Right - b.Left) / 2;
        // Cells lie column by column: (i, j) is at i * height + j, so (2, 5) on a grid 20 high is
        // at 45. The gathering loop below must use the same formula.
        for (int i = b.Left; i <= b.Right; ++i)
            for (int j = b.Top; j <= b.Bottom; ++j)
                if (map.IsVisiblePoint(c, QPoint(i, j), d))
                    ++counts[size_t(i) * size_t(grid.Bottom + 1) + size_t(j)];
    }
    FDensityList.Reserve(int(std::count_if(counts.begin(), counts.end(), [](int n) { return n > 0; })));
    for (int i = 0; i <= grid.Right; ++i)
        for (int j = 0; j <= grid.Bottom; ++j)
            if (const int n = counts[size_t(i) * size_t(grid.Bottom + 1) + size_t(j)])
                FDensityList.Add(QPoint(i, j), n);
    FT = AT;
    ++FCountRunCount;
    return true;
}

void TDensityMap::DrawTo(QImage &AImage, int AFloorIndex, double AT, bool ASourceSize, bool ABW)
{
    PrepareFloor(AFloorIndex);
    CalcDensity(AT);
    if (FRectSrc.isEmpty())
        return;
    QRect dst;
    if (ASourceSize) {
        QSize size = FRectSrc.size();
        if (size.width() > MaxPictureSide || size.height() > MaxPictureSide)
            size.scale(MaxPictureSide, MaxPictureSide, Qt::KeepAspectRatio);
        // A very thin plan can lose a side in the scaling: 100000 x 10 gives 4096 x 0, and an
        // image with a zero side is null.
        size = size.expandedTo(QSize(1, 1));
        AImage = QImage(size, QImage::Format_RGB32);
        AImage.fill(Qt::white);
        dst = QRect(QPoint(0, 0), size);
    } else
        dst = AImage.rect();
    if (AImage.isNull() || dst.isEmpty())
        return;

    TFloorList *floors = FFireModel->Ovindra()->FloorList();
    if (FBackImage && floors != nullptr && floors->AllowIndex(AFloorIndex)) {
        const TFloatRect &l = floors->GetItem(AFloorIndex)->Location();
        QRect place = RoundFloatRect(QRectF(QPointF(l.Left, l.Top), QPointF(l.Right, l.Bottom)));
        // An empty location places the picture at the plan's origin, one pixel to one plan unit.
        if (place.isEmpty())
            place = QRect(QPoint(0, 0), FBackImage->size());
        StretchDrawHalftone(AImage, ScaleRectToRect(FRectSrc, dst, place), *FBackImage);
    }

    QPainter canvas(&AImage);
    canvas.setPen(Qt::NoPen);
    // Cell (x, y) of the grid is plan cell offset + (x, y).
    const QPoint offset = FIsm->Map().Offset();
    for (auto it = FDensityList.Items().cbegin(); it != FDensityList.Items().cend(); ++it) {
        const double x = offset.x() + it.key().x();
        const double y = offset.y() + it.key().y();
        // Each cell ends one unit before the rounded start of its neighbour, so there are no gaps
        // or overlaps. With FCellSize 3.3, cell 1 runs from 3 to 6 and cell 2 starts at 7.
        const QRect cell(QPoint(int(Round(x * FCellSize)), int(Round(y * FCellSize))),
                         QPoint(int(Round((x + 1) * FCellSize)) - 1, int(Round((y + 1) * FCellSize)) - 1));
        canvas.setBrush(DensityQColor(DensityColor(it.value(), ABW)));
        canvas.drawPolygon(ScalePointsToRect(FRectSrc, dst, QPolygon(cell, true)));
    }
    canvas.setBrush(Qt::NoBrush);
    DrawOutlines(canvas, dst);
}

// Filters by FFloorIndex, so the floor has to be prepared first. The building borders get no floor
// test and are drawn whatever the floor.
void TDensityMap::DrawOutlines(QPainter &ACanvas, const QRect &ADst) const
{
    TGraphicXQ &plan = *FFireModel->Ovindra();
    ACanvas.setPen(QPen(Qt::black, 2));
    QFont font;
    GlobalState().RoomParams().MarkFont.ToFont(font, true);
    ACanvas.setFont(font);

    for (int i = 0; i < plan.BuildingBorder().Count(); ++i)
        DrawClosedOutline(ACanvas, FRectSrc, ADst, plan.BuildingBorder().GetItem(i)->Bounds);

    for (int i = 0; i < plan.Rooms.Count(); ++i) {
        TGraphicRoom *room = plan.Rooms.GetItem(i);
        if (!room->InFloor(FFloorIndex))
            continue;
        ACanvas.setPen(QPen(Qt::black, 2));
        DrawClosedOutline(ACanvas, FRectSrc, ADst, room->Bounds);
        QString text = room->Name();
        if (room == plan.FireRoom())
            text += QStringLiteral(" (очаг пожара)");
        const QRect bounds = room->BoundsRect();
        TMarkRoom *mark = room->Mark();
        // With a filled mark the name gets the mark's rectangle, stretched to the room's right
        // side. The max keeps that rectangle from turning inside out when the mark begins beyond
        // the room's right side.
        if (mark != nullptr && mark->IsFill()) {
            QRect r = mark->ClipRect();
            r.setRight(std::max(r.left(), bounds.right()));
            DrawTextInRect(text, ACanvas, DensityMapRect(FRectSrc, ADst, r), 0, dtvCenter, true, false);
        } else
            DrawTextInRect(text, ACanvas, DensityMapRect(FRectSrc, ADst, bounds), dtfCenter, dtvCenter, true,
                           false);
    }

    ACanvas.setPen(QPen(Qt::black, 2));
    for (int i = 0; i < plan.Doors.Count(); ++i) {
        TGraphicDoor *door = plan.Doors.GetItem(i);
        if ((door->ProemType == ptDoor || door->ProemType == ptOpening) && door->InFloor(FFloorIndex) &&
            !door->IsBlocked())
            DrawClosedOutline(ACanvas, FRectSrc, ADst, door->Bounds);
    }
    for (int i = 0; i < plan.EntryList().Count(); ++i) {
        TEntryWay *entry = plan.EntryList().GetItem(i);
        if (entry->InFloor(FFloorIndex))
            DrawClosedOutline(ACanvas, FRectSrc, ADst, entry->Bounds);
    }
    for (int i = 0; i < plan.StairList().Count(); ++i) {
        TStairWay *flight = plan.StairList().GetItem(i);
        if (!flight->InFloor(FFloorIndex))
            continue;
        DrawClosedOutline(ACanvas, FRectSrc, ADst, flight->Bounds);
        // Adds an angle from corner 2 through the centre of the first line to corner 3; these
        // indices need at least four points.
        if (flight->Bounds.size() >= 4)
            ACanvas.drawPolyline(ScalePointsToRect(
                FRectSrc, ADst, QPolygon{flight->Bounds[2], flight->FirstLineCenter(), flight->Bounds[3]}));
    }
}

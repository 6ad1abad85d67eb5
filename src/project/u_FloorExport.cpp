/*
 * Builds a picture of one floor in two stages: it measures the content rectangle, then paints the
 * background, the fire plan and the network over one another on a canvas that begins at the plan's
 * origin and cuts the rectangle out of it. Measuring and painting choose their parts by the same
 * draw type, so a change to one has to be matched in the other. Showing a result step changes the
 * current step of the person list while the plan is painted. The TFireModel methods collect the
 * variant's parts on each call and forward them.
 */
#include "project/u_FloorExport.h"

#include "base/AtomicFile.h"
#include "base/misc_Geometry.h"
#include "base/u_Errors.h"
#include "base/u_GlobalState.h"
#include "plan/u_BackImageList.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_YV_Hollant.h"
#include "project/uXqPainter.h"
#include "project/u_UnionModel.h"

#include <QFileInfo>
#include <QPainter>

#include <algorithm>
#include <climits>

namespace {

// Edges as the content rectangle keeps them: left and top start at the largest integer, right
// and bottom at 0.
struct TEdges {
    int Left = INT_MAX;
    int Top = INT_MAX;
    // Because these start at 0, the far edges never fall below the origin: content from -50 to -30
    // gives Left -50 and Right 0.
    int Right = 0;
    int Bottom = 0;
    void Add(const QRect &R)
    {
        if (R.isEmpty())
            return;
        Left = std::min(Left, R.x());
        Top = std::min(Top, R.y());
        Right = std::max(Right, RectRight(R));
        Bottom = std::max(Bottom, RectBottom(R));
    }
};

// Undoes the step change made in ExportFloorImage. AT has to be the value given there: below 0 the
// step was not touched, so nothing is put back.
void RestoreStep(TGraphicXQ *APlan, int AT, int ASaved)
{
    if (AT >= 0)
        APlan->PersonList().StoreCurrentPosIndex(ASaved);
}

} // namespace

// The result only points at parts of AModel and at the global settings, so it must not outlive
// AModel.
TFloorExportModel FloorExportModelOf(const TFireModel &AModel)
{
    TFloorExportModel result;
    result.Ovindra = AModel.Ovindra();
    result.Hollant = AModel.HollantNil() ? nullptr : AModel.Hollant();
    result.BackImages = AModel.BackImages();
    result.GlobalState = &GlobalState();
    result.IsmInUse = !AModel.IsmModelNil();
    return result;
}

QRect CalcFloorExportRect(const TFloorExportModel &AModel, int AFloorIndex, TDrawType ADrawType)
{
    TEdges e;
    if (AModel.Ovindra != nullptr) {
        // With the individual-flow objects in use, every draw type but dtOvindra also takes in the
        // modelling area. That includes dtHollant, for which ExportFloorImage paints the fire plan
        // under the network.
        if (!AModel.IsmInUse || ADrawType == dtOvindra)
            e.Add(AModel.Ovindra->CalcExportRect(AFloorIndex, ADrawType == dtAll || ADrawType == dtOvindra,
                                                 true, false));
        else {
            e.Add(AModel.Ovindra->CalcExportRect(AFloorIndex, false, true, false));
            e.Add(AModel.Ovindra->CalcModellingArea(AFloorIndex, 0));
        }
    }
    // The network counts floors from 1 and the fire plan from 0, hence the + 1 wherever a floor is
    // passed to Hollant.
    if (AModel.Hollant != nullptr && (ADrawType == dtAll || ADrawType == dtHollant))
        e.Add(AModel.Hollant->CalcExportRect(AFloorIndex + 1));
    // Still at the start value means nothing was added; all edges are then 0 and callers see an
    // empty rectangle.
    if (e.Left == INT_MAX)
        e.Left = 0;
    if (e.Top == INT_MAX)
        e.Top = 0;
    return RectFromEdges(e.Left, e.Top, e.Right, e.Bottom);
}

QRect FloorBoundsRect(const TFloorExportModel &AModel, int AFloorIndex)
{
    if (AModel.Ovindra == nullptr)
        return QRect();
    TFloorList *floors = AModel.Ovindra->FloorList();
    // Any negative index selects the active floor, which must still pass AllowIndex below.
    const int index = AFloorIndex < 0 ? AModel.Ovindra->ActiveFloor() : AFloorIndex;
    if (floors == nullptr || !floors->AllowIndex(index))
        return QRect();
    QRect result;
    // The first rectangle with content is taken as it is, so unlike with TEdges the bounds are not
    // stretched to the origin.
    const auto unite = [&result](const QRect &R) {
        if (!R.isEmpty())
            result = result.isEmpty() ? R : result.united(R);
    };
    TFloor *floor = floors->GetItem(index);
    if (floor->IsBackgImgExists()) {
        const TFloatRect &l = floor->Location();
        unite(RoundFloatRect(QRectF(QPointF(l.Left, l.Top), QPointF(l.Right, l.Bottom))));
    }
    unite(AModel.Ovindra->CalcModellingArea(index, 0));
    if (AModel.Hollant != nullptr)
        unite(AModel.Hollant->CalcExportRect(index + 1));
    return result;
}

bool ExportFloorImage(const TFloorExportModel &AModel, QImage &APicture, int AFloorIndex, TDrawType ADrawType,
                      bool AIsShowFireSite, bool AIsFullYV, bool AIsEmptyPic, int AMargins, bool ToSourceData,
                      int AT)
{
    // Content from (20, 30) to (220, 130) with AMargins 15 makes R start at (5, 15) with size 230
    // x 130; the plan canvas is then 235 x 145 and is drawn into the result at (-5, -15).
    QRect r = CalcFloorExportRect(AModel, AFloorIndex, ADrawType);
    const bool empty = r.isEmpty();
    if (empty) {
        if (!AIsEmptyPic)
            return false;
        r = QRect(0, 0, 100, 100);
    }
    r.adjust(-AMargins, -AMargins, AMargins, AMargins);
    // A negative AMargins can shrink the rectangle to nothing.
    if (r.width() <= 0 || r.height() <= 0)
        return false;

    // The plan from its origin to the far corner of R; what lies left of or above the origin
    // stays white.
    QImage result(r.size(), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::white);
    // The far edge can be 0, for content that ends at the origin without a margin; one pixel at
    // least keeps the canvas valid, as QPainter cannot paint on a null QImage.
    const QSize planSize(std::max(RectRight(r), 1), std::max(RectBottom(r), 1));
    if (!empty) {
        QImage plan(planSize, QImage::Format_ARGB32_Premultiplied);
        plan.fill(Qt::white);
        QPainter composer(&plan);
        // Background picture at the floor's location.
        if (AModel.Ovindra != nullptr && AModel.BackImages != nullptr) {
            TFloorList *floors = AModel.Ovindra->FloorList();
            // Shared with the floors of the same picture.
            const QImage picture = floors != nullptr && floors->AllowIndex(AFloorIndex)
                                       ? AModel.BackImages->Picture(AFloorIndex)
                                       : QImage();
            if (!picture.isNull()) {
                const TFloatRect &l = floors->GetItem(AFloorIndex)->Location();
                QRectF place(QPointF(l.Left, l.Top), QPointF(l.Right, l.Bottom));
                // Without a usable extent the picture goes to the origin in its own size.
                if (place.isEmpty())
                    place = QRectF(QPointF(0, 0), QSizeF(picture.size()));
                composer.setRenderHint(QPainter::SmoothPixmapTransform, true);
                composer.drawImage(place, picture);
            }
        }
        QImage layer;
        // One image serves both layers. It is cleared each time, or the network layer would still
        // hold the fire plan and paint it twice.
        const auto newLayer = [&] {
            if (layer.isNull())
                layer = QImage(planSize, QImage::Format_ARGB32_Premultiplied);
            layer.fill(Qt::transparent);
        };
        // Fire plan.
        if (AModel.Ovindra != nullptr && AModel.GlobalState != nullptr &&
            (ADrawType == dtAll || ADrawType == dtOvindra || (ADrawType == dtHollant && AModel.IsmInUse))) {
            newLayer();
            TXqPainter painter;
            painter.SetGraphicXq(AModel.Ovindra);
            painter.SetGlobalState(AModel.GlobalState);
            painter.SetIsDrawExcludeFromCalc(true);
            painter.SetIsSingleUnionRoom(ToSourceData);
            painter.SetIsShowFireSite(AIsShowFireSite);
            painter.SetIsDrawIsm(AModel.IsmInUse);
            painter.SetIsDrawIsmResult(AT >= 0);
            TXqPersonList &persons = AModel.Ovindra->PersonList();
            // The step belongs to the person list, not to the painter, so it is remembered here
            // and put back on both ways out, also when DrawMain throws.
            const int saved = persons.CurrentPosIndex();
            if (AT >= 0)
                persons.StoreCurrentPosIndex(AT);
            try {
                painter.DrawMain(layer, AFloorIndex, -1);
            } catch (...) {
                RestoreStep(AModel.Ovindra, AT, saved);
                throw;
            }
            RestoreStep(AModel.Ovindra, AT, saved);
            composer.drawImage(0, 0, layer);
        }
        // Network: all of it, whatever the clip (an empty clip would draw nothing).
        if (AModel.Hollant != nullptr && (ADrawType == dtAll || ADrawType == dtHollant)) {
            newLayer();
            AModel.Hollant->Draw(layer, AFloorIndex + 1, AIsFullYV, layer.rect());
            composer.drawImage(0, 0, layer);
        }
        composer.end();
        QPainter cut(&result);
        // The offset brings the corner of R to the corner of the result. If R starts at x = -25,
        // the plan lands at 25 and the columns before it keep the white fill.
        cut.drawImage(QPoint(-r.x(), -r.y()), plan);
    }
    // APicture is assigned only here, so after False or an exception the caller's image is
    // unchanged.
    APicture = result.convertToFormat(QImage::Format_RGB32);
    return true;
}

bool ExportFloorImage(const TFloorExportModel &AModel, const QString &AFileName, int AFloorIndex,
                      TDrawType ADrawType, bool AIsShowFireSite, bool AIsFullYV, bool AIsEmptyPic,
                      int AMargins)
{
    QImage picture;
    // The picture is finished in memory before any file is written; on False an existing file
    // stays as it was.
    if (!ExportFloorImage(AModel, picture, AFloorIndex, ADrawType, AIsShowFireSite, AIsFullYV, AIsEmptyPic,
                          AMargins, false, -1))
        return false;
    WriteFileAtomically(
        AFileName, [&picture](QIODevice &AFile) { return picture.save(&AFile, "BMP"); },
        QStringLiteral("Не удалось сохранить изображение в файл \"%1\"."));
    return true;
}

bool ExportFloorImageToSourceData(const TFloorExportModel &AModel, QImage &APicture, int AFloorIndex,
                                  bool AIsShowFireSite)
{
    // With AIsEmptyPic set and a margin of 15, an empty floor gives True and a white 130 x 130
    // picture. The value for AIsFullYV has no effect, as dtOvindra leaves the network out.
    return ExportFloorImage(AModel, APicture, AFloorIndex, dtOvindra, AIsShowFireSite, true, true, 15, true,
                            -1);
}

// ---- The model variant's operations -------------------------------------------------------------

bool TFireModel::ExportImage(QImage &APicture, int AFloorIndex, TDrawType ADrawType, bool AIsShowFireSite,
                             bool AIsFullYV, bool AIsEmptyPic, int AMargins, bool ToSourceData, int AT) const
{
    return ExportFloorImage(FloorExportModelOf(*this), APicture, AFloorIndex, ADrawType, AIsShowFireSite,
                            AIsFullYV, AIsEmptyPic, AMargins, ToSourceData, AT);
}

bool TFireModel::ExportImage(const QString &AFileName, int AFloorIndex, TDrawType ADrawType,
                             bool AIsShowFireSite, bool AIsFullYV, bool AIsEmptyPic, int AMargins) const
{
    return ExportFloorImage(FloorExportModelOf(*this), AFileName, AFloorIndex, ADrawType, AIsShowFireSite,
                            AIsFullYV, AIsEmptyPic, AMargins);
}

bool TFireModel::ExportImageToSourceData(QImage &APicture, int AFloorIndex, bool AIsShowFireSite) const
{
    return ExportFloorImageToSourceData(FloorExportModelOf(*this), APicture, AFloorIndex, AIsShowFireSite);
}

QRect TFireModel::CalcExportRect(int AFloorIndex, TDrawType ADrawType) const
{
    return CalcFloorExportRect(FloorExportModelOf(*this), AFloorIndex, ADrawType);
}

// Only here does a negative index stand for the active floor; the other methods pass it on
// unconverted.
QRect TFireModel::BoundsRect(int AFloorIndex) const
{
    return FloorBoundsRect(FloorExportModelOf(*this), AFloorIndex);
}

/*
 * Draws one floor of a plan with its rooms coloured by a calculated parameter at a given time,
 * optionally with a colour scale at the right. The constructor refuses a run that does not fit the
 * plan, and DrawTo relies on that when it reads the first room's data unchecked. DrawTo loads the
 * floor through LoadFloor, which remembers the last one, then paints the background picture, the
 * rooms with their names and the scale. Rooms and scale share one palette and the same pair of
 * initial and critical values, so a colour means the same in both.
 */
#include "fire/VisionOFPUtils.h"

#include "base/FloatUtils.h"
#include "base/misc_Draw.h"
#include "base/misc_Geometry.h"
#include "base/u_Errors.h"
#include "base/u_GlobalState.h"
#include "plan/u_BackImageList.h"
#include "plan/u_GraphicXQ.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The bytes run blue, green, red from high to low, so 0xFF0000 is blue; ToQColor takes red from
// the lowest byte.
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clRed = 0x0000FF;

QColor ToQColor(TColor c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Goes through the same point scaling as the room outlines, so that label boxes line up with them.
QRect MapRect(const QRect &ASrc, const QRect &ADst, const QRect &R)
{
    return ScalePointsToRect(ASrc, ADst, QPolygon(R, false)).boundingRect();
}

} // namespace

// A null model becomes a default TFloorExportModel; the checks are left to the constructor it
// delegates to.
TVisionOFP::TVisionOFP(TFireModel *AFireModel, bool ASmallImage, TZoneMath *AZoneMath)
    : TVisionOFP(AFireModel != nullptr ? FloorExportModelOf(*AFireModel) : TFloorExportModel(), ASmallImage,
                 AZoneMath)
{
}

TVisionOFP::TVisionOFP(const TFloorExportModel &AModel, bool ASmallImage, TZoneMath *AZoneMath)
    : FModel(AModel), FZoneMath(AZoneMath), FSmallImage(ASmallImage)
{
    QV_CHECK(FModel.Ovindra != nullptr && FZoneMath != nullptr);
    // Thrown from the constructor, so no object exists for a run that does not fit.
    if (!RunMatchesPlan(*FModel.Ovindra, *FZoneMath))
        throw EQvError(OutOfDateMessage());
}

TVisionOFP::~TVisionOFP() = default;

QString TVisionOFP::OutOfDateMessage()
{
    return QStringLiteral("Результаты расчета не соответствуют текущему плану. Выполните расчет заново.");
}

// Rooms are paired by position: the i-th calculated room of the plan belongs to the i-th room of
// the run. DrawTo uses the same pairing, so the order matters as well as the count.
bool TVisionOFP::RunMatchesPlan(TGraphicXQ &APlan, const TZoneMath &AZoneMath)
{
    const int count = APlan.Rooms.InCalcCount();
    // Zero rooms count as a mismatch too, which lets DrawTo read Room[0].
    if (count != int(AZoneMath.Room.size()) || count == 0)
        return false;
    for (int i = 0; i < count; ++i) {
        const TRoom &room = *AZoneMath.Room[size_t(i)];
        if (room.FDataList.empty() || !room.FDataList[0])
            return false;
        // A stored run that no longer matches the plan comes back without IDs.
        if (room.FId != 0 && room.FId != APlan.Rooms.GetItemInCalc(i)->ID())
            return false;
    }
    return true;
}

// The first colour stands for the initial value and the last for the critical one, matching
// positions 0 and 1 of ColorPosition.
TArrayOfColor TVisionOFP::Palette(TXQParameter AParam, bool ABlack)
{
    if (ABlack || AParam == prOFP_L)
        return {clWhite, clBlack};
    return {clBlue, clAqua, clLime, clYellow, clRed};
}

// Each # becomes a line break in DrawGradScale, which puts the unit on a line under the name.
// Other parameters get an empty name.
QString TVisionOFP::ParamName(TXQParameter AParam)
{
    switch (AParam) {
    case prOFP_T:
        return QStringLiteral("T#K#");
    case prOFP_L:
        return QStringLiteral("L#м#");
    case prOFP_RoO2:
        return QStringLiteral("RoO2#кг/м3#");
    case prOFP_q:
        return QStringLiteral("Q#Вт/м2#");
    case prOFP_Roi1:
        return QStringLiteral("RoCO#кг/м3#");
    case prOFP_Roi2:
        return QStringLiteral("RoCO2#кг/м3#");
    case prOFP_Roi3:
        return QStringLiteral("RoHCl#кг/м3#");
    default:
        return QString();
    }
}

// Works for parameters that rise or fall towards the critical value: from 20 to 70 the value 45
// gives 0.5, and from 20 down to 5 the value 10 gives about 0.67. Values beyond either end take
// the end colour.
double TVisionOFP::ColorPosition(double AValue, double AInit, double ACritical)
{
    if (ACritical == AInit)
        return 0;
    const double t = (AValue - AInit) / (ACritical - AInit);
    // std::clamp would pass a NaN through, so it is turned into the initial colour's position
    // first.
    return std::isnan(t) ? 0 : std::clamp(t, 0.0, 1.0);
}

// Returns AIntervals + 1 labels from the bottom up. ATop may be less than ABottom, because the
// signs cancel in the position. An interval count of 0 or less, or a non-finite end, gives an
// empty list.
QList<TGradScaleLabel> TVisionOFP::GradScaleLabels(const QRect &AArea, const QString &AFormat, int AIntervals,
                                                   double ATop, double ABottom)
{
    QList<TGradScaleLabel> result;
    if (AIntervals <= 0 || !std::isfinite(ATop) || !std::isfinite(ABottom))
        return result;
    const int bottom = AArea.y() + AArea.height();
    // Equal ends would divide by zero below, so a single label at the bottom stands for both.
    if (ATop == ABottom) {
        result.append({FormatFloat(AFormat, ABottom), bottom});
        return result;
    }
    // Counted steps: adding the interval up would drop or repeat the top label by rounding.
    const double d = (ATop - ABottom) / AIntervals;
    for (int k = 0; k <= AIntervals; ++k) {
        const double v = k == AIntervals ? ATop : ABottom + k * d;
        // For an area from y 10 with height 200 and values 0 to 40 in 8 intervals, step 2 has the
        // value 10 and lands at 210 - 50 = 160.
        const int y = bottom - int(std::lround((v - ABottom) * AArea.height() / (ATop - ABottom)));
        result.append({FormatFloat(AFormat, v), y});
    }
    return result;
}

// Stacks the name above the scale; below it the labels take the left three quarters of the width
// and the colour bar the rest. When the name leaves no height, it stands alone.
void TVisionOFP::DrawGradScale(QPainter &ACanvas, const QRect &ARect, const QString &AName,
                               const TArrayOfColor &APalette, const QString &AFormat, int AIntervals,
                               double ATop, double ABottom)
{
    ACanvas.fillRect(ARect, Qt::white);
    QString name = AName;
    name.replace(QLatin1Char('#'), QLatin1Char('\n'));
    const int nameHeight = DrawTextInRect(name, ACanvas, ARect, dtfRight, dtvTop, true, false);
    QRect area(ARect.x(), ARect.y() + nameHeight, ARect.width(), ARect.height() - nameHeight);
    if (AIntervals <= 0 || area.height() <= 0)
        return;
    const int lineHeight = ACanvas.fontMetrics().height();
    const int half = ACanvas.fontMetrics().boundingRect(QStringLiteral("0")).height() / 2;
    // Half a digit's height is kept free at both ends, because the end labels are centred on the
    // ends of the bar and would otherwise stick out.
    area.adjust(0, half, 0, -half);
    if (area.height() <= 0)
        return;
    const int barLeft = area.x() + int(std::lround(area.width() * 0.75));
    const QRect bar(barLeft, area.y(), area.x() + area.width() - barLeft, area.height());
    for (const TGradScaleLabel &label : GradScaleLabels(area, AFormat, AIntervals, ATop, ABottom)) {
        // Centred on the label's y and ending 2 pixels before the bar.
        const QRect box(area.x(), label.Y - lineHeight / 2, barLeft - area.x() - 2, lineHeight);
        DrawTextInRect(label.Text, ACanvas, box, dtfRight, dtvCenter, false, false);
    }
    DrawColorScale(&ACanvas, bar, APalette);
}

void TVisionOFP::LoadFloor(int AFloorIndex)
{
    // The picture and the source rectangle are kept between calls for one floor. A change of the
    // plan or its picture is not noticed until another floor has been loaded in between.
    if (AFloorIndex == FFloorIndex)
        return;
    FFloorIndex = AFloorIndex;
    // Shared with the floors of the same picture; a missing or unreadable one leaves the floor
    // without.
    const QImage picture = FModel.BackImages != nullptr
                               ? FModel.BackImages->Picture(AFloorIndex, FSmallImage ? MaxSmallImageSize : 0)
                               : QImage();
    // A null pointer here means no background, which is what DrawTo tests.
    FBackImage = picture.isNull() ? nullptr : std::make_unique<QImage>(picture);
    FRectSrc = FModel.Ovindra->CalcExportRect(AFloorIndex, true, true, false);
}

// Paints over ABitmap without clearing it first; with an empty source rectangle or a null image it
// returns and leaves the image as it was.
void TVisionOFP::DrawTo(QImage &ABitmap, TXQParameter AParam, bool ABlack, double ATime, int AFloorIndex)
{
    LoadFloor(AFloorIndex);
    if (FRectSrc.isEmpty() || ABitmap.isNull())
        return;
    const TArrayOfColor palette = Palette(AParam, ABlack);
    const QRect clip = ABitmap.rect();
    QRect dst = clip;
    // The scale takes its strip from the right, so the plan is fitted into what remains: 500
    // pixels with a strip of 80 leave 420. An image narrower than the strip leaves width 0, not a
    // negative one.
    if (FIsShowGradScale)
        dst.setWidth(std::max(0, clip.width() - FWidthGradScale));

    TGraphicXQ &plan = *FModel.Ovindra;
    TFloorList *floors = plan.FloorList();
    if (FBackImage && floors != nullptr && floors->AllowIndex(AFloorIndex)) {
        const TFloatRect &l = floors->GetItem(AFloorIndex)->Location();
        QRect place = RoundFloatRect(QRectF(QPointF(l.Left, l.Top), QPointF(l.Right, l.Bottom)));
        // A floor without a usable location gets its picture at the picture's own size, starting
        // at the plan's origin.
        if (place.isEmpty())
            place = QRect(QPoint(0, 0), FBackImage->size());
        StretchDrawHalftone(ABitmap, ScaleRectToRect(FRectSrc, dst, place), *FBackImage);
    }

    // Opened after the background is drawn, since that helper works on the image itself and the
    // rooms have to lie over the picture.
    QPainter canvas(&ABitmap);
    canvas.setPen(QPen(Qt::black, 2));
    QFont font;
    const TFontPrm roomFont = FModel.GlobalState != nullptr ? FModel.GlobalState->RoomParams().MarkFont
                                                            : TFontPrm{QStringLiteral("Arial"), 10, 0, 0};
    roomFont.ToFont(font, true);
    canvas.setFont(font);

    // The first room's first stored point serves as the initial value for all rooms, so equal
    // values get equal colours across the floor.
    const double vInit = FZoneMath->Room[0]->FDataList[0]->iParams_res.empty()
                             ? 0
                             : FZoneMath->Room[0]->FDataList[0]->GetParamValue(AParam, 0);
    const double vCrit = FZoneMath->GetPredOFP(AParam);
    // Time between two stored points: a step of 0.1 with 10 steps per point gives 1.
    const double pointSeconds = double(FZoneMath->StepsInPoint) * FZoneMath->ModelParams.step;

    // The smaller count keeps both lookups in range even if the two have come to differ since the
    // constructor's check.
    const int count = std::min<int>(plan.Rooms.InCalcCount(), int(FZoneMath->Room.size()));
    for (int i = 0; i < count; ++i) {
        TGraphicRoom *room = plan.Rooms.GetItemInCalc(i);
        if (!room->InFloor(AFloorIndex))
            continue;
        const TRoomData &d = *FZoneMath->Room[size_t(i)]->FDataList[0];
        // A room without stored points gets neither outline nor name.
        if (d.iParams_res.empty())
            continue;
        // Times past the stored run show its last point.
        const double at = pointSeconds > 0 ? std::nearbyint(ATime / pointSeconds) : 0;
        // Clamped as a double before the cast, so a huge time cannot overflow int and a negative
        // one shows the first point. With points 10 apart, time 27 gives 2.7 and shows point 3.
        const int index = int(std::clamp(at, 0.0, double(d.iParams_res.size() - 1)));
        const double v = d.GetParamValue(AParam, index);
        const TColor fill = InterpolateColor(palette, 0, 1, ColorPosition(v, vInit, vCrit));
        canvas.setBrush(ToQColor(fill));
        // Set again for each room, because the label below changes the pen.
        canvas.setPen(QPen(Qt::black, 2));
        // A union is drawn part by part in one colour, without its deleted parts, and gets a
        // single label for the whole.
        if (auto *un = dynamic_cast<TRoomUnion *>(room)) {
            for (int k = 0; k < un->Count(); ++k)
                if (!un->GetItems(k)->IsDeleted())
                    canvas.drawPolygon(ScalePointsToRect(FRectSrc, dst, un->GetItems(k)->Bounds));
        } else
            canvas.drawPolygon(ScalePointsToRect(FRectSrc, dst, room->Bounds));

        // Chosen from the room's fill, so the name stays readable on dark and light colours alike.
        canvas.setPen(ToQColor(ContrastTextColor(fill)));
        QString text = room->Name();
        if (room == plan.FireRoom())
            text += QStringLiteral(" (очаг пожара)");
        TMarkRoom *mark = room->Mark();
        // A filled mark brings its own label rectangle; otherwise the name is centred in the
        // room's bounds.
        if (mark != nullptr && mark->IsFill())
            DrawTextInRect(text, canvas, MapRect(FRectSrc, dst, mark->ClipRect()), 0, dtvCenter, true, false);
        else
            DrawTextInRect(text, canvas, MapRect(FRectSrc, dst, room->BoundsRect()), dtfCenter, dtvCenter,
                           true, false);
    }

    if (FIsShowGradScale) {
        canvas.setPen(Qt::black);
        canvas.setFont(QFont(QStringLiteral("Arial"), 10));
        // Runs from the end of the plan's area to the image's right edge. x + width is used
        // because QRect::right() is one pixel less.
        const QRect strip(dst.x() + dst.width(), clip.y(), clip.x() + clip.width() - (dst.x() + dst.width()),
                          clip.height());
        // The critical value stands at the top and the initial one at the bottom, even where the
        // critical value is the smaller.
        DrawGradScale(canvas, strip, ParamName(AParam), palette, QStringLiteral("0.######"), 8, vCrit, vInit);
    }
}

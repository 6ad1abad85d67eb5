/*
 * Measures, hit-tests, drags, paints and serialises a movable text label. The public methods pass
 * the stored owner and sub-index to the Do* operations, whose versions here are plain defaults.
 * The measured text size and the draw position make up the clip rectangle, which both hit testing
 * and drawing use. A drag changes only the stored position, and the text form carries that
 * position together with the sub-index. Measuring goes through one shared, replaceable measurer.
 */
#include "plan/MarkUtils.h"

#include "base/Gr32Utils.h"
#include "base/misc.h"
#include "base/misc_Geometry.h"
#include "base/u_Errors.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

namespace {

const TQtTextMeasurer QtMeasurer;
// Only the pointer is kept, so an installed measurer has to stay alive until another one replaces
// it.
const ITextMeasurer *ActiveMeasurer = &QtMeasurer;

int StrToIntOrRaise(const QString &AText)
{
    // Blank text and numbers beyond the int range fail the conversion too, so they raise instead
    // of passing as 0.
    bool ok = false;
    const int value = AText.trimmed().toInt(&ok);
    if (!ok)
        throw EQvError(QStringLiteral("\"%1\" не является целым числом").arg(AText));
    return value;
}

// A stored colour (red in the low byte) as opaque 0xAARRGGBB.

} // namespace

QSize TQtTextMeasurer::TextExtent(const TFontPrm &AFont, const QString &AText) const
{
    // Draw builds its font by the same call; the two have to stay alike for the measured box to
    // fit the painted text.
    QFont font;
    AFont.ToFont(font, true);
    const QFontMetrics metrics(font);
    return QSize(metrics.horizontalAdvance(AText), metrics.height());
}

const ITextMeasurer &TextMeasurer()
{
    return *ActiveMeasurer;
}

void SetTextMeasurer(const ITextMeasurer *AMeasurer)
{
    ActiveMeasurer = AMeasurer != nullptr ? AMeasurer : &QtMeasurer;
}

TMark::TMark(void *AOwner, int ASubIndex) : FOwner(AOwner), FSubIndex(ASubIndex) {}

bool TMark::FetchVisible() const
{
    // The owner is not asked when the label's own flag is off.
    return FVisible && DoIsVisible(FOwner, FSubIndex);
}

QString TMark::GetText() const
{
    return DoGetText(FOwner, FSubIndex);
}

void TMark::SetFont(TFontPrm &AFont) const
{
    DoSetupFont(FOwner, FSubIndex, AFont);
}

void TMark::Assign(const TMark *AMarkSrc)
{
    if (AMarkSrc != nullptr)
        FPoint = AMarkSrc->FPoint;
}

QSize TMark::TextSize()
{
    TFontPrm font;
    DoSetupFont(FOwner, FSubIndex, font);
    const QString text = GetText();
    const QString key = text + font.Name + QString::number(font.Size) + QString::number(font.Style);
    // Colour is left out of the key because it does not change the size. A zero width counts as
    // not measured, so an empty text is measured on each call.
    if (FSize.width() == 0 || key != FKey) {
        FSize = TextMeasurer().TextExtent(font, text);
        FKey = key;
    }
    return FSize;
}

QRect TMark::ClipRect()
{
    const QSize size = TextSize();
    QPoint storePos;
    QPoint drawPos;
    // The result is ignored on purpose of display only: the base DoGetPosition returns false yet
    // fills both points, so such a label has a rectangle while Move refuses it.
    DoGetPosition(FOwner, FSubIndex, size, storePos, drawPos);
    return QRect(drawPos, size);
}

bool TMark::InRect(const QPoint &APoint)
{
    if (!FetchVisible())
        return false;
    const QRect r = ClipRect();
    return APoint.x() >= r.x() && APoint.x() <= RectRight(r) && APoint.y() >= r.y() &&
           APoint.y() <= RectBottom(r);
}

bool TMark::Move(int ADX, int ADY)
{
    if ((ADX == 0 && ADY == 0) || !FetchVisible())
        return false;
    const QSize size = TextSize();
    QPoint storePos;
    QPoint drawPos;
    if (!DoGetPosition(FOwner, FSubIndex, size, storePos, drawPos))
        return false;
    // For a step of (5, 3) the owner is asked about (5, 3), then (5, 0), then (0, 3); the first
    // accepted one is stored.
    const QPoint tries[3] = {QPoint(ADX, ADY), QPoint(ADX, 0), QPoint(0, ADY)};
    for (const QPoint &delta : tries) {
        if (DoCanPlace(FOwner, FSubIndex, storePos + delta, drawPos + delta, size)) {
            FPoint = storePos + delta;
            return true;
        }
    }
    return false;
}

QPoint TMark::NeastPoint(const QPoint &APoint, const QPolygon &APointArr)
{
    QV_ASSERT(!APointArr.isEmpty(), "Массив точек пуст");
    QPoint best = APointArr.first();
    qint64 bestDist = std::numeric_limits<qint64>::max();
    for (const QPoint &p : APointArr) {
        // The squares need 64 bits: a difference of 50000 already gives 2500000000, above the int
        // limit.
        const qint64 dx = qint64(p.x()) - APoint.x();
        const qint64 dy = qint64(p.y()) - APoint.y();
        const qint64 dist = dx * dx + dy * dy;
        if (dist < bestDist) {
            bestDist = dist;
            best = p;
        }
    }
    return best;
}

void TMark::Draw(QImage &ABmp32, const QPoint &AOrigin)
{
    const QRect r = ClipRect();
    const QRect bounds(AOrigin, ABmp32.size());
    if (r.x() < bounds.x() || r.y() < bounds.y() || RectRight(r) > RectRight(bounds) ||
        RectBottom(r) > RectBottom(bounds))
        return;
    QPainter painter(&ABmp32);
    // Lets the code below use plan coordinates: with AOrigin (100, 50) a label at (120, 60) lands
    // on pixel (20, 10).
    painter.translate(-AOrigin);
    const QPen black(QColor(0, 0, 0), 1);
    if (FSelected) {
        painter.setPen(black);
        painter.setBrush(Qt::NoBrush);
        // A one-pixel pen makes drawRect cover one pixel more than the given size, hence the -1.
        painter.drawRect(r.adjusted(0, 0, -1, -1));
    }
    TFontPrm fontPrm;
    DoSetupFont(FOwner, FSubIndex, fontPrm);
    QFont font;
    fontPrm.ToFont(font, true);
    painter.setFont(font);
    // The same labels come back on every repaint: draw them through the shared text cache.
    TGr32Helper::RenderText(painter, r.x(), r.y(), GetText(), ColorToArgb(fontPrm.Color));
    QPoint link;
    if (DoPointLink(FOwner, FSubIndex, link)) {
        painter.setPen(black);
        const int right = RectRight(r);
        const int bottom = RectBottom(r);
        painter.drawLine(r.x(), bottom, right, bottom);
        const int cx = (r.x() + right) / 2;
        // The leader starts at the top middle or at one of three points of the underline,
        // whichever is nearest to the link.
        const QPolygon candidates{QPoint(cx, r.y()), QPoint(r.x(), bottom), QPoint(cx, bottom),
                                  QPoint(right, bottom)};
        painter.drawLine(NeastPoint(link, candidates), link);
    }
}

QString TMark::DoGetText(void *, int) const
{
    return QString();
}

bool TMark::DoPointLink(void *, int, QPoint &) const
{
    return false;
}

bool TMark::DoGetPosition(void *, int, const QSize &, QPoint &AStorePos, QPoint &ADrawPos) const
{
    AStorePos = FPoint;
    ADrawPos = FPoint;
    return false;
}

bool TMark::DoSetupFont(void *, int, TFontPrm &AFont) const
{
    // Colour is not set here and stays as the caller had it.
    AFont.Name = QStringLiteral("Arial");
    AFont.Size = 10;
    AFont.Style = 0;
    return true;
}

bool TMark::DoIsVisible(void *, int) const
{
    return true;
}

bool TMark::DoCanPlace(void *, int, const QPoint &, const QPoint &, const QSize &) const
{
    return true;
}

QString TMark::GetAsString() const
{
    if (!IsFill())
        return QString();
    return QStringLiteral("%1,%2,%3").arg(FSubIndex).arg(FPoint.x()).arg(FPoint.y());
}

void TMark::DoSetAsString(const QString &Value)
{
    const QStringList items = CommaTextToStrings(Value);
    if (items.size() < 3)
        return;
    // TMarkList::AddItem parses the text on a scratch label first, so a bad number raises there
    // before a label of the list is touched.
    FSubIndex = StrToIntOrRaise(items.at(0));
    FPoint.setX(StrToIntOrRaise(items.at(1)));
    FPoint.setY(StrToIntOrRaise(items.at(2)));
}

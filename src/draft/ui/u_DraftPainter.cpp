/*
 * Draws the draft items of a floor onto a picture and finds the item under a point. DrawFloor sets
 * the scale and the base point, clears the items picture and hands it to DrawItems, which filters
 * the floor's items by layer and passes them through DrawItem to DrawItemKind for the icon,
 * labels, arrow or lines. Icon files are read on the first drawing of a kind and rendered once per
 * colour. Hit testing goes back through the same scale, base point and shifts, so a floor has to
 * be drawn before SelectItem can answer for it, and a change to a drawing offset needs the same
 * change in the hit test.
 */
#include "draft/ui/u_DraftPainter.h"
#include "base/u_HostServices.h"
#include "base/u_UserPrompts.h"

#include "base/misc.h"
#include "draft/u_DraftLayers.h"
#include "plan/u_BackImageList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <cmath>
#include <numbers>

namespace {

// Side of the square an icon is fitted into before scaling; Load shrinks one side to keep the
// picture's proportions.
constexpr double DraftIconBox = 128;
constexpr double DraftLineShift = 20; // line points are drawn this far right and down
constexpr double DraftLabelFontPixels = 40;
constexpr quint32 DraftLime = 0xFF00FF00u;
constexpr quint32 DraftRed = 0xFFFF0000u;
constexpr quint32 DraftBlack = 0xFF000000u;

// A negative Color stands for no colour of its own and is drawn black; it must not reach
// ColorToArgb.
quint32 DraftItemArgb(const TDraftItem &AItem)
{
    return AItem.Color < 0 ? DraftBlack : ColorToArgb(AItem.Color);
}

// Label boxes are measured in the font at its point size on a 96-dpi screen and drawn in pixels.
QFont DraftMeasureFont()
{
    QFont font;
    // 40 * 96 / 72 = 53.33, rounded to 53 pixels, against the 40 pixels the text is drawn with.
    font.setPixelSize(int(std::lround(DraftLabelFontPixels * 96 / 72)));
    return font;
}

QFont DraftDrawFont()
{
    QFont font;
    font.setPixelSize(int(DraftLabelFontPixels));
    return font;
}

// The width factor is close to 40 / 53, so it brings the width measured at 53 pixels back to about
// that of the text drawn at 40. DrawTextLabel clips to this box, so a smaller factor cuts letters
// off.
QSizeF DraftLabelBox(const QString &AText)
{
    const QFontMetricsF fm(DraftMeasureFont());
    return {0.755 * fm.horizontalAdvance(AText), 0.52 * fm.height()};
}

QString DraftCommentLetters(const TDraftItem &AItem)
{
    // Indexed like IsTypes(), so the order of the letters has to follow the order of the comment
    // types.
    static const char letters[CommentTypeCount] = {'T', 'A', 'F', 'V', 'M'};
    QString text;
    for (int i = 0; i < CommentTypeCount; ++i)
        if (AItem.Comments().IsTypes()[size_t(i)] > 0)
            text += QLatin1Char(letters[i]);
    return text;
}

// The stroke colour of the whole document: set on the root element, whose children inherit it.
QByteArray DraftSvgWithStroke(const QByteArray &ASource, quint32 AColor)
{
    QString text = QString::fromUtf8(ASource);
    // Matches the opening root tag alone, up to its first closing bracket; a source without one is
    // returned unchanged.
    static const QRegularExpression root(QStringLiteral("<svg\\b[^>]*>"));
    const QRegularExpressionMatch m = root.match(text);
    if (!m.hasMatch())
        return ASource;
    QString tag = m.captured(0);
    // The old attribute has to go, because a tag with two stroke attributes is not well-formed
    // XML. The leading space and the equals sign in the pattern keep stroke-width and similar
    // attributes in place.
    static const QRegularExpression stroke(QStringLiteral("\\sstroke\\s*=\\s*(\"[^\"]*\"|'[^']*')"));
    tag.remove(stroke);
    // HexRgb drops the alpha, so the icon's stroke is opaque whatever the alpha of AColor.
    const QString colour = QColor::fromRgba(AColor).name(QColor::HexRgb);
    // Position 4 is just behind "<svg". A child element with a stroke of its own keeps it, since
    // only inherited values change.
    tag.insert(4, QStringLiteral(" stroke=\"%1\"").arg(colour));
    text.replace(m.capturedStart(0), m.capturedLength(0), tag);
    return text.toUtf8();
}

} // namespace

// ---- icons -------------------------------------------------------------------------------------

TDraftIcon::TDraftIcon(TDraftModelCustomPainter *AOwner, double AWidth, double AHeight)
    : FOwner(AOwner), FWidth(AWidth), FHeight(AHeight)
{
}

TDraftIcon::~TDraftIcon() = default;

// FWidth and FHeight are the box on entry and the fitted size on success. The icon is marked empty
// first, so a failure at any step leaves it empty and Draw refuses it.
bool TDraftIcon::Load(const QString &AFileName)
{
    FIsEmpty = true;
    double w = 0, h = 0;
    if (AFileName.isEmpty() || !QFileInfo::exists(AFileName) || !LoadPicture(AFileName, w, h) || w <= 0 ||
        h <= 0)
        return false;
    // Fits by width first, then by height if that is too tall. In a 128 by 128 box a 100 by 200
    // picture gives c = 256, so the width becomes 100 * 128 / 200 = 64 and the height stays 128; a
    // 200 by 100 picture gives 128 by 64.
    const double c = FWidth * h / w;
    if (c > FHeight)
        FWidth = w * FHeight / h;
    else
        FHeight = c;
    FIsEmpty = false;
    return true;
}

// AElScale changes the size but not the centre, which is placed with the picture scale alone, so
// an icon grows around its place on the plan. Drawing and hit testing both use this rectangle.
QRectF TDraftIcon::ClipRect(const QPointF &APos, double AElScale) const
{
    const double w = FOwner->ScaleValue(FWidth, AElScale);
    const double h = FOwner->ScaleValue(FHeight, AElScale);
    const QPointF c = FOwner->ScalePoint(CenterPoint(APos), 1);
    return {c.x() - w / 2, c.y() - h / 2, w, h};
}

TDraftSVGIcon::TDraftSVGIcon(TDraftModelCustomPainter *AOwner, double AWidth, double AHeight)
    : TDraftIcon(AOwner, AWidth, AHeight)
{
}

TDraftSVGIcon::~TDraftSVGIcon() = default;

bool TDraftSVGIcon::LoadPicture(const QString &AFileName, double &AWidth, double &AHeight)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    FSource = file.readAll();
    // The cached renderers were built from the previous source and would go on drawing the old
    // picture.
    FRenderers.clear();
    QSvgRenderer renderer(FSource);
    if (!renderer.isValid())
        return false;
    const QSizeF size = renderer.viewBoxF().size();
    AWidth = size.width();
    AHeight = size.height();
    return true;
}

// The colour is part of the SVG text, so each colour needs a renderer parsed from its own
// recoloured copy; it is kept in FRenderers, and later draws in that colour skip the parsing.
bool TDraftSVGIcon::Draw(QPainter &APainter, const QPointF &APos, quint32 AColor, double AElScale)
{
    if (IsEmpty())
        return false;
    std::unique_ptr<QSvgRenderer> &renderer = FRenderers[AColor];
    if (!renderer)
        renderer = std::make_unique<QSvgRenderer>(DraftSvgWithStroke(FSource, AColor));
    renderer->render(&APainter, ClipRect(APos, AElScale));
    return true;
}

// The position of a name in the list is the index GetDraftIcon looks up by ItemTypeIndex: for
// itOpening 0 is opening.svg and 1 is window.svg. The first name is also the fallback. Kinds
// without an icon give an empty list.
QStringList DraftIconFileNames(TDraftItemType AItemType)
{
    switch (AItemType) {
    case itMan:
        return {QStringLiteral("man.svg")};
    case itRoom:
        return {QStringLiteral("listroom.svg")};
    case itHeight:
        return {QStringLiteral("height.svg")};
    case itStair:
        return {QStringLiteral("stair.svg")};
    case itDoor:
        return {QStringLiteral("door.svg")};
    case itOpening:
        return {QStringLiteral("opening.svg"), QStringLiteral("window.svg")};
    case itOffensive:
        return {QStringLiteral("offensive.svg")};
    case itCommentary:
        return {QStringLiteral("commentary.svg")};
    case itEvacuation:
        return {QStringLiteral("evacuation.svg")};
    case itObstruction:
        return {QStringLiteral("obstruction.svg")};
    default:
        return {};
    }
}

// A file in the svg folder under AExeDir takes precedence over the built-in resource of the same
// name. The resource path is returned without a check; Load makes that check.
QString DraftIconPath(const QString &AExeDir, const QString &AName)
{
    if (!AExeDir.isEmpty()) {
        const QString own = AExeDir + QStringLiteral("/svg/") + AName;
        if (QFileInfo::exists(own))
            return own;
    }
    return QStringLiteral(":/svg/") + AName;
}

// ---- geometry ------------------------------------------------------------------------------------

bool DraftPointNearSegment(const QPointF &P, const QPointF &A, const QPointF &E, double ATol)
{
    // A segment of zero length has no direction and is never hit.
    if (A == E)
        return false;
    // Points outside the segment's bounding box widened by ATol are rejected first; without this
    // the tests below would accept points on the line's extension far beyond its ends.
    if (P.x() < std::min(A.x(), E.x()) - ATol || P.x() > std::max(A.x(), E.x()) + ATol ||
        P.y() < std::min(A.y(), E.y()) - ATol || P.y() > std::max(A.y(), E.y()) + ATol)
        return false;
    // The gap is measured along y and then along x, and either may be within ATol, because on a
    // steep segment the gap along y is large even close by. For (0,0)-(10,100), the point (7,50)
    // and tolerance 3, qy = 70 is 20 away, but qx = 5 is 2 away, so it is a hit. The two
    // conditions also keep vertical and horizontal segments from dividing by zero.
    if (A.x() != E.x()) {
        const double qy = (E.y() - A.y()) / (E.x() - A.x()) * (P.x() - A.x()) + A.y();
        if (std::abs(P.y() - qy) <= ATol)
            return true;
    }
    if (A.y() != E.y()) {
        const double qx = (E.x() - A.x()) / (E.y() - A.y()) * (P.y() - A.y()) + A.x();
        if (std::abs(P.x() - qx) <= ATol)
            return true;
    }
    return false;
}

bool DraftPointNearPolyline(const QPointF &P, const TFloatPointArray &APoints, bool AClosed, double ATol)
{
    if (APoints.size() < 2)
        return false;
    for (size_t k = 1; k < APoints.size(); ++k)
        if (DraftPointNearSegment(P, APoints[k - 1], APoints[k], ATol))
            return true;
    // The closing side exists from three points on; with two it would be the segment already
    // tested.
    return AClosed && APoints.size() >= 3 && DraftPointNearSegment(P, APoints.front(), APoints.back(), ATol);
}

TDraftModelCustomPainter::TDraftModelCustomPainter(TDraftModel *ADraftModel) : FDraftModel(ADraftModel)
{
    Q_ASSERT_X(ADraftModel != nullptr, "TDraftModelCustomPainter", "Не указана ссылка на модель.");
}

TDraftModelCustomPainter::~TDraftModelCustomPainter() = default;

// Plan point to picture point. With base (100,50) and scale 0.5 the point (300,250) lands on
// (100,100). Positions are passed with AElScale 1; another value would move them towards the base
// point instead of resizing an item.
QPointF TDraftModelCustomPainter::ScalePoint(const QPointF &APoint, double AElScale) const
{
    return (APoint - FBasePoint) * (Scale() * AElScale);
}

QRectF TDraftModelCustomPainter::ScaleRect(const QRectF &ARect, double AElScale) const
{
    return {ScalePoint(ARect.topLeft(), 1),
            QSizeF(ScaleValue(ARect.width(), AElScale), ScaleValue(ARect.height(), AElScale))};
}

QRectF TDraftModelCustomPainter::ScaleRect(const QRect &ARect, double AElScale) const
{
    return ScaleRect(QRectF(ARect), AElScale);
}

// The inverse of ScalePoint at AElScale 1: (100,100) / 0.5 + (100,50) gives (300,250) again.
// Scale() must not be zero.
QPointF TDraftModelCustomPainter::ImageToModel(const QPointF &APoint) const
{
    return APoint / Scale() + FBasePoint;
}

int TDraftModelCustomPainter::GetWidthImage(int AFloorIndex) const
{
    return FDraftModel->Floors().AllowIndex(AFloorIndex) ? FDraftModel->Floors().Items(AFloorIndex)->Width
                                                         : 0;
}

int TDraftModelCustomPainter::GetHeightImage(int AFloorIndex) const
{
    return FDraftModel->Floors().AllowIndex(AFloorIndex) ? FDraftModel->Floors().Items(AFloorIndex)->Height
                                                         : 0;
}

// Largest rectangle with the source's proportions inside the target, kept at the target's top left
// corner. In a 100 by 100 target a 400 by 200 source gives h = 50 and so 100 by 50; a 200 by 400
// source gives h = 200, too tall, so the width becomes 50. An empty source returns the target as
// it is, which also avoids dividing by zero.
QRect TDraftModelCustomPainter::CalcRect(const QRect &ASrcRect, const QRect &ATagRect)
{
    QRect r = ATagRect;
    if (ASrcRect.width() <= 0 || ASrcRect.height() <= 0)
        return r;
    const int h = int(std::nearbyint(double(ATagRect.width()) * ASrcRect.height() / ASrcRect.width()));
    if (ATagRect.height() < h)
        r.setWidth(int(std::nearbyint(double(ATagRect.height()) * ASrcRect.width() / ASrcRect.height())));
    else
        r.setHeight(h);
    return r;
}

// An index out of range or an icon that failed to load falls back to the kind's first icon.
// nullptr means there is nothing to draw as an icon, and SelectItem then tests the item's shape
// instead.
TDraftIcon *TDraftModelCustomPainter::GetDraftIcon(const TDraftItem *ADraftItem) const
{
    const TDraftMultyIcon *icons = ADraftItem != nullptr ? Icons(ADraftItem->ItemType()) : nullptr;
    if (icons == nullptr || icons->Count() == 0)
        return nullptr;
    const int index = ADraftItem->ItemTypeIndex();
    TDraftIcon *icon = index >= 0 && index < icons->Count() ? icons->Items(index) : nullptr;
    if (icon == nullptr || icon->IsEmpty())
        icon = icons->Items(0);
    return icon->IsEmpty() ? nullptr : icon;
}

// Shared by DrawItems and SelectItem, so an item its layers leave out is neither drawn nor hit.
// Without layers every item is accepted.
bool TDraftModelCustomPainter::AcceptsItem(const TDraftItem *AItem) const
{
    return FDraftModel->Layers() == nullptr || FDraftModel->Layers()->InPlace(AItem);
}

// APoint is in picture coordinates. The old selection is dropped first, so a miss leaves nothing
// selected. Where items overlap, the first in the floor's list wins.
bool TDraftModelCustomPainter::SelectItem(int AFloorIndex, const QPointF &APoint)
{
    FSelectedItem = nullptr;
    if (!FVisible || !FDraftModel->Floors().AllowIndex(AFloorIndex))
        return false;
    const TDraftFloor *floor = FDraftModel->Floors().Items(AFloorIndex);
    const double e = floor->ElScale();
    for (const auto &item : floor->DraftItems()) {
        if (!AcceptsItem(item.get()))
            continue;
        bool hit = false;
        if (TDraftIcon *icon = GetDraftIcon(item.get()); icon != nullptr && !item->Points.empty()) {
            // Rooms and violations draw their icon shifted; they are hit where they are drawn.
            QPointF pos = item->Points.front();
            if (item->ItemType() == itRoom || item->ItemType() == itOffensive)
                pos.rx() += 32 * e;
            const QRectF r = icon->ClipRect(pos, e);
            // The right and bottom edges are excluded, so icons that touch do not both claim the
            // shared edge.
            hit = APoint.x() >= r.left() && APoint.x() < r.right() && APoint.y() >= r.top() &&
                  APoint.y() < r.bottom();
        } else
            hit = HitItemShape(item.get(), ImageToModel(APoint), e);
        if (hit) {
            FSelectedItem = item.get();
            return true;
        }
    }
    return false;
}

// Here items can be hit by their icon alone; a painter that draws lines overrides this.
bool TDraftModelCustomPainter::HitItemShape(const TDraftItem *, const QPointF &, double) const
{
    return false;
}

// ---- drawing -------------------------------------------------------------------------------------

bool TDraftModelPainter::DrawLayout(QImage *AImage, int AFloorIndex)
{
    if (FDraftModel->TempPathProj().isEmpty() || !FDraftModel->Floors().AllowIndex(AFloorIndex))
        return false;
    const TDraftFloor *floor = FDraftModel->Floors().Items(AFloorIndex);
    if (floor->LayoutSrc.isEmpty())
        return false;
    const QString path = QDir::cleanPath(FDraftModel->TempPathProj() + floor->LayoutSrc);
    // The decoded picture is kept while the path stays the same, so a file rewritten under the
    // same name is not read again here. After a failed load FLayoutSrc still names the earlier
    // picture, which FLayoutImg still holds.
    if (path != FLayoutSrc) {
        if (!QFileInfo::exists(path) || !LoadLayoutImage(path))
            return false;
    }
    FLayoutSrc = path;
    // Without a target image the call just loads the picture.
    if (AImage == nullptr)
        return true;
    return StretchLayout(*AImage, floor->Width, floor->Height);
}

bool TDraftModelPainter::LoadLayoutImage(const QString &AFileName)
{
    // The program's one picture reader: the file's and the picture's sizes checked before the
    // points are decoded, any depth read.
    QImage image;
    QString reason;
    if (!LoadBackImage(AFileName, image, &reason)) {
        // Reported once per file; the floor is then drawn without its picture.
        if (!FBadLayouts.contains(AFileName)) {
            // Noted before the message is shown, so a redraw while it is open does not report the
            // file again. The set silences the message only; the file is still tried at the next
            // draw.
            FBadLayouts.insert(AFileName);
            const QString text = QStringLiteral("Не удалось прочитать подложку этажа \"%1\": %2")
                                     .arg(QFileInfo(AFileName).fileName(), reason);
            UserPrompts().Message(nullptr, TPromptIcon::Warning, QStringLiteral("Черновик"), text);
        }
        return false;
    }
    // Converted once at loading to the format QPainter composes fastest, rather than at every
    // draw.
    FLayoutImg = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return true;
}

// The picture is fitted into the floor's own width and height from the top left corner, not into
// the size of AImage.
bool TDraftModelPainter::StretchLayout(QImage &AImage, int AWidth, int AHeight)
{
    if (FLayoutImg.isNull())
        return false;
    QPainter p(&AImage);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(CalcRect(FLayoutImg.rect(), QRect(0, 0, AWidth, AHeight)), FLayoutImg);
    return true;
}

bool TDraftModelPainter::LoadIcons(const QString &AExeDir, TDraftItemType AItemType, TDraftMultyIcon &AIcons)
{
    AIcons.Clear();
    const QStringList names = DraftIconFileNames(AItemType);
    for (const QString &name : names) {
        auto icon = std::make_unique<TDraftSVGIcon>(this, DraftIconBox, DraftIconBox);
        icon->Load(DraftIconPath(AExeDir, name));
        // Added even when loading failed, because leaving it out would shift the later icons away
        // from their ItemTypeIndex.
        AIcons.Add(std::move(icon));
    }
    // A kind without icon names counts as loaded, so DrawItem goes on to draw its lines. Testing
    // for that first also keeps Items(0) from being asked of an empty list.
    return names.isEmpty() || !AIcons.Items(0)->IsEmpty();
}

bool TDraftModelPainter::DrawItem(QImage &AImage, TDraftItem *ADraftItem, double AElScale)
{
    if (ADraftItem == nullptr || ADraftItem->ItemType() == TDraftItemType::itNone)
        return false;
    std::unique_ptr<TDraftMultyIcon> &icons = FDraftIcons[size_t(ADraftItem->ItemType())];
    if (!icons) {
        // Loaded once: a kind whose icon is missing is not looked up again.
        icons = std::make_unique<TDraftMultyIcon>();
        if (!LoadIcons(ProgramFolderPath(), ADraftItem->ItemType(), *icons))
            return false;
    }
    return DrawItemKind(AImage, ADraftItem, AElScale, GetDraftIcon(ADraftItem));
}

// Later items are painted over earlier ones. Returns true once at least one item has drawn
// something.
bool TDraftModelPainter::DrawItems(QImage &AImage, int AFloorIndex)
{
    if (!FVisible || !FDraftModel->Floors().AllowIndex(AFloorIndex))
        return false;
    TDraftFloor *floor = FDraftModel->Floors().Items(AFloorIndex);
    bool drawn = false;
    for (const auto &item : floor->DraftItems())
        if (AcceptsItem(item.get()) && DrawItem(AImage, item.get(), floor->ElScale()))
            drawn = true;
    return drawn;
}

// Draws AText in a box whose top left corner is APos plus ADelta. APos is a plan point placed by
// the picture scale, while ADelta is scaled by AElScale too, so the gap to an icon grows with the
// icon.
void TDraftModelPainter::DrawTextLabel(QPainter &APainter, const QString &AText, const QPointF &ADelta,
                                       const QPointF &APos, double AElScale, quint32 AColor)
{
    if (AText.isEmpty())
        return;
    const QSizeF box = DraftLabelBox(AText);
    const double k = Scale() * AElScale;
    const QPointF topLeft = ScalePoint(APos, 1) + ADelta * k;
    const QFont font = DraftDrawFont();
    // Starts the text slightly left of the box to take up part of the leading space added to it
    // below.
    const double x = -0.3 * QFontMetricsF(DraftMeasureFont()).horizontalAdvance(QStringLiteral("П"));
    APainter.save();
    APainter.translate(topLeft);
    APainter.scale(k, k);
    // Set after the scaling, so the clip box is in the label's own units, the same ones
    // DraftLabelBox measures in.
    APainter.setClipRect(QRectF(QPointF(), box));
    APainter.setFont(font);
    APainter.setPen(QColor::fromRgba(AColor));
    APainter.drawText(QPointF(x, 0.9 * box.height()), QLatin1Char(' ') + AText + QLatin1Char(' '));
    APainter.restore();
}

// Places the label beside the middle of the segment: to the right of a vertical one, centred above
// a horizontal one, and above a slanted one, moved sideways so that the line does not run through
// it.
void TDraftModelPainter::DrawSegmentLabel(QPainter &APainter, const QString &AText, const QPointF &AFrom,
                                          const QPointF &ATo, double AElScale, quint32 AColor)
{
    if (AText.isEmpty())
        return;
    const QPointF m = (AFrom + ATo) / 2;
    const QSizeF box = DraftLabelBox(AText);
    const double w = box.width(), h = box.height();
    const double dx = AFrom.x() - ATo.x(), dy = AFrom.y() - ATo.y();
    QPointF delta;
    if (dx == 0)
        delta = {20, -h / 2};
    else if (dy == 0)
        delta = {-w / 2, -h - 20};
    else {
        // The label's bottom is 20 above the midpoint, and this keeps its near corner 20 to the
        // side of the line at that height. For (0,0)-(200,100) a = 20 * 2 - 20 = 20: the line is
        // at -40 there and the label starts at -20. The limit of w / 2 centres the label on nearly
        // flat lines, which joins up with the horizontal case.
        const double a = 20 * std::abs(dx / dy) - 20;
        delta =
            dx * dy > 0 ? QPointF(-std::min(a, w / 2), -h - 20) : QPointF(std::min(a, w / 2) - w, -h - 20);
    }
    DrawTextLabel(APainter, AText, delta, m, AElScale, AColor);
}

// The arrow spans ADelta to ADelta + L along its axis in all four directions, so turning it round
// does not move it. The head takes 7 of that length, so L has to be greater than 7.
void TDraftModelPainter::DrawArrow(QPainter &APainter, TArrowDirection ADirection, double L,
                                   const QPointF &ADelta, const QPointF &APos, double AElScale)
{
    const double dx = ADelta.x(), dy = ADelta.y();
    std::vector<QPointF> v;
    switch (ADirection) {
    case drLeft:
        v = {{dx, dy},         {dx + 7, dy + 6}, {dx + 7, dy + 2}, {dx + L, dy + 2},
             {dx + L, dy - 2}, {dx + 7, dy - 2}, {dx + 7, dy - 6}};
        break;
    case drRight:
        v = {{dx, dy + 2},         {dx + L - 7, dy + 2}, {dx + L - 7, dy + 6}, {dx + L, dy},
             {dx + L - 7, dy - 6}, {dx + L - 7, dy - 2}, {dx, dy - 2}};
        break;
    case drDown:
        v = {{dx + 2, dy},         {dx + 2, dy + L - 7}, {dx + 6, dy + L - 7}, {dx, dy + L},
             {dx - 6, dy + L - 7}, {dx - 2, dy + L - 7}, {dx - 2, dy}};
        break;
    case drUp:
        v = {{dx, dy},         {dx + 6, dy + 7}, {dx + 2, dy + 7}, {dx + 2, dy + L},
             {dx - 2, dy + L}, {dx - 2, dy + 7}, {dx - 6, dy + 7}};
        break;
    }
    const QPointF origin = ScalePoint(APos, 1);
    const double k = Scale() * AElScale;
    QPolygonF poly;
    for (const QPointF &p : v)
        poly << origin + p * k;
    APainter.setBrush(QColor::fromRgba(DraftLime));
    APainter.setPen(QPen(QColor::fromRgba(DraftBlack), ScaleValue(1, AElScale)));
    APainter.drawPolygon(poly);
}

// AAt is already in picture coordinates.
void TDraftModelPainter::DrawDot(QPainter &APainter, const QPointF &AAt, double AElScale, quint32 AFill,
                                 quint32 AOutline, double AOutlineWidth)
{
    const double r = ScaleValue(10, AElScale);
    // Takes enough corners to keep the polygon within about an eighth of a pixel of the circle: r
    // = 10 gives acos(10 / 10.125) = 0.157 and so 19 corners. Very small dots would come out below
    // three, the least a polygon needs.
    const int n = std::max(3, int(std::numbers::pi / std::acos(r / (r + 0.125))));
    QPolygonF poly;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        poly << AAt + QPointF(r * std::cos(a), r * std::sin(a));
    }
    APainter.setBrush(QColor::fromRgba(AFill));
    APainter.setPen(QPen(QColor::fromRgba(AOutline), AOutlineWidth));
    APainter.drawPolygon(poly);
}

void TDraftModelPainter::DrawLines(QPainter &APainter, const TDraftItem &AItem, double AElScale)
{
    const TDraftItemType kind = AItem.ItemType();
    QPolygonF q;
    // The shift is added before scaling, in plan units; HitItemShape takes the same amount off
    // again.
    for (const QPointF &p : AItem.Points)
        q << ScalePoint(p + QPointF(DraftLineShift, DraftLineShift), 1);
    if (q.isEmpty())
        return;
    const quint32 colour = DraftItemArgb(AItem) | 0xFF000000u;
    QPen pen(QColor::fromRgba(colour), ScaleValue(20, AElScale), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(4);
    if (kind == itGreenDottedLine || kind == itGreyDottedLine) {
        // Dashes keep their length whatever the icon scale: S * 25 on the picture.
        const double unit = pen.widthF() > 0 ? pen.widthF() : 1;
        // Qt counts dashes in pen widths, so the wanted length is divided by the width: at Scale()
        // 1 with a pen 10 wide, 25 / 10 = 2.5 widths, which is 25 pixels.
        pen.setDashPattern({Scale() * 25 / unit, Scale() * 25 / unit});
    }
    APainter.setBrush(Qt::NoBrush);
    APainter.setPen(pen);
    // The outline is closed here, and HitItemShape has to treat the same kind as closed.
    if (kind == itObstruction)
        APainter.drawPolygon(q);
    else
        APainter.drawPolyline(q);
    // A negative colour is taken as 0, black, to match what DraftItemArgb gives for the line
    // itself.
    const quint32 contrast = ColorToArgb(ContrastTextColor(AItem.Color < 0 ? 0 : AItem.Color));
    if (kind == itSize) {
        for (int i = 0; i < std::min<int>(2, int(q.size())); ++i)
            DrawDot(APainter, q[i], AElScale, colour, DraftBlack, ScaleValue(1, AElScale));
    } else
        for (const QPointF &p : q)
            DrawDot(APainter, p, AElScale, colour, contrast, 1);
    if ((kind == itBlackDottedLine || kind == itSize) && AItem.Points.size() >= 2) {
        const auto *comment = dynamic_cast<const TDraftItemComment *>(&AItem);
        if (comment != nullptr) {
            // DrawSegmentLabel scales plan points itself, so it gets the shifted plan points and
            // not those in q, which are already scaled.
            const QPointF shift(DraftLineShift, DraftLineShift);
            DrawSegmentLabel(APainter, comment->Comment, AItem.Points[0] + shift, AItem.Points[1] + shift,
                             AElScale, colour);
        }
    }
}

// Draws the icon, if there is one, then what belongs to the kind. The casts below rely on
// ItemType() telling the item's real class. Kinds marked by an icon place their extras relative to
// it and skip them without one, while line kinds are drawn either way.
bool TDraftModelPainter::DrawItemKind(QImage &AImage, TDraftItem *AItem, double AElScale, TDraftIcon *AIcon)
{
    if (AItem->Points.empty())
        return false;
    QPainter p(&AImage);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF p0 = AItem->Points.front();
    bool drawn = false;
    if (AIcon != nullptr) {
        QPointF pos = p0;
        // SelectItem moves the same two kinds by the same amount; the two places must change
        // together.
        if (AItem->ItemType() == itRoom || AItem->ItemType() == itOffensive)
            pos.rx() += 32 * AElScale;
        AIcon->Draw(p, pos, DraftItemArgb(*AItem), AElScale);
        DrawTextLabel(p, DraftCommentLetters(*AItem), QPointF(-AIcon->Width() / 2, AIcon->Height() / 2 + 5),
                      AIcon->CenterPoint(pos), AElScale, DraftRed);
        drawn = true;
    }
    const double bw = AIcon != nullptr ? AIcon->Width() : 0, bh = AIcon != nullptr ? AIcon->Height() : 0;
    const QPointF c = AIcon != nullptr ? AIcon->CenterPoint(p0) : p0;
    switch (AItem->ItemType()) {
    case itMan:
        if (AIcon != nullptr) {
            const auto *man = static_cast<const TDraftItemMan *>(AItem);
            DrawTextLabel(p, QString::number(man->Count), {bw / 2 + 8, -20}, c, AElScale, DraftLime);
            if (!man->Staff)
                DrawTextLabel(p, QStringLiteral("П"), {-bw / 2 - 42, -20}, c, AElScale, DraftLime);
        }
        break;
    case itHeight:
        if (AIcon != nullptr) {
            const auto *height = static_cast<const TDraftItemHeight *>(AItem);
            QString text = QString::number(height->Height, 'f', 2);
            // Trailing zeros go, then the point: 2.50 becomes 2.5 and 3.00 becomes 3. The loop
            // stops once the point is gone, so 10.00 ends as 10 and not as 1.
            while (text.contains(QLatin1Char('.')) &&
                   (text.endsWith(QLatin1Char('0')) || text.endsWith(QLatin1Char('.'))))
                text.chop(1);
            DrawTextLabel(p, text, {bw / 2 - 22, -20}, c, AElScale, DraftLime);
        }
        break;
    case itStair:
        if (AIcon != nullptr)
            DrawArrow(p, static_cast<const TDraftItemStair *>(AItem)->Up ? drUp : drDown, 30,
                      {bw / 2 + 15, -bh / 2 + 30}, c, AElScale);
        break;
    case itDoor:
        if (AIcon != nullptr) {
            const TArrowDirection d = static_cast<const TDraftItemDoor *>(AItem)->Direction;
            DrawArrow(p, d, 25, d == drDown || d == drUp ? QPointF(0, -45) : QPointF(0, -30), c, AElScale);
        }
        break;
    case itSize:
    case itGreenDottedLine:
    case itGreyDottedLine:
    case itBlackDottedLine:
    case itObstruction:
        DrawLines(p, *AItem, AElScale);
        drawn = true;
        break;
    default:
        break;
    }
    return drawn;
}

// ---- the plan viewer's painter -----------------------------------------------------------------

TDraftModelGr32Painter::TDraftModelGr32Painter(TDraftModel *ADraftModel, IPlanScene *AScene)
    : TDraftModelPainter(ADraftModel), FScene(AScene)
{
    Q_ASSERT(AScene != nullptr);
}

TDraftModelGr32Painter::~TDraftModelGr32Painter() = default;

bool TDraftModelGr32Painter::HasFloor(int AFloorIndex) const
{
    return FDraftModel->Floors().AllowIndex(AFloorIndex);
}

// Redraws the items picture for the visible part of the plan. The scale comes first because the
// picture's size depends on it, and the base point has to be set before DrawItems. Scale, base
// point and FViewOrigin stay in force afterwards for SelectItem.
void TDraftModelGr32Painter::DrawFloor(int AFloorIndex, const QPoint &ALocation, double AScale)
{
    SetScale(AScale);
    const QRect view = FScene->ControlToBitmapViewportRect(0);
    // Rounded up so that a part of a pixel at the edge is covered, and at least 1 so that the
    // image is never null.
    const QSize size(std::max(1, int(std::ceil(view.width() * Scale()))),
                     std::max(1, int(std::ceil(view.height() * Scale()))));
    if (FItemsLayer.Image.size() != size)
        FItemsLayer.Resize(size);
    FItemsLayer.Image.fill(Qt::transparent);
    FItemsLayer.Location = QRectF(view);
    FItemsLayer.Visible = Visible();
    FViewOrigin = view.topLeft();
    // Picture point (0,0) is the view's corner. With the corner at (10,20) and ALocation (50,0)
    // the base is (-40,20), so at scale 1 the plan's origin lands on (40,-20), which is ALocation
    // as seen from that corner.
    SetBasePoint(QPointF(view.topLeft() - ALocation));
    DrawItems(FItemsLayer.Image, AFloorIndex);
    FScene->Layers().BringToFront(&FItemsLayer);
    FScene->LayersChanged();
}

void TDraftModelGr32Painter::ClearItems()
{
    if (!FItemsLayer.Image.isNull())
        FItemsLayer.Image.fill(Qt::transparent);
    FScene->LayersChanged();
}

// With the view origin at (10,20) and scale 2 the point (15,30) becomes (10,20) on the picture.
// Both values are those of the last DrawFloor.
bool TDraftModelGr32Painter::SelectItem(const QPoint &APos, int AFloorIndex)
{
    // The viewer gives plan points; the hit test works on the items picture.
    return TDraftModelCustomPainter::SelectItem(AFloorIndex, (QPointF(APos) - FViewOrigin) * Scale());
}

bool TDraftModelGr32Painter::DblClick(const QPoint &APos, int AFloorIndex)
{
    return SelectItem(APos, AFloorIndex) && ViewItemProp();
}

// Returns true for a selected item even when no handler is set.
bool TDraftModelGr32Painter::ViewItemProp()
{
    if (!Visible() || FSelectedItem == nullptr)
        return false;
    if (OnViewItemProp)
        OnViewItemProp(FSelectedItem);
    return true;
}

// Shows or hides the picture as it was last drawn. DrawItems draws nothing while hidden, so a
// floor drawn in that state needs DrawFloor again after it is shown.
bool TDraftModelGr32Painter::CanSetVisible(bool AValue)
{
    FItemsLayer.Visible = AValue;
    FScene->LayersChanged();
    return true;
}

// APoint is a plan point. The points are stored unshifted, so the point is moved back by the
// drawing shift instead. An item with a single point has no line to hit.
bool TDraftModelPainter::HitItemShape(const TDraftItem *AItem, const QPointF &APoint, double AElScale) const
{
    if (AItem->Points.size() < 2)
        return false;
    return DraftPointNearPolyline(APoint - QPointF(DraftLineShift, DraftLineShift), AItem->Points,
                                  AItem->ItemType() == itObstruction, ScaleValue(10, AElScale));
}

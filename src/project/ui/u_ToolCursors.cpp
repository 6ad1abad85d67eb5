/*
 * Draws the mouse cursors of the network tools at run time and hands them out by name or by tool
 * slot. ToolCursor turns a slot into a name through TFireModel and passes it to LoadToolCursor,
 * which has the pixmap drawn on the first request and takes it from a cache after that. Each
 * pixmap is the common arrow with a coloured sign at its lower right.
 */
#include "project/ui/u_ToolCursors.h"

#include "project/u_UnionModel.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

constexpr int CursorSize = 32;

// The arrow all tool cursors share; its tip is the hot spot.
void DrawArrow(QPainter &APainter)
{
    QPainterPath arrow;
    arrow.moveTo(1, 1);
    arrow.lineTo(1, 17);
    arrow.lineTo(5, 13);
    arrow.lineTo(8, 20);
    arrow.lineTo(10, 19);
    arrow.lineTo(7, 12);
    arrow.lineTo(12, 12);
    arrow.closeSubpath();
    APainter.setPen(QPen(Qt::white, 1));
    APainter.setBrush(Qt::black);
    APainter.drawPath(arrow);
}

QPixmap DrawCursor(const QString &AName)
{
    QPixmap pixmap(CursorSize, CursorSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    DrawArrow(p);
    // The sign covers pixels 16 to 29, which leaves room for the pen's width inside the 32-pixel
    // square.
    const QRect sign(16, 16, 14, 14);
    p.setPen(QPen(Qt::black, 2));
    if (AName == QLatin1String("vhod")) {
        // Entry: a green node.
        p.setBrush(QColor(0, 160, 0));
        p.drawEllipse(sign);
    } else if (AName == QLatin1String("vihod")) {
        // Exit: a red node.
        p.setBrush(QColor(210, 0, 0));
        p.drawEllipse(sign);
    } else if (AName == QLatin1String("uzel")) {
        // Ordinary node: a blue node.
        p.setBrush(QColor(0, 90, 220));
        p.drawEllipse(sign);
    } else if (AName == QLatin1String("line")) {
        // Segment: two dots joined.
        p.setBrush(Qt::black);
        p.drawLine(sign.bottomLeft(), sign.topRight());
        p.drawEllipse(QRect(sign.left() - 2, sign.bottom() - 2, 5, 5));
        p.drawEllipse(QRect(sign.right() - 2, sign.top() - 2, 5, 5));
    } else {
        // Delete: a red cross.
        p.setPen(QPen(QColor(210, 0, 0), 3));
        p.drawLine(sign.topLeft(), sign.bottomRight());
        p.drawLine(sign.bottomLeft(), sign.topRight());
    }
    return pixmap;
}

} // namespace

bool LoadToolCursor(const QString &AName, QCursor &ACursor)
{
    static const QStringList names = {QStringLiteral("vhod"), QStringLiteral("vihod"), QStringLiteral("uzel"),
                                      QStringLiteral("line"), QStringLiteral("del")};
    // Unknown names must stop here: DrawCursor's last branch would draw the delete cross for them.
    if (!names.contains(AName))
        return false;
    // Filled on demand, as a QPixmap needs the running GUI application.
    static QHash<QString, QPixmap> cache;
    auto it = cache.find(AName);
    if (it == cache.end())
        it = cache.insert(AName, DrawCursor(AName));
    // The hot spot (1, 1) is the first point of DrawArrow's path; move both together.
    ACursor = QCursor(it.value(), 1, 1);
    return true;
}

QCursor ToolCursor(int ASlot)
{
    QCursor cursor(Qt::ArrowCursor);
    // A failed load leaves the cursor untouched, so the standard arrow remains.
    if (ASlot > 0)
        LoadToolCursor(TFireModel::ToolCursorName(ASlot), cursor);
    return cursor;
}

/*
 * Draws a centimetre ruler aligned with the editor's text and turns marker drags into paragraph
 * indents. Indents are kept in points, and marker positions are worked out from them and from the
 * editor's margin and scroll position whenever needed. During a drag the pressed marker takes its
 * position from FPos instead: press fills it, move changes it, and release converts it back to
 * points, stores the indents and emits indentsChanged.
 */
#include "report/ui/RtfRuler.h"

#include <QFrame>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>

namespace {

// The editor is taken at 96 pixels per inch: points to pixels and back, truncated.
int RulerPx(int APoints)
{
    // Multiplying before the integer division keeps the fraction until the end: 10 points give 40
    // / 3 = 13 pixels.
    return APoints * 4 / 3;
}

int RulerPt(int APixels)
{
    return APixels * 3 / 4;
}

} // namespace

TRtfRuler::TRtfRuler(QTextEdit *AEditor, QWidget *AParent) : QWidget(AParent), FEditor(AEditor)
{
    setFixedHeight(26);
    setMouseTracking(false);
    // The guide is a child of the viewport, so it lies over the text, uses viewport coordinates
    // and is deleted with it.
    auto *guide = new QFrame(FEditor->viewport());
    guide->setFrameShape(QFrame::VLine);
    guide->setFrameShadow(QFrame::Plain);
    guide->setLineWidth(1);
    guide->setStyleSheet(QStringLiteral("color: gray; border-left: 1px dotted gray;"));
    guide->hide();
    FGuide = guide;
}

QSize TRtfRuler::sizeHint() const
{
    return {400, 26};
}

int TRtfRuler::TextLeft() const
{
    // The text starts one document margin in, shifted left by the scroll offset. Going through
    // global coordinates keeps the result right wherever the ruler and viewport sit in the window.
    const int margin = int(FEditor->document()->documentMargin());
    const QPoint p(margin - FEditor->horizontalScrollBar()->value(), 0);
    return mapFromGlobal(FEditor->viewport()->mapToGlobal(p)).x();
}

int TRtfRuler::TextRight() const
{
    const int margin = int(FEditor->document()->documentMargin());
    const QPoint p(FEditor->viewport()->width() - margin - FEditor->horizontalScrollBar()->value(), 0);
    return mapFromGlobal(FEditor->viewport()->mapToGlobal(p)).x();
}

void TRtfRuler::SetIndents(int ALeft, int AFirst, int ARight)
{
    FLeft = ALeft;
    FFirst = AFirst;
    FRight = ARight;
    // During a drag the new values are still stored, but the repaint is left to the mouse
    // handlers.
    if (FDragging == mkNone)
        update();
}

// Indent positions mark a marker's centre, hence the half width taken off. With the text at x =
// 10, Left 36 and First -18, the first-line marker is at 10 + 24 - 4 = 30.
int TRtfRuler::MarkerX(TMarker AMarker) const
{
    if (FDragging == AMarker)
        return FPos[AMarker];
    switch (AMarker) {
    case mkFirst:
        return TextLeft() + RulerPx(FLeft + FFirst) - MarkerWidth / 2;
    case mkLeft:
        return TextLeft() + RulerPx(FLeft) - MarkerWidth / 2;
    case mkRight:
        return TextRight() - RulerPx(FRight) - MarkerWidth / 2;
    default:
        return 0;
    }
}

QRect TRtfRuler::MarkerRect(TMarker AMarker) const
{
    // The first-line marker hangs at the top, pointing down; the other two stand at the bottom,
    // pointing up.
    const int y = AMarker == mkFirst ? 2 : height() - 10;
    return {MarkerX(AMarker), y, MarkerWidth, 8};
}

void TRtfRuler::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    const int left = TextLeft();
    const int right = TextRight();
    p.fillRect(QRect(QPoint(left, 6), QPoint(right, height() - 7)), palette().color(QPalette::Base));
    p.setPen(palette().color(QPalette::WindowText));
    // A tick every quarter of a centimetre, numbers at whole ones.
    const double perCm = 96.0 / 2.54;
    // Each x is computed from i rather than by adding a rounded step, so errors do not pile up: a
    // quarter is about 9.45 pixels, and the fourth tick falls at 37, not 36. Half-centimetre ticks
    // are drawn longer.
    for (int i = 1; left + i * perCm / 4 < right; ++i) {
        const int x = left + int(i * perCm / 4);
        if (i % 4 == 0)
            p.drawText(QRect(x - 10, 6, 20, height() - 12), Qt::AlignCenter, QString::number(i / 4));
        else
            p.drawLine(x, height() / 2 - (i % 2 ? 1 : 3), x, height() / 2 + (i % 2 ? 1 : 3));
    }
    p.setBrush(palette().color(QPalette::Button));
    for (TMarker m : {mkFirst, mkLeft, mkRight}) {
        const QRect r = MarkerRect(m);
        QPolygon shape;
        if (m == mkFirst)
            shape << r.topLeft() << r.topRight() << QPoint(r.center().x(), r.bottom());
        else
            shape << r.bottomLeft() << r.bottomRight() << QPoint(r.center().x(), r.top());
        p.drawPolygon(shape);
    }
}

void TRtfRuler::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint at = e->position().toPoint();
    // The left marker lies under the first-line one at a zero hanging indent: the lower half
    // picks the left one.
    for (TMarker m : {mkLeft, mkRight, mkFirst}) {
        // The area that can be grabbed is slightly larger than the marker drawn.
        if (!MarkerRect(m).adjusted(-1, -2, 1, 2).contains(at))
            continue;
        // FPos must be filled before FDragging is set, since MarkerX then answers from FPos. The
        // offset keeps the marker from jumping to the pointer.
        FPos[m] = MarkerX(m);
        FDragOfs = at.x() - FPos[m];
        FDragging = m;
        MoveGuide();
        FGuide->show();
        return;
    }
}

void TRtfRuler::mouseMoveEvent(QMouseEvent *e)
{
    if (FDragging == mkNone)
        return;
    // The inner max keeps the upper bound from dropping below 0 on a very narrow ruler, as
    // std::clamp requires.
    FPos[FDragging] = std::clamp(int(e->position().x()) - FDragOfs, 0, std::max(0, width() - MarkerWidth));
    MoveGuide();
    update();
}

void TRtfRuler::mouseReleaseEvent(QMouseEvent *e)
{
    if (FDragging == mkNone || e->button() != Qt::LeftButton)
        return;
    const TMarker m = FDragging;
    const int centre = FPos[m] + MarkerWidth / 2;
    // The drag ends before SetIndents is called, so that it repaints and the marker is placed from
    // its indent again.
    FDragging = mkNone;
    FGuide->hide();
    int left = FLeft;
    int first = FFirst;
    int right = FRight;
    const int firstLine = FLeft + FFirst;
    switch (m) {
    // First is relative to Left: dropped at 20 points with Left at 36, it becomes -16.
    case mkFirst:
        // The first line moves alone: the other lines stay where they are.
        first = std::max(0, RulerPt(centre - TextLeft())) - left;
        break;
    // The first line keeps its place, so First absorbs the change. With Left 36 and First -18 it
    // starts at 18; moving Left to 54 makes First 18 - 54 = -36.
    case mkLeft:
        left = std::max(0, RulerPt(centre - TextLeft()));
        first = firstLine - left;
        break;
    case mkRight:
        right = std::max(0, RulerPt(TextRight() - centre));
        break;
    default:
        break;
    }
    // The ruler's own values are updated before listeners hear of the change.
    SetIndents(left, first, right);
    emit indentsChanged(left, first, right);
}

void TRtfRuler::MoveGuide()
{
    const int centre = FPos[FDragging] + MarkerWidth / 2;
    const int x = FEditor->viewport()->mapFromGlobal(mapToGlobal(QPoint(centre, 0))).x();
    FGuide->setGeometry(x, 0, 1, FEditor->viewport()->height());
    // Keeps the line above any other child widgets of the viewport.
    FGuide->raise();
}

#include "shell/u_ActionIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <functional>
#include <map>

namespace {
const QColor kInk(40, 40, 40);
const QColor kBlue(33, 99, 186);
const QColor kGreen(38, 150, 60);
const QColor kRed(205, 40, 40);
const QColor kYellow(240, 200, 60);
const QColor kRoom(180, 210, 240);
const QColor kPaper(250, 250, 250);

using TDraw = std::function<void(QPainter &)>;

QPen Pen(const QColor &c, double w = 1.2)
{
    QPen p(c, w);
    p.setJoinStyle(Qt::RoundJoin);
    p.setCapStyle(Qt::RoundCap);
    return p;
}

void Page(QPainter &p)
{
    p.setPen(Pen(kInk));
    p.setBrush(kPaper);
    p.drawPolygon(QPolygonF({{3, 1.5}, {10, 1.5}, {13, 4.5}, {13, 14.5}, {3, 14.5}}));
}

void Folder(QPainter &p)
{
    p.setPen(Pen(QColor(150, 110, 30)));
    p.setBrush(kYellow);
    p.drawPolygon(QPolygonF({{1.5, 4}, {6, 4}, {7.5, 5.5}, {14.5, 5.5}, {14.5, 13.5}, {1.5, 13.5}}));
}

void Floppy(QPainter &p, const QColor &c)
{
    p.setPen(Pen(kInk));
    p.setBrush(c);
    p.drawRect(QRectF(2, 2, 12, 12));
    p.setBrush(kPaper);
    p.drawRect(QRectF(4.5, 2, 7, 4.5));
    p.setBrush(QColor(90, 90, 90));
    p.drawRect(QRectF(4.5, 9, 7, 5));
}

void Arrow(QPainter &p, bool left)
{
    p.setPen(Pen(kBlue, 2));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    if (left) {
        path.moveTo(4, 7);
        path.cubicTo(7, 3, 13, 4, 13, 10);
        p.drawPath(path);
        p.drawPolyline(QPolygonF({{3, 3}, {3.5, 7.5}, {8, 7.5}}));
    } else {
        path.moveTo(12, 7);
        path.cubicTo(9, 3, 3, 4, 3, 10);
        p.drawPath(path);
        p.drawPolyline(QPolygonF({{13, 3}, {12.5, 7.5}, {8, 7.5}}));
    }
}

void Letters(QPainter &p, const QString &text, const QColor &back)
{
    p.setPen(Pen(back.darker(140), 1));
    p.setBrush(back);
    p.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
    QFont f = p.font();
    f.setPixelSize(text.size() > 1 ? 8 : 11);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, text);
}

void Magnifier(QPainter &p, const QString &sign)
{
    p.setPen(Pen(kInk, 1.5));
    p.setBrush(kPaper);
    p.drawEllipse(QPointF(6.5, 6.5), 4.5, 4.5);
    p.setPen(Pen(kInk, 2.5));
    p.drawLine(QPointF(10, 10), QPointF(14.5, 14.5));
    p.setPen(Pen(kBlue, 1.5));
    if (sign == QLatin1String("+") || sign == QLatin1String("-"))
        p.drawLine(QPointF(4.5, 6.5), QPointF(8.5, 6.5));
    if (sign == QLatin1String("+"))
        p.drawLine(QPointF(6.5, 4.5), QPointF(6.5, 8.5));
    if (sign == QLatin1String("1"))
        p.drawLine(QPointF(6.5, 4.2), QPointF(6.5, 8.8));
}

void RoomRect(QPainter &p, bool poly, const QColor &fill, const QColor &edge)
{
    p.setPen(Pen(edge, 1.3));
    p.setBrush(fill);
    if (poly)
        p.drawPolygon(QPolygonF({{2, 2}, {9, 2}, {9, 7}, {14, 7}, {14, 14}, {2, 14}}));
    else
        p.drawRect(QRectF(2, 3, 12, 10));
}

void Floor(QPainter &p, const QColor &mark, const QString &sign)
{
    p.setPen(Pen(kInk));
    p.setBrush(kRoom);
    p.drawPolygon(QPolygonF({{1, 10}, {8, 7}, {15, 10}, {8, 13}}));
    p.setBrush(kRoom.lighter(110));
    p.drawPolygon(QPolygonF({{1, 6}, {8, 3}, {15, 6}, {8, 9}}));
    if (!sign.isEmpty()) {
        p.setPen(Pen(mark, 2));
        p.drawLine(QPointF(10, 13), QPointF(15, 13));
        if (sign == QLatin1String("+"))
            p.drawLine(QPointF(12.5, 10.5), QPointF(12.5, 15.5));
    }
}

void Picture(QPainter &p)
{
    p.setPen(Pen(kInk));
    p.setBrush(QColor(200, 230, 255));
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    p.drawPolygon(QPolygonF({{2, 13}, {7, 7}, {10, 10}, {12, 8}, {14, 13}}));
    p.setBrush(kYellow);
    p.drawEllipse(QPointF(11, 5.5), 1.6, 1.6);
}

void Badge(QPainter &p, const QColor &c, const QString &sign)
{
    p.setPen(Pen(Qt::white, 0.8));
    p.setBrush(c);
    p.drawEllipse(QPointF(12, 12), 3.6, 3.6);
    p.setPen(Pen(Qt::white, 1.4));
    p.drawLine(QPointF(10.2, 12), QPointF(13.8, 12));
    if (sign == QLatin1String("+"))
        p.drawLine(QPointF(12, 10.2), QPointF(12, 13.8));
    if (sign == QLatin1String("x")) {
        p.drawLine(QPointF(10.5, 10.5), QPointF(13.5, 13.5));
        p.drawLine(QPointF(10.5, 13.5), QPointF(13.5, 10.5));
    }
}

void Node(QPainter &p, const QColor &c, const QString &letter)
{
    p.setPen(Pen(c.darker(150), 1.2));
    p.setBrush(c);
    p.drawEllipse(QPointF(8, 8), 6, 6);
    if (!letter.isEmpty()) {
        QFont f = p.font();
        f.setPixelSize(9);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, letter);
    }
}

void Play(QPainter &p, const QColor &c)
{
    p.setPen(Pen(c.darker(150)));
    p.setBrush(c);
    p.drawPolygon(QPolygonF({{4, 2}, {14, 8}, {4, 14}}));
}

const std::map<QString, TDraw> &Painters()
{
    static const std::map<QString, TDraw> m = {
        {"new", [](QPainter &p) { Page(p); }},
        {"open", [](QPainter &p) { Folder(p); }},
        {"save", [](QPainter &p) { Floppy(p, kBlue); }},
        {"saveas", [](QPainter &p) { Floppy(p, kGreen); }},
        {"quit",
         [](QPainter &p) {
             p.setPen(Pen(kInk));
             p.setBrush(QColor(160, 110, 70));
             p.drawRect(QRectF(3, 1.5, 8, 13));
             p.setPen(Pen(kRed, 2));
             p.drawLine(QPointF(9, 8), QPointF(15, 8));
             p.drawPolyline(QPolygonF({{12.5, 5.5}, {15, 8}, {12.5, 10.5}}));
         }},
        {"cursor",
         [](QPainter &p) {
             p.setPen(Pen(kInk, 1));
             p.setBrush(Qt::white);
             p.drawPolygon(QPolygonF({{4, 1}, {4, 13}, {7, 10}, {9.5, 15}, {11.5, 14}, {9, 9.5}, {13, 9.5}}));
         }},
        {"copy",
         [](QPainter &p) {
             p.setPen(Pen(kInk));
             p.setBrush(kPaper);
             p.drawRect(QRectF(1.5, 1.5, 8, 10));
             p.drawRect(QRectF(6.5, 4.5, 8, 10));
         }},
        {"cut",
         [](QPainter &p) {
             p.setPen(Pen(kInk, 1.3));
             p.drawLine(QPointF(4, 1), QPointF(11, 10));
             p.drawLine(QPointF(12, 1), QPointF(5, 10));
             p.setBrush(Qt::NoBrush);
             p.setPen(Pen(kRed, 1.5));
             p.drawEllipse(QPointF(4, 12), 2.5, 2.5);
             p.drawEllipse(QPointF(12, 12), 2.5, 2.5);
         }},
        {"paste",
         [](QPainter &p) {
             p.setPen(Pen(QColor(120, 80, 30)));
             p.setBrush(QColor(210, 160, 90));
             p.drawRect(QRectF(2, 2.5, 10, 12));
             p.setPen(Pen(kInk));
             p.setBrush(kPaper);
             p.drawRect(QRectF(7, 6.5, 7.5, 8.5));
         }},
        {"undo", [](QPainter &p) { Arrow(p, true); }},
        {"redo", [](QPainter &p) { Arrow(p, false); }},
        {"selectall",
         [](QPainter &p) {
             QPen pen = Pen(kBlue, 1.2);
             pen.setStyle(Qt::DashLine);
             p.setPen(pen);
             p.setBrush(QColor(33, 99, 186, 50));
             p.drawRect(QRectF(2, 2, 12, 12));
         }},
        {"delete",
         [](QPainter &p) {
             p.setPen(Pen(kRed, 2.5));
             p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
             p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
         }},
        {"deletetool",
         [](QPainter &p) {
             RoomRect(p, false, kRoom, kBlue);
             Badge(p, kRed, QStringLiteral("x"));
         }},
        {"props",
         [](QPainter &p) {
             Page(p);
             p.setPen(Pen(kBlue));
             for (double y : {5.5, 8.0, 10.5})
                 p.drawLine(QPointF(5, y), QPointF(11, y));
         }},
        {"viewall",
         [](QPainter &p) {
             RoomRect(p, false, kRoom, kBlue);
             p.setPen(Pen(kGreen, 1.6));
             p.drawLine(QPointF(4, 11), QPointF(12, 5));
             p.setBrush(kGreen);
             p.drawEllipse(QPointF(4, 11), 1.6, 1.6);
             p.drawEllipse(QPointF(12, 5), 1.6, 1.6);
         }},
        {"viewfire",
         [](QPainter &p) {
             RoomRect(p, true, kRoom, kBlue);
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(240, 110, 30));
             p.drawEllipse(QPointF(6, 10), 2.8, 2.8);
         }},
        {"viewevac",
         [](QPainter &p) {
             p.setPen(Pen(kGreen, 1.6));
             p.drawPolyline(QPolygonF({{3, 13}, {8, 8}, {13, 3}}));
             p.drawLine(QPointF(8, 8), QPointF(13, 13));
             p.setBrush(kGreen);
             for (QPointF c : {QPointF(3, 13), QPointF(8, 8), QPointF(13, 3), QPointF(13, 13)})
                 p.drawEllipse(c, 1.8, 1.8);
         }},
        {"zoomin", [](QPainter &p) { Magnifier(p, QStringLiteral("+")); }},
        {"zoomout", [](QPainter &p) { Magnifier(p, QStringLiteral("-")); }},
        {"zoom1", [](QPainter &p) { Magnifier(p, QStringLiteral("1")); }},
        {"flooradd", [](QPainter &p) { Floor(p, kGreen, QStringLiteral("+")); }},
        {"floordel", [](QPainter &p) { Floor(p, kRed, QStringLiteral("-")); }},
        {"flooredit", [](QPainter &p) { Floor(p, kBlue, QString()); }},
        {"image", [](QPainter &p) { Picture(p); }},
        {"imagechange",
         [](QPainter &p) {
             Picture(p);
             Badge(p, kBlue, QString());
         }},
        {"imagedel",
         [](QPainter &p) {
             Picture(p);
             Badge(p, kRed, QStringLiteral("x"));
         }},
        {"imageedit",
         [](QPainter &p) {
             Picture(p);
             p.setPen(Pen(kInk, 2));
             p.drawLine(QPointF(9, 14), QPointF(15, 8));
         }},
        {"imagemove",
         [](QPainter &p) {
             Picture(p);
             p.setPen(Pen(kRed, 1.5));
             p.drawLine(QPointF(8, 4), QPointF(8, 12));
             p.drawLine(QPointF(4, 8), QPointF(12, 8));
         }},
        {"exportfloor",
         [](QPainter &p) {
             Picture(p);
             Badge(p, kGreen, QString());
         }},
        {"exportall",
         [](QPainter &p) {
             Floor(p, kGreen, QString());
             Badge(p, kGreen, QString());
         }},
        {"settings",
         [](QPainter &p) {
             p.setPen(Pen(kInk, 3));
             for (int i = 0; i < 4; ++i) {
                 p.save();
                 p.translate(8, 8);
                 p.rotate(45.0 * i);
                 p.drawLine(QPointF(-6, 0), QPointF(6, 0));
                 p.restore();
             }
             p.setPen(Pen(kInk, 1));
             p.setBrush(QColor(170, 170, 170));
             p.drawEllipse(QPointF(8, 8), 4.5, 4.5);
             p.setBrush(Qt::white);
             p.drawEllipse(QPointF(8, 8), 1.8, 1.8);
         }},
        {"help", [](QPainter &p) { Letters(p, QStringLiteral("?"), kBlue); }},
        {"video", [](QPainter &p) { Play(p, kRed); }},
        {"about", [](QPainter &p) { Letters(p, QStringLiteral("i"), kBlue); }},
        {"move",
         [](QPainter &p) {
             p.setPen(Pen(kInk, 1.5));
             p.drawLine(QPointF(8, 1.5), QPointF(8, 14.5));
             p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
         }},
        {"roomrect", [](QPainter &p) { RoomRect(p, false, kRoom, kBlue); }},
        {"roompoly", [](QPainter &p) { RoomRect(p, true, kRoom, kBlue); }},
        {"doorrect",
         [](QPainter &p) {
             p.setPen(Pen(kInk));
             p.drawLine(QPointF(1, 8), QPointF(15, 8));
             p.setPen(Pen(kRed.darker(110), 1));
             p.setBrush(kRed);
             p.drawRect(QRectF(5, 5.5, 6, 5));
         }},
        {"doorpoly",
         [](QPainter &p) {
             p.setPen(Pen(kInk));
             p.drawLine(QPointF(1, 8), QPointF(15, 8));
             p.setPen(Pen(kRed.darker(110), 1));
             p.setBrush(kRed);
             p.drawPolygon(QPolygonF({{4, 5}, {11, 6}, {12, 11}, {5, 10.5}}));
         }},
        {"windowrect",
         [](QPainter &p) {
             p.setPen(Pen(kInk));
             p.drawLine(QPointF(1, 8), QPointF(15, 8));
             p.setPen(Pen(kBlue, 1));
             p.setBrush(QColor(160, 220, 250));
             p.drawRect(QRectF(4.5, 5.5, 7, 5));
             p.drawLine(QPointF(8, 5.5), QPointF(8, 10.5));
         }},
        {"windowpoly",
         [](QPainter &p) {
             p.setPen(Pen(kInk));
             p.drawLine(QPointF(1, 8), QPointF(15, 8));
             p.setPen(Pen(kBlue, 1));
             p.setBrush(QColor(160, 220, 250));
             p.drawPolygon(QPolygonF({{4, 5}, {11, 6}, {12, 11}, {5, 10.5}}));
         }},
        {"calcpoint",
         [](QPainter &p) {
             p.setPen(Pen(kBlue, 1.3));
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QPointF(8, 8), 5, 5);
             p.drawLine(QPointF(8, 1), QPointF(8, 15));
             p.drawLine(QPointF(1, 8), QPointF(15, 8));
         }},
        {"union",
         [](QPainter &p) {
             p.setPen(Pen(kBlue));
             p.setBrush(kRoom);
             p.drawRect(QRectF(1.5, 3, 7, 10));
             p.drawRect(QRectF(8.5, 3, 6, 10));
             Badge(p, kGreen, QStringLiteral("+"));
         }},
        {"ununion",
         [](QPainter &p) {
             p.setPen(Pen(kBlue));
             p.setBrush(kRoom);
             p.drawRect(QRectF(1.5, 3, 6, 10));
             p.drawRect(QRectF(9, 3, 5.5, 10));
             Badge(p, kRed, QString());
         }},
        {"renum", [](QPainter &p) { Letters(p, QStringLiteral("12"), kBlue); }},
        {"entrance", [](QPainter &p) { Node(p, kGreen, QStringLiteral("В")); }},
        {"node", [](QPainter &p) { Node(p, kBlue, QString()); }},
        {"exit", [](QPainter &p) { Node(p, kRed, QStringLiteral("В")); }},
        {"line",
         [](QPainter &p) {
             p.setPen(Pen(kGreen, 2));
             p.drawLine(QPointF(3, 13), QPointF(13, 3));
             p.setBrush(kBlue);
             p.setPen(Pen(kBlue.darker(150), 1));
             p.drawEllipse(QPointF(3, 13), 2, 2);
             p.drawEllipse(QPointF(13, 3), 2, 2);
         }},
        {"length",
         [](QPainter &p) {
             p.setPen(Pen(kInk, 1.2));
             p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
             p.drawLine(QPointF(1.5, 5), QPointF(1.5, 11));
             p.drawLine(QPointF(14.5, 5), QPointF(14.5, 11));
             p.setPen(Pen(kGreen, 2));
             p.drawLine(QPointF(4, 12.5), QPointF(12, 12.5));
         }},
        {"width",
         [](QPainter &p) {
             p.setPen(Pen(kInk, 1.2));
             p.drawLine(QPointF(8, 1.5), QPointF(8, 14.5));
             p.drawLine(QPointF(5, 1.5), QPointF(11, 1.5));
             p.drawLine(QPointF(5, 14.5), QPointF(11, 14.5));
             p.setPen(Pen(kGreen, 2));
             p.drawLine(QPointF(12.5, 4), QPointF(12.5, 12));
         }},
        {"calcevac", [](QPainter &p) { Play(p, kGreen); }},
        {"calcfire", [](QPainter &p) { Play(p, QColor(240, 110, 30)); }},
        {"calcall",
         [](QPainter &p) {
             Play(p, QColor(240, 110, 30));
             Badge(p, kBlue, QStringLiteral("+"));
         }},
        {"calcism", [](QPainter &p) { Play(p, kBlue); }},
        {"projectparams", [](QPainter &p) { Letters(p, QStringLiteral("П"), QColor(110, 110, 160)); }},
        {"attach",
         [](QPainter &p) {
             p.setPen(Pen(kInk, 1.4));
             p.setBrush(Qt::NoBrush);
             p.drawRoundedRect(QRectF(5, 1.5, 6, 13), 3, 3);
             p.drawLine(QPointF(8, 4), QPointF(8, 11));
         }},
        {"scenadd",
         [](QPainter &p) {
             Page(p);
             Badge(p, kGreen, QStringLiteral("+"));
         }},
        {"scendel",
         [](QPainter &p) {
             Page(p);
             Badge(p, kRed, QStringLiteral("x"));
         }},
        {"up",
         [](QPainter &p) {
             p.setPen(Pen(kBlue.darker(130)));
             p.setBrush(kBlue);
             p.drawPolygon(QPolygonF({{8, 2}, {14, 9}, {10.5, 9}, {10.5, 14}, {5.5, 14}, {5.5, 9}, {2, 9}}));
         }},
        {"down",
         [](QPainter &p) {
             p.setPen(Pen(kBlue.darker(130)));
             p.setBrush(kBlue);
             p.drawPolygon(QPolygonF({{8, 14}, {14, 7}, {10.5, 7}, {10.5, 2}, {5.5, 2}, {5.5, 7}, {2, 7}}));
         }},
        {"dict",
         [](QPainter &p) {
             p.setPen(Pen(kInk));
             p.setBrush(QColor(120, 60, 40));
             p.drawRect(QRectF(3, 1.5, 10, 13));
             p.setPen(Pen(kYellow, 1));
             p.drawLine(QPointF(5.5, 5), QPointF(10.5, 5));
         }},
        {"person",
         [](QPainter &p) {
             p.setPen(Qt::NoPen);
             p.setBrush(kBlue);
             p.drawEllipse(QPointF(8, 4), 2.6, 2.6);
             p.drawRoundedRect(QRectF(4, 7.5, 8, 7.5), 2.5, 2.5);
         }},
        {"group",
         [](QPainter &p) {
             p.setPen(Qt::NoPen);
             for (double x : {4.5, 11.5}) {
                 p.setBrush(kBlue.lighter(130));
                 p.drawEllipse(QPointF(x, 4.5), 2.2, 2.2);
                 p.drawRoundedRect(QRectF(x - 3, 7.5, 6, 7), 2, 2);
             }
         }},
        {"safe", [](QPainter &p) { RoomRect(p, false, QColor(170, 230, 170), kGreen); }},
        {"borderpoly", [](QPainter &p) { RoomRect(p, true, Qt::transparent, kInk); }},
        {"borderrect", [](QPainter &p) { RoomRect(p, false, Qt::transparent, kInk); }},
        {"obstaclepoly", [](QPainter &p) { RoomRect(p, true, QColor(120, 120, 120), kInk); }},
        {"obstaclerect", [](QPainter &p) { RoomRect(p, false, QColor(120, 120, 120), kInk); }},
        {"stair",
         [](QPainter &p) {
             p.setPen(Pen(kInk, 1.3));
             p.drawPolyline(QPolygonF({{1.5, 14},
                                       {1.5, 11},
                                       {5, 11},
                                       {5, 7.5},
                                       {8.5, 7.5},
                                       {8.5, 4},
                                       {12, 4},
                                       {12, 1.5},
                                       {14.5, 1.5}}));
         }},
        {"ramp",
         [](QPainter &p) {
             p.setPen(Pen(kInk, 1.3));
             p.setBrush(QColor(200, 200, 200));
             p.drawPolygon(QPolygonF({{1.5, 14}, {14.5, 14}, {14.5, 4}}));
         }},
        {"landingpoly", [](QPainter &p) { RoomRect(p, true, QColor(230, 210, 160), QColor(150, 110, 30)); }},
        {"landingrect", [](QPainter &p) { RoomRect(p, false, QColor(230, 210, 160), QColor(150, 110, 30)); }},
        {"inspector",
         [](QPainter &p) {
             p.setPen(Pen(kRed, 1.5));
             p.setBrush(Qt::NoBrush);
             p.drawRect(QRectF(2, 2, 12, 12));
             p.setBrush(kRed);
             p.drawEllipse(QPointF(8, 8), 2, 2);
         }},
        {"size",
         [](QPainter &p) {
             p.setPen(Pen(kInk, 1.2));
             p.drawLine(QPointF(2, 8), QPointF(14, 8));
             p.drawPolyline(QPolygonF({{4.5, 5.5}, {2, 8}, {4.5, 10.5}}));
             p.drawPolyline(QPolygonF({{11.5, 5.5}, {14, 8}, {11.5, 10.5}}));
         }},
        {"results",
         [](QPainter &p) {
             p.setPen(Pen(kInk, 1));
             p.setBrush(kPaper);
             p.drawRect(QRectF(1.5, 1.5, 13, 13));
             p.setPen(Pen(kRed, 1.4));
             p.drawPolyline(QPolygonF({{3, 12}, {6, 8}, {9, 9}, {13, 3}}));
         }},
        {"report",
         [](QPainter &p) {
             Page(p);
             p.setPen(Pen(kRed, 1.2));
             for (double y : {5.5, 8.0, 10.5, 13.0})
                 p.drawLine(QPointF(5, y), QPointF(11, y));
         }},
        {"incalc",
         [](QPainter &p) {
             p.setPen(Pen(kGreen, 2.2));
             p.drawPolyline(QPolygonF({{2.5, 8.5}, {6.5, 12.5}, {13.5, 3.5}}));
         }},
        {"excalc",
         [](QPainter &p) {
             p.setPen(Pen(kRed, 2.2));
             p.drawLine(QPointF(4, 4), QPointF(12, 12));
             p.drawLine(QPointF(12, 4), QPointF(4, 12));
             p.setPen(Pen(kGreen, 1));
             p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
         }},
        {"direction",
         [](QPainter &p) {
             p.setPen(Pen(kGreen, 1.6));
             p.drawLine(QPointF(2, 5), QPointF(13, 5));
             p.drawPolyline(QPolygonF({{10, 2.5}, {13, 5}, {10, 7.5}}));
             p.setPen(Pen(kBlue, 1.6));
             p.drawLine(QPointF(3, 11), QPointF(14, 11));
             p.drawPolyline(QPolygonF({{6, 8.5}, {3, 11}, {6, 13.5}}));
         }},
        {"fire",
         [](QPainter &p) {
             p.setPen(Pen(kRed.darker(120), 1));
             p.setBrush(QColor(240, 110, 30));
             QPainterPath path;
             path.moveTo(8, 1);
             path.cubicTo(13, 6, 14, 10, 8, 15);
             path.cubicTo(2, 10, 4, 6, 8, 1);
             p.drawPath(path);
             p.setBrush(kYellow);
             p.setPen(Qt::NoPen);
             p.drawEllipse(QPointF(8, 11), 2.5, 3);
         }},
        {"scale",
         [](QPainter &p) {
             p.setPen(Pen(kInk, 1));
             p.setBrush(kYellow);
             p.save();
             p.translate(8, 8);
             p.rotate(-35);
             p.drawRect(QRectF(-7.5, -2.5, 15, 5));
             for (int i = -6; i <= 6; i += 2)
                 p.drawLine(QPointF(i, -2.5), QPointF(i, i % 4 == 0 ? 0.5 : -0.8));
             p.restore();
         }},
        {"find", [](QPainter &p) { Magnifier(p, QString()); }},
        {"update",
         [](QPainter &p) {
             p.setPen(Pen(kGreen, 2));
             p.setBrush(Qt::NoBrush);
             p.drawArc(QRectF(2.5, 2.5, 11, 11), 60 * 16, 280 * 16);
             p.drawPolyline(QPolygonF({{13, 1.5}, {12.6, 5.5}, {8.8, 4.6}}));
         }},
    };
    return m;
}
} // namespace

QImage ActionIconImage(const QString &key, int size)
{
    const auto &painters = Painters();
    const auto it = painters.find(key);
    if (key.isEmpty() || it == painters.end())
        return {};
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0);
    it->second(p);
    return img;
}

QImage ProgramIconImage(int size)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0);
    p.setPen(Pen(QColor(120, 20, 20), 0.6));
    p.setBrush(QColor(200, 40, 30));
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 190, 60));
    QPainterPath path;
    path.moveTo(8, 2.5);
    path.cubicTo(12.5, 7, 13, 10, 8, 14);
    path.cubicTo(3, 10, 4.5, 6.5, 8, 2.5);
    p.drawPath(path);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(8, 10.5), 2, 2.5);
    return img;
}

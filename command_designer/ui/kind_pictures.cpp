/*
 * Draws the small pictures for the command kinds in code, so no image files are needed. A table
 * links each key to a drawing routine; the lookup prepares a transparent pixmap and a painter with
 * smooth edges and a thin dark blue pen, then lets the routine paint on it. The routines rely on
 * that pen and set only their own brushes and fonts, apart from one that ends with a pen of its
 * own. All coordinates are fixed for a square of 20 pixels.
 */
#include "command_designer/ui/kind_pictures.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

#include <functional>
#include <utility>

namespace kvl {

namespace {

// Changing this alone enlarges the pixmap but not the drawings, whose coordinates are written out
// as numbers.
constexpr int kSize = 20;
const QColor kInk(0, 0, 96);

// A box with an arrow leaving it. Here as in the other routines, the edges lie on half pixels, so
// a pen one pixel wide fills whole pixels and stays sharp under antialiasing.
void port_out(QPainter& p)
{
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(QRectF(2.5, 5.5, 7, 9));
    p.setBrush(kInk);
    p.drawPolygon(QPolygonF({QPointF(10, 8), QPointF(14, 8), QPointF(14, 5), QPointF(18.5, 10), QPointF(14, 15),
                             QPointF(14, 12), QPointF(10, 12)}));
}

void macro(QPainter& p)
{
    p.setBrush(QColor(255, 250, 220));
    p.drawRect(QRectF(2.5, 2.5, 15, 15));
    p.setBrush(QColor(0, 128, 0));
    p.drawPolygon(QPolygonF({QPointF(7, 6), QPointF(14, 10), QPointF(7, 14)}));
}

void email(QPainter& p)
{
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 5.5, 15, 10));
    // A polyline is not filled, so the flap of the envelope leaves the white below it untouched.
    p.drawPolyline(QPolygonF({QPointF(2.5, 5.5), QPointF(10, 11.5), QPointF(17.5, 5.5)}));
}

void if_then(QPainter& p)
{
    p.setBrush(QColor(255, 220, 120));
    p.drawPolygon(QPolygonF({QPointF(10, 2.5), QPointF(17.5, 10), QPointF(10, 17.5), QPointF(2.5, 10)}));
    QFont f(QStringLiteral("DejaVu Sans"));
    // A size in pixels keeps the sign inside the picture at any screen resolution; a size in
    // points would grow with it.
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(0, 0, kSize, kSize), Qt::AlignCenter, QStringLiteral("?"));
}

void wait(QPainter& p)
{
    p.setBrush(QColor(230, 200, 120));
    // The middle point (10, 10) appears twice, so the outline narrows to it and opens again,
    // giving both halves of the hourglass in one polygon.
    p.drawPolygon(QPolygonF({QPointF(5, 2.5), QPointF(15, 2.5), QPointF(10, 10), QPointF(15, 17.5), QPointF(5, 17.5),
                             QPointF(10, 10)}));
    p.drawLine(QPointF(3.5, 2.5), QPointF(16.5, 2.5));
    p.drawLine(QPointF(3.5, 17.5), QPointF(16.5, 17.5));
}

void variable(QPainter& p)
{
    p.setBrush(QColor(220, 235, 255));
    p.drawRect(QRectF(2.5, 4.5, 15, 11));
    QFont f(QStringLiteral("DejaVu Serif"));
    f.setPixelSize(11);
    f.setItalic(true);
    p.setFont(f);
    p.drawText(QRectF(2, 4, 16, 12), Qt::AlignCenter, QStringLiteral("x"));
}

// Shared by the timer and the clock. The centre is (10, 11), half of 15 added to the corner (2.5,
// 3.5); one hand always points up, and the other ends at the given point, which is a position in
// the picture and not an offset from the centre.
void dial(QPainter& p, const QPointF& hand, const QColor& face)
{
    p.setBrush(face);
    p.drawEllipse(QRectF(2.5, 3.5, 15, 15));
    p.drawLine(QPointF(10, 11), QPointF(10, 6.5));
    p.drawLine(QPointF(10, 11), hand);
}

void timer(QPainter& p)
{
    dial(p, QPointF(13.5, 12), QColor(255, 235, 235));
    p.setBrush(kInk);
    // The knob fits into the space above the dial, whose top edge is at 3.5.
    p.drawRect(QRectF(8.5, 0.5, 3, 2));
}

void clock(QPainter& p)
{
    dial(p, QPointF(13.5, 11), Qt::white);
}

void date(QPainter& p)
{
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 3.5, 15, 14));
    p.setBrush(QColor(200, 0, 0));
    // Painted after the sheet, so the red strip covers its upper part.
    p.drawRect(QRectF(2.5, 3.5, 15, 4));
    // Two rows of three dots: x is 6, 10 and 14, y is 11 and 14.5, all below the red strip.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            p.drawPoint(QPointF(6 + 4 * c, 11 + 3.5 * r));
}

void tpanel(QPainter& p)
{
    p.setBrush(QColor(90, 90, 90));
    p.drawRoundedRect(QRectF(1.5, 3.5, 17, 13), 2, 2);
    p.setBrush(QColor(160, 210, 255));
    p.drawRect(QRectF(3.5, 5.5, 9, 9));
    p.setBrush(QColor(255, 200, 0));
    p.drawEllipse(QRectF(14, 6.5, 3, 3));
    p.drawEllipse(QRectF(14, 10.5, 3, 3));
}

void hourmeter(QPainter& p)
{
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 5.5, 17, 9));
    p.drawLine(QPointF(7.5, 5.5), QPointF(7.5, 14.5));
    p.drawLine(QPointF(12.5, 5.5), QPointF(12.5, 14.5));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(7);
    p.setFont(f);
    const char* digits[3] = {"0", "4", "2"};
    // The text boxes start at 1.5, 7 and 12.5, which puts one digit into each of the three windows
    // made by the lines at 7.5 and 12.5.
    for (int i = 0; i < 3; ++i)
        p.drawText(QRectF(1.5 + 5.5 * i, 5.5, 6, 9), Qt::AlignCenter, QString::fromLatin1(digits[i]));
}

void add_str(QPainter& p)
{
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 7.5, 17, 6));
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(4.5 + 4 * i, 7.5), QPointF(4.5 + 4 * i, 13.5));
    // The pen is not set back, which does no harm because every picture gets a new painter. It
    // must come after the strip, or the strip would turn green and thick too.
    p.setPen(QPen(QColor(0, 128, 0), 2));
    p.drawLine(QPointF(14, 1), QPointF(14, 7));
    p.drawLine(QPointF(11, 4), QPointF(17, 4));
}

} // namespace

// The key must match exactly, capitals included. An unknown key gives an empty icon, and each call
// paints anew, as nothing is stored between calls.
QIcon command_kind_picture(const QString& key)
{
    static const std::pair<const char*, void (*)(QPainter&)> kPictures[] = {
        {"PORT_OUT", port_out}, {"MACRO", macro},   {"EMAIL", email},   {"IF_THEN", if_then},
        {"WAIT", wait},         {"VARIABLE", variable}, {"TIMER", timer}, {"CLOCK", clock},
        {"DATE", date},         {"TPANEL", tpanel}, {"HOURMETER", hourmeter}, {"ADD_STR", add_str},
    };
    for (const auto& [name, draw] : kPictures) {
        if (key != QLatin1String(name))
            continue;
        QPixmap pm(kSize, kSize);
        // A new pixmap has undefined contents, so without this the area around the drawing could
        // show stray pixels.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(kInk, 1));
        draw(p);
        return QIcon(pm);
    }
    return {};
}

} // namespace kvl

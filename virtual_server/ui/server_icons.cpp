/*
 * Paints the server window's pictures at run time with QPainter and shows a state as a coloured
 * round widget. An icon is drawn on a transparent pixmap by one branch of a switch and handed back
 * as a QIcon, so nothing is kept between calls. The lamp holds one colour; setting a different one
 * stores it and schedules a repaint, which reads it back.
 */
#include "virtual_server/ui/server_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace kvl {

// Needs a running QGuiApplication, since QPixmap does. The switch has no default, so a new
// enumerator without a case of its own yields a fully transparent icon.
QIcon server_icon(ServerGlyph g, int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Coordinates below are fractions of the side length, so a glyph keeps its proportions at any
    // size. At size 16 the outline is 1.6 pixels wide and box runs from 1.6 to 14.4.
    const qreal s = size;
    const QPen dark(QColor(40, 40, 40), s / 10.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(dark);
    const QRectF box(s * 0.1, s * 0.1, s * 0.8, s * 0.8);
    // Draws a filled disc with one bold character on it. The pen is switched off for the disc and
    // then set to white for the text, so the dark outline pen is gone afterwards. At size 16 the
    // text is int(9.6) = 9 pixels high.
    auto letter = [&](const QString& t, const QColor& bg) {
        p.setBrush(bg);
        p.setPen(Qt::NoPen);
        p.drawEllipse(box);
        QFont f = p.font();
        f.setBold(true);
        f.setPixelSize(int(s * 0.6));
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(box, Qt::AlignCenter, t);
    };
    switch (g) {
    case ServerGlyph::Info: letter(QStringLiteral("i"), QColor(40, 110, 200)); break;
    case ServerGlyph::Error: letter(QStringLiteral("!"), QColor(200, 50, 40)); break;
    case ServerGlyph::Dde: letter(QStringLiteral("D"), QColor(60, 150, 70)); break;
    case ServerGlyph::Tray: letter(QStringLiteral("V"), QColor(30, 90, 160)); break;
    case ServerGlyph::Protocol:
        p.setBrush(Qt::white);
        p.drawRect(box);
        // The heights are 0.3, 0.5 and 0.7 of the side, which at size 16 gives 4.8, 8 and 11.2.
        for (int i = 1; i <= 3; ++i) p.drawLine(QPointF(s * 0.25, s * (0.1 + 0.2 * i)), QPointF(s * 0.75, s * (0.1 + 0.2 * i)));
        break;
    case ServerGlyph::Open:
        p.setBrush(QColor(230, 190, 80));
        p.drawRect(QRectF(s * 0.1, s * 0.3, s * 0.8, s * 0.55));
        p.drawRect(QRectF(s * 0.1, s * 0.2, s * 0.35, s * 0.12));
        break;
    case ServerGlyph::Filter: {
        QPainterPath path;
        path.moveTo(s * 0.1, s * 0.15);
        path.lineTo(s * 0.9, s * 0.15);
        path.lineTo(s * 0.58, s * 0.5);
        path.lineTo(s * 0.58, s * 0.88);
        path.lineTo(s * 0.42, s * 0.78);
        path.lineTo(s * 0.42, s * 0.5);
        path.closeSubpath();
        p.setBrush(QColor(120, 160, 220));
        p.drawPath(path);
        break;
    }
    // Both states share one shape and differ just in the fill of the head.
    case ServerGlyph::TopmostOff:
    case ServerGlyph::TopmostOn:
        p.setBrush(g == ServerGlyph::TopmostOn ? QColor(220, 60, 60) : QColor(200, 200, 200));
        p.drawEllipse(QRectF(s * 0.3, s * 0.1, s * 0.4, s * 0.4));
        p.drawLine(QPointF(s * 0.5, s * 0.5), QPointF(s * 0.5, s * 0.9));
        break;
    case ServerGlyph::Minimize: p.drawLine(QPointF(s * 0.2, s * 0.8), QPointF(s * 0.8, s * 0.8)); break;
    case ServerGlyph::Normal:
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(s * 0.2, s * 0.25, s * 0.6, s * 0.5));
        break;
    case ServerGlyph::End:
        p.drawLine(QPointF(s * 0.2, s * 0.2), QPointF(s * 0.8, s * 0.8));
        p.drawLine(QPointF(s * 0.8, s * 0.2), QPointF(s * 0.2, s * 0.8));
        break;
    case ServerGlyph::Sizer:
        for (int i = 0; i < 3; ++i) p.drawLine(QPointF(s * (0.3 + 0.2 * i), s * 0.15), QPointF(s * (0.3 + 0.2 * i), s * 0.85));
        break;
    case ServerGlyph::Clear:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(s * 0.2, s * 0.1, s * 0.6, s * 0.8));
        p.setPen(QPen(QColor(200, 40, 40), s / 8.0));
        p.drawLine(QPointF(s * 0.15, s * 0.85), QPointF(s * 0.85, s * 0.15));
        break;
    case ServerGlyph::Marker:
        p.setPen(QPen(QColor(40, 40, 40), s / 12.0));
        for (int i = 0; i < 2; ++i) {
            p.drawLine(QPointF(s * (0.35 + 0.3 * i), s * 0.1), QPointF(s * (0.25 + 0.3 * i), s * 0.9));
            p.drawLine(QPointF(s * 0.1, s * (0.35 + 0.3 * i)), QPointF(s * 0.9, s * (0.35 + 0.3 * i)));
        }
        break;
    case ServerGlyph::Search:
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(s * 0.12, s * 0.12, s * 0.5, s * 0.5));
        p.drawLine(QPointF(s * 0.55, s * 0.55), QPointF(s * 0.88, s * 0.88));
        break;
    case ServerGlyph::AddRight: {
        QPainterPath path;
        path.moveTo(s * 0.1, s * 0.35);
        path.lineTo(s * 0.5, s * 0.35);
        path.lineTo(s * 0.5, s * 0.15);
        path.lineTo(s * 0.9, s * 0.5);
        path.lineTo(s * 0.5, s * 0.85);
        path.lineTo(s * 0.5, s * 0.65);
        path.lineTo(s * 0.1, s * 0.65);
        path.closeSubpath();
        p.setBrush(QColor(80, 170, 80));
        p.drawPath(path);
        break;
    }
    }
    // The painter must let go of the pixmap before the pixmap is copied into the icon.
    p.end();
    return QIcon(pm);
}

Lamp::Lamp(QWidget* parent, const QColor& colour)
    : QWidget(parent), colour_(colour)
{
    setFixedSize(12, 12);
}

void Lamp::set_colour(const QColor& c)
{
    // Callers may set the colour on every tick; an unchanged one costs no repaint.
    if (c == colour_) return;
    colour_ = c;
    update();
}

void Lamp::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(colour_);
    // The half pixel inset keeps the one pixel outline inside the widget: a 12 pixel lamp is drawn
    // from 0.5 to 11.5.
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace kvl

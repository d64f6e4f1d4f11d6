#include "designer/core/element_painter.h"

#include "common/utilities.h"
#include "common/vb_number.h"

#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace kvl {

namespace {

// A raised face with a light top-left and a dark bottom-right edge.
void raised(QPainter& p, const QRect& r, const QColor& face)
{
    p.fillRect(r, face);
    p.setPen(face.lighter(150));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(face.darker(170));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

QImage make_button()
{
    QImage img(64, 54, QImage::Format_RGB32);
    QPainter p(&img);
    raised(p, img.rect(), QColor(0xC8, 0xC8, 0xC8));
    raised(p, img.rect().adjusted(1, 1, -1, -1), QColor(0xC8, 0xC8, 0xC8));
    return img;
}

// A track: a frame with a dark groove along its middle.
QImage make_track(bool vertical)
{
    const QSize size = vertical ? QSize(48, 230) : QSize(230, 48);
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    raised(p, img.rect(), QColor(0xA8, 0xA8, 0xA8));
    const QRect groove = vertical ? QRect(18, 8, 12, size.height() - 16) : QRect(8, 18, size.width() - 16, 12);
    p.fillRect(groove, QColor(0x40, 0x40, 0x40));
    return img;
}

// A knob: a blue raised block with a grip line across its middle.
QImage make_knob(bool vertical)
{
    const QSize size = vertical ? QSize(48, 38) : QSize(38, 48);
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    raised(p, img.rect(), QColor(0x3C, 0x5A, 0xA0));
    raised(p, img.rect().adjusted(1, 1, -1, -1), QColor(0x3C, 0x5A, 0xA0));
    p.setPen(QColor(0xE0, 0xE8, 0xF8));
    if (vertical)
        p.drawLine(6, size.height() / 2 - 4, size.width() - 7, size.height() / 2 - 4);
    else
        p.drawLine(size.width() / 2 - 4, 6, size.width() / 2 - 4, size.height() - 7);
    return img;
}

void draw_stretched(QPainter& p, const QRect& target, const QImage& picture)
{
    if (target.width() > 0 && target.height() > 0 && !picture.isNull())
        p.drawImage(target, picture);
}

} // namespace

QImage default_picture(DefaultPicture which)
{
    // Made once; QImage shares the pixels with every copy.
    static const QImage pictures[] = {make_button(), make_track(false), make_knob(false), make_track(true),
                                      make_knob(true)};
    return pictures[int(which)];
}

QImage project_picture(const QString& folder, const QString& file_name)
{
    const QString path = find_file_nocase(folder, file_name);
    if (path.isEmpty())
        return {};
    QImageReader reader(path);
    return reader.read();
}

QColor stored_colour(float colour)
{
    const double v = std::nearbyint(double(colour));
    if (!(v >= 0) || v > 0xFFFFFFFF)
        return QColor(Qt::black);
    return color_from_vb(quint32(v));
}

QRect scaled_pixels(double left, double top, double width, double height, double scale)
{
    const int x1 = twips_to_pixels(left * scale);
    const int y1 = twips_to_pixels(top * scale);
    const int x2 = twips_to_pixels((left + width) * scale);
    const int y2 = twips_to_pixels((top + height) * scale);
    return QRect(x1, y1, x2 - x1, y2 - y1);
}

ElementPainter::ElementPainter(PanelFiles& files, QString folder)
    : files_(files), folder_(std::move(folder))
{
}

void ElementPainter::draw_button(QPainter& p, const TASTE_Typ& b, double scale) const
{
    QImage picture = project_picture(folder_, button_picture(b.ID, b.State == 1 ? 1 : 0));
    if (picture.isNull())
        picture = default_picture(DefaultPicture::Button);
    draw_stretched(p, scaled_pixels(b.Left, b.Top, b.Width, b.Height, scale), picture);
}

void ElementPainter::draw_slider(QPainter& p, const REGLER_Typ& s, double scale) const
{
    if (!s.horizontal() && !s.vertical())
        return;
    const bool vertical = s.vertical();
    QImage track = project_picture(folder_, track_picture(s.ID));
    if (track.isNull())
        track = default_picture(vertical ? DefaultPicture::VerticalTrack : DefaultPicture::HorizontalTrack);
    draw_stretched(p, scaled_pixels(s.Left, s.Top, s.Width, s.Height, scale), track);

    QImage knob = project_picture(folder_, knob_picture(s.ID));
    if (knob.isNull())
        knob = default_picture(vertical ? DefaultPicture::VerticalKnob : DefaultPicture::HorizontalKnob);
    const double width = vertical ? s.Width : s.Width / 6.1;
    const double height = vertical ? s.Height / 6.1 : s.Height;
    draw_stretched(p, scaled_pixels(s.Left, s.Top, width, height, scale), knob);
}

// pass 0: every element; pass 1: sliders and buttons of ZOrder >= 1; pass 2: buttons of ZOrder 0.
void ElementPainter::draw_slot(QPainter& p, const Element_Slot_Typ& slot, double scale, int pass) const
{
    if (!slot.used())
        return;
    if (slot.Kind == QLatin1String("BU")) {
        const auto b = files_.read_button(slot.ID);
        if (!b || b->Deleted != 0)
            return;
        if ((pass == 1 && b->ZOrder < 1) || (pass == 2 && b->ZOrder != 0))
            return;
        draw_button(p, *b, scale);
    } else {
        if (pass == 2)
            return;
        const auto s = files_.read_slider(slot.ID);
        if (!s || s->Deleted != 0)
            return;
        draw_slider(p, *s, scale);
    }
}

void ElementPainter::Backgrd_Paint_Controls(QPainter& p, const SEITE_Typ& page, double scale) const
{
    for (const Element_Slot_Typ& slot : page.Slots)
        draw_slot(p, slot, scale, 0);
}

void ElementPainter::paint_z_order(QPainter& p, const SEITE_Typ& page, double scale) const
{
    for (int pass = 1; pass <= 2; ++pass)
        for (const Element_Slot_Typ& slot : page.Slots)
            draw_slot(p, slot, scale, pass);
}

QImage ElementPainter::page_surface(const SEITE_Typ& page, double scale, QSize size) const
{
    if (size.isEmpty())
        size = scaled_pixels(0, 0, page.Width, page.Height, scale).size();
    QImage surface(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    surface.fill(stored_colour(page.BackColor));
    const QImage picture = project_picture(folder_, page_picture(page.ID));
    if (!picture.isNull()) {
        QPainter p(&surface);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSize own = scale == 1.0 ? picture.size()
                                       : scaled_pixels(0, 0, pixels_to_twips(picture.width()),
                                                       pixels_to_twips(picture.height()), scale)
                                             .size();
        draw_stretched(p, QRect(QPoint(0, 0), own), picture);
    }
    return surface;
}

QImage ElementPainter::background_picture(const SEITE_Typ& page) const
{
    QImage surface = page_surface(page, 1.0);
    QPainter p(&surface);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    Backgrd_Paint_Controls(p, page, 1.0);
    return surface;
}

QImage ElementPainter::popup_picture(const SEITE_Typ& popup, double scale, QSize size) const
{
    QImage canvas = page_surface(popup, scale, size);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    paint_z_order(p, popup, scale);
    return canvas;
}

} // namespace kvl

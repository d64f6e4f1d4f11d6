#include "designer/core/element_pictures.h"
#include "common/picture_file.h"

#include "common/utilities.h"
#include "common/vb_number.h"

#include <QLinearGradient>
#include <QPainter>
#include <array>

namespace kvl {

namespace {

QImage canvas(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(QColor(0xC0, 0xC0, 0xC0));
    return img;
}

// A raised or sunken bevel two pixels wide round the picture.
void bevel(QPainter& p, const QRect& r, bool raised)
{
    const QColor light = raised ? QColor(0xFF, 0xFF, 0xFF) : QColor(0x60, 0x60, 0x60);
    const QColor dark = raised ? QColor(0x60, 0x60, 0x60) : QColor(0xFF, 0xFF, 0xFF);
    for (int i = 0; i < 2; ++i) {
        const QRect e = r.adjusted(i, i, -i - 1, -i - 1);
        p.setPen(light);
        p.drawLine(e.topLeft(), e.topRight());
        p.drawLine(e.topLeft(), e.bottomLeft());
        p.setPen(dark);
        p.drawLine(e.bottomLeft(), e.bottomRight());
        p.drawLine(e.topRight(), e.bottomRight());
    }
}

QImage draw_button(QSize size)
{
    QImage img = canvas(size);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, QColor(0xD8, 0xE4, 0xF4));
    g.setColorAt(1, QColor(0x8C, 0xA8, 0xD0));
    p.fillRect(img.rect(), g);
    bevel(p, img.rect(), true);
    return img;
}

QImage draw_track(QSize size, bool vertical)
{
    QImage img = canvas(size);
    QPainter p(&img);
    p.fillRect(img.rect(), QColor(0xB0, 0xB0, 0xB0));
    bevel(p, img.rect(), false);
    // The groove along the axis.
    const QRect groove = vertical ? QRect(size.width() / 2 - 3, 6, 6, size.height() - 12)
                                  : QRect(6, size.height() / 2 - 3, size.width() - 12, 6);
    p.fillRect(groove, QColor(0x40, 0x40, 0x40));
    p.setPen(QColor(0xFF, 0xFF, 0xFF));
    if (vertical)
        p.drawLine(groove.topRight() + QPoint(1, 0), groove.bottomRight() + QPoint(1, 0));
    else
        p.drawLine(groove.bottomLeft() + QPoint(0, 1), groove.bottomRight() + QPoint(0, 1));
    return img;
}

QImage draw_knob(QSize size, bool vertical)
{
    QImage img = canvas(size);
    QPainter p(&img);
    QLinearGradient g(0, 0, vertical ? 0 : size.width(), vertical ? size.height() : 0);
    g.setColorAt(0, QColor(0x70, 0x90, 0xC8));
    g.setColorAt(1, QColor(0x2C, 0x48, 0x80));
    p.fillRect(img.rect(), g);
    bevel(p, img.rect(), true);
    // A grip line across the axis.
    p.setPen(QColor(0xE0, 0xE8, 0xF8));
    if (vertical)
        p.drawLine(4, size.height() / 2, size.width() - 5, size.height() / 2);
    else
        p.drawLine(size.width() / 2, 4, size.width() / 2, size.height() - 5);
    return img;
}

QSize pixels_of(QSizeF twips)
{
    return QSize(twips_to_pixels(twips.width()), twips_to_pixels(twips.height()));
}

} // namespace

QSizeF default_picture_twips(DefaultPicture which)
{
    switch (which) {
    case DefaultPicture::Button: return QSizeF(975, 810);
    case DefaultPicture::HorizontalTrack: return QSizeF(3450, 720);
    case DefaultPicture::HorizontalKnob: return QSizeF(566, 720);
    case DefaultPicture::VerticalTrack: return QSizeF(720, 3450);
    case DefaultPicture::VerticalKnob: return QSizeF(720, 566);
    }
    return {};
}

QImage default_picture(DefaultPicture which)
{
    static std::array<QImage, 5> cache;
    QImage& img = cache[size_t(which)];
    if (img.isNull()) {
        const QSize size = pixels_of(default_picture_twips(which));
        switch (which) {
        case DefaultPicture::Button: img = draw_button(size); break;
        case DefaultPicture::HorizontalTrack: img = draw_track(size, false); break;
        case DefaultPicture::HorizontalKnob: img = draw_knob(size, false); break;
        case DefaultPicture::VerticalTrack: img = draw_track(size, true); break;
        case DefaultPicture::VerticalKnob: img = draw_knob(size, true); break;
        }
    }
    return img;
}

QImage load_project_picture(const FolderIndex& folder, const QString& name)
{
    const QString path = folder.find(name);
    if (path.isEmpty())
        return {};
    return read_picture_file(path);
}

void draw_stretched(QPainter& p, const QRectF& target, const QImage& picture)
{
    if (picture.isNull() || target.isEmpty())
        return;
    p.drawImage(target, picture);
}

} // namespace kvl

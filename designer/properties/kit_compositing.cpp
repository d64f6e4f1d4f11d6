/*
 * Builds a button picture in stages, each drawn from the stored result of the one before: the
 * scaled base, the taken base, the key picture laid over it, then the text.
 * Bild_transparent_einfuegen does both the scaling and the overlay. ButtonKit keeps one image per
 * stage, so a stage can be redrawn from its input without loading anything again. Going forward
 * through leave_page carries results on; moving or resizing the key picture renews pictDest alone,
 * and the text picture follows at the next text drawing.
 */
#include "designer/properties/kit_compositing.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace kvl {

namespace {

QImage rgb32(const QImage& img)
{
    // Format_RGB32 stores one QRgb per pixel, which lets the drawing loop read scan lines as QRgb
    // arrays.
    return img.format() == QImage::Format_RGB32 ? img : img.convertToFormat(QImage::Format_RGB32);
}

} // namespace

void Bild_transparent_einfuegen(int mode, QImage& dest, int x, int y, int w, int h, const QImage& src, int sx, int sy,
                                int sw, int sh, quint32 key)
{
    // Also guards the arithmetic below: w and h are divisors, and an empty source would give the
    // clamps an upper bound of -1.
    if (dest.isNull() || src.isNull() || w <= 0 || h <= 0 || sw <= 0 || sh <= 0)
        return;
    if (dest.format() != QImage::Format_RGB32)
        dest = dest.convertToFormat(QImage::Format_RGB32);
    // This handle keeps the source pixels alive and unchanged even if dest shares them, because
    // scanLine detaches dest before it is written.
    const QImage source = rgb32(src);
    // The key has red in its low byte and QRgb has blue there, so it is converted first. The top
    // byte is masked off on both sides of the comparison.
    const QRgb transparent = colour_of_value(key).rgb() & 0x00FFFFFF;
    // Clips to dest in target coordinates. With x = -5, w = 20 and a dest 10 wide, i runs from 5
    // to 14 and fills columns 0 to 9, while the scale still follows the full w.
    const int x0 = std::max(0, -x), x1 = std::min(w, dest.width() - x);
    const int y0 = std::max(0, -y), y1 = std::min(h, dest.height() - y);
    for (int j = y0; j < y1; ++j) {
        // Multiplies in 64 bits before dividing: 3 source rows stretched to 6 are read as 0, 0, 1,
        // 1, 2, 2. The clamp repeats the edge row where the source rectangle reaches past the
        // image.
        const int from_y = std::clamp(sy + int(qint64(j) * sh / h), 0, source.height() - 1);
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(from_y));
        auto* out = reinterpret_cast<QRgb*>(dest.scanLine(y + j));
        for (int i = x0; i < x1; ++i) {
            const int from_x = std::clamp(sx + int(qint64(i) * sw / w), 0, source.width() - 1);
            const QRgb p = in[from_x] & 0x00FFFFFF;
            if (mode == 1 && p == transparent)
                continue;
            out[x + i] = 0xFF000000 | p;
        }
    }
}

QColor colour_of_value(quint32 value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

quint32 value_of_colour(const QColor& c)
{
    return quint32(c.red()) | quint32(c.green()) << 8 | quint32(c.blue()) << 16;
}

QString TransColor_to_RGBLabel(qint64 colour)
{
    // Takes the parts off from the top: 1056816 is 16 * 65536 + 32 * 256 + 48 and gives "R:48 G:32
    // B:16". A negative value such as -1 leaves -1 in red, which part raises to 0.
    const qint64 blue = colour / 65536;
    const qint64 green = (colour - blue * 65536) / 256;
    const qint64 red = colour - blue * 65536 - green * 256;
    const auto part = [](qint64 v) { return QString::number(std::clamp<qint64>(v, 0, 255)); };
    return QStringLiteral("R:") + part(red) + QStringLiteral(" G:") + part(green) + QStringLiteral(" B:") + part(blue);
}

QString pixel_size_text(int w, int h)
{
    return QString::number(w) + QStringLiteral(" x ") + QString::number(h) + QStringLiteral(" Pixel");
}

QString position_text(int h, int v)
{
    return QStringLiteral("H:") + QString::number(h) + QStringLiteral(" / V:") + QString::number(v) +
           QStringLiteral(" Pixel");
}

QStringList text_lines(const QString& text)
{
    QStringList lines;
    QString line;
    for (const QChar c : text) {
        if (c == QLatin1Char('\r'))
            continue;
        if (c == QLatin1Char('\n')) {
            lines.append(line);
            line.clear();
            continue;
        }
        line.append(c);
    }
    // "A\n" gives one line, while "A\n\nB" gives three with an empty one in the middle.
    if (!line.isEmpty())
        lines.append(line);
    return lines;
}

bool KitScroll::set(int v)
{
    v = std::clamp(v, 0, max);
    // The unchanged case is reported so that the callers can skip a redraw.
    if (v == value)
        return false;
    value = v;
    return true;
}

void KitScroll::set_max(int m)
{
    // A maximum below 0 would break the clamp in set, so it is held at 0.
    max = std::max(0, m);
    value = std::min(value, max);
}

ButtonKit::ButtonKit()
{
    HScroll4.max = VScroll4.max = kMaxBase;
    HScroll1.max = VScroll1.max = 200;
    HScroll2.max = VScroll2.max = 200;
    HScroll3.max = VScroll3.max = 1000;
    text_font = QFont(QStringLiteral("DejaVu Sans"), 10);
}

// ---- page 1 ----

void ButtonKit::set_base(const QImage& picture)
{
    Orig_Button_Base = rgb32(picture);
    // The values are assigned directly because scaling must run in any case: a new picture of the
    // same size still replaces the old one.
    HScroll4.value = std::min(Orig_Button_Base.width(), kMaxBase);
    VScroll4.value = std::min(Orig_Button_Base.height(), kMaxBase);
    scale_base();
}

bool ButtonKit::original_size_allowed() const
{
    return Orig_Button_Base.width() <= kMaxBase && Orig_Button_Base.height() <= kMaxBase;
}

void ButtonKit::base_original_size()
{
    HScroll4.set(Orig_Button_Base.width());
    VScroll4.set(Orig_Button_Base.height());
    scale_base();
}

void ButtonKit::set_base_width(int w)
{
    if (HScroll4.set(w))
        scale_base();
}

void ButtonKit::set_base_height(int h)
{
    if (VScroll4.set(h))
        scale_base();
}

void ButtonKit::scale_base()
{
    ++scalings_;
    const int w = HScroll4.value, h = VScroll4.value;
    // A zero width or height gives a null image, and taking that as the base brings the maxima of
    // the key and text scroll bars to 0.
    if (w <= 0 || h <= 0) {
        ScaleBase_Pic = QImage();
    } else {
        ScaleBase_Pic = QImage(w, h, QImage::Format_RGB32);
        ScaleBase_Pic.fill(Qt::white);
        Bild_transparent_einfuegen(0, ScaleBase_Pic, 0, 0, w, h, Orig_Button_Base, 0, 0, Orig_Button_Base.width(),
                                   Orig_Button_Base.height(), Transparenzfarbe);
    }
    // The new scaling stays on page 1 until leave_page(0) sees this flag and takes it over.
    Basis_geaendert = 1;
}

void ButtonKit::Basis_uebernehmen()
{
    Picture1 = ScaleBase_Pic;
    const int w = Picture1.width(), h = Picture1.height();
    HScroll1.set_max(w);
    HScroll2.set_max(w);
    VScroll1.set_max(h);
    VScroll2.set_max(h);
    // The key picture starts out covering the whole base: a base of 120 x 80 sets its size to 120
    // x 80. Its position is kept, but set_max pulls it back if it lies beyond the new base.
    HScroll2.value = w;
    VScroll2.value = h;
    HScroll3.set_max(w);
    VScroll3.set_max(h);
    pictDest = Picture1;
}

// ---- page 2 ----

void ButtonKit::set_key_picture(const QImage& picture)
{
    // A null picture leaves the present key picture in place; clear_key_picture is the way to
    // remove it.
    if (!picture.isNull())
        pictSource = rgb32(picture);
}

void ButtonKit::clear_key_picture()
{
    pictSource = QImage();
    Transparenzfarbe = kKeyBackground;
}

void ButtonKit::pick_transparent(QPoint at)
{
    // QImage::valid refuses points outside the picture, and every point of a null one.
    if (!pictSource.valid(at))
        return;
    Transparenzfarbe = value_of_colour(QColor(pictSource.pixel(at)));
    redraw_page3();
}

void ButtonKit::set_transparent_mode(bool on)
{
    Transparent_Mode = on;
    redraw_page3();
}

void ButtonKit::Schluesselbild_einfuegen()
{
    // Paints onto pictDest as it stands, so a clean result needs Picture1 copied there first, as
    // redraw_page3 does. Without a key picture the call returns early and the base stays bare.
    Bild_transparent_einfuegen(Transparent_Mode ? 1 : 0, pictDest, HScroll1.value, VScroll1.value, HScroll2.value,
                               VScroll2.value, pictSource, 0, 0, pictSource.width(), pictSource.height(),
                               Transparenzfarbe);
}

// ---- page 3 ----

void ButtonKit::set_key_x(int v)
{
    if (HScroll1.set(v))
        redraw_page3();
}

void ButtonKit::set_key_y(int v)
{
    if (VScroll1.set(v))
        redraw_page3();
}

void ButtonKit::set_key_width(int v)
{
    if (HScroll2.set(v))
        redraw_page3();
}

void ButtonKit::set_key_height(int v)
{
    if (VScroll2.set(v))
        redraw_page3();
}

void ButtonKit::redraw_page3()
{
    // Starting from the bare base removes the key picture at its former place and size.
    pictDest = Picture1;
    Schluesselbild_einfuegen();
}

// ---- page 4 ----

void ButtonKit::set_text(const QString& text)
{
    Button_Text = text;
    Tastentext_zeichnen();
}

void ButtonKit::set_text_x(int v)
{
    if (HScroll3.set(v))
        Tastentext_zeichnen();
}

void ButtonKit::set_text_y(int v)
{
    if (VScroll3.set(v))
        Tastentext_zeichnen();
}

void ButtonKit::Tastentext_zeichnen()
{
    Picture2 = pictDest;
    printed_.clear();
    const QStringList lines = text_lines(Button_Text);
    const QFontMetrics metrics(text_font);
    int y = VScroll3.value;
    for (const QString& line : lines) {
        // Positions are recorded before the check for a picture, so printed_lines gives the layout
        // even when there is nothing to paint on.
        printed_.append({line, QPoint(HScroll3.value, y)});
        y += metrics.height();
    }
    if (Picture2.isNull() || printed_.isEmpty())
        return;
    QPainter p(&Picture2);
    p.setFont(text_font);
    p.setPen(text_colour);
    if (!text_transparent) {
        p.setBackgroundMode(Qt::OpaqueMode);
        p.setBackground(text_back_colour);
    }
    // drawText expects the baseline while PrintedLine holds the top of the cell, hence the added
    // ascent.
    for (const PrintedLine& l : printed_)
        p.drawText(l.at.x(), l.at.y() + metrics.ascent(), l.text);
}

void ButtonKit::temp_store()
{
    // The copies share pixels only until Picture2 is next changed, so later edits do not reach the
    // stored result.
    Picture3 = Picture2;
    Temp_Pic = Picture3;
}

// ---- steps ----

void ButtonKit::leave_page(int page, bool key_file_selected)
{
    switch (page) {
    case 0:
        // The base is taken only after a change; otherwise passing page 1 again would reset the
        // key picture's size.
        if (Basis_geaendert == 1)
            Basis_uebernehmen();
        Basis_geaendert = 0;
        if (!key_file_selected)
            clear_key_picture();
        break;
    case 1:
        Schluesselbild_einfuegen();
        redraw_page3();
        break;
    case 2:
        Picture2 = pictDest;
        Tastentext_zeichnen();
        break;
    default: break;
    }
}

void ButtonKit::next(bool key_file_selected)
{
    if (Kit_Schritt >= 3)
        return;
    // The page's work uses the step being left, so it must run before Kit_Schritt moves on.
    leave_page(Kit_Schritt, key_file_selected);
    Kit_Schritt = std::min(Kit_Schritt + 1, 3);
}

void ButtonKit::previous()
{
    // Going back does no page work; changes made there are carried over on the way forward.
    Kit_Schritt = std::max(Kit_Schritt - 1, 0);
}

void ButtonKit::to_start()
{
    Kit_Schritt = 0;
}

void ButtonKit::to_end(bool key_file_selected)
{
    // Each page builds on the pictures of the one before, so the order matters. All three run,
    // whichever page is visible.
    for (int page = 0; page < 3; ++page)
        leave_page(page, key_file_selected);
    Kit_Schritt = 3;
}

} // namespace kvl

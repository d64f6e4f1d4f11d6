/*
 * Draws pages and their elements from the stored records, onto a given QPainter or into a new
 * image. Positions are kept in twips and become pixels in scaled_pixels, with the scale applied on
 * the way. page_surface lays down the colour and the page picture, and draw_slot then puts the
 * elements over it. background_picture draws them in one pass in slot order, popup_picture in two
 * passes so that buttons of ZOrder 0 end up on top. Element records are read at each drawing, and
 * a default picture stands in where the project has none.
 */
#include "designer/core/element_painter.h"

#include "common/utilities.h"
#include "common/vb_number.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kvl {

QColor stored_colour(float colour)
{
    const double v = std::nearbyint(double(colour));
    // Written as a negation so that NaN also ends as black. The range has to be checked before the
    // cast, since converting a value outside quint32 is undefined.
    if (!(v >= 0) || v > 0xFFFFFFFF)
        return QColor(Qt::black);
    return color_from_vb(quint32(v));
}

namespace {

// An edge in pixels, held far beyond any page so that the differences of two edges fit an int.
int edge_pixels(double twips)
{
    // Edges at most 2^28 pixels from 0 differ by at most 2^29, which an int holds.
    constexpr double kFar = double(1 << 28) * kTwipsPerPixel;
    // Caught first because std::clamp lets NaN through: its comparisons are false.
    if (std::isnan(twips))
        return 0;
    return twips_to_pixels(std::clamp(twips, -kFar, kFar));
}

} // namespace

// The edges are converted and the size is their difference, so neighbours meet without a gap. An
// element from 1000 with width 500 and one starting at 1500 share the same pixel edge.
QRect scaled_pixels(double left, double top, double width, double height, double scale)
{
    const int x1 = edge_pixels(left * scale);
    const int y1 = edge_pixels(top * scale);
    const int x2 = edge_pixels((left + width) * scale);
    const int y2 = edge_pixels((top + height) * scale);
    return QRect(x1, y1, x2 - x1, y2 - y1);
}

ElementPainter::ElementPainter(PanelFiles& files, QString folder)
    : files_(files), pictures_(std::move(folder))
{
}

namespace {

// A picture of the project as it is drawn over `target`: decoded no larger (nor a picture past
// the largest page), a null image when there is none.
QImage picture_over(const FolderIndex& folder, const QString& name, const QRect& target)
{
    if (target.isEmpty())
        return {};
    PictureRequest r;
    r.shown = target.size().boundedTo(QSize(kMaxGeometryPixels, kMaxGeometryPixels));
    return load_project_picture(folder, name, r).image;
}

} // namespace

void ElementPainter::draw_button(QPainter& p, const TASTE_Typ& b, double scale) const
{
    const QRect target = scaled_pixels(b.Left, b.Top, b.Width, b.Height, scale);
    // Only State 1 shows picture 1; any other value shows picture 0.
    QImage picture = picture_over(pictures_, button_picture(b.ID, b.State == 1 ? 1 : 0), target);
    if (picture.isNull())
        picture = default_picture(DefaultPicture::Button);
    draw_stretched(p, target, picture);
}

void ElementPainter::draw_slider(QPainter& p, const REGLER_Typ& s, double scale) const
{
    if (!s.horizontal() && !s.vertical())
        return;
    const bool vertical = s.vertical();
    const QRect track_at = scaled_pixels(s.Left, s.Top, s.Width, s.Height, scale);
    QImage track = picture_over(pictures_, track_picture(s.ID), track_at);
    if (track.isNull())
        track = default_picture(vertical ? DefaultPicture::VerticalTrack : DefaultPicture::HorizontalTrack);
    draw_stretched(p, track_at, track);

    // The knob is 1/6.1 of the track's length and as broad as the track: a Width of 6100 gives
    // 1000 for a horizontal one. It is drawn at the slider's Left and Top, and Value is not used
    // here.
    const double width = vertical ? s.Width : s.Width / 6.1;
    const double height = vertical ? s.Height / 6.1 : s.Height;
    const QRect knob_at = scaled_pixels(s.Left, s.Top, width, height, scale);
    QImage knob = picture_over(pictures_, knob_picture(s.ID), knob_at);
    if (knob.isNull())
        knob = default_picture(vertical ? DefaultPicture::VerticalKnob : DefaultPicture::HorizontalKnob);
    draw_stretched(p, knob_at, knob);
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
        // ZOrder 1 is drawn in pass 1 and ZOrder 0 waits for pass 2. A negative value is drawn in
        // pass 0 only.
        if ((pass == 1 && b->ZOrder < 1) || (pass == 2 && b->ZOrder != 0))
            return;
        draw_button(p, *b, scale);
    } else {
        // Sliders were drawn in pass 1, so the second pass leaves before reading their records
        // again.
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
    // Slot order holds only within a pass: a button of ZOrder 0 in the first slot still covers a
    // slider in the last.
    for (int pass = 1; pass <= 2; ++pass)
        for (const Element_Slot_Typ& slot : page.Slots)
            draw_slot(p, slot, scale, pass);
}

QImage ElementPainter::page_surface(const SEITE_Typ& page, double scale, QSize size) const
{
    // An empty size asks for the page's own size at this scale.
    if (size.isEmpty())
        size = scaled_pixels(0, 0, page.Width, page.Height, scale).size();
    // Never a picture larger than the largest page.
    size = size.expandedTo(QSize(1, 1)).boundedTo(QSize(kMaxGeometryPixels, kMaxGeometryPixels));
    QImage surface(size, QImage::Format_RGB32);
    surface.fill(stored_colour(page.BackColor));
    // The page picture from (0,0) at its own size times the scale, cut to the surface: at scale 1
    // its own pixels, as many as the surface holds.
    PictureRequest r;
    // Widened before multiplying, so the product is not worked out in int.
    r.max_bytes = qint64(size.width()) * size.height() * kPictureBytesPerPixel;
    const double at = scale > 0 ? scale : 1.0;
    // The clip is in the picture's own pixels: a surface 300 wide at scale 0.5 needs 600 of them.
    // Rounding up keeps a partly covered last row or column, and a scale of 0 or less counts as 1
    // to keep the division valid.
    r.clip = QRect(0, 0, int(std::ceil(size.width() / at)), int(std::ceil(size.height() / at)));
    r.shown = size;
    const DecodedPicture picture = load_project_picture(pictures_, page_picture(page.ID), r);
    if (!picture.image.isNull()) {
        QPainter p(&surface);
        // The decoded image may be smaller than the area it stands for, so it is stretched over
        // `covers`. At other scales that area goes through twips and scaled_pixels, and so is
        // rounded as the elements are.
        const QSize covers = scale == 1.0 ? picture.covers
                                          : scaled_pixels(0, 0, pixels_to_twips(picture.covers.width()),
                                                          pixels_to_twips(picture.covers.height()), scale)
                                                .size();
        if (covers != picture.image.size())
            p.setRenderHint(QPainter::SmoothPixmapTransform);
        draw_stretched(p, QRect(QPoint(0, 0), covers), picture.image);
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

// `size` sets only the canvas. The elements are placed by `scale` alone, so a smaller canvas cuts
// them off instead of shrinking them.
QImage ElementPainter::popup_picture(const SEITE_Typ& popup, double scale, QSize size) const
{
    QImage canvas = page_surface(popup, scale, size);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    paint_z_order(p, popup, scale);
    return canvas;
}

} // namespace kvl

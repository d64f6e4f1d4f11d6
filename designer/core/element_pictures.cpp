#include "designer/core/element_pictures.h"
#include "common/picture_file.h"

#include "common/utilities.h"
#include "common/vb_number.h"

#include <QDir>
#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <array>
#include <utility>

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
    return load_project_picture(folder, name, PictureRequest{}).image;
}

DecodedPicture load_project_picture(const FolderIndex& folder, const QString& name, PictureRequest request)
{
    const QString path = folder.find(name);
    if (path.isEmpty())
        return {};
    request.links = LinkRule::Refuse;
    return decode_picture_file(path, request);
}

QString picture_path(const FolderIndex& folder, const QString& name)
{
    const QString found = folder.find(name);
    if (!found.isEmpty() || name.isEmpty())
        return found;
    const QFileInfo there(QDir(folder.folder()).filePath(name));
    return there.exists() || there.isSymLink() ? there.filePath() : QString();
}

QString left_out_text(const QString& page_name, const QStringList& left_out)
{
    constexpr int kNamed = 3;
    QString line = QStringLiteral("Seite \"%1\": %2 nicht gezeigt, an ihrer Stelle die Vorgabe: ")
                       .arg(page_name, left_out.size() == 1 ? QStringLiteral("1 Bild")
                                                             : QStringLiteral("%1 Bilder").arg(left_out.size()));
    line += left_out.mid(0, kNamed).join(QStringLiteral("; "));
    if (left_out.size() > kNamed)
        line += QStringLiteral("; und %1 weitere").arg(left_out.size() - kNamed);
    return line;
}

// ---- the pictures of a page window ----

PagePictures::PagePictures(QObject* owner, Show show, qint64 budget)
    : owner_(owner), show_(std::move(show)), budget_(budget)
{
}

PagePictures::~PagePictures() = default; // the tickets go first: nothing arrives afterwards

namespace {

// What a window asks of a picture: stretched over `shown`, or (shown empty) at its own size from
// (0,0), cut to `cut`; and the bytes it takes there.
PictureRequest page_request(QSize shown, QSize cut, qint64& bytes)
{
    PictureRequest r;
    r.links = LinkRule::Refuse;
    r.shown = shown;
    if (shown.isEmpty())
        r.clip = QRect(QPoint(0, 0), cut.expandedTo(QSize(1, 1)));
    const QSize covered = shown.isEmpty() ? r.clip.size() : shown;
    const qint64 pixels = qint64(covered.width()) * covered.height();
    bytes = std::clamp<qint64>(pixels, 1, kMaxPicturePixels) * kPictureBytesPerPixel;
    return r;
}

} // namespace

void PagePictures::want(int key, const QString& path, QSize shown, QSize cut)
{
    if (path.isEmpty())
        return;
    qint64 bytes = 0;
    const PictureRequest r = page_request(shown, cut, bytes);
    wanted_.push_back(Wanted{key, path, r, bytes});
}

void PagePictures::finish(Finished finished)
{
    finished_ = std::move(finished);
    left_out_.clear();
    qint64 total = 0;
    for (const Wanted& w : wanted_)
        total += w.bytes;
    qint64 room = budget_.limit() - budget_.held();
    for (const Wanted& w : wanted_)
        room += budget_.bytes_of(w.key); // what the key gives back
    const double share = total > room ? double(std::max<qint64>(room, 0)) / double(total) : 1.0;
    std::vector<Wanted> all;
    all.swap(wanted_);
    for (Wanted& w : all) {
        w.request.max_bytes = std::max<qint64>(qint64(double(w.bytes) * share), 1);
        opening_.insert(w.key);
    }
    for (const Wanted& w : all)
        decode(w.key, w.path, w.request, true);
    if (opening_.empty() && finished_)
        std::exchange(finished_, nullptr)(left_out_);
}

void PagePictures::load(int key, const QString& path, QSize shown, QSize cut)
{
    if (path.isEmpty())
        return;
    tickets_.erase(key);
    opening_done(key);
    qint64 bytes = 0;
    PictureRequest r = page_request(shown, cut, bytes);
    // Kept for it while it decodes: no more than it takes where it is shown, so that pictures
    // loaded at the same time (a paste, a group of buttons) leave each other room.
    r.max_bytes = std::max<qint64>(std::min(budget_.room_for(key), bytes), 1);
    decode(key, path, r, false);
}

void PagePictures::decode(int key, const QString& path, const PictureRequest& request, bool opening)
{
    const qint64 before = budget_.bytes_of(key);
    budget_.hold(key, request.max_bytes); // kept for it while it decodes
    tickets_[key] = decode_picture_later(owner_, path, request, [this, key, opening, before](const DecodedPicture& later) {
        const auto it = tickets_.find(key);
        const std::unique_ptr<PictureTicket> done = it == tickets_.end() ? nullptr : std::move(it->second);
        tickets_.erase(key);
        arrived(key, later, opening, before);
        opening_done(key);
    });
}

void PagePictures::arrived(int key, const DecodedPicture& d, bool opening, qint64 before)
{
    if (d.image.isNull()) {
        budget_.hold(key, before); // what the key showed stays
        left_out(d.why, opening);
        return;
    }
    budget_.hold(key, d.image);
    show_(key, d);
}

void PagePictures::left_out(const QString& why, bool opening)
{
    if (opening && !why.isEmpty())
        left_out_.append(why);
}

void PagePictures::opening_done(int key)
{
    if (opening_.erase(key) && opening_.empty() && finished_)
        std::exchange(finished_, nullptr)(left_out_);
}

void PagePictures::hold(int key, const QImage& picture)
{
    tickets_.erase(key);
    opening_done(key);
    budget_.hold(key, picture);
}

void PagePictures::drop(int key)
{
    hold(key, QImage());
}

void draw_stretched(QPainter& p, const QRectF& target, const QImage& picture)
{
    if (picture.isNull() || target.isEmpty())
        return;
    p.drawImage(target, picture);
}

} // namespace kvl

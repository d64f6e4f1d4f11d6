#include "designer/core/element_pictures.h"
#include "common/picture_decoders.h"
#include "common/picture_file.h"
#include "common/result.h"

#include "common/utilities.h"
#include "common/vb_number.h"

#include <QDir>
#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <array>
#include <limits>
#include <condition_variable>
#include <mutex>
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

// ---- the processor time of a page's opening ----

// Shared by the workers that decode the page's pictures: each picture takes what is left of the
// page's time when its decode begins (a share of it, at least kLeastPictureWorkMs, while others
// decode) and gives back what it did not use; with nothing left, the rest are left out.
class PagePictures::PageWork {
public:
    explicit PageWork(qint64 page_ms)
        : page_ms_(page_ms)
    {
    }
    // A picture decoded within its share (on a worker: it may wait for others to give theirs back).
    DecodedPicture decode(const QString& path, PictureRequest request)
    {
        const qint64 allowed = take();
        if (allowed <= 0) {
            DecodedPicture refused;
            refused.why = file_failure(path, QStringLiteral("zu aufwendig"),
                                       QStringLiteral("die Bilder der Seite brauchten mehr als %1 s Rechenzeit")
                                           .arg(double(page_ms_) / 1000.0))
                              .reason;
            return refused;
        }
        request.work_limit_ms = allowed;
        const DecodedPicture d = decode_picture_file(path, request);
        settle(allowed, d.work_ms);
        return d;
    }
    qint64 used()
    {
        const std::lock_guard<std::mutex> hold(lock_);
        return used_;
    }

private:
    // The share of a picture about to decode; 0 when nothing is left. While others hold time
    // and less than the least share is left, waits: what they decode may leave some.
    qint64 take()
    {
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            const qint64 left = page_ms_ - used_ - reserved_;
            if (left < kLeastPictureWorkMs && reserved_ > 0) {
                changed_.wait(hold);
                continue;
            }
            if (left <= 0)
                return 0;
            const qint64 allowed = std::min(left, std::max(kLeastPictureWorkMs, page_ms_ / picture_decoder_count()));
            reserved_ += allowed;
            return allowed;
        }
    }
    void settle(qint64 allowed, qint64 used)
    {
        const std::lock_guard<std::mutex> hold(lock_);
        reserved_ -= allowed;
        used_ += used;
        changed_.notify_all();
    }

    const qint64 page_ms_;
    std::mutex lock_;
    std::condition_variable changed_;
    qint64 used_ = 0;
    qint64 reserved_ = 0;
};

qint64 PagePictures::work_done() const
{
    return work_ ? work_->used() : 0;
}

// ---- the pictures of the program's windows ----

ProgramPictures::ProgramPictures(qint64 limit)
    : budget_(limit)
{
}

ProgramPictures::~ProgramPictures() = default;

void ProgramPictures::make_room(qint64 bytes, const PagePictures* asking)
{
    for (PagePictures* w : windows_) {
        if (budget_.limit() - budget_.held() >= bytes)
            return;
        if (w != asking && !w->shown())
            w->give_back();
    }
}

// ---- the pictures of a page window ----

PagePictures::PagePictures(QObject* owner, Show show, ProgramPictures& program)
    : program_(&program), owner_(owner), show_(std::move(show)), budget_(program.budget_)
{
    set_up();
}

PagePictures::PagePictures(QObject* owner, Show show, qint64 budget)
    : own_program_(std::make_unique<ProgramPictures>(budget)), program_(own_program_.get()), owner_(owner),
      show_(std::move(show)), budget_(program_->budget_)
{
    set_up();
}

void PagePictures::set_up()
{
    program_->windows_.push_back(this);
    show_timer_ = std::make_unique<QTimer>();
    show_timer_->setSingleShot(true);
    QObject::connect(show_timer_.get(), &QTimer::timeout, show_timer_.get(), [this] { show_arrivals(); });
}

PagePictures::~PagePictures()
{
    tickets_.clear(); // nothing arrives afterwards
    std::erase(program_->windows_, this);
}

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
    wanted_.push_back(Wanted{key, path, shown, cut, r, bytes});
}

void PagePictures::finish(Finished finished)
{
    finished_ = finished;
    report_ = std::move(finished);
    left_out_.clear();
    std::vector<Wanted> all;
    all.swap(wanted_);
    open_round(std::move(all));
    if (opening_.empty() && finished_)
        std::exchange(finished_, nullptr)(left_out_);
}

// Pictures that share the room left and the page's processor time: the pictures of an opening,
// or those given back, when the window is shown again.
void PagePictures::open_round(std::vector<Wanted> all)
{
    if (all.empty())
        return;
    qint64 total = 0;
    qint64 given = 0; // what the keys give back
    for (const Wanted& w : all) {
        total += w.bytes;
        given += budget_.bytes_of(w.key);
    }
    program_->make_room(total - given, this);
    const qint64 room = std::max<qint64>(budget_.limit() - program_->budget_.held() + given, 0);
    const double share = total > room ? double(room) / double(total) : 1.0;
    const bool on_their_way = std::any_of(tickets_.begin(), tickets_.end(), [](const auto& t) { return t.second.page_work; });
    if (!work_ || (queue_.empty() && !on_their_way))
        work_ = std::make_shared<PageWork>(program_->page_work_ms()); // a new opening
    for (Wanted& w : all) {
        cancel(w.key);
        w.request.max_bytes = std::max<qint64>(qint64(double(w.bytes) * share), 1);
        opening_.insert(w.key);
        const qint64 before = budget_.bytes_of(w.key);
        budget_.hold(w.key, w.request.max_bytes); // kept for it while it waits and decodes
        queue_.push_back(Queued{std::move(w), before});
    }
    pump();
}

// Hands the pictures waiting to the workers, several for each decoder, so that a worker goes on
// with the next as soon as one is decoded, also while the window is busy. Each takes its share of
// the page's processor time when its decode begins.
void PagePictures::pump()
{
    const int most = kPicturesOnTheirWay * picture_decoder_count();
    int running = 0;
    for (const auto& [key, d] : tickets_)
        running += d.page_work ? 1 : 0;
    while (!queue_.empty() && running < most) {
        Queued q = std::move(queue_.front());
        queue_.pop_front();
        ++running;
        decode(q.w, true, q.before, work_);
    }
}

void PagePictures::load(int key, const QString& path, QSize shown, QSize cut)
{
    if (path.isEmpty())
        return;
    cancel(key);
    opening_done(key);
    qint64 bytes = 0;
    PictureRequest r = page_request(shown, cut, bytes);
    if (budget_.room_for(key) < bytes)
        program_->make_room(bytes - budget_.bytes_of(key), this);
    // Kept for it while it decodes: no more than it takes where it is shown, so that pictures
    // loaded at the same time (a paste, a group of buttons) leave each other room.
    r.max_bytes = std::max<qint64>(std::min(budget_.room_for(key), bytes), 1);
    const qint64 before = budget_.bytes_of(key);
    budget_.hold(key, r.max_bytes);
    decode(Wanted{key, path, shown, cut, r, bytes}, false, before, nullptr);
}

void PagePictures::decode(const Wanted& w, bool opening, qint64 before, std::shared_ptr<PageWork> work)
{
    Decoding& d = tickets_[w.key];
    d.page_work = work != nullptr;
    auto done = [this, w, opening, before](const DecodedPicture& later) {
        const auto it = tickets_.find(w.key);
        if (it == tickets_.end())
            return;
        const std::unique_ptr<AnswerTicket> over = std::move(it->second.ticket);
        tickets_.erase(it);
        arrivals_.push_back(Arrival{w, later, opening, before});
        pump();
        // Put on the window together, a frame's pictures at a time: the window is painted once
        // for them, not once for each.
        if (tickets_.empty() && queue_.empty())
            show_arrivals();
        else if (!show_timer_->isActive())
            show_timer_->start(int(std::min<qint64>(program_->show_every_ms(), std::numeric_limits<int>::max())));
    };
    if (!work) {
        d.ticket = decode_picture_later(owner_, w.path, w.request, std::move(done));
        return;
    }
    d.ticket = decode_later(owner_, [work, path = w.path, request = w.request] {
        return work->decode(path, request);
    }, std::move(done));
}

void PagePictures::arrived(const Wanted& w, const DecodedPicture& d, bool opening, qint64 before)
{
    if (d.image.isNull()) {
        not_decoded(w.key, d.why, opening, before);
        return;
    }
    budget_.hold(w.key, d.image);
    sources_[w.key] = Source{w.path, w.shown, w.cut, d.own_size, d.covers};
    given_back_.erase(w.key);
    show_(w.key, d);
}

void PagePictures::not_decoded(int key, const QString& why, bool opening, qint64 before)
{
    budget_.hold(key, before); // what the key showed stays
    if (opening && !why.isEmpty())
        left_out_.append(why);
    if (given_back_.erase(key) != 0) {
        // It showed nothing since it was given back: now what a missing picture shows.
        sources_.erase(key);
        show_(key, DecodedPicture{});
    }
}

void PagePictures::show_arrivals()
{
    show_timer_->stop();
    // One at a time from the list: what a picture shown sets off may take another off it.
    while (!arrivals_.empty()) {
        const Arrival a = std::move(arrivals_.front());
        arrivals_.pop_front();
        arrived(a.w, a.picture, a.opening, a.before);
        opening_done(a.w.key);
    }
}

void PagePictures::cancel(int key)
{
    tickets_.erase(key);
    std::erase_if(arrivals_, [key](const Arrival& a) { return a.w.key == key; });
    std::erase_if(queue_, [key](const Queued& q) { return q.w.key == key; });
}

void PagePictures::opening_done(int key)
{
    if (opening_.erase(key) && opening_.empty() && finished_)
        std::exchange(finished_, nullptr)(left_out_);
}

void PagePictures::hold(int key, const QImage& picture)
{
    cancel(key);
    opening_done(key);
    sources_.erase(key);
    given_back_.erase(key);
    budget_.hold(key, picture);
    pump();
}

void PagePictures::drop(int key)
{
    hold(key, QImage());
}

void PagePictures::set_shown(bool shown)
{
    if (shown == shown_)
        return;
    shown_ = shown;
    if (!shown || given_back_.empty())
        return;
    std::vector<Wanted> again;
    for (const int key : given_back_) {
        const Source& s = sources_[key];
        qint64 bytes = 0;
        const PictureRequest r = page_request(s.shown, s.cut, bytes);
        again.push_back(Wanted{key, s.path, s.shown, s.cut, r, bytes});
    }
    if (!finished_) {
        left_out_.clear();
        finished_ = report_;
    }
    open_round(std::move(again));
    if (opening_.empty() && finished_)
        std::exchange(finished_, nullptr)(left_out_);
}

// The pictures decoded from files that the window holds go back; the window shows none of them
// until it is shown again.
qint64 PagePictures::give_back()
{
    std::set<int> waiting;
    for (const Queued& q : queue_)
        waiting.insert(q.w.key);
    for (const Arrival& a : arrivals_)
        waiting.insert(a.w.key);
    qint64 freed = 0;
    for (const auto& [key, source] : sources_) {
        const qint64 bytes = budget_.bytes_of(key);
        if (bytes == 0 || given_back_.count(key) || tickets_.count(key) || waiting.count(key))
            continue;
        budget_.drop(key);
        freed += bytes;
        given_back_.insert(key);
        if (give_back_)
            give_back_(key, source.own);
    }
    return freed;
}

void draw_stretched(QPainter& p, const QRectF& target, const QImage& picture)
{
    if (picture.isNull() || target.isEmpty())
        return;
    p.drawImage(target, picture);
}

} // namespace kvl

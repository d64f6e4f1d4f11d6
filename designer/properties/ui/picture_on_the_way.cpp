#include "designer/properties/ui/picture_on_the_way.h"

#include "common/picture_file.h"
#include "designer/properties/element_properties.h"

#include <QWidget>

#include <utility>

namespace kvl {

PictureOnTheWay::PictureOnTheWay(QObject* owner)
    : owner_(owner)
{
}

PictureOnTheWay::~PictureOnTheWay() = default;

void PictureOnTheWay::decode(const QString& path, QSize shown, std::function<void(const DecodedPicture&)> done)
{
    ticket_.reset();
    PictureRequest request;
    request.shown = shown;
    ticket_ = decode_picture_later(owner_, path, request, [this, done = std::move(done)](const DecodedPicture& d) {
        const std::unique_ptr<PictureTicket> arrived = std::move(ticket_); // `done` may ask for the next
        done(d);
    });
}

void PictureOnTheWay::drop()
{
    ticket_.reset();
}

PictureRows::PictureRows(QObject* owner, std::function<void(int row)> arrived)
    : arrived_(std::move(arrived))
{
    for (Row& r : rows_) {
        r.preview = std::make_unique<PictureOnTheWay>(owner);
        r.complete = std::make_unique<PictureOnTheWay>(owner);
    }
}

PictureRows::~PictureRows() = default;

void PictureRows::show_file(int row, const QString& path, QSize preview)
{
    PictureOnTheWay* way = rows_[size_t(row)].preview.get();
    way->decode(path, preview, [this, way, path](const DecodedPicture& d) {
        for (size_t r = 0; r < rows_.size(); ++r) {
            if (rows_[r].preview.get() != way || d.image.isNull())
                continue;
            rows_[r].file = path;
            rows_[r].whole = QImage();
            rows_[r].shown = d.image;
            arrived_(int(r));
        }
        if (close_)
            advance();
    });
}

void PictureRows::show_whole(int row, const QImage& picture)
{
    Row& r = rows_[size_t(row)];
    r.preview->drop(); // what was given last wins over a picture on its way
    r.file.clear();
    r.whole = picture;
    r.shown = picture;
}

void PictureRows::swap()
{
    std::swap(rows_[0], rows_[1]);
}

bool PictureRows::pending() const
{
    for (const Row& r : rows_)
        if (r.preview->pending() || r.complete->pending())
            return true;
    return false;
}

void PictureRows::ok(QWidget* ok, const std::array<QString, 2>& quelle, std::function<void()> close)
{
    if (closing_)
        return;
    closing_ = true;
    ok->setEnabled(false);
    for (size_t r = 0; r < rows_.size(); ++r)
        rows_[r].write = picture_to_write(quelle[r]);
    close_ = std::move(close);
    advance();
}

// The previews on their way first, then the rows written from files at their own size.
void PictureRows::advance()
{
    for (const Row& r : rows_)
        if (r.write && r.preview->pending())
            return;
    for (size_t r = 0; r < rows_.size(); ++r) {
        Row& row = rows_[r];
        if (!row.write || row.file.isEmpty() || !row.whole.isNull() || row.complete->pending())
            continue;
        row.complete->decode(row.file, QSize(), [this, r](const DecodedPicture& d) {
            rows_[r].file.clear();
            rows_[r].whole = d.image;
            advance();
        });
    }
    for (const Row& r : rows_)
        if (r.complete->pending())
            return;
    if (close_)
        std::exchange(close_, nullptr)();
}

} // namespace kvl

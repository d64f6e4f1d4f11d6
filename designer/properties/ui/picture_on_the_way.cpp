/*
 * Delivers decoded pictures to dialogs and, at ok, has the shown files written to their targets.
 * PictureOnTheWay holds one ticket, and giving it up cancels the delivery. PictureRows builds on
 * two of these: show_file() starts a decode, its callback fills the row, and ok() only records the
 * wish to close. From then on advance() is called again after ok and after arrivals until nothing
 * needed is pending, writes the files and calls close_ once.
 */
#include "designer/properties/ui/picture_on_the_way.h"

#include "common/picture_file.h"
#include "common/text_utils.h"
#include "designer/properties/element_properties.h"

#include <QTemporaryFile>
#include <QWidget>

#include <utility>

namespace kvl {

PictureOnTheWay::PictureOnTheWay(QObject* owner)
    : owner_(owner)
{
}

PictureOnTheWay::~PictureOnTheWay() = default;

void PictureOnTheWay::decode(const QString& path, QSize shown, std::function<void(const DecodedPicture&)> done,
                             qint64 max_bytes)
{
    // The earlier ticket goes before the new request starts, so an old picture cannot arrive after
    // a newer one.
    ticket_.reset();
    PictureRequest request;
    request.shown = shown;
    request.max_bytes = max_bytes;
    ticket_ = decode_picture_later(owner_, path, request, [this, done = std::move(done)](const DecodedPicture& d) {
        const std::unique_ptr<AnswerTicket> arrived = std::move(ticket_); // `done` may ask for the next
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
    for (Row& r : rows_)
        r.preview = std::make_unique<PictureOnTheWay>(owner);
}

PictureRows::~PictureRows() = default;

void PictureRows::show_file(int row, const QString& path, QSize preview, std::shared_ptr<QTemporaryFile> kept)
{
    PictureOnTheWay* way = rows_[size_t(row)].preview.get();
    // The callback captures the decoder, not the row number: after swap() the decoder sits in the
    // other row, and the search below finds it there.
    way->decode(path, preview, [this, way, path, kept = std::move(kept)](const DecodedPicture& d) {
        for (size_t r = 0; r < rows_.size(); ++r) {
            if (rows_[r].preview.get() != way)
                continue;
            rows_[r].refused = d.why;
            // A refused file leaves the row's old picture in place; only the reason is noted for
            // ok.
            if (d.image.isNull())
                continue;
            rows_[r].file = path;
            rows_[r].kept = kept;
            rows_[r].shown = d.image;
            arrived_(int(r));
        }
        // close_ is set once ok was given, so this arrival may be the one it waits for.
        if (close_)
            advance();
    });
}

void PictureRows::clear(int row)
{
    Row& r = rows_[size_t(row)];
    r.preview->drop(); // what was given last wins over a picture on its way
    r.file.clear();
    r.kept.reset();
    r.shown = QImage();
    r.refused.clear();
}

void PictureRows::swap()
{
    std::swap(rows_[0], rows_[1]);
}

bool PictureRows::pending() const
{
    for (const Row& r : rows_)
        if (r.preview->pending())
            return true;
    return writing_ != nullptr;
}

// The rows to write are fixed here by their sources; later arrivals only fill in their files.
void PictureRows::ok(QWidget* ok, const std::array<QString, 2>& quelle, const std::array<QString, 2>& ziel,
                     QRgb backdrop, std::function<void(const QStringList& failures)> close)
{
    if (closing_)
        return;
    closing_ = true;
    ok->setEnabled(false);
    for (size_t r = 0; r < rows_.size(); ++r)
        rows_[r].write = picture_to_write(quelle[r]);
    ziel_ = ziel;
    backdrop_ = backdrop;
    close_ = std::move(close);
    advance();
}

// The previews on their way first, then the rows written from their files at their own size.
void PictureRows::advance()
{
    if (writing_)
        return;
    // Rows that are not written do not hold up the closing.
    for (const Row& r : rows_)
        if (r.write && r.preview->pending())
            return;
    QStringList refused;
    std::vector<BitmapJob> jobs;
    for (size_t r = 0; r < rows_.size(); ++r) {
        const Row& row = rows_[r];
        if (!row.write)
            continue;
        if (!row.refused.isEmpty())
            refused.append(row.refused);
        else if (!row.file.isEmpty())
            jobs.push_back({row.file, trim_blanks(ziel_[r]), backdrop_});
    }
    const auto finish = [this](QStringList failures) {
        writing_.reset();
        // The temporary files are needed until the writing is over, and can go now.
        for (Row& r : rows_)
            r.kept.reset();
        // close_ is emptied before the call, so it cannot run twice.
        if (close_)
            std::exchange(close_, nullptr)(failures);
    };
    if (jobs.empty()) {
        finish(refused);
        return;
    }
    writing_ = write_bitmaps_later(rows_[0].preview->owner(), std::move(jobs),
                                   [refused, finish](const QStringList& failures) { finish(refused + failures); });
}

} // namespace kvl

#include "designer/properties/ui/picture_on_the_way.h"

#include "common/picture_file.h"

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

} // namespace kvl

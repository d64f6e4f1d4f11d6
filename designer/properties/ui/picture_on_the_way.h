#pragma once
#include <QSize>
#include <QString>
#include <functional>
#include <memory>

class QObject;

namespace kvl {

struct DecodedPicture;
class PictureTicket;

// One picture file a dialog shows, decoded away from the window thread through common/'s
// picture door: no larger than `shown` (empty: its own size). A new decode or drop() drops the
// one on its way, which is then never delivered. Lives no longer than its owner.
class PictureOnTheWay {
public:
    explicit PictureOnTheWay(QObject* owner);
    ~PictureOnTheWay();
    PictureOnTheWay(const PictureOnTheWay&) = delete;
    PictureOnTheWay& operator=(const PictureOnTheWay&) = delete;

    void decode(const QString& path, QSize shown, std::function<void(const DecodedPicture&)> done);
    void drop();
    bool pending() const { return ticket_ != nullptr; }

private:
    QObject* owner_;
    std::unique_ptr<PictureTicket> ticket_;
};

} // namespace kvl

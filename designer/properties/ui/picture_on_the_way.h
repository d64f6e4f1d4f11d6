#pragma once
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>
#include <array>
#include <memory>

class QObject;
class QTemporaryFile;
class QWidget;

namespace kvl {

struct DecodedPicture;
class AnswerTicket;

// One picture file a dialog shows, decoded away from the window thread through common/'s
// picture door: no larger than `shown` (empty: its own size). A new decode or drop() drops the
// one on its way, which is then never delivered. Lives no longer than its owner.
class PictureOnTheWay {
public:
    explicit PictureOnTheWay(QObject* owner);
    ~PictureOnTheWay();
    PictureOnTheWay(const PictureOnTheWay&) = delete;
    PictureOnTheWay& operator=(const PictureOnTheWay&) = delete;

    // `max_bytes`: decoded smaller, keeping its shape, to fit (0: no such bound).
    void decode(const QString& path, QSize shown, std::function<void(const DecodedPicture&)> done,
                qint64 max_bytes = 0);
    void drop();
    bool pending() const { return ticket_ != nullptr; }
    QObject* owner() const { return owner_; }

private:
    QObject* owner_;
    std::unique_ptr<AnswerTicket> ticket_;
};

// The two picture rows of a property dialog. A row shows the picture of a file (chosen, loaded, or
// the clipboard's bytes kept in a temporary file), decoded no larger than its preview and put
// there once it arrived; what was given last wins over a picture on its way. A file that is no
// picture leaves the row as it is, and ok names it. Ok waits for the previews of the rows it
// writes, has a decoder write their files at their own size into the rows' targets, then closes
// the dialog. Lives no longer than its owner.
class PictureRows {
public:
    // `arrived(row)`: the row's picture of a file arrived; shown(row) holds it.
    PictureRows(QObject* owner, std::function<void(int row)> arrived);
    ~PictureRows();
    PictureRows(const PictureRows&) = delete;
    PictureRows& operator=(const PictureRows&) = delete;

    // `kept`: a temporary file the row holds while it shows it (the clipboard's picture).
    void show_file(int row, const QString& path, QSize preview, std::shared_ptr<QTemporaryFile> kept = {});
    void clear(int row);
    void swap(); // a picture on its way follows its row
    // What a row shows (decoded no larger than its preview).
    QImage shown(int row) const { return rows_[size_t(row)].shown; }
    bool pending() const;
    // Ok: disables `ok`, then, once the rows whose source `quelle` gives a picture to write have
    // been written to `ziel` (transparency laid on `backdrop`, the colour the previews show them
    // on), calls `close` (once) with what failed ("file: why"). Ignored while closing.
    void ok(QWidget* ok, const std::array<QString, 2>& quelle, const std::array<QString, 2>& ziel, QRgb backdrop,
            std::function<void(const QStringList& failures)> close);
    bool closing() const { return closing_; }

private:
    struct Row {
        QString file; // the file of the picture shown
        std::shared_ptr<QTemporaryFile> kept;
        QImage shown;
        QString refused; // why the file given last was left out
        std::unique_ptr<PictureOnTheWay> preview;
        bool write = false;
    };
    void advance();

    std::array<Row, 2> rows_;
    std::array<QString, 2> ziel_;
    QRgb backdrop_ = 0xFFFFFFFF;
    std::function<void(int)> arrived_;
    bool closing_ = false;
    std::function<void(const QStringList&)> close_;
    std::unique_ptr<AnswerTicket> writing_;
};

} // namespace kvl

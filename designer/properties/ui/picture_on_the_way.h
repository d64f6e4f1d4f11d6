#pragma once
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>
#include <array>
#include <memory>

class QObject;
class QWidget;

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

// The two picture rows of a property dialog. A row holds the picture of a file, decoded no
// larger than its preview and put there once it arrived, or a whole picture (the clipboard's);
// what was given last wins over a picture on its way. A file that is no picture leaves the row as
// it is. Ok waits for the previews of the rows it writes, decodes their files at their own size,
// then closes the dialog. Lives no longer than its owner.
class PictureRows {
public:
    // `arrived(row)`: the row's picture of a file arrived; shown(row) holds it.
    PictureRows(QObject* owner, std::function<void(int row)> arrived);
    ~PictureRows();
    PictureRows(const PictureRows&) = delete;
    PictureRows& operator=(const PictureRows&) = delete;

    void show_file(int row, const QString& path, QSize preview);
    void show_whole(int row, const QImage& picture); // null: none
    void swap();                                     // a picture on its way follows its row
    // What a row shows (decoded no larger than its preview), and the whole picture it writes.
    QImage shown(int row) const { return rows_[size_t(row)].shown; }
    std::array<QImage, 2> wholes() const { return {rows_[0].whole, rows_[1].whole}; }
    bool pending() const;
    // Ok: disables `ok`, then, once the rows whose source `quelle` gives a picture to write have
    // their whole pictures, calls `close` (once). Ignored while closing.
    void ok(QWidget* ok, const std::array<QString, 2>& quelle, std::function<void()> close);
    bool closing() const { return closing_; }

private:
    struct Row {
        QString file; // the file of the picture shown, not yet decoded whole
        QImage whole;
        QImage shown;
        std::unique_ptr<PictureOnTheWay> preview;
        std::unique_ptr<PictureOnTheWay> complete;
        bool write = false;
    };
    void advance();

    std::array<Row, 2> rows_;
    std::function<void(int)> arrived_;
    bool closing_ = false;
    std::function<void()> close_;
};

} // namespace kvl

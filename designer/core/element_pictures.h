#pragma once
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "common/picture_file.h"
#include "common/utilities.h"

class QPainter;

namespace kvl {

// The pictures of buttons and sliders: files of the project folder, or, where an element has
// none, the default pictures of the window templates, drawn by code (one source for the editor,
// the simulation, previews and print-outs).
enum class DefaultPicture { Button,
                            HorizontalTrack,
                            HorizontalKnob,
                            VerticalTrack,
                            VerticalKnob };

// The template size in twips (975 x 810 for a button, 3450 x 720 for a horizontal track, ...).
QSizeF default_picture_twips(DefaultPicture which);
// The default picture at its template size in pixels (drawn once, then shared).
QImage default_picture(DefaultPicture which);

// A picture file of the project folder (name matched without case) at its own size; a null
// image when the file is missing or left out (a link in its place is). An operation that loads
// many pictures passes one index, so the folder is listed once.
QImage load_project_picture(const FolderIndex& folder, const QString& name);
// The same decoded as asked (links are refused whatever the request says); `why` is empty for a
// missing file.
DecodedPicture load_project_picture(const FolderIndex& folder, const QString& name, PictureRequest request);

// The path of a picture of the project folder for a window to show: the file the folder's index
// finds (name matched without case), else whatever else stands under that very name (a FIFO, a
// link to a device), so that decoding it refuses it by name; "" when there is nothing.
QString picture_path(const FolderIndex& folder, const QString& name);

// The status line for the pictures of a page that were left out (each "file: why"): the page,
// how many, the first three with why; the rest are counted.
QString left_out_text(const QString& page_name, const QStringList& left_out);

// What one page window holds in decoded pictures at most. Pictures are decoded no larger than
// they are shown; a page whose pictures would take more shares this among them in proportion
// to the size each is shown at, and each is decoded that much smaller.
constexpr qint64 kPagePictureBudget = 160 * 1024 * 1024;

// The project pictures of one page window: decoded within the page's budget by the decoder
// processes while the window goes on; none is decoded on the window's thread. Keys are the
// window's own (an element's body and knob, the page picture).
class PagePictures {
public:
    // Puts a decoded picture on the window, on the window's thread: its image, its own size and
    // the part of it the image covers (`covers`: all of it unless it was cut).
    using Show = std::function<void(int key, const DecodedPicture& picture)>;
    // Gets the pictures of an opened page that were left out, each with why, once.
    using Finished = std::function<void(const QStringList& left_out)>;
    PagePictures(QObject* owner, Show show, qint64 budget = kPagePictureBudget);
    ~PagePictures();

    // Opening a page: the pictures wanted before finish() share the budget. `shown` is the size
    // a picture is stretched over; an empty one shows it at its own size from (0,0), cut to `cut`
    // (its page): pixel for pixel where the page's pixels fit the budget.
    void want(int key, const QString& path, QSize shown, QSize cut = {});
    void finish(Finished finished);
    // One picture in place of what the key shows now (a state, a paste, a page grown), in the
    // budget's room; `shown` and `cut` as for want(). A missing or left-out picture leaves the
    // key's picture as it is.
    void load(int key, const QString& path, QSize shown, QSize cut = {});
    // A picture put on the window from elsewhere, counted; drop: the key shows none of its own.
    void hold(int key, const QImage& picture);
    void drop(int key);

    const PictureBudget& budget() const { return budget_; }
    // Pictures still decoding.
    int pending() const { return int(tickets_.size()); }

private:
    struct Wanted {
        int key;
        QString path;
        PictureRequest request;
        qint64 bytes;
    };
    void decode(int key, const QString& path, const PictureRequest& request, bool opening);
    void arrived(int key, const DecodedPicture& d, bool opening, qint64 before);
    void left_out(const QString& why, bool opening);
    void opening_done(int key);

    QObject* owner_;
    Show show_;
    PictureBudget budget_;
    std::vector<Wanted> wanted_;
    std::map<int, std::unique_ptr<PictureTicket>> tickets_;
    std::set<int> opening_; // keys of the opening still decoding
    QStringList left_out_;
    Finished finished_;
};

// Draws a picture stretched over a rectangle, as the elements show theirs.
void draw_stretched(QPainter& p, const QRectF& target, const QImage& picture);

} // namespace kvl

#pragma once
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "common/picture_file.h"
#include "common/utilities.h"

class QPainter;
class QTimer;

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
// What all the windows of the program hold in decoded pictures together.
constexpr qint64 kProgramPictureBudget = 160 * 1024 * 1024;
// The processor time the decoders may spend on the pictures of one page together (ms), from its
// opening (or its showing again) until every picture is there: past it the rest are left out.
constexpr qint64 kPageWorkBudgetMs = 20000;
// The least of the page's processor time a picture starts with while others are on their way: an
// ordinary picture takes a few milliseconds, so none is refused for a sliver of the page's time.
constexpr qint64 kLeastPictureWorkMs = 50;
// The pictures of a page on their way at once, for each decoder: decoding, or waiting at the
// workers to go on with the next at once.
constexpr int kPicturesOnTheirWay = 8;
// Pictures decoded while others of the window are still on their way are put on it together, at
// most this long after the first of them came (one painting of the window for them all).
constexpr qint64 kShowPicturesEveryMs = 16;

class PagePictures;

// The decoded pictures of all the windows of a program: one budget they share. When a window
// needs room, the pictures of windows that are not shown (hidden or minimised; a covered window
// is shown) are given back first; such a window decodes them again when it is shown. Owned by the
// program's state; outlives the windows.
class ProgramPictures {
public:
    explicit ProgramPictures(qint64 limit = kProgramPictureBudget);
    ~ProgramPictures();
    ProgramPictures(const ProgramPictures&) = delete;
    ProgramPictures& operator=(const ProgramPictures&) = delete;

    // What all the windows hold now, against the program's limit.
    const PictureBudget& budget() const { return budget_; }
    void set_limit(qint64 bytes) { budget_.set_limit(bytes); }
    // The processor time one page's pictures may take together (ms).
    qint64 page_work_ms() const { return page_work_ms_; }
    void set_page_work_ms(qint64 ms) { page_work_ms_ = ms; }
    // How long pictures decoded while others of their window are on their way wait to be put on
    // it together (ms).
    qint64 show_every_ms() const { return show_every_ms_; }
    void set_show_every_ms(qint64 ms) { show_every_ms_ = ms; }

private:
    friend class PagePictures;
    // Gives back the pictures of windows not shown (other than `asking`) until `bytes` are free.
    void make_room(qint64 bytes, const PagePictures* asking);

    PictureBudget budget_;
    qint64 page_work_ms_ = kPageWorkBudgetMs;
    qint64 show_every_ms_ = kShowPicturesEveryMs;
    std::vector<PagePictures*> windows_;
};

// The project pictures of one page window: decoded within the program's budget by the decoder
// processes while the window goes on; none is decoded on the window's thread. Keys are the
// window's own (an element's body and knob, the page picture).
class PagePictures {
public:
    // Puts a decoded picture on the window, on the window's thread: its image, its own size and
    // the part of it the image covers (`covers`: all of it unless it was cut). A null image: a
    // picture given back could not be decoded again; the window shows what it shows for a
    // missing picture.
    using Show = std::function<void(int key, const DecodedPicture& picture)>;
    // Gets the pictures of an opened page that were left out, each with why, once; again after
    // the window was shown again and pictures decoded again were left out.
    using Finished = std::function<void(const QStringList& left_out)>;
    // Takes a picture given back off the window (its own size kept): the window shows nothing
    // there until it is decoded again.
    using GiveBack = std::function<void(int key, QSize own)>;
    // A window of the program: its pictures count in the program's budget.
    PagePictures(QObject* owner, Show show, ProgramPictures& program);
    // A window with a budget of its own.
    PagePictures(QObject* owner, Show show, qint64 budget = kPagePictureBudget);
    ~PagePictures();
    PagePictures(const PagePictures&) = delete;
    PagePictures& operator=(const PagePictures&) = delete;

    // Opening a page: the pictures wanted before finish() share the budget. `shown` is the size
    // a picture is stretched over; an empty one shows it at its own size from (0,0), cut to `cut`
    // (its page): pixel for pixel where the page's pixels fit the budget. Together they take no
    // more processor time than the program's page_work_ms(); past it the rest are left out
    // ("zu aufwendig").
    void want(int key, const QString& path, QSize shown, QSize cut = {});
    void finish(Finished finished);
    // One picture in place of what the key shows now (a state, a paste, a page grown), in the
    // budget's room; `shown` and `cut` as for want(). A missing or left-out picture leaves the
    // key's picture as it is.
    void load(int key, const QString& path, QSize shown, QSize cut = {});
    // A picture put on the window from elsewhere, counted; drop: the key shows none of its own.
    void hold(int key, const QImage& picture);
    void drop(int key);

    // Whether the window is shown. A window not shown gives its pictures back when another needs
    // the room; shown again, it decodes them again.
    void set_shown(bool shown);
    void on_give_back(GiveBack give_back) { give_back_ = std::move(give_back); }
    bool shown() const { return shown_; }
    // Pictures given back and not yet decoded again.
    int given_back() const { return int(given_back_.size()); }

    const PictureBudget& budget() const { return budget_; }
    // Pictures still decoding, waiting to, or decoded and not yet on the window.
    int pending() const { return int(tickets_.size() + queue_.size() + arrivals_.size()); }
    // Pictures decoded and waiting for others on their way, to be put on the window together.
    int decoded_not_shown() const { return int(arrivals_.size()); }
    // Processor time the decodes of the present opening took (ms).
    qint64 work_done() const;

private:
    friend class ProgramPictures;
    struct Wanted {
        int key;
        QString path;
        QSize shown;
        QSize cut;
        PictureRequest request;
        qint64 bytes;
    };
    struct Queued {
        Wanted w;
        qint64 before; // what the key held before
    };
    struct Decoding {
        std::unique_ptr<AnswerTicket> ticket;
        bool page_work = false; // takes its processor time from the page's
    };
    class PageWork;
    struct Arrival {
        Wanted w;
        DecodedPicture picture;
        bool opening;
        qint64 before;
    };
    // A picture decoded from a file: decoded again after it was given back.
    struct Source {
        QString path;
        QSize shown;
        QSize cut;
        QSize own;
        QSize covers;
    };
    void set_up();
    void show_arrivals();
    void open_round(std::vector<Wanted> wanted);
    void pump();
    void decode(const Wanted& w, bool opening, qint64 before, std::shared_ptr<PageWork> work);
    void arrived(const Wanted& w, const DecodedPicture& d, bool opening, qint64 before);
    void not_decoded(int key, const QString& why, bool opening, qint64 before);
    void cancel(int key);
    void opening_done(int key);
    qint64 give_back();

    std::unique_ptr<ProgramPictures> own_program_;
    ProgramPictures* program_;
    QObject* owner_;
    Show show_;
    GiveBack give_back_;
    PictureBudget budget_;
    std::vector<Wanted> wanted_;
    std::deque<Queued> queue_;
    std::map<int, Decoding> tickets_;
    std::deque<Arrival> arrivals_; // decoded, not yet on the window
    std::unique_ptr<QTimer> show_timer_;
    std::map<int, Source> sources_;
    std::set<int> given_back_;
    std::set<int> opening_; // keys of the opening still decoding
    QStringList left_out_;
    Finished finished_;
    Finished report_; // what finish() was given, for the pictures decoded again
    std::shared_ptr<PageWork> work_; // the processor time of the present opening
    bool shown_ = true;
};

// Draws a picture stretched over a rectangle, as the elements show theirs.
void draw_stretched(QPainter& p, const QRectF& target, const QImage& picture);

} // namespace kvl

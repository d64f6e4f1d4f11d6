#pragma once
#include <QClipboard>
#include <QImage>
#include <QString>
#include <functional>
#include <memory>

#include "common/answer_later.h"

class QObject;
class QAbstractButton;
class QTemporaryFile;
class QWidget;

namespace kvl {

// A picture on the clipboard is taken as its encoded bytes (PNG, BMP, JPEG, GIF, ...), never as a
// decoded image: whatever program put it there, it is decoded by the decoder processes like any
// received picture.
//
// Another program owns the clipboard on a desktop, and it may offer endless formats, answer late,
// stall or send without end: it is asked off the window thread, on a connection of its own to
// the display the program is shown on, each step under a deadline and within bounds, and the
// answer comes back to the window later. The program's own clipboard (and the in-process one
// where there is no desktop) answers at once.

// How long the owner may take for each step: to tell its formats, to answer a conversion, to send
// each piece after the one before (ms).
constexpr int kClipboardDeadlineMs = 1000;
// An owner offering more formats than this counts as offering none.
constexpr int kClipboardMaxFormats = 300;
// The bytes an owner of a transfer in increments sends at least each second: a transfer may take a
// step and the time its announced size takes at this rate.
constexpr qint64 kClipboardMinRate = 4 << 20;
// The text of the clipboard taken at most (bytes as the owner sends them).
constexpr qint64 kClipboardMaxTextBytes = 4 << 20;

// Whether the clipboard is asked in this process, through Qt, rather than by the bounded reader on a
// connection of its own: where it is Qt's own on `platform` ("xcb", "wayland", ...): no desktop (no
// other program can own it), the program itself owns it (`own`), or a Wayland desktop without an X
// server beside it (`DISPLAY` unset; a Wayland program without the keyboard focus hears of no
// clipboard, so no connection of its own can read it; Qt knows the offered formats there without
// asking).
bool clipboard_asked_in_process(const QString& platform, bool own);

// Puts a picture of the program's own on the clipboard: as an image and as PNG bytes, so that a
// paste here reads it like one from elsewhere.
void put_picture_on_clipboard(const QImage& picture);

// Whether the clipboard holds a picture as encoded bytes: `answer` hears it on `context`'s
// thread (at once where the clipboard is the program's own, and no ticket is returned then). An
// owner that does not answer in time, or offers too many formats, holds none.
std::unique_ptr<AnswerTicket> ask_clipboard_has_picture(QObject* context, std::function<void(bool)> answer);

// The clipboard's picture: its encoded bytes in a private temporary file (the owner alone may read
// it), removed when the last holder lets go. `done` hears it on `context`'s thread: null when the
// clipboard holds none, or its bytes cannot be kept; `why` then says why the owner's answer was
// refused (late, too many formats, too many bytes), "" when it simply holds no picture.
using ClipboardPictureDone = std::function<void(std::shared_ptr<QTemporaryFile> file, const QString& why)>;
std::unique_ptr<AnswerTicket> take_clipboard_picture(QObject* context, ClipboardPictureDone done);

// The same for text: whether the clipboard (or the selection, `mode`) holds text, and its text
// ("" with `why` where the owner's answer was refused).
std::unique_ptr<AnswerTicket> ask_clipboard_has_text(QObject* context, QClipboard::Mode mode,
                                                     std::function<void(bool)> answer);
using ClipboardTextDone = std::function<void(const QString& text, const QString& why)>;
std::unique_ptr<AnswerTicket> take_clipboard_text(QObject* context, QClipboard::Mode mode, ClipboardTextDone done);

// Waits until no read of another program's clipboard is on its way (tests).
void wait_for_clipboard_reads();

// A dialog's paste of the clipboard's picture: a refused answer is said in a message, no picture
// does nothing, a picture is handed to `taken`. A later paste or drop() wins over one on its way.
class ClipboardPaste {
public:
    explicit ClipboardPaste(QWidget* dialog);
    ~ClipboardPaste();
    ClipboardPaste(const ClipboardPaste&) = delete;
    ClipboardPaste& operator=(const ClipboardPaste&) = delete;
    void take(std::function<void(std::shared_ptr<QTemporaryFile>)> taken);
    void drop();
    bool pending() const { return on_its_way_ != nullptr; }
    // Ok pressed while a paste is on its way: false when none is. Otherwise `ok` is disabled and
    // the dialog shows that it waits (a busy pointer) until the paste arrived (and was handed
    // over), then `again` runs; a paste refused is said, and a paste dropped (another picture
    // chosen meanwhile) is not waited for: both leave the dialog open, `ok` enabled.
    bool hold_ok(QAbstractButton* ok, std::function<void()> again);

private:
    void finished(bool go_on);

    QWidget* dialog_;
    std::unique_ptr<AnswerTicket> on_its_way_;
    std::function<void(bool go_on)> held_ok_;
};

} // namespace kvl

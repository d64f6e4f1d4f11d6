#pragma once
#include <QImage>
#include <QString>
#include <functional>
#include <memory>

class QObject;
class QTemporaryFile;
class QWidget;

namespace kvl {

// A picture on the clipboard is taken as its encoded bytes (PNG, BMP, JPEG, GIF, ...), never as a
// decoded image: whatever program put it there, it is decoded by the decoder processes like any
// received picture.
//
// Another program owns the clipboard on a desktop, and it may offer endless formats, answer late
// or send without end: it is asked off the window thread, each step under a deadline and within
// bounds, and the answer comes back to the window later. The program's own clipboard (and the
// in-process one where there is no desktop) answers at once.

// How long the owner may take to tell its formats, and again to send the picture's bytes (ms).
constexpr int kClipboardDeadlineMs = 1000;
// An owner offering more formats than this counts as offering no picture.
constexpr int kClipboardMaxFormats = 300;

// Puts a picture of the program's own on the clipboard: as an image and as PNG bytes, so that a
// paste here reads it like one from elsewhere.
void put_picture_on_clipboard(const QImage& picture);

// An answer of the clipboard on its way; destroying it (or its context) drops the answer.
class ClipboardTicket {
public:
    ClipboardTicket();
    ~ClipboardTicket();
    ClipboardTicket(const ClipboardTicket&) = delete;
    ClipboardTicket& operator=(const ClipboardTicket&) = delete;
    struct State;
    std::shared_ptr<State> state_;
    std::shared_ptr<QTemporaryFile> file_;
};

// Whether the clipboard holds a picture as encoded bytes: `answer` hears it on `context`'s
// thread (at once where the clipboard is the program's own). An owner that does not answer in
// time, or offers too many formats, holds none.
std::unique_ptr<ClipboardTicket> ask_clipboard_has_picture(QObject* context, std::function<void(bool)> answer);

// The clipboard's picture: its encoded bytes in a private temporary file (the owner alone may read
// it), removed when the last holder lets go. `done` hears it on `context`'s thread: null when the
// clipboard holds none, or its bytes cannot be kept; `why` then says why the owner's answer was
// refused (late, too many formats, too many bytes), "" when it simply holds no picture.
using ClipboardPictureDone = std::function<void(std::shared_ptr<QTemporaryFile> file, const QString& why)>;
std::unique_ptr<ClipboardTicket> take_clipboard_picture(QObject* context, ClipboardPictureDone done);

// A dialog's paste of the clipboard's picture: a refused answer is said in a message, no picture
// does nothing, a picture is handed to `taken`. A later paste or drop() wins over one on its way.
class ClipboardPaste {
public:
    explicit ClipboardPaste(QWidget* dialog);
    ~ClipboardPaste();
    ClipboardPaste(const ClipboardPaste&) = delete;
    ClipboardPaste& operator=(const ClipboardPaste&) = delete;
    void take(std::function<void(std::shared_ptr<QTemporaryFile>)> taken);
    void drop() { on_its_way_.reset(); }
    bool pending() const { return on_its_way_ != nullptr; }

private:
    QWidget* dialog_;
    std::unique_ptr<ClipboardTicket> on_its_way_;
};

} // namespace kvl

/*
 * Moves pictures and text between the clipboard and the program, either through Qt in this process
 * or through an X11 reader on worker threads. Each request first goes through asked_in_process().
 * If that says yes, the callback runs before the function returns and the ticket is null;
 * otherwise a job goes to the shared pool and the caller gets a ticket for the answer. Pictures
 * travel as encoded bytes in a temporary file, text as bytes decoded at the end. ClipboardPaste
 * builds on this for a dialog, holding the ticket and, if needed, a postponed press of ok.
 */
#include "common/ui/clipboard_picture.h"

#include "common/picture_file.h"
#include "common/ui/prompt.h"
#include "platform/clipboard_reader.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QAbstractButton>
#include <QTemporaryFile>
#include <QThreadPool>
#include <QWidget>

#include <unistd.h>

namespace kvl {

// With "xcb" and own false the result is false, so the reader is used. With "wayland" and own
// false it depends on DISPLAY: set gives false, unset or empty gives true. Any other platform name
// gives true.
bool clipboard_asked_in_process(const QString& platform, bool own)
{
    if (platform == QLatin1String("xcb"))
        return own;
    if (platform.startsWith(QLatin1String("wayland")))
        return own || qEnvironmentVariableIsEmpty("DISPLAY"); // no X server beside it
    return true;
}

namespace {

// The clipboard's picture formats, in the order they are taken.
const QByteArrayList& picture_formats()
{
    static const QByteArrayList formats{"image/png", "image/bmp", "image/x-bmp", "image/jpeg", "image/gif"};
    return formats;
}

// Its text formats: UTF-8 first, then Latin-1.
const QByteArrayList& text_formats()
{
    static const QByteArrayList formats{"UTF8_STRING", "text/plain;charset=utf-8", "STRING", "TEXT", "text/plain"};
    return formats;
}

QString text_of(const QByteArray& format, const QByteArray& bytes)
{
    // Only STRING is decoded as Latin-1; TEXT and plain text/plain carry no charset here and are
    // read as UTF-8.
    return format == "STRING" ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes);
}

// The order of picture_formats() wins over the order offered: image/tiff followed by image/jpeg
// yields image/jpeg. Another image/ type is taken only when none of the preferred ones is there,
// and an empty result means no picture.
QString picture_format(const QMimeData* data)
{
    if (!data)
        return {};
    const QStringList formats = data->formats();
    for (const QByteArray& preferred : picture_formats())
        if (formats.contains(QLatin1String(preferred)))
            return QString::fromLatin1(preferred);
    for (const QString& f : formats)
        if (f.startsWith(QLatin1String("image/")))
            return f;
    return {};
}

bool asked_in_process(QClipboard::Mode mode)
{
    if (!x11_clipboard_reader_built())
        return true;
    const QClipboard* cb = QGuiApplication::clipboard();
    // The selection and the clipboard can have different owners, so the one that mode names is
    // checked.
    const bool own = mode == QClipboard::Selection ? cb->ownsSelection() : cb->ownsClipboard();
    return clipboard_asked_in_process(QGuiApplication::platformName(), own);
}

// The display the program is shown on (its X server; on Wayland the X server beside it, whose
// clipboard the compositor keeps in step).
ClipboardSource shown_source(QClipboard::Mode mode)
{
    ClipboardSource s;
    s.selection = mode == QClipboard::Selection ? QByteArrayLiteral("PRIMARY") : QByteArrayLiteral("CLIPBOARD");
#if QT_CONFIG(xcb)
    if (const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        s.display = x11_display_name(x11->display());
#endif
    // Reached with an empty name when the program doesn't run on X11, as on Wayland, or when Qt
    // was built without xcb.
    if (s.display.isEmpty())
        s.display = qgetenv("DISPLAY");
    return s;
}

ClipboardLimits limits(qint64 max_bytes)
{
    ClipboardLimits l;
    l.step_ms = kClipboardDeadlineMs;
    l.max_formats = kClipboardMaxFormats;
    l.max_bytes = max_bytes;
    l.min_rate = kClipboardMinRate;
    return l;
}

QString cannot_keep(const QTemporaryFile& file)
{
    return QStringLiteral("Das Bild der Zwischenablage kann nicht abgelegt werden (%1).").arg(file.errorString());
}

std::shared_ptr<QTemporaryFile> new_clipboard_file()
{
    return std::make_shared<QTemporaryFile>(QDir(QDir::tempPath()).filePath(QStringLiteral("kvl_clipboard_XXXXXX")));
}

// The in-process clipboard's picture in a temporary file.
std::shared_ptr<QTemporaryFile> file_in_process(QString* why)
{
    // An empty result has two meanings, told apart by *why: untouched when there is no picture,
    // filled when the picture is too big or can't be stored.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const QString format = picture_format(data);
    if (format.isEmpty())
        return {};
    const QByteArray bytes = data->data(format);
    if (bytes.isEmpty())
        return {};
    if (bytes.size() > kMaxPictureFileBytes) {
        *why = QStringLiteral("Das Bild der Zwischenablage ist zu groß (%1 Bytes).").arg(bytes.size());
        return {};
    }
    auto file = new_clipboard_file();
    // flush() pushes buffered bytes out here, so that a full disk is noticed now and not after the
    // file has been handed over.
    if (!file->open() || file->write(bytes) != bytes.size() || !file->flush()) {
        *why = cannot_keep(*file);
        return {};
    }
    // Closing keeps the file on disk; QTemporaryFile removes it when the object is destroyed.
    file->close();
    return file;
}

// The readers of other programs' clipboards: a few threads of their own (the decoders' workers
// wait for decoders). They end with the application, reads on their way given up.
class ClipboardWorkers : public QThreadPool {
public:
    using QThreadPool::QThreadPool;
    ~ClipboardWorkers() override
    {
        // The order matters: the queue is emptied first so that no waiting job starts as a thread
        // becomes free, then the running reads are told to end, and only then are the threads
        // waited for.
        clear();
        x11_clipboard_reads_end();
        waitForDone();
    }
};

ClipboardWorkers& clipboard_workers()
{
    // The application object owns the pool and deletes it. QPointer then turns null, so a call
    // under a later application object builds a new pool instead of using a dangling pointer.
    static QPointer<ClipboardWorkers> pool;
    if (!pool) {
        pool = new ClipboardWorkers(QCoreApplication::instance());
        // At most two reads run at once; further ones wait in the queue.
        pool->setMaxThreadCount(2);
    }
    return *pool;
}

std::unique_ptr<AnswerTicket> read_later(QObject* context, std::function<ClipboardRead()> read,
                                         std::function<void(const ClipboardRead&)> deliver)
{
    auto ticket = std::make_unique<AnswerTicket>(context);
    clipboard_workers().start(ticket->job<ClipboardRead>(std::move(read), std::move(deliver)));
    return ticket;
}

} // namespace

void put_picture_on_clipboard(const QImage& picture)
{
    auto* data = new QMimeData;
    // setImageData() files the picture under Qt's own type name, which picture_format() doesn't
    // accept as it looks for image/ names. The PNG bytes below are what a paste in this program
    // finds.
    data->setImageData(picture);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (picture.save(&buffer, "PNG"))
        data->setData(QStringLiteral("image/png"), png);
    // The clipboard takes ownership of data, so it must not be deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
}

std::unique_ptr<AnswerTicket> ask_clipboard_has_picture(QObject* context, std::function<void(bool)> answer)
{
    if (asked_in_process(QClipboard::Clipboard)) {
        answer(!picture_format(QGuiApplication::clipboard()->mimeData()).isEmpty());
        return nullptr;
    }
    // shown_source() runs while the lambda is being built, on the calling thread, so the worker
    // gets a finished copy and needn't touch QGuiApplication.
    return read_later(
        context,
        [source = shown_source(QClipboard::Clipboard)] {
            return x11_clipboard_format(source, picture_formats(), limits(kMaxPictureFileBytes));
        },
        [answer = std::move(answer)](const ClipboardRead& r) { answer(!r.format.isEmpty()); });
}

std::unique_ptr<AnswerTicket> take_clipboard_picture(QObject* context, ClipboardPictureDone done)
{
    if (asked_in_process(QClipboard::Clipboard)) {
        QString why;
        std::shared_ptr<QTemporaryFile> file = file_in_process(&why);
        done(std::move(file), why);
        return nullptr;
    }
    // The file is opened before any job is started, so a failure to create it is told at once and
    // the other program isn't asked at all.
    std::shared_ptr<QTemporaryFile> file = new_clipboard_file();
    if (!file->open()) {
        done(nullptr, cannot_keep(*file));
        return nullptr;
    }
    // With a duplicate, closing or deleting the file on the window's side can't leave the worker
    // writing to a descriptor number that has since been reused. The shared pointer below closes
    // it with its last copy; its deleter runs although the pointer it holds is null.
    const int fd = ::dup(file->handle());
    if (fd < 0) {
        done(nullptr, cannot_keep(*file));
        return nullptr;
    }
    // The worker writes through its own descriptor, closed with the job whether it ran or not;
    // the file itself stays with the ticket on the window's thread.
    std::shared_ptr<void> closes(nullptr, [fd](void*) { ::close(fd); });
    // A weak pointer keeps the callback from prolonging the file's life: once the ticket and with
    // it the file are gone, lock() gives null.
    std::weak_ptr<QTemporaryFile> held = file;
    auto ticket = read_later(
        context,
        [source = shown_source(QClipboard::Clipboard), fd, closes] {
            return x11_clipboard_picture(source.display, picture_formats(), limits(kMaxPictureFileBytes), fd);
        },
        [held, done = std::move(done)](const ClipboardRead& r) {
            std::shared_ptr<QTemporaryFile> file = held.lock();
            // A format with no bytes counts as no picture too; r.why tells the receiver whether
            // there is something to report.
            if (!file || r.format.isEmpty() || r.bytes == 0) {
                done(nullptr, r.why);
                return;
            }
            file->close();
            done(std::move(file), QString());
        });
    // Until here the local pointer keeps the file alive; from now on the ticket does, so the
    // caller must hold the ticket until the answer arrives.
    ticket->kept = std::move(file);
    return ticket;
}

std::unique_ptr<AnswerTicket> ask_clipboard_has_text(QObject* context, QClipboard::Mode mode,
                                                     std::function<void(bool)> answer)
{
    if (asked_in_process(mode)) {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData(mode);
        answer(data && data->hasText());
        return nullptr;
    }
    return read_later(
        context,
        [source = shown_source(mode)] { return x11_clipboard_format(source, text_formats(), limits(kClipboardMaxTextBytes)); },
        [answer = std::move(answer)](const ClipboardRead& r) { answer(!r.format.isEmpty()); });
}

std::unique_ptr<AnswerTicket> take_clipboard_text(QObject* context, QClipboard::Mode mode, ClipboardTextDone done)
{
    if (asked_in_process(mode)) {
        done(QGuiApplication::clipboard()->text(mode), QString());
        return nullptr;
    }
    struct Text {
        ClipboardRead read;
        QByteArray bytes;
    };
    auto ticket = std::make_unique<AnswerTicket>(context);
    clipboard_workers().start(ticket->job<Text>(
        [source = shown_source(mode)] {
            Text t;
            // The pieces are collected raw and decoded only when complete, since a UTF-8 character
            // may be split between two pieces.
            t.read = x11_clipboard_read(source, text_formats(), limits(kClipboardMaxTextBytes),
                                        [&t](const char* data, qint64 n) {
                                            t.bytes.append(data, n);
                                            return QString();
                                        });
            return t;
        },
        [done = std::move(done)](const Text& t) {
            done(t.read.format.isEmpty() ? QString() : text_of(t.read.format, t.bytes), t.read.why);
        }));
    return ticket;
}

void wait_for_clipboard_reads()
{
    // Jobs still in the queue are waited for as well as the running ones.
    clipboard_workers().waitForDone();
}

ClipboardPaste::ClipboardPaste(QWidget* dialog)
    : dialog_(dialog)
{
}

ClipboardPaste::~ClipboardPaste() = default;

void ClipboardPaste::take(std::function<void(std::shared_ptr<QTemporaryFile>)> taken)
{
    // Letting go of the old ticket first makes the new paste win. A held ok stays held and is then
    // released by the new paste.
    on_its_way_.reset();
    std::unique_ptr<AnswerTicket> ticket = take_clipboard_picture(
        dialog_, [this, taken = std::move(taken)](std::shared_ptr<QTemporaryFile> file, const QString& why) {
            // Moving the ticket out makes pending() false before taken() runs and finished()
            // checks it, and keeps the ticket alive until this callback ends.
            const std::unique_ptr<AnswerTicket> arrived = std::move(on_its_way_);
            if (file)
                taken(std::move(file));
            else if (!why.isEmpty())
                PromptService::message(dialog_, why, dialog_->windowTitle(), QMessageBox::Warning);
            // After a handover file is already moved from and null, but why is empty, so the
            // result is still true. Only a refused paste gives false.
            finished(file || why.isEmpty());
        });
    // A null ticket means that the callback above has already run.
    if (ticket)
        on_its_way_ = std::move(ticket);
}

void ClipboardPaste::drop()
{
    // The reset must come first, as finished() does nothing while a paste is pending.
    on_its_way_.reset();
    finished(false); // what the user did since wins: ok is pressed anew
}

bool ClipboardPaste::hold_ok(QAbstractButton* ok, std::function<void()> again)
{
    if (!pending())
        return false;
    ok->setEnabled(false);
    dialog_->setCursor(Qt::BusyCursor);
    // The pointer and the button are restored before again() runs, because that may close the
    // dialog. The button must live as long as the wait.
    held_ok_ = [this, ok, again = std::move(again)](bool go_on) {
        dialog_->unsetCursor();
        ok->setEnabled(true);
        if (go_on)
            again();
    };
    return true;
}

void ClipboardPaste::finished(bool go_on)
{
    // If taken() has started another paste, ok stays held for that one. The member is emptied
    // before the call, so again() may come back to hold_ok() without its new entry being
    // overwritten.
    if (held_ok_ && !pending())
        std::exchange(held_ok_, nullptr)(go_on);
}

} // namespace kvl

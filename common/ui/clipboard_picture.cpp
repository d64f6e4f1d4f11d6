#include "common/ui/clipboard_picture.h"

#include "common/picture_file.h"
#include "common/ui/prompt.h"
#include "platform/clipboard_reader.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QTemporaryFile>
#include <QThreadPool>
#include <QWidget>

#include <atomic>
#include <mutex>
#include <unistd.h>

namespace kvl {

struct ClipboardTicket::State {
    std::mutex lock;
    QObject* context = nullptr; // null once the ticket was dropped
    std::atomic<bool> wanted{true};
};

ClipboardTicket::ClipboardTicket()
    : state_(std::make_shared<State>())
{
}

ClipboardTicket::~ClipboardTicket()
{
    state_->wanted = false;
    const std::lock_guard<std::mutex> hold(state_->lock);
    state_->context = nullptr;
}

namespace {

// The clipboard's picture formats, in the order they are taken.
const QByteArrayList& picture_formats()
{
    static const QByteArrayList formats{"image/png", "image/bmp", "image/x-bmp", "image/jpeg", "image/gif"};
    return formats;
}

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

// The clipboard is asked in this process where it is Qt's own: no desktop (no other program can
// own it), or the program itself owns it.
bool asked_in_process()
{
    return QGuiApplication::platformName() != QLatin1String("xcb") || !x11_clipboard_reader_built()
           || QGuiApplication::clipboard()->ownsClipboard();
}

ClipboardLimits limits()
{
    ClipboardLimits l;
    l.deadline_ms = kClipboardDeadlineMs;
    l.max_formats = kClipboardMaxFormats;
    l.max_bytes = kMaxPictureFileBytes;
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
    if (!file->open() || file->write(bytes) != bytes.size() || !file->flush()) {
        *why = cannot_keep(*file);
        return {};
    }
    file->close();
    return file;
}

// The readers of other programs' clipboards: a few threads, waited for (at most their deadlines)
// when the application ends.
QThreadPool& clipboard_workers()
{
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(2);
    }
    return *pool;
}

// Runs `read` on a worker; `deliver` hears its answer on the context's thread while the ticket lives.
void answer_later(const std::shared_ptr<ClipboardTicket::State>& state, std::function<ClipboardRead()> read,
                  std::function<void(const ClipboardRead&)> deliver)
{
    clipboard_workers().start([state, read = std::move(read), deliver = std::move(deliver)] {
        if (!state->wanted)
            return;
        ClipboardRead r = read();
        const std::lock_guard<std::mutex> hold(state->lock);
        if (!state->context)
            return;
        QMetaObject::invokeMethod(
            state->context,
            [state, r = std::move(r), deliver] {
                if (state->wanted)
                    deliver(r);
            },
            Qt::QueuedConnection);
    });
}

} // namespace

void put_picture_on_clipboard(const QImage& picture)
{
    auto* data = new QMimeData;
    data->setImageData(picture);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (picture.save(&buffer, "PNG"))
        data->setData(QStringLiteral("image/png"), png);
    QGuiApplication::clipboard()->setMimeData(data);
}

std::unique_ptr<ClipboardTicket> ask_clipboard_has_picture(QObject* context, std::function<void(bool)> answer)
{
    if (asked_in_process()) {
        answer(!picture_format(QGuiApplication::clipboard()->mimeData()).isEmpty());
        return nullptr;
    }
    auto ticket = std::make_unique<ClipboardTicket>();
    ticket->state_->context = context;
    answer_later(
        ticket->state_,
        [display = qgetenv("DISPLAY")] { return x11_clipboard_picture_format(display, picture_formats(), limits()); },
        [answer = std::move(answer)](const ClipboardRead& r) { answer(!r.format.isEmpty()); });
    return ticket;
}

std::unique_ptr<ClipboardTicket> take_clipboard_picture(QObject* context, ClipboardPictureDone done)
{
    if (asked_in_process()) {
        QString why;
        std::shared_ptr<QTemporaryFile> file = file_in_process(&why);
        done(std::move(file), why);
        return nullptr;
    }
    std::shared_ptr<QTemporaryFile> file = new_clipboard_file();
    if (!file->open()) {
        done(nullptr, cannot_keep(*file));
        return nullptr;
    }
    const int fd = ::dup(file->handle());
    if (fd < 0) {
        done(nullptr, cannot_keep(*file));
        return nullptr;
    }
    auto ticket = std::make_unique<ClipboardTicket>();
    ticket->state_->context = context;
    ticket->file_ = std::move(file);
    ClipboardTicket* const held = ticket.get();
    // The worker writes through its own descriptor, closed with the job whether it ran or not;
    // the file itself stays with the ticket on the window's thread.
    std::shared_ptr<void> closes(nullptr, [fd](void*) { ::close(fd); });
    answer_later(
        ticket->state_,
        [display = qgetenv("DISPLAY"), fd, closes] { return x11_clipboard_picture(display, picture_formats(), limits(), fd); },
        [held, done = std::move(done)](const ClipboardRead& r) {
            std::shared_ptr<QTemporaryFile> file = std::move(held->file_);
            if (r.format.isEmpty() || r.bytes == 0) {
                done(nullptr, r.why);
                return;
            }
            file->close();
            done(std::move(file), QString());
        });
    return ticket;
}

ClipboardPaste::ClipboardPaste(QWidget* dialog)
    : dialog_(dialog)
{
}

ClipboardPaste::~ClipboardPaste() = default;

void ClipboardPaste::take(std::function<void(std::shared_ptr<QTemporaryFile>)> taken)
{
    on_its_way_.reset();
    std::unique_ptr<ClipboardTicket> ticket = take_clipboard_picture(
        dialog_, [this, taken = std::move(taken)](std::shared_ptr<QTemporaryFile> file, const QString& why) {
            on_its_way_.reset();
            if (file) {
                taken(std::move(file));
                return;
            }
            if (!why.isEmpty())
                PromptService::message(dialog_, why, dialog_->windowTitle(), QMessageBox::Warning);
        });
    if (ticket)
        on_its_way_ = std::move(ticket);
}

} // namespace kvl

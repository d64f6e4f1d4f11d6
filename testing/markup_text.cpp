/*
 * Plants text that loads a picture once it is rendered as markup, and finds out whether a window
 * did so. The evidence is gathered three ways: inotify counts the opens of the picture file, a
 * label's format tells whether its text is parsed, and grabbed pixels are searched for the
 * picture's green. The responder starts a timer before it hands a prompt on, so the box is
 * examined while it is still open.
 */
#include "testing/markup_text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>
#include <QTimer>
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "testing/test_support.h"

namespace kvl::test {

MarkupFolder make_markup_folder(const QString& dir)
{
    MarkupFolder m;
    const QString base = QDir(dir).absolutePath();
    m.picture = QDir(base).filePath(QStringLiteral("green.png"));
    // The picture path starts with '/', so with base /tmp/t this is a chain of folders: "<img
    // src='", then "tmp", "t" and last "green.png'>". mkpath runs before the save because it also
    // creates the base folder.
    m.folder = base + QStringLiteral("/<img src='") + m.picture + QStringLiteral("'>");
    QImage green(24, 24, QImage::Format_RGB32);
    green.fill(QColor(0, 255, 0));
    if (!QDir().mkpath(m.folder) || !green.save(m.picture, "PNG"))
        ADD_FAILURE() << "cannot make " << m.folder.toStdString();
    return m;
}

OpenWatch::OpenWatch(const QString& path)
{
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // A failed watch gives its descriptor back and leaves -1, so ok() covers both failures.
    if (fd_ >= 0 && ::inotify_add_watch(fd_, QFile::encodeName(path).constData(), IN_OPEN) < 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

OpenWatch::~OpenWatch()
{
    if (fd_ >= 0)
        ::close(fd_);
}

int OpenWatch::opens()
{
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        // The descriptor does not block: an empty queue makes read fail, which ends the loop. The
        // count carries over from call to call.
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0)
            return opens_;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            if (e->mask & IN_OPEN)
                ++opens_;
            // Records vary in length: a fixed header, then e->len bytes of name.
            at += ssize_t(sizeof(inotify_event) + e->len);
        }
    }
}

bool shows_characters(const QLabel* label)
{
    return label && (label->textFormat() == Qt::PlainText
                     || (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(label->text())));
}

bool holds_green(const QImage& picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        // The mask drops the alpha byte: 0xFF00FF00 becomes 0x00FF00.
        for (int x = 0; x < rgb.width(); ++x)
            if ((row[x] & 0xFFFFFF) == 0x00FF00)
                return true;
    }
    return false;
}

QLabel* shown_tool_tip(QWidget* w, QPoint at)
{
    if (at == QPoint(-1, -1))
        at = w->rect().center();
    QHelpEvent rest(QEvent::ToolTip, at, w->mapToGlobal(at));
    QApplication::sendEvent(w, &rest);
    QLabel* tip = nullptr;
    wait_until([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->inherits("QTipLabel") && top->isVisible())
                tip = qobject_cast<QLabel*>(top);
        return tip != nullptr;
    });
    return tip;
}

PromptAnswer ShowingResponder::respond(QWidget* parent, const PromptRequest& r)
{
    if (r.kind != PromptKind::Message && r.kind != PromptKind::Question) {
        report_prompt_failure(QStringLiteral("unexpected prompt \"%1\"").arg(r.title));
        PromptAnswer cancelled;
        cancelled.button = QMessageBox::Cancel;
        return cancelled;
    }
    shown_.append({r, {}, false, {}});
    // The timer keeps an index, not a reference, since a later append can move the elements.
    const qsizetype at = shown_.size() - 1;
    auto* poll = new QTimer(qApp);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [this, poll, at] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        Shown& s = shown_[at];
        if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            s.text = label->text();
            s.as_characters = shows_characters(label);
        }
        s.picture = box->grab().toImage();
        // With no escape button the first button is clicked, and a box without buttons is closed.
        QAbstractButton* escape = box->escapeButton() ? box->escapeButton() : box->buttons().value(0);
        if (escape)
            escape->click();
        else
            box->close();
    });
    poll->start();
    return DialogResponder().respond(parent, r);
}

} // namespace kvl::test

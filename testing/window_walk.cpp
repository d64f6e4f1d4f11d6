/*
 * Runs a named test of this binary in a child process on an offscreen desktop of a given size, and
 * holds the checks that windows fit on it. run_on_screens() hands the child its screens through a
 * config file and the size through an environment variable, which on_given_screen() reads back.
 * WindowWalk::open() runs a command while a timer polls for modal dialogs, because a modal exec
 * keeps the command from returning; new forms are checked and closed after the command. Both paths
 * meet in check(), which adds what off_screen_parts() finds to faults_.
 */
#include "testing/window_walk.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QPixmap>
#include <QRegularExpression>
#include <QWindow>
#include <QFile>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QToolButton>
#include <QAbstractButton>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include "common/ui/forms.h"
#include "common/ui/prompt.h"
#include "testing/test_support.h"

namespace kvl::test {

namespace {

const char* const kScreenVariable = "KVL_WALK_SCREEN";
// A folder for a picture of the screen with each window checked.
const char* const kShotsVariable = "KVL_WALK_SHOTS";

// No to every question, Cancel where there is no No, nothing chosen in file and folder dialogs.
class DecliningResponder : public PromptResponder {
public:
    // Takes the first offered button in the order No, Cancel, Ok, so a message with Ok alone is
    // still answered. Other kinds of prompt, and a box with none of the three, get the
    // default-constructed answer.
    PromptAnswer respond(QWidget*, const PromptRequest& r) override
    {
        PromptAnswer a;
        if (r.kind == PromptKind::Question || r.kind == PromptKind::Message) {
            for (QMessageBox::StandardButton b : {QMessageBox::No, QMessageBox::Cancel, QMessageBox::Ok})
                if (r.buttons.testFlag(b)) {
                    a.button = b;
                    break;
                }
        }
        return a;
    }
};

// Builds the name used in fault texts, such as QPushButton okButton "Save". Object name and title
// are left out when empty; a child without a "text" property yields an empty string and so shows
// no title.
QString name_of(const QWidget* w)
{
    QString n = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        n += QLatin1Char(' ') + w->objectName();
    const QString title = w->isWindow() ? w->windowTitle() : w->property("text").toString();
    if (!title.isEmpty())
        n += QStringLiteral(" \"%1\"").arg(title);
    return n;
}

QString rect_text(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The part of `w` its window shows, in the window's coordinates.
QRect shown_part(const QWidget* w)
{
    // Starts from the full rectangle of `w` and cuts it by each parent up to the window, then by
    // the window itself. A button 80 wide at x = 750 in a window 800 wide comes out 50 wide; one
    // scrolled wholly away comes out empty.
    const QWidget* window = w->window();
    QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        r &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    return r & window->rect();
}

bool inside_scroll_area(const QWidget* w)
{
    // The search starts at the parent, so a scroll area does not count as lying inside itself, and
    // it ends at the window, whose own parents cannot scroll this widget.
    for (const QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(p))
            return true;
    return false;
}

// The window that a form is shown in: itself, or the sub-window frame of an MDI child.
QWidget* frame_of(QWidget* form)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget()))
        return sub;
    return form;
}

} // namespace

ScreenRun run_on_screen(const QString& name, QSize size, int timeout_ms)
{
    return run_on_screens(name, {QRect(QPoint(0, 0), size)}, timeout_ms);
}

ScreenRun run_on_screens(const QString& name, const QList<QRect>& screens, int timeout_ms)
{
    // The folder is deleted when this function returns, so it must stay in scope until
    // run_child_test() has given its result: the child reads the config file from it.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile f(config);
    // The empty list is refused here because screens[0] is read below; the caller gets a default
    // ScreenRun.
    if (!f.open(QIODevice::WriteOnly) || screens.isEmpty())
        return {};
    QStringList items;
    for (qsizetype i = 0; i < screens.size(); ++i)
        items << QStringLiteral("{\"name\": \"walk%1\", \"x\": %2, \"y\": %3, \"width\": %4, \"height\": %5, "
                                "\"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}")
                     .arg(i)
                     .arg(screens[i].x())
                     .arg(screens[i].y())
                     .arg(screens[i].width())
                     .arg(screens[i].height());
    f.write(QStringLiteral("{\"screens\": [%1]}").arg(items.join(QStringLiteral(", "))).toUtf8());
    // Closed before the child starts, since written text may still sit in the buffer.
    f.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    env.insert(QString::fromLatin1(kScreenVariable),
               QStringLiteral("%1x%2").arg(screens[0].width()).arg(screens[0].height()));
    return run_child_test(name, env, timeout_ms);
}

QSize given_screen()
{
    // "800x600" splits into two parts. An unset variable splits into one empty part and gives the
    // invalid size that tells on_given_screen() this is no child run.
    const QStringList wh = qEnvironmentVariable(kScreenVariable).split(QLatin1Char('x'));
    if (wh.size() != 2)
        return {};
    return QSize(wh[0].toInt(), wh[1].toInt());
}

bool on_given_screen()
{
    const QSize size = given_screen();
    if (!size.isValid())
        return false;
    QScreen* screen = QGuiApplication::primaryScreen();
    // A wrong size is recorded as a failure, but the function still returns true, so the test body
    // goes on.
    EXPECT_TRUE(screen && screen->availableGeometry().size() == size) << "the screen is not the one given";
    return true;
}

void expect_passes_on_small_screens(const QString& name)
{
    // EXPECT_TRUE does not leave the loop, so the second size is run even when the first fails;
    // the trace tells which one it was.
    for (const QSize size : {QSize(800, 600), QSize(1024, 768)}) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
        const ScreenRun run = run_on_screen(name, size);
        EXPECT_TRUE(run.passed()) << run.output.toStdString();
    }
}

QStringList off_screen_parts(QWidget* window)
{
    QStringList out;
    QScreen* screen = window->screen();
    if (!screen)
        return {QStringLiteral("%1: no screen").arg(name_of(window))};
    const QRect avail = screen->availableGeometry();
    // A maximised window's frame is the window manager's (Qt keeps the margins it had before).
    const QRect outer = window->isMaximized() ? window->geometry() : window->frameGeometry();
    if (!avail.contains(outer))
        out << QStringLiteral("%1: frame at %2 outside %3").arg(name_of(window), rect_text(outer), rect_text(avail));
    for (QWidget* c : window->findChildren<QWidget*>()) {
        // findChildren() also descends into dialogs owned by this window. Those are windows of
        // their own, with other coordinates, and are passed over.
        if (c->window() != window || !c->isVisible())
            continue;
        const QRect part = shown_part(c);
        // Nothing of the control shows, for instance because it is scrolled away, so nothing of it
        // can lie off the screen.
        if (part.isEmpty())
            continue;
        const QRect global(window->mapToGlobal(part.topLeft()), part.size());
        // At most one fault per control: being off the screen comes first, and a push button is
        // tested for being cut only when its shown part is on the screen.
        if (!avail.contains(global))
            out << QStringLiteral("%1: %2 at %3 outside %4")
                       .arg(name_of(window), name_of(c), rect_text(global), rect_text(avail));
        else if (qobject_cast<QPushButton*>(c) && part.size() != c->size() && !inside_scroll_area(c))
            out << QStringLiteral("%1: %2 cut to %3 of %4x%5 with no way to scroll")
                       .arg(name_of(window), name_of(c), rect_text(global))
                       .arg(c->width())
                       .arg(c->height());
    }
    return out;
}

QStringList out_of_view(QWidget* window, const QList<QWidget*>& also)
{
    QStringList out;
    const QRect outer = window->frameGeometry();
    // Takes the screen under the middle of the frame, not window->screen() as off_screen_parts()
    // does; with several screens the two may differ.
    QScreen* screen = QGuiApplication::screenAt(outer.center());
    if (!screen)
        return {QStringLiteral("%1: frame at %2 on no screen").arg(name_of(window), rect_text(outer))};
    const QRect avail = screen->availableGeometry();
    if (!avail.contains(outer))
        out << QStringLiteral("%1: frame at %2 outside %3").arg(name_of(window), rect_text(outer), rect_text(avail));
    QList<QWidget*> controls = also;
    // Check boxes and radio buttons are button classes too, but count only when the caller names
    // them in `also`. The contains() test keeps a button named there from being reported twice.
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if ((qobject_cast<QPushButton*>(b) || qobject_cast<QToolButton*>(b)) && !controls.contains(b))
            controls.append(b);
    for (QWidget* c : controls) {
        if (c->window() != window || !c->isVisible())
            continue;
        const QRect part = shown_part(c);
        const QRect global(window->mapToGlobal(part.topLeft()), part.size());
        // An empty part is not skipped here: a button scrolled out of sight is reported as not
        // shown whole.
        if (part.size() != c->size())
            out << QStringLiteral("%1: %2 shown %3 of %4x%5")
                       .arg(name_of(window), name_of(c), rect_text(global))
                       .arg(c->width())
                       .arg(c->height());
        else if (!avail.contains(global))
            out << QStringLiteral("%1: %2 at %3 outside %4").arg(name_of(window), name_of(c), rect_text(global), rect_text(avail));
    }
    return out;
}

// The responder is held as shared_ptr<void>, which keeps the deleter of the real type, so the
// header need not know ScopedResponder and it is still destroyed properly with the walk.
WindowWalk::WindowWalk()
    : poll_(std::make_unique<QTimer>()),
      responder_(std::make_shared<ScopedResponder>(std::make_shared<DecliningResponder>()))
{
    poll_->setInterval(10);
    QObject::connect(poll_.get(), &QTimer::timeout, [this] { poll(); });
}

// Defined here because the header only declares QTimer, and unique_ptr needs the complete type to
// delete it.
WindowWalk::~WindowWalk() = default;

void screen_shot(const QString& what, QWidget* window)
{
    const QString shots = qEnvironmentVariable(kShotsVariable);
    if (shots.isEmpty() || !window->windowHandle())
        return;
    // For a person to look at: the whole screen once the window manager has framed the window.
    wait_until([&] { return window->windowHandle()->isExposed() && window->frameGeometry() != window->geometry(); },
               3000);
    QString name = what;
    // Each run of other characters becomes one underscore: "File: Open" on an 800 x 600 screen is
    // saved as 800x600_File_Open.png. The same text on the same screen size replaces the earlier
    // picture.
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
    QScreen* screen = window->screen();
    screen->grabWindow(0).save(QDir(shots).filePath(
        QStringLiteral("%1x%2_%3.png").arg(screen->size().width()).arg(screen->size().height()).arg(name)));
}

void WindowWalk::check(const QString& what, QWidget* window)
{
    // Lets pending show and layout events run first, so that the geometry read below is the
    // settled one.
    QCoreApplication::processEvents();
    screen_shot(what, window);
    checked_ << QStringLiteral("%1: %2 %3x%4").arg(what, name_of(window)).arg(window->width()).arg(window->height());
    for (const QString& f : off_screen_parts(window))
        faults_ << what + QStringLiteral(": ") + f;
}

void WindowWalk::poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    bool seen = false;
    // The QPointers turn null when a dialog is destroyed, so a new dialog at the same address is
    // not mistaken for one already checked.
    for (const auto& s : seen_modal_)
        seen = seen || s == modal;
    if (!seen) {
        seen_modal_.append(modal);
        check(what_, modal);
    }
    close_modal(modal); // again while a busy window refuses to close

}

void WindowWalk::open(const QString& what, const std::function<void()>& command)
{
    // Set before the command runs, because poll() labels the dialogs it meets with it.
    what_ = what;
    std::fprintf(stderr, "walk: %s\n", qPrintable(what));
    QList<QPointer<QWidget>> before;
    for (QWidget* w : loaded_forms())
        before.append(w);
    // Must run before command(): a modal exec inside it returns only after poll() has closed the
    // dialog. It keeps running through processEvents() for dialogs opened by queued events.
    poll_->start();
    command();
    QCoreApplication::processEvents();
    poll_->stop();
    for (QWidget* form : loaded_forms()) {
        if (!form->isVisible() || before.contains(form))
            continue;
        QWidget* frame = frame_of(form);
        // An MDI child's frame is no window of its own, so the main window around it is checked,
        // while close() below still goes to the sub-window alone.
        check(what, frame->isWindow() ? frame : form->window());
        frame->close();
    }
    // Waits for the new forms to vanish so that they do not run into the next command; forms
    // loaded before are ignored here as well.
    wait_until([&] {
        for (QWidget* form : loaded_forms())
            if (form->isVisible() && !before.contains(form))
                return false;
        return true;
    }, 2000);
}

} // namespace kvl::test

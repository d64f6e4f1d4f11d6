#include "common/ui/forms.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMargins>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QGuiApplication>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <algorithm>

#include "common/ui/clipboard_picture.h"

namespace kvl {

namespace {

bool is_blank(QChar c)
{
    return c == QLatin1Char(' ');
}

QString trim_blanks_only(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && is_blank(s[b])) ++b;
    while (e > b && is_blank(s[e - 1])) --e;
    return s.mid(b, e - b);
}

bool in_mdi_area(const QWidget* w)
{
    return qobject_cast<const QMdiSubWindow*>(w->parentWidget()) != nullptr;
}

// A window in the sense of the lookups: a top-level window or the content of an MDI child.
bool is_form(const QWidget* w)
{
    if (!w || qobject_cast<const QMdiSubWindow*>(w)) return false;
    if (in_mdi_area(w)) return true;
    if (!w->isWindow()) return false;
    const Qt::WindowType type = w->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop;
}

QMargins frame_of(const QWidget* w)
{
    const QRect inner = w->geometry();
    const QRect outer = w->frameGeometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

// Watches the application's events and notes each window the first time one of its
// early events passes, which keeps the load order.
class FormRegistry : public QObject {
public:
    static FormRegistry& instance()
    {
        static FormRegistry* r = [] {
            auto* reg = new FormRegistry; // lives as long as the process
            if (auto* app = QCoreApplication::instance()) app->installEventFilter(reg);
            return reg;
        }();
        return *r;
    }

    void note(QWidget* w)
    {
        forms_.erase(std::remove_if(forms_.begin(), forms_.end(), [](const QPointer<QWidget>& p) { return p.isNull(); }),
                     forms_.end());
        for (const auto& p : forms_)
            if (p == w) return;
        forms_.append(w);
    }

    QList<QWidget*> forms()
    {
        QList<QWidget*> out;
        for (const auto& p : forms_)
            if (p && is_form(p)) out.append(p);
        // Windows that slipped past the watcher (made before it existed) follow.
        for (QWidget* w : QApplication::allWidgets())
            if (is_form(w) && !out.contains(w)) {
                note(w);
                out.append(w);
            }
        return out;
    }

protected:
    bool eventFilter(QObject* obj, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::DynamicPropertyChange:
        case QEvent::WindowTitleChange:
        case QEvent::Polish:
            if (obj->isWidgetType()) {
                auto* w = static_cast<QWidget*>(obj);
                if (is_form(w)) note(w);
            }
            break;
        case QEvent::Show:
            if (obj->isWidgetType()) {
                auto* w = static_cast<QWidget*>(obj);
                if (is_form(w)) note(w);
                // Every window that is shown is fitted into its screen: after its own show
                // handling has sized and placed it, before the window system shows it.
                if (w->isWindow() && is_form(w) && !showing_.contains(w)) {
                    showing_.append(w);
                    QCoreApplication::sendEvent(w, e);
                    showing_.removeOne(w);
                    if (QLayout* l = w->layout())
                        l->activate(); // the size the window's show handling asked for
                    keep_on_screen(w);
                    if (frame_of(w).isNull() && !w->windowFlags().testFlag(Qt::FramelessWindowHint))
                        unframed_.append(obj);
                    return true;
                }
            }
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Expose:
            // The window manager's frame is known once it has framed the window: fitted again then.
            if (!unframed_.isEmpty() && obj->isWidgetType()) {
                auto* w = static_cast<QWidget*>(obj);
                if (unframed_.contains(obj) && !frame_of(w).isNull()) {
                    unframed_.removeAll(obj);
                    keep_on_screen(w);
                }
            }
            break;
        case QEvent::Hide:
            unframed_.removeAll(obj);
            break;
        default:
            break;
        }
        return false;
    }

private:
    QList<QPointer<QWidget>> forms_;
    QList<QWidget*> showing_; // windows whose show event is being handled
    QList<QPointer<QObject>> unframed_; // shown windows the window manager has not framed yet
};

void install_registry()
{
    FormRegistry::instance();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(install_registry)

QList<QWidget*> loaded_forms()
{
    return FormRegistry::instance().forms();
}

QString form_tag(const QWidget* form)
{
    return form ? form->property("Tag").toString() : QString();
}

int Form_Caption_geladen(const QString& text)
{
    const QString want = trim_blanks_only(text);
    for (QWidget* w : loaded_forms())
        if (trim_blanks_only(w->windowTitle()).contains(want)) return 1;
    return 0;
}

int Form_Tag_geladen(const QString& text)
{
    return Form_Tag_Anzahl(text) > 0 ? 1 : 0;
}

int Form_Tag_Anzahl(const QString& text)
{
    const QString want = trim_blanks_only(text);
    int n = 0;
    for (QWidget* w : loaded_forms())
        if (trim_blanks_only(form_tag(w)).contains(want)) ++n;
    return n;
}

void Forms_Tag_entladen(const QString& text)
{
    const QList<QWidget*> forms = loaded_forms();
    QList<QPointer<QWidget>> doomed;
    for (qsizetype i = forms.size() - 1; i >= 1; --i)
        if (form_tag(forms[i]) == text) doomed.append(forms[i]);
    for (const QPointer<QWidget>& w : doomed) {
        if (!w) continue;
        QWidget* frame = in_mdi_area(w) ? w->parentWidget() : w.data();
        w->activateWindow();
        w->setFocus();
        frame->close();
        if (frame != w.data() && frame) frame->deleteLater();
        if (w) w->deleteLater();
    }
}

namespace {

// Draws the outlines of its controls on the surface it watches, after the surface's background.
class OutlinePainter : public QObject {
public:
    explicit OutlinePainter(QWidget* surface)
        : QObject(surface), surface_(surface) { surface->installEventFilter(this); }

    static OutlinePainter* of(QWidget* surface)
    {
        for (QObject* c : surface->children())
            if (auto* p = dynamic_cast<OutlinePainter*>(c)) return p;
        return new OutlinePainter(surface);
    }

    void add(QWidget* control)
    {
        for (const auto& c : controls_)
            if (c == control) return;
        controls_.append(control);
        surface_->update();
    }

protected:
    bool eventFilter(QObject* obj, QEvent* e) override
    {
        if (obj == surface_ && e->type() == QEvent::Paint) paint();
        return false;
    }

private:
    void paint()
    {
        QPainter p(surface_);
        for (const auto& c : controls_) {
            if (!c) continue;
            const QPoint at = surface_->isAncestorOf(c) ? c->mapTo(surface_, QPoint(0, 0)) : c->pos();
            const int x1 = at.x() - 1, y1 = at.y() - 1;
            const int x2 = at.x() + c->width(), y2 = at.y() + c->height();
            p.setPen(QColor(128, 128, 128));
            p.drawLine(x1, y1, x2, y1);
            p.drawLine(x1, y1, x1, y2);
            p.setPen(QColor(255, 255, 255));
            p.drawLine(x1, y2, x2, y2);
            p.drawLine(x2, y1, x2, y2);
        }
    }

    QWidget* surface_;
    QList<QPointer<QWidget>> controls_;
};

} // namespace

void Rahmen3D_zeichnen(QWidget* surface, QWidget* control)
{
    if (!surface || !control) return;
    OutlinePainter::of(surface)->add(control);
}

void Rahmen3D_Form(QWidget* form)
{
    if (!form) return;
    for (QWidget* c : form->findChildren<QWidget*>())
        if (form_tag(c).toUpper() == QLatin1String("OL") && c->parentWidget()) Rahmen3D_zeichnen(c->parentWidget(), c);
}

void Clipboard_Info_senden(const QString& text)
{
    QClipboard* cb = QGuiApplication::clipboard();
    if (!cb) return;
    cb->clear();
    cb->setText(kClipboardInfoPrefix + text);
}

std::unique_ptr<AnswerTicket> Clipboard_Info_empfangen(QObject* context, std::function<void(const QString&)> done)
{
    return take_clipboard_text(context, QClipboard::Clipboard, [done = std::move(done)](const QString& t, const QString&) {
        if (!t.startsWith(kClipboardInfoPrefix)) return done(QString());
        QGuiApplication::clipboard()->clear();
        done(t.mid(kClipboardInfoPrefix.size()));
    });
}

namespace {


// The frame the window manager gives the window: its own once it is framed, before that the frame
// of another shown window of the program.
QMargins expected_frame(const QWidget* window)
{
    const QMargins own = frame_of(window);
    if (!own.isNull() || window->windowFlags().testFlag(Qt::FramelessWindowHint))
        return own;
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w != window && w->isVisible() && !w->windowFlags().testFlag(Qt::FramelessWindowHint)
            && !(w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            if (const QMargins m = frame_of(w); !m.isNull())
                return m;
    // No window framed yet: a title bar as high as the style draws one.
    return QMargins(0, window->style()->pixelMetric(QStyle::PM_TitleBarHeight), 0, 0);
}

const QString kFitScrollName = QStringLiteral("kvl_fit_scroll");

// Puts the window's content into a scroll area that fills the window, so that the window can be
// made smaller than its content and every control stays reachable.
void wrap_in_scroll_area(QWidget* window)
{
    if (window->findChild<QScrollArea*>(kFitScrollName, Qt::FindDirectChildrenOnly))
        return;
    auto* scroll = new QScrollArea;
    scroll->setObjectName(kFitScrollName);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    if (auto* main = qobject_cast<QMainWindow*>(window)) {
        QWidget* central = main->takeCentralWidget();
        if (!central) {
            delete scroll;
            return;
        }
        scroll->setWidget(central);
        main->setCentralWidget(scroll);
        return;
    }
    QPointer<QWidget> focus = window->focusWidget();
    QList<QWidget*> controls;
    for (QWidget* c : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!c->isWindow())
            controls.append(c);
    auto* content = new QWidget;
    const QSize least = window->minimumSize();
    if (QLayout* own = window->layout())
        content->setLayout(own); // takes the layout and the controls it holds
    else
        content->setMinimumSize(window->childrenRect().united(QRect(0, 0, 1, 1)).bottomRight().x() + 1,
                                window->childrenRect().united(QRect(0, 0, 1, 1)).bottomRight().y() + 1);
    content->setMinimumSize(content->minimumSize().expandedTo(least));
    for (QWidget* c : controls)
        if (c->parentWidget() == window) { // placed by hand, outside the layout
            const QPoint at = c->pos();
            const bool shown = !c->isHidden();
            c->setParent(content);
            c->move(at);
            c->setVisible(shown);
        }
    window->setMinimumSize(0, 0);
    auto* fill = new QVBoxLayout(window);
    fill->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(content);
    fill->addWidget(scroll);
    fill->activate();
    scroll->setVisible(!window->isHidden()); // now, as the window shows, not a turn later
    if (focus)
        focus->setFocus(); // moving a control to another parent takes its focus
}

} // namespace

void keep_on_screen(QWidget* window)
{
    if (!window || !window->isWindow() || window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect avail = screen->availableGeometry();
    if (avail.isEmpty())
        return;
    const QMargins frame = expected_frame(window);
    const QSize room = avail.size().shrunkBy(frame);
    const QSize size = window->size();
    if (size.width() > room.width() || size.height() > room.height()) {
        const QSize want = size.boundedTo(room);
        window->resize(want);
        if (window->width() > want.width() || window->height() > want.height()) {
            wrap_in_scroll_area(window);
            window->resize(want);
        }
    }
    // The frame's place: inside the available area, as near to the window's own as it fits.
    const QRect outer = window->geometry().marginsAdded(frame);
    const int x = std::max(avail.left(), std::min(outer.left(), avail.right() + 1 - outer.width()));
    const int y = std::max(avail.top(), std::min(outer.top(), avail.bottom() + 1 - outer.height()));
    // A window placed by nobody yet is left to the window manager, which places it on the screen.
    const bool placed = window->testAttribute(Qt::WA_Moved) || !frame_of(window).isNull();
    if (placed && QPoint(x, y) != outer.topLeft()) {
        // move() places the frame where the window knows its frame, else the window itself.
        const QPoint known_offset = window->geometry().topLeft() - window->pos();
        window->move(QPoint(x + frame.left(), y + frame.top()) - known_offset);
    }
}

} // namespace kvl

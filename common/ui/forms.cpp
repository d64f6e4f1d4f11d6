#include "common/ui/forms.h"
#include "common/ui/screen_fit.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QEvent>
#include <QMdiSubWindow>
#include <QPainter>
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
        case QEvent::Show:
            if (obj->isWidgetType()) {
                auto* w = static_cast<QWidget*>(obj);
                if (is_form(w)) note(w);
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    QList<QPointer<QWidget>> forms_;
};

void install_registry()
{
    FormRegistry::instance();
    install_screen_fit();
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

} // namespace kvl

/*
 * Gives the editing windows their common file handling and paints the two window symbols.
 * FileCommands runs the commands and reaches back into the window through the callbacks built in
 * hooks(), most of which forward to functions the derived editor supplies. The window title
 * doubles as state: library route and save-as preset are worked out from it, and a successful
 * write replaces it. The changed flag is cleared after a load, a write or "Neu". Showing or
 * activating the window offers the hand-over path to FileCommands, and Escape ends in closeEvent()
 * like the close button.
 */
#include "studio/events/ui/event_editor.h"

#include "common/language.h"
#include "platform/sound.h"
#include "common/text_utils.h"
#include "common/ui/prompt.h"
#include "common/utilities.h"
#include "studio/core/korvex_state.h"
#include "studio/events/event_files.h"
#include "studio/events/event_rules.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

namespace kvl {

EventsContext events_context(KorvexState& st, StudioDesigner* designer, const QString& project_name,
                             DeviceLink* link)
{
    return EventsContext{st.events, st.Prog_Pfad, st.Druck_Einst, st.INI_Datei, project_name, designer, link};
}

namespace {

QImage symbol(const std::function<void(QPainter&)>& draw)
{
    QImage img(64, 64, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so without the fill the areas the drawing leaves out
    // would show garbage.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return img;
}

} // namespace

QImage macro_symbol()
{
    return symbol([](QPainter& p) {
        p.setBrush(QColor(0x20, 0x50, 0xa0));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(4, 4, 56, 56), 8, 8);
        p.setPen(QPen(Qt::white, 4));
        // Strokes at y = 16, 27, 38 and 49; the even ones end at x = 50, the odd ones at 40, like
        // ragged lines of text.
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(14, 16 + i * 11), QPointF(i % 2 ? 40 : 50, 16 + i * 11));
    });
}

QImage email_symbol()
{
    return symbol([](QPainter& p) {
        p.setBrush(QColor(0xf0, 0xe8, 0xc0));
        p.setPen(QPen(QColor(0x60, 0x50, 0x20), 3));
        p.drawRect(QRectF(6, 14, 52, 36));
        QPainterPath flap;
        flap.moveTo(6, 14);
        flap.lineTo(32, 36);
        flap.lineTo(58, 14);
        // drawPath() fills an open path as if it were closed; with the brush still set, the flap
        // would cover the inner half of the rectangle's top edge.
        p.setBrush(Qt::NoBrush);
        p.drawPath(flap);
    });
}

// ---------------------------------------------------------------------------------------------

EventEditor::EventEditor(EventsContext& ctx, Setup setup, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                          Qt::WindowCloseButtonHint),
      ctx_(ctx), setup_(std::move(setup))
{
    setWindowTitle(kNoFileCaption);
    setup_.files.no_file = kNoFileCaption;
    setup_.files.open_asks_discard = false;
    setup_.files.save_as_suffix = setup_.extension.toLower();
    // hooks() only stores lambdas and runs none of them. That matters here, because virtual calls
    // do not reach the derived editor until this constructor has finished.
    files_ = new FileCommands(this, setup_.files, hooks());
}

FileCommandHooks EventEditor::hooks()
{
    FileCommandHooks h;
    h.changed = [this] { return changed_; };
    h.check = [this] { return check_input(); };
    h.load = [this](const QString& path) {
        if (!read_file(path))
            return false;
        // Cleared after reading, so a flag raised while the fields were being filled does not
        // survive. A failed read leaves the flag as it was.
        changed_ = false;
        return true;
    };
    h.write = [this](const QString& path) { return write_to(path); };
    h.clear = [this] { clear_data(); };
    h.after_new = [this] {
        new_item();
        changed_ = false;
    };
    h.library_folder = [this] { return library_folder(); };
    h.project_file = [this] { return project_file(); };
    h.library_route = [this] {
        // Translates the naming rule's answer into the shared commands' own enum. There is no
        // default, so a compiler can warn when LibrarySave gains a value; until handled, such a
        // value ends as Nothing.
        switch (library_save_route(caption(), ctx_.project_folder(), setup_.extension)) {
        case LibrarySave::NewVersion: return LibraryRoute::NewName;
        case LibrarySave::AskOverwrite: return LibraryRoute::Overwrite;
        case LibrarySave::Nothing: break;
        }
        return LibraryRoute::Nothing;
    };
    h.library_file = [this](const QString& folder) { return library_file(folder); };
    // Name and folder go in through one arg() call, which replaces both at once, so a "%3" inside
    // the name is not taken for a placeholder.
    h.no_free_name = [this](const QString& folder) {
        return QStringLiteral("Keine freie Versionsnummer (0 bis %1) für \"%2\" in \"%3\" !")
            .arg(kLastLibraryVersion)
            .arg(trim_blanks(item_name()), folder);
    };
    h.save_as_start = [this] {
        return std::pair{library_folder(), save_as_preset(caption(), item_name(), setup_.extension)};
    };
    h.before_close = [this] { closing(); };
    return h;
}

void EventEditor::build_file_menu(QBoxLayout* outer, const QString& close_caption)
{
    auto* bar = new QMenuBar(this);
    outer->setMenuBar(bar);
    menu_ = files_->build_menu(bar, texts_, {false, close_caption, 14, [this] { mnu_Drucken(); }});
}

QPushButton* EventEditor::build_save_button(const QString& caption)
{
    btn_save_ = texts_.button(caption, 13, this);
    btn_save_->setAutoDefault(false);
    // The pop-up is looked up at the click, not here, so the button may be built before the menu,
    // as long as build_file_menu() has run by then.
    connect(btn_save_, &QPushButton::clicked, this, [this] { pop_up_save_menu(menu_.popup); });
    return btn_save_;
}

bool EventEditor::write_to(const QString& path)
{
    const QString target = trim_blanks(path);
    // The lambda is called on the spot to give the busy cursor a scope that ends before a failure
    // message can open.
    const WriteResult written = [&] {
        BusyCursor busy;
        return write_file(target);
    }();
    if (!written) {
        report_write_failure(this, target, written);
        return false;
    }
    setWindowTitle(target);
    changed_ = false;
    return true;
}

void EventEditor::take_handover()
{
    if (handover_)
        files_->take_handover(*handover_);
}

void EventEditor::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    take_handover();
}

void EventEditor::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    // ActivationChange arrives on gaining and on losing activation; only the gain counts. This
    // lets a window that is already open pick up a newly set path.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        take_handover();
}

void EventEditor::reject()
{
    // QDialog::reject() would hide the window without a close event and so skip may_close().
    close();
}

void EventEditor::closeEvent(QCloseEvent* e)
{
    if (!files_->may_close()) {
        e->ignore();
        return;
    }
    e->accept();
    // The base closeEvent() is not called, since it would go through reject() and so into close()
    // again. done() sets the result and ends a running exec().
    QDialog::done(QDialog::Rejected);
}

} // namespace kvl

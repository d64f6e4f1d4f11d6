/*
 * Carries out the new, open, save and close commands of a table editor: it decides which check or
 * question comes first, settles the path, and leaves the reading and writing to the editor's
 * hooks. Wording and small differences in behaviour come from `texts_`, the table's state and its
 * actions from `hooks_`. A save that gets as far as a path returns what `hooks_.write` returns, so
 * false can mean a failed check, a cancelled dialog or a failed write. Menu entries and the
 * window's event filter end in the same public methods the editor can call itself.
 */
#include "common/ui/file_commands.h"

#include "common/language.h"
#include "common/text_utils.h"
#include "common/ui/editor_support.h"
#include "common/ui/prompt.h"
#include "common/ui/text_registry.h"
#include "common/utilities.h"
#include "platform/sound.h"

#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace kvl {

namespace {

QString language_text(const FileCommandTexts::Text& t)
{
    return text(t.no, t.german);
}

} // namespace

// Uses the size hint because a menu that has not been shown has no real width yet. With a hint 120
// wide and the mouse at x = 500, the left edge lands at 440 and the top edge at the mouse.
void pop_up_save_menu(QMenu* popup)
{
    popup->popup(QCursor::pos() - QPoint(popup->sizeHint().width() / 2, 0));
}

// The window is the QObject parent and so deletes this object. `handover` is kept as a pointer,
// not copied: the string must live as long as the filter can run. Without it no filter is
// installed, and the close question appears only where `may_close()` is called directly.
FileCommands::FileCommands(QWidget* window, FileCommandTexts texts, FileCommandHooks hooks, QString* handover)
    : QObject(window), window_(window), handover_(handover), texts_(std::move(texts)), hooks_(std::move(hooks))
{
    if (handover_)
        window_->installEventFilter(this);
}

bool FileCommands::eventFilter(QObject* watched, QEvent* e)
{
    if (watched != window_)
        return false;
    // Qt sends ActivationChange on losing activation as well as on gaining it; the second test
    // keeps only the gain. `handover_` needs no null test, since the filter is installed only when
    // it is set.
    if (e->type() == QEvent::ActivationChange && window_->isActiveWindow()) {
        take_handover(*handover_);
    } else if (e->type() == QEvent::Close && !may_close()) {
        // Both steps count: the ignored event makes Qt keep the window open, and returning true
        // stops the event before it reaches the window's own closeEvent.
        e->ignore();
        return true;
    }
    return false;
}

QString FileCommands::caption() const
{
    return hooks_.caption ? hooks_.caption() : window_->windowTitle();
}

QString FileCommands::text_of(const FileCommandTexts::Text& t, const FileCommandTexts::Text& fallback) const
{
    // Number 0 marks a text as not given, whatever its German wording holds.
    return t.no ? language_text(t) : language_text(fallback);
}

bool FileCommands::ask_discard()
{
    if (texts_.discard_beeps)
        beep();
    const QString title = texts_.discard_title.no ? language_text(texts_.discard_title) : kStudioTitle;
    return PromptService::ask(window_, language_text(texts_.discard), title, QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::Question,
                              texts_.discard_default_no ? QMessageBox::No : QMessageBox::NoButton) == QMessageBox::Yes;
}

// Asks whether or not the table has changed. The answer decides only about `clear()`; the caption,
// the window title and `after_new` follow on Yes and No alike.
void FileCommands::new_file()
{
    if (ask_discard())
        hooks_.clear();
    // Answered No the rows stay, and so does their changed mark: closing still asks.
    if (hooks_.set_caption)
        hooks_.set_caption(texts_.no_file);
    window_->setWindowTitle(texts_.no_file);
    if (hooks_.after_new)
        hooks_.after_new();
}

void FileCommands::open_file()
{
    // The order matters: the question comes up only when the option is on and the table has
    // changed, and a No ends the command before the file dialog opens.
    if (texts_.open_asks_discard && hooks_.changed() && !ask_discard())
        return;
    const QString path =
        PromptService::open_file(window_, texts_.open_title, trim_blanks(hooks_.library_folder()), texts_.open_filter);
    if (trim_blanks(path).isEmpty())
        return;
    // The result is not used, since the hook reports a failed read itself. Blanks were trimmed
    // only for the empty test; the path goes on as the dialog gave it.
    hooks_.load(path);
}

// The project file is fixed, so it is written without asking about overwriting. An empty path
// means there is nowhere to write: false, with a message only if the editor has a text for it.
bool FileCommands::save_in_project()
{
    if (texts_.project_checks && !hooks_.check())
        return false;
    const QString path = hooks_.project_file();
    if (path.isEmpty()) {
        if (!texts_.no_project_file.isEmpty())
            PromptService::message(window_, texts_.no_project_file, kStudioTitle, QMessageBox::Critical);
        return false;
    }
    return hooks_.write(path);
}

// Goes from the check to the folder, then to the route. A missing folder turns the command into
// "Speichern unter ...", an existing file is overwritten after a question, and otherwise the next
// automatic name is written and then announced.
bool FileCommands::save_in_library()
{
    if (!hooks_.check())
        return false;
    const QString br = texts_.line_break;
    QString folder = hooks_.library_folder();
    if (!Verzeichnis_existiert(folder)) {
        PromptService::message(
            window_,
            text(388, QStringLiteral("Programm-Pfad zur Speicherung existiert nicht.")) + br +
                text(389, QStringLiteral("Keine Speicherung möglich!")) + br + br +
                text(390, QStringLiteral("Siehe Menue= Optionen/Programm Optionen/Programm-Pfade")),
            text(391, QStringLiteral("Programm-Options Fehler")), QMessageBox::Critical);
        // `save_as()` runs the data check again, so on this way `hooks_.check` is called twice.
        return save_as();
    }
    switch (hooks_.library_route()) {
    case LibraryRoute::Overwrite: {
        window_->raise();
        window_->activateWindow();
        beep();
        const QString question = text(3, QStringLiteral("Datei")) + QStringLiteral(" = ") + caption() + br + br +
                                 QLatin1Char(' ') +
                                 text(429, QStringLiteral("Datei bereits vorhanden; trotzdem speichern ?"));
        if (PromptService::ask(window_, question, text_of(texts_.overwrite_title, texts_.library_title)) !=
            QMessageBox::Yes)
            return false;
        // The caption's own spelling: names may differ by case.
        return hooks_.write(trim_blanks(caption()));
    }
    // The one route that goes on below the switch; the other two have returned by then.
    case LibraryRoute::NewName: break;
    case LibraryRoute::Nothing: return false;
    }
    const QString title = language_text(texts_.library_title);
    // An empty optional means that no automatic name is left; the hook then words the message for
    // the same folder.
    const std::optional<QString> path = hooks_.library_file(folder);
    if (!path) {
        PromptService::message(window_, hooks_.no_free_name(folder), title, QMessageBox::Critical);
        return false;
    }
    // The message with the generated name must wait for a successful write, or it would announce a
    // file that was not saved.
    if (!hooks_.write(*path))
        return false;
    PromptService::message(window_,
                           text(3, QStringLiteral("Datei")) + QStringLiteral(":  \"") + trim_blanks(*path) +
                               QStringLiteral("\"  ") +
                               text(392, QStringLiteral("automatisch generiert und gespeichert !!")),
                           title, QMessageBox::Critical);
    return true;
}

// The check comes before the dialog, so a table that may not be saved never asks for a name. A
// cancelled dialog gives an empty path and counts as not saved.
bool FileCommands::save_as()
{
    if (!hooks_.check())
        return false;
    const auto [folder, name] = hooks_.save_as_start();
    const QString path = PromptService::save_file(window_, texts_.save_as_title, folder, texts_.save_as_filter,
                                                  texts_.save_as_suffix, name);
    if (trim_blanks(path).isEmpty())
        return false;
    return hooks_.write(trim_blanks(path));
}

void FileCommands::take_handover(QString& file)
{
    const QString path = trim_blanks(file);
    if (path.isEmpty())
        return;
    // Emptied before loading, with the path held in a copy: a message box shown by the load can
    // reactivate the window when it closes, and the filter would then read the same file again.
    file.clear();
    hooks_.load(path);
}

// `before_close` runs first, so whatever it changes is seen by the tests after it. An editor with
// its own `close_question` decides alone; `hooks_.changed` is then not called.
bool FileCommands::may_close()
{
    if (hooks_.before_close)
        hooks_.before_close();
    CloseQuestion q;
    if (hooks_.close_question)
        q = hooks_.close_question();
    else if (hooks_.changed())
        q = {CloseQuestion::SaveAs, language_text(texts_.close_question), language_text(texts_.close_title), {}};
    if (q.kind == CloseQuestion::None)
        return true;
    // The window comes to the front before the beep and the question, so the user sees which table
    // is meant.
    if (hooks_.bring_forward) {
        hooks_.bring_forward();
    } else {
        window_->raise();
        window_->activateWindow();
    }
    beep();
    const bool yes = PromptService::ask(window_, q.text, q.title) == QMessageBox::Yes;
    switch (q.kind) {
    case CloseQuestion::SaveAs: {
        // No means closing without saving. After Yes, a cancelled dialog keeps the window open in
        // either setting of `closes_once_saved`.
        if (!yes)
            return true;
        // Without `closes_once_saved` the window stays open whatever the dialog gives; the user
        // closes again.
        const bool saved = save_as();
        return texts_.closes_once_saved && saved;
    }
    // No closes at once; Yes closes only if the write succeeds, so a failed write keeps the table
    // on screen.
    case CloseQuestion::SaveTo: return !yes || hooks_.write(trim_blanks(q.target));
    case CloseQuestion::Leave: return yes;
    case CloseQuestion::None: break;
    }
    return true;
}

// Builds the menu and the pop-up with separate actions for the same saves, then connects each pair
// to one method. `this` is the context of the connections, so they end with this object.
FileMenu FileCommands::build_menu(QMenuBar* bar, TextRegistry& texts, const FileMenuLayout& layout)
{
    FileMenu m;
    m.menu = bar->addMenu(QStringLiteral("Datei"));
    texts.remember(m.menu, 3);
    m.new_file = texts.action(m.menu, QStringLiteral("Neu"), 11);
    m.open = texts.action(m.menu, QStringLiteral("Öffnen"), 12);
    m.save_menu = texts.menu(m.menu, QStringLiteral("Speichern"), 13);
    if (layout.library_first) {
        m.library = texts.action(m.save_menu, QStringLiteral("in Datei"), 362);
        m.project = texts.action(m.save_menu, QStringLiteral("in Projekt"), 363);
    } else {
        m.project = texts.action(m.save_menu, QStringLiteral("in Projekt"), 363);
        m.library = texts.action(m.save_menu, QStringLiteral("in Datei"), 362);
    }
    m.save_as = texts.action(m.menu, QStringLiteral("Speichern unter ..."), 364);
    m.menu->addSeparator();
    m.print = texts.action(m.menu, QStringLiteral("Drucken"), 889);
    m.menu->addSeparator();
    m.close = texts.action(m.menu, layout.close_caption, layout.close_text_no);

    // Belongs to the window and hangs in no menu bar; it appears when `pop_up_save_menu()` opens
    // it.
    m.popup = new QMenu(window_);
    QAction* p_project = texts.action(m.popup, QStringLiteral("in Projekt"), 363);
    QAction* p_library = texts.action(m.popup, QStringLiteral("in Datei"), 362);
    QAction* p_save_as = texts.action(m.popup, QStringLiteral("Speichern unter ..."), 364);
    for (QAction* a : {m.project, p_project})
        connect(a, &QAction::triggered, this, [this] { save_in_project(); });
    for (QAction* a : {m.library, p_library})
        connect(a, &QAction::triggered, this, [this] { save_in_library(); });
    for (QAction* a : {m.save_as, p_save_as})
        connect(a, &QAction::triggered, this, [this] { save_as(); });
    connect(m.new_file, &QAction::triggered, this, [this] { new_file(); });
    connect(m.open, &QAction::triggered, this, [this] { open_file(); });
    // The function is copied into the lambda because `layout` is only a reference and may be gone
    // when the entry is chosen.
    connect(m.print, &QAction::triggered, this, [print = layout.print] {
        if (print)
            print();
    });
    // Goes through QWidget::close, so the entry raises the same close event as the title bar's
    // button and meets the filter if one is installed.
    connect(m.close, &QAction::triggered, window_, &QWidget::close);
    return m;
}

} // namespace kvl

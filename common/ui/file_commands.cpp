#include "common/ui/file_commands.h"

#include "common/language.h"
#include "common/text_utils.h"
#include "common/ui/editor_support.h"
#include "common/ui/prompt.h"
#include "common/utilities.h"
#include "platform/sound.h"

#include <QEvent>
#include <QWidget>

namespace kvl {

namespace {

QString language_text(const FileCommandTexts::Text& t)
{
    return text(t.no, t.german);
}

} // namespace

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
    if (e->type() == QEvent::ActivationChange && window_->isActiveWindow()) {
        take_handover(*handover_);
    } else if (e->type() == QEvent::Close && !may_close()) {
        e->ignore();
        return true;
    }
    return false;
}

QString FileCommands::caption() const
{
    return window_->windowTitle();
}

bool FileCommands::ask_discard()
{
    if (texts_.discard_beeps)
        beep();
    const QString title = texts_.discard_title.no ? language_text(texts_.discard_title) : kStudioTitle;
    return PromptService::ask(window_, language_text(texts_.discard), title, QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::Question, QMessageBox::No) == QMessageBox::Yes;
}

void FileCommands::new_file()
{
    if (ask_discard())
        hooks_.clear();
    // Answered No the rows stay, and so does their changed mark: closing still asks.
    window_->setWindowTitle(texts_.no_file);
    if (hooks_.after_new)
        hooks_.after_new();
}

void FileCommands::open_file()
{
    if (hooks_.changed() && !ask_discard())
        return;
    const QString path =
        PromptService::open_file(window_, texts_.open_title, trim_blanks(hooks_.library_folder()), texts_.open_filter);
    if (trim_blanks(path).isEmpty())
        return;
    hooks_.load(path);
}

void FileCommands::save_in_project()
{
    if (texts_.project_checks && !hooks_.check())
        return;
    hooks_.write(hooks_.project_file());
}

void FileCommands::save_in_library()
{
    if (!hooks_.check())
        return;
    QString folder = hooks_.library_folder();
    if (!Verzeichnis_existiert(folder)) {
        PromptService::message(
            window_,
            text(388, QStringLiteral("Programm-Pfad zur Speicherung existiert nicht.")) + QLatin1Char('\n') +
                text(389, QStringLiteral("Keine Speicherung möglich!")) + QStringLiteral("\n\n") +
                text(390, QStringLiteral("Siehe Menue= Optionen/Programm Optionen/Programm-Pfade")),
            text(391, QStringLiteral("Programm-Options Fehler")), QMessageBox::Critical);
        save_as();
        return;
    }
    const QString title = language_text(texts_.library_title);
    if (hooks_.library_overwrite()) {
        window_->raise();
        window_->activateWindow();
        beep();
        const QString question = text(3, QStringLiteral("Datei")) + QStringLiteral(" = ") + caption() +
                                 QStringLiteral("\n\n ") +
                                 text(429, QStringLiteral("Datei bereits vorhanden; trotzdem speichern ?"));
        if (PromptService::ask(window_, question, title) == QMessageBox::Yes)
            hooks_.write(caption());
        return;
    }
    const std::optional<QString> path = hooks_.library_file(folder);
    if (!path) {
        PromptService::message(window_, hooks_.no_free_name(folder), title, QMessageBox::Critical);
        return;
    }
    if (hooks_.write(*path))
        PromptService::message(window_,
                               text(3, QStringLiteral("Datei")) + QStringLiteral(":  \"") + trim_blanks(*path) +
                                   QStringLiteral("\"  ") +
                                   text(392, QStringLiteral("automatisch generiert und gespeichert !!")),
                               title, QMessageBox::Critical);
}

void FileCommands::save_as()
{
    if (!hooks_.check())
        return;
    const auto [folder, name] = hooks_.save_as_start();
    const QString path = PromptService::save_file(window_, texts_.save_as_title, folder, texts_.save_as_filter,
                                                  texts_.save_as_suffix, name);
    if (!trim_blanks(path).isEmpty())
        hooks_.write(path);
}

void FileCommands::take_handover(QString& file)
{
    const QString path = trim_blanks(file);
    if (path.isEmpty())
        return;
    file.clear();
    hooks_.load(path);
}

bool FileCommands::may_close()
{
    if (!hooks_.changed())
        return true;
    window_->raise();
    window_->activateWindow();
    beep();
    if (PromptService::ask(window_, language_text(texts_.close_question), language_text(texts_.close_title)) !=
        QMessageBox::Yes)
        return true;
    // The window stays open whatever the save dialog gives; the user closes again.
    save_as();
    return false;
}

} // namespace kvl

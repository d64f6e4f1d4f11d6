#pragma once
#include "common/atomic_file.h"
#include "common/ui/editor_support.h"
#include "common/ui/file_commands.h"
#include "common/ui/text_registry.h"
#include "studio/events/ui/events_context.h"

#include <QDialog>
#include <QImage>
#include <QString>
#include <functional>
#include <optional>

class QAction;
class QBoxLayout;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace kvl {

// The window symbols, also printed as the print-outs' logos.
QImage macro_symbol();
QImage email_symbol();

// The editing windows of macros and e-mails over the shared file commands: caption, changed
// flag, "Neu", "Öffnen", the three saves and the close question. A save that fails says so and
// keeps caption and flag.
class EventEditor : public QDialog {
    Q_OBJECT
public:
    // The texts and files that differ between the editors.
    struct Setup {
        QString extension; // "MAC" or "CML"
        FileCommandTexts files;
    };

    bool changed() const { return changed_; }
    void set_changed(bool on) { changed_ = on; }
    // Path of the file last read or written, or "-?-".
    QString caption() const { return windowTitle(); }

    FileCommands& files() const { return *files_; }
    virtual void mnu_Drucken() = 0;
    void Sprachtexte_setzen() { texts_.apply(); }

    QPushButton* save_button() const { return btn_save_; }
    const FileMenu& file_actions() const { return menu_; }

protected:
    EventEditor(EventsContext& ctx, Setup setup, QWidget* parent);

    // The input checks (messages shown by the window); true when the data may be saved.
    virtual bool check_input() = 0;
    // Writes the window's data to the file; false when the file could not be written.
    virtual WriteResult write_file(const QString& path) = 0;
    // The fixed file of "in Projekt"; "" when the item has no number.
    virtual QString project_file() const = 0;
    // The next free library file ("in Datei").
    virtual std::optional<QString> library_file(const QString& folder) const = 0;
    virtual QString library_folder() const = 0;
    virtual QString item_name() const = 0;
    // Runs whenever the window is asked to close, before the question.
    virtual void closing() { }
    // Reads a file into the window; false (a message shown) when it is of the wrong kind.
    virtual bool read_file(const QString& path) = 0;
    // "Neu": the fields emptied (answered Yes), then the new item's name and number (always).
    virtual void clear_data() = 0;
    virtual void new_item() = 0;
    // The public member naming the file to read when the window is shown or activated.
    void set_handover(QString* member) { handover_ = member; }

    // The menu "Datei" (its last entry `close_caption`, text 14) and the pop-up of the button
    // "Speichern".
    void build_file_menu(QBoxLayout* outer, const QString& close_caption);
    QPushButton* build_save_button(const QString& caption);

    void reject() override; // Escape goes through the close question
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;

    EventsContext& ctx_;
    Setup setup_;
    bool changed_ = false;
    TextRegistry texts_;

private:
    FileCommandHooks hooks();
    // Writes and, on success, takes the path as caption and clears the changed flag.
    bool write_to(const QString& path);
    void take_handover();

    FileCommands* files_ = nullptr; // child of the window
    QString* handover_ = nullptr;
    QPushButton* btn_save_ = nullptr;
    FileMenu menu_;
};

} // namespace kvl

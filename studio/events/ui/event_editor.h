#pragma once
#include "common/atomic_file.h"
#include "common/ui/editor_support.h"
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

// The editing windows of macros and e-mails: caption, changed flag, the three saves and the
// close question. A save that fails says so and keeps caption and flag.
class EventEditor : public QDialog {
    Q_OBJECT
public:
    // The texts and files that differ between the editors.
    struct Setup {
        QString extension;  // "MAC" or "CML"
        QString open_title; // title of the open dialog
        QString open_filter;
        QString save_as_title; // title of the save dialog
        QString filter;        // file dialogs
        int library_title_no = 0;
        QString library_title; // title of the "in Datei" messages
        int close_text_no = 0;
        QString close_text; // the close question
        int close_title_no = 0;
        QString close_title;
        QString no_number_text; // no free number for "in Projekt"
    };

    bool changed() const { return changed_; }
    void set_changed(bool on) { changed_ = on; }
    // Path of the file last read or written, or "-?-".
    QString caption() const { return windowTitle(); }

    // "in Projekt", "in Datei", "Speichern unter ...".
    void save_in_project();
    void save_in_library();
    void save_as();
    // "Neu", "Öffnen" and "Drucken" of the menu "Datei".
    virtual void mnu_Datei_Neu() = 0;
    virtual void mnu_Datei_Oeffnen() = 0;
    virtual void mnu_Drucken() = 0;
    void Sprachtexte_setzen() { texts_.apply(); }

    QPushButton* save_button() const { return btn_save_; }
    QMenu* save_popup() const { return popup_; }
    QAction* action_new() const { return act_new_; }
    QAction* action_open() const { return act_open_; }
    QAction* action_project() const { return act_project_; }
    QAction* action_library() const { return act_library_; }
    QAction* action_save_as() const { return act_save_as_; }
    QAction* action_print() const { return act_print_; }
    QAction* action_close() const { return act_close_; }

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
    // The public member naming the file to read when the window is shown or activated.
    void set_handover(QString* member) { handover_ = member; }

    // The menu "Datei" (its last entry `close_caption`, text 14) and its hidden copy of the three
    // saves, the pop-up of the button "Speichern".
    void build_file_menu(QBoxLayout* outer, const QString& close_caption);
    QPushButton* build_save_button(const QString& caption);

    // Writes and, on success, takes the path as caption and clears the changed flag.
    bool write_to(const QString& path);
    // Lets the user pick a file to read ("" when cancelled).
    QString ask_open_path();

    void reject() override; // Escape goes through the close question
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;

    EventsContext& ctx_;
    Setup setup_;
    bool changed_ = false;
    TextRegistry texts_;

private:
    void take_handover();

    QString* handover_ = nullptr;
    QPushButton* btn_save_ = nullptr;
    QMenu* popup_ = nullptr;
    QAction* act_new_ = nullptr;
    QAction* act_open_ = nullptr;
    QAction* act_project_ = nullptr;
    QAction* act_library_ = nullptr;
    QAction* act_save_as_ = nullptr;
    QAction* act_print_ = nullptr;
    QAction* act_close_ = nullptr;
};

} // namespace kvl

#pragma once
#include "common/ui/text_registry.h"
#include "studio/events/file_write.h"
#include "studio/events/ui/events_context.h"

#include <QDialog>
#include <QStringList>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenuBar;
class QPushButton;

namespace kvl {

// The small name editors of a system (relays, variables): an edit field above an always open
// list, one entry per item; the edit field edits the selected entry up to a number of
// characters (a longer text beeps and is put back), Enter stores it and moves on; OK saves and
// closes, the close box drops the changes. A fixed dialog with a menu "Drucken".
class NameListForm : public QDialog {
    Q_OBJECT
public:
    // The entries as the list holds them.
    QStringList names() const;
    int current_entry() const { return current_; }
    void select_entry(int index);
    // Enter in the edit field.
    void take_entry();
    void Sprachtexte_setzen() { texts_.apply(); }

    QLineEdit* edit_field() const { return edit_; }
    QListWidget* name_list() const { return list_; }
    QPushButton* ok_button() const { return ok_; }
    QAction* print_action() const { return print_; }

protected:
    NameListForm(EventsContext& ctx, int max_chars, QWidget* parent);

    // The list, once per opening; called at the first show.
    virtual void fill() = 0;
    // What the edit field keeps of an accepted change (the text itself by default).
    virtual QString accepted_text(const QString& typed) const { return typed; }
    // An entry became the current one.
    virtual void entry_selected(int) { }
    virtual void ok_clicked() = 0;
    virtual void print_names() = 0;

    void set_names(const QStringList& names);
    // The design size in twips; the window keeps it (or what its controls need at least).
    void fix_size(int width_twips, int height_twips);
    // After OK's write: closes, or says why the file could not be written and stays open.
    void close_after(const QString& path, const WriteResult& written);
    // The names, numbered, under the title and the page header of the system `dev`.
    void print_list(const QString& title, qint16 dev);

    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

    EventsContext& ctx_;
    TextRegistry texts_;
    QLineEdit* edit_ = nullptr;
    QListWidget* list_ = nullptr;
    QPushButton* ok_ = nullptr;
    QLabel* label1_ = nullptr;
    QLabel* label2_ = nullptr;
    QMenuBar* menu_bar_ = nullptr; // the derived window's layout takes it

private:
    void edited(const QString& text);

    QAction* print_ = nullptr;
    int max_chars_;
    int current_ = -1;
    QString last_accepted_;
    bool filled_ = false;
};

} // namespace kvl

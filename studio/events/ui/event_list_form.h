#pragma once
#include "common/ui/text_registry.h"
#include "studio/events/event_files.h"
#include "studio/events/ui/events_context.h"

#include <QDialog>
#include <vector>

class QAction;
class QLabel;
class QListWidget;
class QPushButton;

namespace kvl {

// The chooser of a system's macros or e-mails: lists the files of the project folder by name or
// by number, hands back the chosen file's real name ("" = cancelled) and sets Makro_Nr or
// Email_Nr: the file's number, or the first free number for a file not named "<dev>_<n>".
// Keeps placement and order in [STUDIO_OPTIONS] of the settings file (only from the normal
// window state) when it is destroyed.
class EventListForm : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Macro,
                      Email };
    EventListForm(Kind kind, EventsContext& ctx, QWidget* parent = nullptr);
    ~EventListForm() override;

    // The chosen file name without folder; "" when nothing was chosen.
    const QString& select_name() const { return select_name_; }
    // Builds the list (Make_Macro_Listing / Make_email_Listing).
    void make_listing();
    // Prints the visible list with the current print settings.
    void print_list();
    // Rebuilds the list in an order (the menu "Sortieren nach").
    void sort_by(ListOrder order);
    // The menu "Drucken": print setup, then print_list().
    void print_command();
    void Sprachtexte_setzen();
    // Writes placement and order (also done when the window is destroyed; once).
    void save_settings();

    // Controls for tests.
    QListWidget* list() const { return list_; }
    QPushButton* ok_button() const { return ok_; }
    QPushButton* cancel_button() const { return cancel_; }
    QLabel* number_label() const { return nr_label_; }
    QLabel* prompt_label() const { return prompt_; }
    QAction* action_by_name() const { return by_name_; }
    QAction* action_by_number() const { return by_number_; }
    QAction* action_print() const { return print_; }
    const std::vector<EventFileEntry>& shown() const { return shown_; }

public Q_SLOTS:
    void reject() override; // Abbrechen, Escape and the close box: no choice

private:
    struct Config;
    const Config& config() const;
    void build();
    void load_settings();
    void fill(ListOrder order);
    void entry_chosen(int row);
    void ok_clicked();
    QString key(const char* name) const;
    QString page_header(int page) const;

    Kind kind_;
    EventsContext& ctx_;
    TextRegistry texts_;
    QListWidget* list_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QLabel* nr_label_ = nullptr;
    QLabel* prompt_ = nullptr;
    QAction* by_name_ = nullptr;
    QAction* by_number_ = nullptr;
    QAction* print_ = nullptr;
    QList<EventFileEntry> entries_;
    std::vector<EventFileEntry> shown_;
    QString select_name_;
    bool filling_ = false;
    bool saved_ = false;
};

// The macro list of Makro_System_Nr.
class MAC_ListForm : public EventListForm {
    Q_OBJECT
public:
    explicit MAC_ListForm(EventsContext& ctx, QWidget* parent = nullptr);
    const QString& MACRO_List_SelectName() const { return select_name(); }
    void Make_Macro_Listing() { make_listing(); }
    void MACRO_Liste_drucken() { print_list(); }
};

// The e-mail list of Makro_System_Nr (the result's number goes to Email_Nr).
class email_ListForm : public EventListForm {
    Q_OBJECT
public:
    explicit email_ListForm(EventsContext& ctx, QWidget* parent = nullptr);
    const QString& EMAIL_List_SelectName() const { return select_name(); }
    void Make_email_Listing() { make_listing(); }
    void EMAIL_Liste_drucken() { print_list(); }
};

} // namespace kvl

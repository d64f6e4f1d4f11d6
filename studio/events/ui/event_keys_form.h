#pragma once
#include "common/ui/text_registry.h"
#include "studio/events/file_write.h"
#include "studio/events/input_events.h"
#include "studio/events/ui/events_context.h"

#include <QDialog>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;

namespace kvl {

class LineSequence;

// What the input and the radio events editors share: numbered key buttons (InputNr) that select
// a key and, while "Simulation" is ticked, send its two lines while a mouse button is held on
// them; the two command boxes of the selected key (Close_Kommando, Open_Kommando) with their
// designer buttons; clearing all events; ok (save and close), Abbrechen and the close box
// (close without saving); the menu "Drucken". Whenever the window closes the command-syntax
// designer is unloaded.
class EventKeysForm : public QDialog {
    Q_OBJECT
public:
    ~EventKeysForm() override;

    // Checks the catalogue counts (message when they do not suit), makes the rows, reads the
    // event file when it exists and selects the first key. False: the window must not be shown.
    virtual bool load() = 0;
    bool loaded() const { return loaded_; }

    // The path the window reads and "ok" writes.
    virtual QString event_file() const = 0;

    void select_key(int k); // a click on InputNr(k)
    int selected_key() const { return key_; }
    // A mouse button goes down / up on InputNr(k): with "Simulation" ticked the key's close
    // (press) line / open (release) line goes to the device link.
    void key_down(int k);
    void key_up(int k);
    // Protokoll_Hilfe(0) for the close box, (1) for the open box.
    void open_designer(int which);
    // "alle Ereignisse löschen": question 153, then every row empties and key 1 is selected.
    void clear_all_events();
    // "ok": writes the event file (deleted when every row is empty) and closes; a failed write
    // says why and the window stays open.
    void ok_clicked();
    void Sprachtexte_setzen() { texts_.apply(); }

    const EventRows& rows() const { return rows_; }
    EventRows& rows() { return rows_; }

    // Controls for tests.
    QPushButton* key_button(int k) const;
    int key_count() const { return int(keys_.size()) - 1; }
    QLineEdit* close_box() const { return close_; }
    QLineEdit* open_box() const { return open_; }
    QPushButton* designer_button(int which) const { return designer_[which ? 1 : 0]; }
    QCheckBox* simulation_check() const { return simulation_; }
    QPushButton* clear_button() const { return clear_; }
    QPushButton* ok_button() const { return ok_; }
    QPushButton* cancel_button() const { return cancel_; }
    QLabel* select_label() const { return select_label_; }
    QAction* print_action() const { return print_; }

protected:
    EventKeysForm(EventsContext& ctx, QWidget* parent);

    // Rows of key k's close (press) and open (release) line.
    virtual int close_row(int k) const = 0;
    virtual int open_row(int k) const = 0;
    virtual WriteResult save(const QString& path) = 0;
    virtual void print_events() = 0;
    // Key k became the selected one (after the boxes were filled).
    virtual void key_selected(int) { }
    // Runs once when the window closes, in any way.
    virtual void closing() { }

    // The texts that differ between the windows, with their numbers.
    struct Caption {
        QString text;
        int no = 0;
    };
    struct Captions {
        Caption title, heading1, select, close, open;
    };
    void set_captions(const Captions& c);
    // Makes InputNr(1..count) (InputNr(0) is never shown).
    void make_key_buttons(int count, const QSize& size);
    // Shows the boxes of the selected key again (rows changed underneath).
    void show_key_rows();
    // Sends a line through the device link; a closed link first shows the connection dialog, and
    // its "Abbrechen" drops the line.
    void send_line(const QByteArray& line);
    // The count message (error icon): text_no, "Konfigurationsdaten in Datei: KVL_List.dev fehlerhaft !!".
    void count_message(int text_no);
    void fix_size(int width_twips, int height_twips);

    void done(int r) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

    EventsContext& ctx_;
    TextRegistry texts_;
    EventRows rows_;
    bool loaded_ = false;
    int key_ = 1;
    LineSequence* sequence_ = nullptr;

    std::vector<QPushButton*> keys_; // index 0 unused
    QLabel* heading1_ = nullptr;
    QLabel* heading2_ = nullptr;
    QLabel* select_caption_ = nullptr;
    QLabel* select_label_ = nullptr;
    QLabel* close_label_ = nullptr;
    QLabel* open_label_ = nullptr;
    QLineEdit* close_ = nullptr;
    QLineEdit* open_ = nullptr;
    QPushButton* designer_[2] = {nullptr, nullptr};
    QCheckBox* simulation_ = nullptr;
    QPushButton* clear_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QAction* print_ = nullptr;
    QMenuBar* menu_bar_ = nullptr;

private:
    bool filling_ = false;
    bool closed_ = false;
};

} // namespace kvl

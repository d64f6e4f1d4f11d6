#pragma once
#include "common/result.h"
#include "common/ui/editor_support.h"
#include "common/ui/file_commands.h"
#include "common/ui/text_registry.h"
#include "studio/response_eib/ui/response_context.h"

#include <QDialog>
#include <functional>
#include <utility>

class QAbstractItemModel;
class QCheckBox;
class QFrame;
class QGridLayout;
class QKeyEvent;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QVBoxLayout;

namespace kvl {

// What the response and EIB table editors share: the window, the grid of rows with the edited
// row, the command line with its row buttons, the file menu and the save button. Each editor
// keeps its table, its fields and its texts.
class TableEditorForm : public QDialog {
    Q_OBJECT
public:
    void move_row_up();   // F7
    void move_row_down(); // F8
    void select_row(int row);
    int current_row() const { return row_; }
    virtual void Anzeige_Tasten(int mode) = 0;
    virtual void take_over() = 0;        // F5
    virtual void load_current_row() = 0; // double click, Enter in the table
    void delete_row();                   // F6
    virtual void open_designer() = 0;
    void Sprachtexte_setzen() { texts_.apply(); }

protected:
    // A panel of the window: a framed box with its column.
    struct Panel {
        QFrame* frame;
        QVBoxLayout* box;
    };

    // The grid's columns in twips: 0 the row number, 1 the name and 3 the event share the
    // viewport's width less `taken` (`name_part` and `event_part` of `whole`), 2 `middle`, and the
    // value columns 4 to `last` are `value` wide.
    struct GridColumns {
        int taken;
        double whole;
        int name_part;
        int event_part;
        int middle;
        int value;
        int last;
    };

    TableEditorForm(ResponseEibContext& ctx, QWidget* parent);

    // Rows of the table, counted from 1.
    virtual bool in_table(int row) const = 0;
    virtual bool has_rows() const { return true; }
    // Moves row `from` one up or down in the table; the row it went to.
    virtual int move_in_table(int from, bool up) = 0;
    virtual void remove_from_table(int row) = 0;
    virtual void rows_changed(int first, int last) = 0;
    virtual void row_clicked(int row) { select_row(row); }
    virtual void size_columns() = 0;
    virtual void take_handover() = 0;
    virtual void set_changed() = 0;
    // The table was read from or written to `path`: it is unchanged and the title shows its caption.
    virtual void mark_saved(const QString& path) = 0;
    // Window events of the editor's own: a grid event it takes, a field that got the focus, a key it takes.
    virtual bool grid_event(QEvent*) { return false; }
    virtual void focus_entered(QObject*) {}
    virtual bool key_pressed(QObject* watched, QKeyEvent* key) = 0;

    // Marks the table changed unless the window fills its fields.
    void mark_changed()
    {
        if (!filling_)
            set_changed();
    }

    void move_row(bool up);
    void place_centred(int width_twips, int height_twips);
    QVBoxLayout* outer_layout();
    // The header's widget with its grid.
    QGridLayout* make_header_grid(QWidget* w);
    Panel make_panel(int spacing);
    // Every change of these lines' text outside a fill, and every edit of the info box's
    // characters, marks the table changed.
    void mark_changes_of(std::initializer_list<QLineEdit*> lines);
    // Watches `fields`, the grid and its viewport; `above` is the field above the command line.
    void watch_fields(const QList<QWidget*>& fields, QWidget* above,
                      std::vector<std::pair<int, std::function<void()>>> line_keys = {});
    QMenuBar* build_file_menu(QVBoxLayout* outer, const FileMenuLayout& layout);
    QTableView* build_grid(QAbstractItemModel* model);
    QPlainTextEdit* make_info_box(QWidget* parent, int max_chars);
    QVBoxLayout* make_info_labels(QWidget* parent, const QString& limit_caption);
    QPushButton* make_save_button(QWidget* parent);
    QLineEdit* make_command_line(QWidget* parent, int max_length);
    // F5 to F8 and the designer button, added to `row`; they keep their place while hidden.
    void add_row_buttons(QWidget* parent, QHBoxLayout* row);
    // "Zeile =", the edited row and "autom. Tabelle", after a stretch.
    void add_row_indicator(QWidget* parent, QHBoxLayout* row, const QString& first_row);
    // Headings set: fonts, header height and row height (twips) of the grid; shows row 1.
    void format_grid(int row_height_twips);
    // `first`: the row-number column in pixels.
    void size_grid_columns(int first, const GridColumns& c);
    // Refills the grid by `fill` without marking the table changed; shows row 1.
    void refill(const std::function<void()>& fill);
    // Writes the table to `target` under a busy cursor; a failure goes to `report`, nothing marked.
    bool write_table(const QString& target, const std::function<Result<int>()>& write,
                     const std::function<void(const Result<int>&)>& report);
    // Says that `dropped` rows after row `limit` of `path` were not read (`why`: a note after "geladen").
    void warn_dropped_rows(const QString& path, int dropped, int limit, const QString& why = {});
    // The file hooks every table editor fills alike: its changed flag and caption, and "Neu",
    // which empties the fields (by `clear_fields`), the table and its grid. `model` is the member
    // that holds the grid's model, made after the hooks.
    template <class Table, class Model>
    FileCommandHooks table_hooks(Table& table, Model* const& model, std::function<void()> clear_fields)
    {
        FileCommandHooks h;
        h.changed = [&table] { return table.changed; };
        h.caption = [&table] { return table.caption; };
        h.set_caption = [&table](const QString& c) { table.caption = c; };
        h.clear = [this, &table, &model, clear_fields] {
            refill([&] {
                clear_fields();
                table.clear_rows();
                model->reload();
            });
            table.changed = false;
        };
        return h;
    }
    // Where "Speichern unter" starts: the folder and name of `preset` when it is a `full_path`,
    // else `preset` in the library folder.
    static std::pair<QString, QString> save_as_place(bool full_path, const QString& preset, const QString& folder);
    static QString no_free_version_text(int last_version, const QString& base, const QString& folder);
    // Runs the command-syntax designer on the command line (`skip_blank`: a blank answer is no answer).
    void run_designer(int width, bool skip_blank);

    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void reject() override;

    ResponseEibContext& ctx_;
    int row_ = 1;
    bool filling_ = false;
    TextRegistry texts_;
    FileCommands* files_ = nullptr; // child of the window
    QTableView* grid_ = nullptr;
    QPlainTextEdit* info_ = nullptr;
    QLineEdit* syntax_ = nullptr;
    QLabel* row_label_ = nullptr;
    QCheckBox* auto_row_ = nullptr;
    QPushButton* btn_take_ = nullptr;
    QPushButton* btn_designer_ = nullptr;
    QPushButton* btn_delete_ = nullptr;
    QPushButton* btn_up_ = nullptr;
    QPushButton* btn_down_ = nullptr;
    QPushButton* btn_save_ = nullptr;
    FileMenu menu_;
    CommandLineKeys keys_;
};

} // namespace kvl

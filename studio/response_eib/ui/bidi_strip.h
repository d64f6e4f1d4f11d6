#pragma once
#include "common/ui/text_registry.h"
#include "studio/response_eib/response_monitor.h"

#include <QColor>
#include <QList>
#include <QWidget>

class QAction;
class QComboBox;
class QMenu;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace kvl {

// The response editor's test strip: the send list with "Senden", the monitor switch "Empfang"
// (its colour is the monitor state), the pop-up "-->" and, while the strip is open, the
// response grid FLXGrid (rows "Pos", "HEX", "ASCII"; byte positions 1..100) with its teach-in.
class BidiTestStrip : public QWidget {
    Q_OBJECT
public:
    BidiTestStrip(TextRegistry& texts, QWidget* parent = nullptr);

    // The monitor colours: &HC0C0FF off, &H00FF00 on.
    static QColor monitor_off_colour();
    static QColor monitor_on_colour();
    enum class Monitor { Off,
                         On,
                         Other };
    Monitor monitor() const;
    void set_monitor(bool on);

    bool is_open() const { return open_; }
    void set_open(bool open);

    // 3 rows, 101 columns: row 0 and column 0 the titles.
    void FLXGrid_formatieren();
    // Rows 1 and 2 of columns 1..100 emptied, then the cells from column 1 on.
    void show_cells(const QList<ResponseCell>& cells);
    // "löschen": rows 1 and 2 emptied, cell (1, 1) current.
    void clear_cells();
    // Cell text (row 0..2, column 0..100).
    QString cell(int row, int column) const;
    // The marked columns (0, 0 when none).
    int selected_start() const { return sel_start_; }
    int selected_end() const { return sel_end_; }
    // Teach-in from a press on one column to a release on another (as the mouse does it).
    void teach(int press_column, int release_column);

    QToolButton* toggle_button() const { return toggle_; }
    QComboBox* send_list() const { return send_list_; }
    QPushButton* send_button() const { return send_; }
    QPushButton* monitor_button() const { return monitor_; }
    QPushButton* edit_button() const { return edit_; }
    QTableWidget* grid() const { return grid_; }
    QMenu* edit_menu() const { return edit_menu_; }
    QAction* action_clear() const { return act_clear_; }
    QAction* action_inputs() const { return act_inputs_; }
    // Controls whose focus hides the editor's row buttons.
    QList<QWidget*> focus_controls() const;

Q_SIGNALS:
    void toggle_clicked();
    void send_clicked();
    void monitor_clicked();
    void inputs_requested();
    // Marked bytes: their hex digits and the first column.
    void taught(const QString& hex, int start);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    int column_at(int x) const;

    QToolButton* toggle_ = nullptr;
    QComboBox* send_list_ = nullptr;
    QPushButton* send_ = nullptr;
    QPushButton* monitor_ = nullptr;
    QPushButton* edit_ = nullptr;
    QTableWidget* grid_ = nullptr;
    QWidget* corner_ = nullptr;
    QMenu* edit_menu_ = nullptr;
    QAction* act_clear_ = nullptr;
    QAction* act_inputs_ = nullptr;
    QColor monitor_colour_;
    bool open_ = false;
    int press_column_ = -1;
    int sel_start_ = 0;
    int sel_end_ = 0;
};

} // namespace kvl

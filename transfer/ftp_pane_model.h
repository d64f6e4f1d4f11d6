#pragma once
#include "transfer/file_icons.h"
#include "transfer/ftp_listing.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace kvl {

// The kind of a pane row, told by its info cell: "{..." up, "#..." drive, any
// other non-blank text a folder, blank a file (so the blank first row of an
// emptied pane counts as a file row).
enum class FtpRowKind { Up,
                        Drive,
                        Folder,
                        File };
FtpRowKind ftp_row_kind(const QString& info_cell);

// One row of a pane (columns 0 to 5: picture, name, date, size, info, extension).
struct FtpPaneRow {
    std::optional<FileIcon> icon; // none for the blank row
    QString name = QStringLiteral(" ");
    QString date = QStringLiteral(" ");
    QString size = QStringLiteral(" ");
    QString info = QStringLiteral(" ");
    QString type = QStringLiteral(" ");
    bool bold = false;  // drive and folder names
    bool small = false; // file names below row 1 (9-point type)
    QString link_target; // local rows: where a symbolic link leads; "" for no link

    FtpRowKind kind() const { return ftp_row_kind(info); }
};

// Server pane rows from a parsed listing.
QList<FtpPaneRow> ftp_server_rows(FtpListing listing);

// The last sort order a pane used.
enum class FtpSortOrder { None,
                          SizeAscending,
                          SizeDescending,
                          TextAscending,
                          TextDescending };

// What a pane's menu shows while it is open, and the names it takes.
struct FtpMenuState {
    bool del_dir = false;
    bool rename_dir = false;
    bool rename_file = false;
    bool del_files = false;
    bool copy = false;  // local menu only
    bool paste = false; // local menu only
    // Captions while the menu is open; empty keeps the entry's own text.
    QString del_dir_caption, rename_dir_caption, rename_file_caption;
    // FTP_ContextName and FTP_ContextFolder when the context row sets them.
    std::optional<QString> context_name, context_folder;
};

// One browser pane: its rows (row 1 = the first data row, row 0 the header), the
// ordered mark list LWPathFileBox_MarkRows (0 = a cleared entry), the marking
// rules of clicks, the sort memory and the grid's current row. The pane grid
// shows it and follows its signals.
class FtpPaneModel : public QObject {
    Q_OBJECT
public:
    explicit FtpPaneModel(QObject* parent = nullptr);

    int row_count() const { return int(rows_.size()); }
    // Row r (1-based); a blank row for r outside the pane.
    const FtpPaneRow& row(int r) const;
    bool is_marked(int r) const;

    // LWPathFileBox_leeren: one blank row, no marks.
    void leeren();
    // Replaces every row (an empty list empties the pane); the marks are emptied.
    void set_rows(QList<FtpPaneRow> rows);

    // Left button down on row r (0 = header) with the modifier flags.
    void click(int r, bool ctrl, bool shift);
    // LWPathFileBox_Serialmarkieren: the Shift range for r. With no marked row at
    // all only r is marked (when it is a file row).
    void Serialmarkieren(int r);
    // LWPathFileBox_unmarkieren: no marks, the current row back on row 1.
    void unmarkieren();
    // "alle markieren": every row with a blank info cell that is no symbolic link.
    void mark_all_files();
    // Marks row r at the end of the list (the smart marker).
    void mark(int r);
    // Clears row r's entry in the list and shows it unmarked (a transfer sent it).
    void clear_entry(int r);

    // LWPathFileBox_Markkontrolle: marked rows; LWPathFileBox_Markpfadkontrolle:
    // whether one of them is a folder row (name beginning with "[").
    int Markkontrolle() const;
    bool Markpfadkontrolle() const;
    // The marked rows in list order.
    QList<int> marked_rows() const;
    // The list as it stands (cleared entries are 0).
    const QList<int>& mark_list() const { return marks_; }

    int current_row() const { return current_; }
    void set_current_row(int r) { current_ = r; }

    // Header click on `column`. `sort_column` is LWPathFileBox_SortCol, shared by
    // both panes. False when nothing was sorted (no file row, or a column that
    // does not sort).
    bool sort(int column, int& sort_column);
    FtpSortOrder sort_order() const { return order_; }

    // The longest text of column 1, 2, 3 or 5 (blanks at either end left out);
    // "" for other columns.
    QString longest_text(int column) const;

    // The state of the pane's menu (algorithm of the right button). `local`: the
    // local menu with copy and paste; `copy_list_empty` for paste.
    FtpMenuState menu_state(bool local, bool copy_list_empty) const;

Q_SIGNALS:
    // Every row is about to change (before rows_reset).
    void rows_about_to_reset();
    // Every row may have changed.
    void rows_reset();
    // Row r was marked or unmarked.
    void mark_changed(int r);

private:
    void set_marked(int r, bool on);
    void unmark_all_rows();
    bool valid(int r) const { return r >= 1 && r <= rows_.size(); }

    QList<FtpPaneRow> rows_;
    QList<bool> marked_;
    QList<int> marks_;
    int current_ = 1;
    FtpSortOrder order_ = FtpSortOrder::None;
    mutable std::array<std::optional<QString>, 6> longest_;
};

} // namespace kvl

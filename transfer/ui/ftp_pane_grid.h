#pragma once
#include "transfer/ftp_pane_model.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QTableView>
#include <array>

namespace kvl {

// The rows of a pane model as a table for the grid: picture, name, date, size,
// info and extension, the fonts of drive, folder and file names, and the marked
// colours in columns 1 to 5. Nothing is stored per row: a listing of any length
// costs the view what it paints.
class FtpPaneTable : public QAbstractTableModel {
    Q_OBJECT
public:
    FtpPaneTable(FtpPaneModel& model, const QFont& font, const QPalette& palette, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // A header column shown in the highlight colour (-1: none).
    void set_highlighted_header(int column);
    void set_palette(const QPalette& palette) { palette_ = palette; }

private:
    FtpPaneModel& model_;
    QFont bold_, small_;
    QPalette palette_;
    int highlighted_ = -1;
};

// LWPathFileBox(n): the grid that shows one pane model. Six columns under a
// header row; the info column is hidden; marked rows show the highlight colour
// in columns 1 to 5. The grid only draws: clicks reach the window through its
// event filter.
class FtpPaneGrid : public QTableView {
    Q_OBJECT
public:
    FtpPaneGrid(FtpPaneModel& model, QWidget* parent = nullptr);

    FtpPaneModel& pane_model() const { return model_; }
    // The pane row (1-based) at a viewport position; 0 on no data row.
    int pane_row_at(const QPoint& viewport_pos) const;
    // The text of a cell of pane row r (1-based), as the grid shows it.
    QString cell(int r, int column) const;
    // Whether pane row r shows the marked colours.
    bool shows_marked(int r) const;
    // The rectangle of a cell of pane row r in viewport coordinates.
    QRect cell_rect(int r, int column) const;
    // The header text of a column.
    QString header_text(int column) const;
    // Shows a header column in the highlight colour for a moment (a sort click).
    void flash_header(int column);

    // Column widths in twips as the sharing rule set them (LWPathFileBox_formatieren / _Resizing).
    std::array<int, 6> column_twips() const;
    void set_column_twips(const std::array<int, 6>& widths);
    // Sets the widths (twips) the pane's rule gives, widened where the picture, a
    // date, a size, an extension or a header text would be cut; the name column
    // takes what is left of the viewport.
    void fit_columns(const std::array<int, 6>& widths);
    // The pixels column c needs for its widest content and its header.
    int needed_width(int column) const;
    // Scrolls so that pane row r is the first visible one.
    void scroll_to_row(int r);
    // The first visible pane row.
    int first_visible_row() const;

protected:
    void changeEvent(QEvent* e) override;

private:
    FtpPaneModel& model_;
    FtpPaneTable* table_;
    // The widths the sharing rule gave (or the user dragged), in twips.
    std::array<int, 6> rule_twips_{};
    bool own_resize_ = false;
};

} // namespace kvl

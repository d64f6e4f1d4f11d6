#pragma once
#include "transfer/ftp_pane_model.h"

#include <QTableWidget>
#include <array>

namespace kvl {

// LWPathFileBox(n): the grid that shows one pane model. Six columns under a
// header row; the info column is hidden; marked rows show the highlight colour
// in columns 1 to 5. The grid only draws: clicks reach the window through its
// event filter.
class FtpPaneGrid : public QTableWidget {
    Q_OBJECT
public:
    FtpPaneGrid(FtpPaneModel& model, QWidget* parent = nullptr);

    FtpPaneModel& model() const { return model_; }
    // The pane row (1-based) at a viewport position; 0 on no data row.
    int pane_row_at(const QPoint& viewport_pos) const;
    // The text of a cell of pane row r (1-based), as the grid shows it.
    QString cell(int r, int column) const;
    // Whether pane row r shows the marked colours.
    bool shows_marked(int r) const;

    // Column widths in twips (LWPathFileBox_formatieren / _Resizing).
    std::array<int, 6> column_twips() const;
    void set_column_twips(const std::array<int, 6>& widths);
    // Scrolls so that pane row r is the first visible one.
    void scroll_to_row(int r);
    // The first visible pane row.
    int first_visible_row() const;

private:
    void rebuild();
    void paint_row(int r);

    FtpPaneModel& model_;
};

} // namespace kvl

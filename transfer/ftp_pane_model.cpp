/*
 * Holds one browser pane's rows, marks, current row and sort direction, and announces changes by
 * signals. Callers count rows from 1, while rows_ and marked_ are indexed from 0. A mark is kept
 * twice: as a flag in marked_ and as a row number in marks_, which remembers the order of marking,
 * so both must change together. set_rows and sort move rows and therefore drop the marks;
 * menu_state picks its context row from the marks and the current row.
 */
#include "transfer/ftp_pane_model.h"

#include "common/language.h"
#include "common/text_utils.h"
#include "common/vb_number.h"

#include <algorithm>

namespace kvl {

FtpRowKind ftp_row_kind(const QString& info_cell)
{
    // Both prefixes must be tested before the blank test, which would take such cells for folders.
    if (info_cell.startsWith(QLatin1Char('{'))) return FtpRowKind::Up;
    if (info_cell.startsWith(QLatin1Char('#'))) return FtpRowKind::Drive;
    if (!trim_blanks(info_cell).isEmpty()) return FtpRowKind::Folder;
    return FtpRowKind::File;
}

QList<FtpPaneRow> ftp_server_rows(FtpListing listing)
{
    QList<FtpPaneRow> rows;
    rows.reserve(listing.rows.size());
    for (FtpRow& r : listing.rows) {
        FtpPaneRow p;
        p.icon = r.icon;
        p.name = std::move(r.name_cell);
        p.date = std::move(r.date_cell);
        p.size = std::move(r.size_cell);
        p.info = std::move(r.info_cell);
        p.type = std::move(r.type_cell);
        p.bold = r.bold;
        // The list does not hold this row yet, so the first row never gets small type, even when
        // it is a file.
        p.small = r.kind == FtpRow::Kind::File && !rows.isEmpty();
        r = FtpRow();
        rows.append(std::move(p));
    }
    return rows;
}

FtpPaneModel::FtpPaneModel(QObject* parent)
    : QObject(parent)
{
    leeren();
}

const FtpPaneRow& FtpPaneModel::row(int r) const
{
    static const FtpPaneRow blank;
    return valid(r) ? rows_[r - 1] : blank;
}

bool FtpPaneModel::is_marked(int r) const
{
    return valid(r) && marked_[r - 1];
}

void FtpPaneModel::leeren()
{
    set_rows({});
}

void FtpPaneModel::set_rows(QList<FtpPaneRow> rows)
{
    Q_EMIT rows_about_to_reset();
    rows_ = rows.isEmpty() ? QList<FtpPaneRow>{FtpPaneRow()} : std::move(rows);
    longest_.fill(std::nullopt);
    marked_ = QList<bool>(rows_.size(), false);
    marks_.clear();
    current_ = 1;
    Q_EMIT rows_reset();
}

void FtpPaneModel::set_marked(int r, bool on)
{
    if (!valid(r) || marked_[r - 1] == on) return;
    marked_[r - 1] = on;
    Q_EMIT mark_changed(r);
}

void FtpPaneModel::unmark_all_rows()
{
    for (int r = 1; r <= rows_.size(); ++r) set_marked(r, false);
    marks_.clear();
}

void FtpPaneModel::unmarkieren()
{
    unmark_all_rows();
    current_ = 1;
}

void FtpPaneModel::mark(int r)
{
    if (!valid(r) || marked_[r - 1]) return;
    // The list is extended before the flag is set, so a slot called directly by mark_changed
    // already finds r in marked_rows().
    marks_.append(r);
    set_marked(r, true);
}

void FtpPaneModel::clear_entry(int r)
{
    // Zeroing instead of removing keeps the other entries at their places in mark_list();
    // marked_rows() skips 0, which is no valid row.
    for (int& e : marks_)
        if (e == r) e = 0;
    set_marked(r, false);
}

void FtpPaneModel::click(int r, bool ctrl, bool shift)
{
    current_ = r;
    if (r > 0) {
        const FtpRowKind kind = row(r).kind();
        if (kind == FtpRowKind::Up || kind == FtpRowKind::Drive) return;
    }
    if (!ctrl && !shift) {
        unmark_all_rows();
        if (r > 0) mark(r);
        return;
    }
    // The header's info cell ("Info") is not blank: no file row.
    if (r <= 0 || row(r).kind() != FtpRowKind::File || Markpfadkontrolle()) return;
    if (ctrl) {
        if (is_marked(r)) {
            marks_.removeAll(r);
            set_marked(r, false);
        } else {
            mark(r);
        }
    }
    if (shift) Serialmarkieren(r);
}

void FtpPaneModel::Serialmarkieren(int r)
{
    // Goes through the marks in the order they were made and stops at the first one not greater
    // than r, which starts the range. Without such a mark the range runs from r to the last mark
    // made. With marks 7, 9, 3 and r = 5, rows 3 to 5 are marked; with 7, 9 it is rows 5 to 9.
    int low = 0, high = 0;
    bool stopped = false;
    for (const int e : marked_rows()) {
        if (e > r) high = e;
        if (e <= r) {
            low = e;
            stopped = true;
            break;
        }
    }
    unmark_all_rows();
    if (stopped) {
        for (int i = low; i <= r; ++i) mark(i);
    } else if (high > 0) {
        for (int i = r; i <= high; ++i) mark(i);
    } else if (row(r).kind() == FtpRowKind::File) {
        mark(r);
    }
}

void FtpPaneModel::mark_all_files()
{
    unmarkieren();
    for (int r = 1; r <= rows_.size(); ++r)
        if (trim_blanks(rows_[r - 1].info).isEmpty() && rows_[r - 1].link_target.isEmpty()) mark(r);
}

QList<int> FtpPaneModel::marked_rows() const
{
    QList<int> out;
    for (const int e : marks_)
        if (is_marked(e)) out.append(e);
    return out;
}

int FtpPaneModel::Markkontrolle() const
{
    return int(marked_rows().size());
}

bool FtpPaneModel::Markpfadkontrolle() const
{
    for (const int e : marked_rows())
        if (row(e).name.startsWith(QLatin1Char('['))) return true;
    return false;
}

bool FtpPaneModel::sort(int column, int& sort_column)
{
    if (column != 1 && column != 2 && column != 3 && column != 5) return false;
    // Everything from the first file row to the end is sorted, and the rows before it stay put:
    // with an up row, two folders and then files, first is 4 and sorting begins at index 3.
    int first = 0;
    for (int r = 1; r <= rows_.size() && !first; ++r)
        if (trim_blanks(rows_[r - 1].info).isEmpty()) first = r;
    if (!first) return false;
    // Marks are row numbers and would point at other rows after the sort. This comes after the
    // checks, so a refused column keeps the marks.
    unmarkieren();
    // A column other than the last sorted one starts ascending.
    if (column != sort_column) order_ = FtpSortOrder::None;
    bool ascending;
    if (column == 3) {
        ascending = order_ == FtpSortOrder::None || order_ == FtpSortOrder::SizeDescending;
        order_ = ascending ? FtpSortOrder::SizeAscending : FtpSortOrder::SizeDescending;
    } else {
        ascending = order_ == FtpSortOrder::None || order_ == FtpSortOrder::TextDescending;
        order_ = ascending ? FtpSortOrder::TextAscending : FtpSortOrder::TextDescending;
    }
    sort_column = column;
    Q_EMIT rows_about_to_reset();
    auto cell = [column](const FtpPaneRow& p) -> const QString& {
        return column == 1 ? p.name : column == 2 ? p.date
                                                  : p.type;
    };
    // Descending reverses the comparison instead of negating the result, so equal rows compare as
    // equal, as stable_sort requires, and keep their earlier order in both directions. Sizes
    // compare by the numbers Val gives, not as text.
    auto less = [&](const FtpPaneRow& a, const FtpPaneRow& b) {
        if (column == 3) return ascending ? Val(a.size) < Val(b.size) : Val(b.size) < Val(a.size);
        const int c = QString::compare(cell(a), cell(b), Qt::CaseInsensitive);
        return ascending ? c < 0 : c > 0;
    };
    // The cache in longest_ can stay, since reordering rows changes no text length.
    std::stable_sort(rows_.begin() + (first - 1), rows_.end(), less);
    // Only row 1 keeps the grid's default type size.
    for (int r = 1; r <= rows_.size(); ++r)
        if (rows_[r - 1].kind() == FtpRowKind::File) rows_[r - 1].small = r > 1;
    Q_EMIT rows_reset();
    return true;
}

QString FtpPaneModel::longest_text(int column) const
{
    if (column < 1 || column > 5 || column == 4) return {};
    // A set optional means the column was measured, even if the result was empty; set_rows clears
    // it.
    std::optional<QString>& cached = longest_[size_t(column)];
    if (cached) return *cached;
    const QString* longest = nullptr;
    qsizetype length = 0, at = 0;
    for (const FtpPaneRow& p : rows_) {
        const QString& cell = column == 1 ? p.name : column == 2 ? p.date : column == 3 ? p.size : p.type;
        // Blanks are cut by moving two indexes, without a copy: " ab c " gives first 1 and last 5,
        // so a length of 4.
        qsizetype first = 0, last = cell.size();
        while (first < last && cell[first] == QLatin1Char(' ')) ++first;
        while (last > first && cell[last - 1] == QLatin1Char(' ')) --last;
        if (last - first > length) {
            length = last - first;
            at = first;
            longest = &cell;
        }
    }
    cached = longest ? longest->mid(at, length) : QString();
    return *cached;
}

FtpMenuState FtpPaneModel::menu_state(bool local, bool copy_list_empty) const
{
    FtpMenuState m;
    const QList<int> marked = marked_rows();
    m.del_files = !marked.isEmpty() && !Markpfadkontrolle();
    m.paste = local && !copy_list_empty;

    // The last marked folder wins even over files marked later, then comes the last mark, then the
    // current row. With file 4, folder 2 and file 6 marked in that order, the context is row 2.
    int context = 0;
    for (const int e : marked)
        if (row(e).kind() == FtpRowKind::Folder) context = e;
    if (!context && !marked.isEmpty()) context = marked.last();
    if (!context) context = current_;
    const FtpPaneRow& c = row(context);
    const bool one = marked.size() == 1;
    switch (c.kind()) {
    case FtpRowKind::Up:
    case FtpRowKind::Drive:
        break;
    case FtpRowKind::Folder: {
        // These two need exactly one marked row, while the names and captions below are filled
        // even when nothing is marked.
        m.del_dir = m.rename_dir = one;
        m.context_folder = c.name;
        // Drops the first and last character, the brackets: "[src]" has 5 characters, so mid(1, 3)
        // gives "src".
        m.context_name = c.name.mid(1, c.name.size() - 2);
        const QString head = text(971, QStringLiteral("Verzeichnis")) + QStringLiteral(": ") + c.name + QLatin1Char(' ');
        m.rename_dir_caption = head + text(973, QStringLiteral("umbenennen")) + QStringLiteral("...");
        m.del_dir_caption = head + text(369, QStringLiteral("Löschen")) + QStringLiteral(" ?");
        break;
    }
    case FtpRowKind::File:
        m.rename_file = one;
        m.copy = local && !marked.isEmpty();
        m.context_name = c.name;
        m.rename_file_caption = text(3, QStringLiteral("Datei")) + QStringLiteral(": ") + c.name + QLatin1Char(' ') +
                                text(973, QStringLiteral("umbenennen")) + QStringLiteral("...");
        break;
    }
    return m;
}

} // namespace kvl

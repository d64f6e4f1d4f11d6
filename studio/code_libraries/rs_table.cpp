/*
 * Holds the RS code table of a window together with its serial parameters and the number of rows
 * its grid shows. Table size and grid size are separate: loading, import and extension change the
 * rows, and a redisplay or an extension lets the grid catch up. Element 0 of the row vector is a
 * placeholder, so a table of N rows has N + 1 elements. Edits to parameters mark the table
 * changed, while a successful load or save clears that mark.
 */
#include "studio/code_libraries/rs_table.h"

#include "common/text_utils.h"

#include <QFileInfo>
#include <algorithm>

namespace kvl {

// The position in this list is what the parameters store and the files carry, so reordering
// entries would change the meaning of stored values. The same holds for the three lists below.
const QStringList& rs_baud_entries()
{
    static const QStringList l{QStringLiteral("300"), QStringLiteral("600"), QStringLiteral("1200"), QStringLiteral("2400"),
                               QStringLiteral("4800"), QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("28800"),
                               QStringLiteral("38400"), QStringLiteral("57600"), QStringLiteral("76800"), QStringLiteral("115200")};
    return l;
}

const QStringList& rs_data_entries()
{
    static const QStringList l{QStringLiteral("7"), QStringLiteral("8")};
    return l;
}

const QStringList& rs_parity_entries()
{
    static const QStringList l{QStringLiteral("NONE"), QStringLiteral("ODD"), QStringLiteral("EVEN"), QStringLiteral("MARK"),
                               QStringLiteral("SPACE")};
    return l;
}

const QStringList& rs_stop_entries()
{
    static const QStringList l{QStringLiteral("1"), QStringLiteral("2")};
    return l;
}

RsTable::RsTable(int max_entries, int array_size, int extension)
    : LibraryTable(QStringLiteral("RSC")), max_entries_(qMax(max_entries, 0)), array_size_(qMax(array_size, 0)),
      extension_(extension)
{
    // With a limit of 100 and an array size of 50 the table gets 100 rows but the grid starts with
    // 50; without a limit both use the array size.
    const int n = max_entries_ != 0 ? max_entries_ : array_size_;
    rows_.assign(size_t(n) + 1, Port_Zeile{});
    grid_rows_ = max_entries_ != 0 && max_entries_ <= array_size_ ? max_entries_ : array_size_;
}

void RsTable::choose(Param which, int position, bool by_user)
{
    auto fits = [position](const QStringList& entries) { return position >= 0 && position < entries.size(); };
    switch (which) {
    case Param::Baud:
        if (!fits(rs_baud_entries())) return;
        params_.baud = quint8(position);
        break;
    case Param::Data:
        if (!fits(rs_data_entries())) return;
        params_.data = quint8(position);
        break;
    case Param::Parity:
        if (!fits(rs_parity_entries())) return;
        params_.parity = quint8(position);
        // Only a position above 0 resets the other parameter, so choosing "NONE" leaves two stop
        // bits alone, and "1" leaves the parity alone.
        if (position > 0) params_.stop = 0;
        break;
    case Param::Stop:
        if (!fits(rs_stop_entries())) return;
        params_.stop = quint8(position);
        if (position > 0) params_.parity = 0;
        break;
    }
    if (by_user) changed = true;
}

// The order decides conflicts: with stored parity 2 and stop 1, the parity is set first and the
// stop bits then put it back to 0. Values outside a list leave the present setting.
void RsTable::apply_stored(const RsParameter& stored)
{
    choose(Param::Baud, stored.baud, false);
    choose(Param::Parity, stored.parity, false);
    choose(Param::Stop, stored.stop, false);
    choose(Param::Data, stored.data, false);
}

int RsTable::redisplay()
{
    // The grid has to grow before the refresh; it never shrinks here.
    grid_rows_ = qMax(grid_rows_, last_row());
    return refresh();
}

std::optional<Port_Zeile> RsTable::copy(int s) const
{
    if (!in_table(s)) return std::nullopt;
    return row(s);
}

bool RsTable::paste(int s, const std::optional<Port_Zeile>& clip)
{
    if (!clip || !in_table(s)) return false;
    row(s) = *clip;
    return true;
}

bool RsTable::delete_row(int s)
{
    if (!in_table(s)) return false;
    row(s) = Port_Zeile::emptied();
    return true;
}

bool RsTable::offers_extension(int s) const
{
    // Below the limit the offer depends on the grid, not the table, so it can also appear when the
    // table already has rows the grid does not show.
    return s == grid_rows_ && (max_entries_ == 0 || max_entries_ > grid_rows_);
}

int RsTable::RS_Tabelle_erweitern(int m)
{
    const int n = last_row();
    int add = qMax(m, 0);
    // Rows past the port limit would never be loaded for the port again.
    if (max_entries_ != 0) add = qMin(add, max_entries_ - n);
    if (add > 0) rows_.resize(size_t(n + add) + 1, Port_Zeile{});
    // The grid shows every table row from now on (also those it did not show yet).
    const int before = grid_rows_;
    grid_rows_ = qMax(grid_rows_, last_row());
    // Counts newly shown rows, not new table rows: a table of 100 with a grid of 50 returns 50
    // even when nothing could be added.
    return grid_rows_ - before;
}

QByteArray RsTable::send_bytes(int s) const
{
    if (!in_table(s)) return {};
    return row(s).payload();
}

Result<RscFileContent> RsTable::load(const QString& path)
{
    // A failure returns before the first member is touched, so the old table stays whole.
    Result<RscFileContent> loaded = RS_RSCDatei_laden(path, max_entries_, array_size_);
    if (!loaded) return loaded;
    RscFileContent& res = *loaded;
    header = res.texts;
    // The rows read, then empty rows up to the capacity (made anew, or the table's own).
    const size_t size = res.capacity.renew ? size_t(res.capacity.last) + 1 : rows_.size();
    rows_ = std::move(res.rows);
    rows_.resize(size);
    if (res.capacity.add_from > 0) grid_rows_ = qMax(grid_rows_, res.capacity.add_to);
    // Rows past the port limit are not read: reported with the rows that did not fit.
    if (res.capacity.first_p_only)
        res.dropped += int(qMax<qint64>(QFileInfo(trim_blanks(path)).size() / kPortRecordSize - 1 - max_entries_, 0));
    apply_stored(res.params);
    caption = trim_blanks(path);
    changed = false;
    return loaded;
}

Result<int> RsTable::save(const QString& path)
{
    Result<int> res = RS_RSCDatei_speichern(path, header, params_, rows_);
    // After a failed write the caption and the changed mark stay as they were.
    if (!res) return res;
    caption = trim_blanks(path);
    changed = false;
    return res;
}

void RsTable::take_import(const PortHeaderTexts& texts, std::vector<Port_Zeile> rows, bool header_found)
{
    if (header_found) header = texts;
    rows_ = std::move(rows);
    // Keeps the placeholder at element 0 even for an import without rows. The grid size is not
    // adjusted here; that is left to redisplay.
    if (rows_.empty()) rows_.emplace_back();
    pad_rows(max_entries_ > 0 ? max_entries_ : array_size_);
}

void RsTable::pad_rows(int n)
{
    // Only grows the table, so a longer import keeps its rows.
    if (last_row() < n) rows_.resize(size_t(n) + 1, Port_Zeile{});
}

QString rs_cell_text(const Port_Zeile& row, int column)
{
    // Group 1 and number 12 show "1 / <", since 48 + 12 is the code of "<". Rows not occupied take
    // the common path below.
    if (column == 2 && row.occupied())
        return QChar(char16_t(48 + row.Index_Gruppe)) + QStringLiteral(" / ") + QChar(char16_t(48 + row.Menge_Nr));
    return library_cell_text(row, column);
}

} // namespace kvl

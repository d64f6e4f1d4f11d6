/*
 * Keeps the IR codes of a window as rows in which neighbours can form a set, each row carrying its
 * place in the set (Index_Gruppe) and the set's size (Menge_Nr). Copy and delete find a set from
 * any of its rows through set_of, while paste, learning and import write rows that already carry
 * or are given these two numbers. Import builds its packets with IR_Sendedaten_erstellen. Loading
 * and saving also keep header, origin, import kind and caption in step with the file.
 */
#include "studio/code_libraries/ir_table.h"

#include "common/text_utils.h"
#include "common/vb_number.h"

#include <algorithm>

namespace kvl {

IrTable::IrTable(int array_size)
    : LibraryTable(QStringLiteral("IRC")), array_size_(qMax(array_size, 0))
{
    clear_rows();
}

void IrTable::clear_rows()
{
    // One extra element, so that row numbers from 1 index the vector directly.
    rows_.assign(size_t(array_size_) + 1, Port_Zeile{});
}

IrTable::Span IrTable::set_of(int r) const
{
    Span s;
    if (!in_table(r)) return s;
    const Port_Zeile& z = row(r);
    // Row 5 with index 2 and size 3 gives rows 4 to 6. An empty row with index and size 0 gives
    // first = r + 1 and last = r, a span of no rows.
    const int first = r - z.Index_Gruppe + 1;
    const int last = first + z.Menge_Nr - 1;
    s.first = qMax(first, 1);
    s.last = qMin(last, array_size_);
    return s;
}

std::vector<Port_Zeile> IrTable::copy(int r) const
{
    const Span s = set_of(r);
    std::vector<Port_Zeile> out;
    if (s.count() > 0) out.assign(rows_.begin() + s.first, rows_.begin() + s.last + 1);
    return out;
}

int IrTable::paste(int r, const std::vector<Port_Zeile>& rows)
{
    if (!in_table(r)) return 0;
    // With 100 rows, pasting three at row 99 writes two. Their Menge_Nr still says three, which
    // set_of copes with by bounding the span.
    const int n = qMin(int(rows.size()), array_size_ - r + 1);
    std::copy(rows.begin(), rows.begin() + n, rows_.begin() + r);
    return n;
}

std::optional<int> IrTable::delete_question(int r) const
{
    if (!in_table(r) || row(r).empty()) return std::nullopt;
    return int(row(r).Menge_Nr);
}

void IrTable::delete_set(int r)
{
    // The span has to be taken before the loop, which wipes the index and size it is derived from.
    const Span s = set_of(r);
    for (int i = s.first; i <= s.last; ++i) rows_[size_t(i)] = Port_Zeile::emptied();
}

void IrTable::set_ccf_row(int r, const QString& name, const QByteArray& packet)
{
    if (!in_table(r)) return;
    const QString n = trim_blanks(name).isEmpty() ? QStringLiteral("CCF-Daten ") + number_format(r) : name;
    Port_Zeile z = Port_Zeile::filled(n, packet);
    z.Index_Gruppe = 1;
    z.Menge_Nr = 1;
    // The length comes from the packet's own first byte, not from the size of the array.
    z.Datenlaenge = packet.isEmpty() ? 0 : quint8(packet[0]);
    rows_[size_t(r)] = z;
}

int IrTable::take_learned(int r, const std::vector<Port_Zeile>& learned)
{
    if (!in_table(r) || learned.empty()) return 0;
    // All or nothing, unlike paste, so a learned set is never split at the table's end.
    if (r + int(learned.size()) - 1 > array_size_) return 0;
    int target = r;
    for (size_t k = 0; k < learned.size(); ++k) {
        Port_Zeile z = learned[k];
        if (k > 0) z.set_name(QString());
        rows_[size_t(target)] = z;
        // Two rows learned into row 5 fill 5 and 6 and return 7, or 6 when that is the last row.
        // The bound affects only the returned selection, since the check above ensures room.
        target = qMin(target + 1, array_size_);
    }
    return target;
}

IrTable::ImportTakeOver IrTable::IR_Importdaten_uebernehmen(const QList<IRC_Codesatz>& codes, qint16 max_frequenz)
{
    ImportTakeOver out;
    clear_rows();
    int next = 1;      // the next free row
    int set_start = 0; // first row of the current set, 0: none yet
    qint16 set_key = 0;
    // The size of a set is known only once it ends, so Menge_Nr is filled in afterwards for all
    // its rows.
    auto close_set = [&] {
        if (set_start == 0) return;
        const int m = next - set_start;
        for (int i = set_start; i < next; ++i) rows_[size_t(i)].Menge_Nr = quint8(qMin(m, 255));
        set_start = 0;
    };
    for (const IRC_Codesatz& c : codes) {
        if (c.Frequenz > max_frequenz) {
            out.frequency_skipped = true;
            continue;
        }
        // A record never filled carries a name of NULs.
        if (!c.Funktions_Name.isEmpty() && c.Funktions_Name.count(QChar(0)) == c.Funktions_Name.size()) continue;
        if (next > array_size_) {
            // The loop goes on when the table is full, so that left_out counts the remaining
            // records and a carrier above the maximum is still noticed.
            ++out.left_out;
            continue;
        }
        const IrPacketResult p = IR_Sendedaten_erstellen(c, max_frequenz);
        if (!p.ok()) {
            ++out.left_out;
            continue;
        }
        // Index and size are single bytes, so a 256th row of the same key opens a new set. Skipped
        // records do not end a set; neighbours around them with the same key stay together.
        const bool new_set = set_start == 0 || c.Funktions_Nr != set_key || next - set_start >= 255;
        if (new_set) {
            close_set();
            set_start = next;
            set_key = c.Funktions_Nr;
        }
        const int j = next - set_start;
        // The name goes to the first row actually taken, which need not be the first record of the
        // key if that one was refused.
        Port_Zeile z = Port_Zeile::filled(j == 0 ? c.Funktions_Name : QString(), p.packet);
        z.Index_Gruppe = quint8(j + 1);
        z.Datenlaenge = quint8(p.packet[0]);
        rows_[size_t(next)] = z;
        ++next;
        ++out.rows;
    }
    // The last set has no following record to close it.
    close_set();
    return out;
}

void IrTable::mark_import(IrImportKind kind)
{
    import_kind = kind;
    origin.clear();
}

Result<IrcFileContent> IrTable::load(const QString& path)
{
    Result<IrcFileContent> res = IR_IRCDatei_laden(path, rows_);
    if (!res) return res;
    header = res->texts;
    origin = res->origin;
    import_kind = IrImportKind::None;
    caption = trim_blanks(path);
    changed = false;
    return res;
}

Result<int> IrTable::save(const QString& path, const QDate& today)
{
    // Worked out before writing but stored in origin only after success, so a failed save can be
    // repeated with the same import kind.
    const QString fixed = ir_origin_text(origin, import_kind, today);
    Result<int> res = IR_IRCDatei_speichern(path, header, fixed, rows_);
    if (!res) return res;
    origin = fixed;
    import_kind = IrImportKind::None;
    caption = trim_blanks(path);
    changed = false;
    return res;
}

} // namespace kvl

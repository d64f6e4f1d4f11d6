/*
 * Keeps the event rows of the input and radio editors in memory and moves them to and from
 * macro-family files. Both kinds share one reader and one writer and differ only in the
 * EventFileKind passed in, whose tag keeps one kind from being loaded as the other. Row r is
 * stored in record r + 1 behind the header, and a set of rows without any command removes the
 * file. The radio helpers convert between key numbers, labels and row ranges.
 */
#include "studio/events/input_events.h"

#include "common/text_utils.h"

namespace kvl {

const EventFileKind& input_event_kind()
{
    static const EventFileKind k{QStringLiteral("IMAC"), QStringLiteral("INPUT-Events"),
                                 QStringLiteral("System-Input"), QStringLiteral("Input")};
    return k;
}

const EventFileKind& radio_event_kind()
{
    static const EventFileKind k{QStringLiteral("FMAC"), QStringLiteral("FUNK-Events"), QStringLiteral("Funk-Input"),
                                 QStringLiteral("Taste")};
    return k;
}

// A negative count becomes 0, since converting it to size_t would ask for an enormous vector.
EventRows::EventRows(int count)
    : rows_(size_t(qMax(count, 0)))
{
}

QString EventRows::line(int r) const
{
    return r >= 1 && r <= count() ? trim_blanks(rows_[size_t(r - 1)].Syntax) : QString();
}

quint8 EventRows::length(int r) const
{
    return r >= 1 && r <= count() ? rows_[size_t(r - 1)].Syntaxlaenge : 0;
}

void EventRows::set_line(int r, const QString& typed)
{
    // The whole row is replaced, so text and length change together; any() and the writer's choice
    // to delete rest on that length.
    if (r >= 1 && r <= count())
        rows_[size_t(r - 1)] = MAC_Zeile::make(QString(), trim_blanks(typed));
}

void EventRows::clear(int first, int last)
{
    // Clamping both ends makes a range outside the rows, or one with first above last, do nothing.
    for (int r = qMax(first, 1); r <= qMin(last, count()); ++r)
        rows_[size_t(r - 1)] = MAC_Zeile();
}

bool EventRows::any() const
{
    for (const MAC_Zeile& z : rows_)
        if (z.Syntaxlaenge > 0)
            return true;
    return false;
}

const MAC_Zeile& EventRows::row(int r) const
{
    // One shared empty row serves all numbers out of range, so the returned reference does not
    // dangle.
    static const MAC_Zeile empty;
    return r >= 1 && r <= count() ? rows_[size_t(r - 1)] : empty;
}

void EventRows::set_row(int r, const MAC_Zeile& z)
{
    if (r >= 1 && r <= count())
        rows_[size_t(r - 1)] = z;
}

bool read_event_file(const QString& path, const EventFileKind& kind, EventRows& rows)
{
    const Result<MacroFileContent> file = read_macro_file(path);
    if (!file || file->header.Kennung != kind.tag)
        return false;
    // Index 0 of the file's rows is record 2 and goes to row 1. Since a short file leaves the
    // later rows as they were, a caller that wants only the file's content must clear the rows
    // first.
    for (size_t k = 0; k < file->rows.size() && int(k) < rows.count(); ++k)
        rows.set_row(int(k) + 1, file->rows[k]);
    return true;
}

MacroFileContent event_file_content(const EventFileKind& kind, const EventRows& rows)
{
    MacroFileContent c;
    c.header.Name = kind.name;
    c.header.Kategorie = kind.kategorie;
    c.header.Kennung = kind.tag;
    c.header.Zeilenanzahl = qint16(rows.count());
    for (int r = 1; r <= rows.count(); ++r) {
        // Works on a copy, so the description is set for the file without changing the editor's
        // row.
        MAC_Zeile z = rows.row(r);
        z.Kurzbeschreibung = kind.kurz;
        c.rows.push_back(z);
    }
    return c;
}

WriteResult write_event_file(const QString& path, const EventFileKind& kind, const EventRows& rows)
{
    if (!rows.any())
        return remove_file_if_present(path);
    const MacroFileContent c = event_file_content(kind, rows);
    // The header has to come first because the reader checks the tag in record 1. With 8 inputs
    // there are 16 rows and so 17 records.
    QByteArray bytes = c.header.write();
    for (const MAC_Zeile& z : c.rows)
        bytes.append(z.write());
    return write_system_file(path, bytes);
}

bool input_count_ok(int push_count)
{
    return push_count == 8 || push_count == 16;
}

bool radio_count_ok(int push_count)
{
    return push_count == kRadioKeys;
}

QString radio_key_label(int c)
{
    // Subtracting 1 first keeps the last key with its own remote: 32 gives "1:32" and 33 gives
    // "2:1".
    const int remote = (c - 1) / kRadioKeysPerRemote + 1;
    return QString::number(remote) + QLatin1Char(':') + QString::number(c - kRadioKeysPerRemote * (remote - 1));
}

void clear_radio_remote(EventRows& rows, int remote)
{
    // Remote 2 covers keys 33 to 64, so press rows 33..64 and release rows 161..192 are emptied.
    const int first = radio_key_number(remote, 1);
    const int last = radio_key_number(remote, kRadioKeysPerRemote);
    rows.clear(radio_press_row(first), radio_press_row(last));
    rows.clear(radio_release_row(first), radio_release_row(last));
}

} // namespace kvl

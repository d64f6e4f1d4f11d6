/*
 * Holds a bounded list of text lines as a Qt list model. Entries pass the lamp, the recording
 * switch and the device filter before they are appended; markers skip all three. Each insertion
 * ends in trim_to_limit(), which can shift the rows, so row numbers are worked out after it. The
 * search position is state kept between calls, and trimming and clearing adjust it too.
 */
#include "virtual_server/protocol_list.h"
#include "virtual_server/command_interpreter.h"
#include "common/cp1252.h"
#include "common/text_utils.h"
#include <cmath>
#include <limits>

namespace kvl {

ProtocolList::ProtocolList(QObject* parent)
    : QAbstractListModel(parent) { }

int ProtocolList::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent is a line, and lines have no children.
    return parent.isValid() ? 0 : int(lines_.size());
}

QVariant ProtocolList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= lines_.size())
        return {};
    if (role == Qt::DisplayRole)
        return lines_.at(index.row());
    return {};
}

int ProtocolList::entry_device(const QString& text)
{
    const qsizetype open = text.indexOf(QLatin1Char('['));
    if (open < 0)
        return 0;
    // The number may run to the end of the text, as the value after a key does.
    const double v = server_number(text.mid(open + 1).toLatin1(), 0);
    // Converting a double outside the int range is undefined behaviour, so such a number counts as
    // device 0.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return 0;
    return int(v);
}

int ProtocolList::add_entry(const QByteArray& text, int filter)
{
    return Server_Protokoll_eintragen(from_cp1252(text), filter);
}

int ProtocolList::Server_Protokoll_eintragen(const QString& text, int filter)
{
    // Toggled before the checks below, so the lamp also blinks for entries that are not stored.
    led_light_ = !led_light_;
    Q_EMIT led_toggled(led_light_);
    if (!recording_)
        return -1;
    if (filter_active_ && filter == -1) {
        // A text without "[" counts as device 0: in In mode it is kept only if 0 is listed, in Out
        // mode it is dropped only then.
        const bool listed = filter_devices_.contains(entry_device(text));
        if (filter_mode_ == FilterMode::Out && listed)
            return -1;
        if (filter_mode_ == FilterMode::In && !listed)
            return -1;
    }
    QString line = text;
    if (line.endsWith(QLatin1String("\r\n")))
        line.chop(2);
    return append_line(line);
}

int ProtocolList::append_line(const QString& text)
{
    const int row = int(lines_.size());
    beginInsertRows(QModelIndex(), row, row);
    lines_.append(text);
    endInsertRows();
    trim_to_limit();
    // Read after trimming: with 3000 lines present the new one goes in at row 3000, row 0 is
    // removed, and 2999 is returned.
    const int added = int(lines_.size()) - 1;
    Q_EMIT line_added(added, lines_.last());
    return added;
}

void ProtocolList::trim_to_limit()
{
    if (lines_.size() <= kMaxLines)
        return;
    // Can exceed one because a marker adds three lines: 2999 + 3 = 3002, so rows 0 and 1 go.
    const int excess = int(lines_.size()) - kMaxLines;
    beginRemoveRows(QModelIndex(), 0, excess - 1);
    lines_.erase(lines_.begin(), lines_.begin() + excess);
    endRemoveRows();
    // Moves with the removed rows so that it points at the same line: position 10 becomes 8 after
    // two removals, and it stops at 0.
    search_position_ = std::max(0, search_position_ - excess);
}

bool ProtocolList::add_filter_device(int device)
{
    if (filter_devices_.contains(device))
        return false;
    filter_devices_.append(device);
    return true;
}

int ProtocolList::add_marker(int selected_row)
{
    if (selected_row >= 0 && selected_row < lines_.size() && lines_.at(selected_row).contains(QLatin1String("###########")))
        return -1;
    // Runs from 1 to 32000 and then starts again at 1.
    marker_number_ = marker_number_ + 1 > 32000 ? 1 : marker_number_ + 1;
    const QString hashes(35, QLatin1Char('#'));
    const int row = int(lines_.size());
    // The three lines form one insertion, and line_added is emitted once, for the last of them.
    beginInsertRows(QModelIndex(), row, row + 2);
    lines_.append(hashes);
    lines_.append(QStringLiteral("MARKER %1").arg(marker_number_));
    lines_.append(hashes);
    endInsertRows();
    trim_to_limit();
    const int last = int(lines_.size()) - 1;
    Q_EMIT line_added(last, lines_.last());
    return last;
}

void ProtocolList::clear()
{
    beginResetModel();
    lines_.clear();
    endResetModel();
    // Only the marker number and search position are reset; recording, filter and lamp keep their
    // state.
    marker_number_ = 0;
    search_position_ = 0;
}

int ProtocolList::search(const QString& text)
{
    // Needle and lines go through the same upper-casing and blank removal, so case and the removed
    // blanks do not affect a match.
    const QString needle = Zeile_Leerzeichen_entfernen(trim_blanks(text.toUpper()));
    if (search_position_ < 0 || search_position_ >= lines_.size())
        search_position_ = 0;
    for (int row = search_position_; row < lines_.size(); ++row) {
        const QString hay = Zeile_Leerzeichen_entfernen(trim_blanks(lines_.at(row).toUpper()));
        const bool last = row == lines_.size() - 1;
        if (hay.contains(needle)) {
            // The next call goes on behind the hit; a hit on the last row makes it start from the
            // top.
            search_position_ = last ? 0 : row + 1;
            return row;
        }
        search_position_ = row + 1;
    }
    // One call does not wrap round: if it starts at row 5 and the only match is in row 2, it
    // returns -1 and the next call finds row 2.
    search_position_ = 0;
    return -1;
}

} // namespace kvl

#pragma once
#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace kvl {

// The protocol list of the virtual server: at most 3000 lines, oldest first, with the recording
// switch, the device filter, markers and the search. The window shows it in a list view and keeps
// the selection; methods that depend on the selection take and return row numbers.
class ProtocolList : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int kMaxLines = 3000;
    enum class FilterMode { Out,
                            In };

    explicit ProtocolList(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Server_Protokoll_eintragen: filter -1 = subject to the device filter, 0 = not.
    // Returns the row of the new line, or -1 when it was not recorded.
    int Server_Protokoll_eintragen(const QString& text, int filter);
    int add_entry(const QByteArray& text, int filter); // CP1252 text from the interpreter

    bool recording() const { return recording_; }
    void set_recording(bool on) { recording_ = on; }

    // Device filter (the filter window's "Active", List2 and OUT/IN).
    bool filter_active() const { return filter_active_; }
    void set_filter_active(bool on) { filter_active_ = on; }
    FilterMode filter_mode() const { return filter_mode_; }
    void set_filter_mode(FilterMode mode) { filter_mode_ = mode; }
    const QList<int>& filter_devices() const { return filter_devices_; }
    void set_filter_devices(const QList<int>& devices) { filter_devices_ = devices; }
    bool add_filter_device(int device); // false when already in the list
    void clear_filter_devices() { filter_devices_.clear(); }

    // Markers: refused (-1) when the selected row holds a marker line; else the row of the last of
    // the three marker lines. Recording switch and filter do not apply.
    int add_marker(int selected_row);
    int marker_number() const { return marker_number_; }

    // Empties the list and resets the marker number.
    void clear();

    // Search from the search position; returns the row found or -1 (then the caller beeps).
    int search(const QString& text);
    int search_position() const { return search_position_; }
    void set_search_position(int row) { search_position_ = row; }

    // The lamp: toggled on every protocol call (true = light grey).
    bool led_light() const { return led_light_; }

    QString line(int row) const { return lines_.value(row); }
    const QStringList& lines() const { return lines_; }
    int count() const { return int(lines_.size()); }

    // Device of a protocol text: the number after its first "[" (0 when it has none).
    static int entry_device(const QString& text);

Q_SIGNALS:
    void led_toggled(bool light);
    // A line was added (row = its row); the view selects it so the list scrolls to it.
    void line_added(int row, const QString& text);

private:
    int append_line(const QString& text);
    void trim_to_limit();

    QStringList lines_;
    bool recording_ = false;
    bool filter_active_ = false;
    FilterMode filter_mode_ = FilterMode::Out;
    QList<int> filter_devices_;
    int marker_number_ = 0;
    int search_position_ = 0;
    bool led_light_ = true;
};

} // namespace kvl

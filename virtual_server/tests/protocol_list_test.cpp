/*
 * Pins down the rules of ProtocolList, the bounded list model that holds the server's protocol
 * lines. An entry must get past the recording switch and the device filter; the call returns the
 * row it was given, or -1 when it was turned away. Markers and the search work on the stored rows
 * and keep a running number and a start position between calls. The last test puts the list behind
 * a CommandInterpreter, whose sink hands on the text and the filter argument: 0 passes the device
 * filter unchecked, -1 is judged by the number in brackets.
 */
#include "virtual_server/command_interpreter.h"
#include "virtual_server/protocol_list.h"
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace kvl;

TEST(ProtocolList, RecordingSwitchAndLineEnds)
{
    ProtocolList list;
    QSignalSpy led(&list, &ProtocolList::led_toggled);
    // The -1 passed in asks for the device filter; the -1 that comes back says that no row was
    // made.
    EXPECT_EQ(list.Server_Protokoll_eintragen(QStringLiteral(">>> GETVAR[12]VAR=1\r\n"), -1), -1);
    EXPECT_EQ(list.count(), 0);
    list.set_recording(true);
    EXPECT_EQ(list.add_entry(">>> GETVAR[12]VAR=1\r\n", -1), 0);
    // The trailing CR LF is cut off before the line is stored.
    EXPECT_EQ(list.line(0), QStringLiteral(">>> GETVAR[12]VAR=1"));
    EXPECT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.data(list.index(0)).toString(), list.line(0));
    EXPECT_EQ(led.count(), 2); // the lamp changes on every call, recorded or not
}

TEST(ProtocolList, DeviceFilter)
{
    ProtocolList list;
    list.set_recording(true);
    list.set_filter_active(true);
    list.add_filter_device(12);
    EXPECT_FALSE(list.add_filter_device(12));
    // OUT: entries of listed devices are dropped; unfiltered entries always pass
    EXPECT_EQ(list.add_entry(">>> GETVAR[12]VAR=1\r\n", -1), -1);
    // The blank does not hide the number: [ 20] is read as device 20, which is not listed, so OUT
    // lets it pass.
    EXPECT_GE(list.add_entry(">>> GETVAR[ 20]VAR=1\r\n", -1), 0);
    EXPECT_GE(list.add_entry("          (Macro-Name=Evening)", 0), 0);
    EXPECT_EQ(list.count(), 2);
    // IN: only listed devices pass; an empty list lets no filtered line through
    list.set_filter_mode(ProtocolList::FilterMode::In);
    EXPECT_GE(list.add_entry(">>> GETVAR[12]VAR=1\r\n", -1), 0);
    EXPECT_EQ(list.add_entry(">>> GETVAR[20]VAR=1\r\n", -1), -1);
    list.clear_filter_devices();
    EXPECT_EQ(list.add_entry(">>> GETVAR[12]VAR=1\r\n", -1), -1);
    EXPECT_EQ(list.add_entry(">>> HALLO\r\n", -1), -1); // device 0 is not listed either
    list.set_filter_active(false);
    EXPECT_GE(list.add_entry(">>> GETVAR[12]VAR=1\r\n", -1), 0);
    EXPECT_EQ(ProtocolList::entry_device(QStringLiteral("<---| S_C [128] X")), 128);
    EXPECT_EQ(ProtocolList::entry_device(QStringLiteral("no bracket")), 0);
    // the device number is read like any value after a key: not cut to 5 characters
    EXPECT_EQ(ProtocolList::entry_device(QStringLiteral("<---| S_C [123456] X")), 123456);
    EXPECT_EQ(ProtocolList::entry_device(QStringLiteral(">>> GETVAR [ 2 0 ] VAR=1")), 20);
}

TEST(ProtocolList, LimitAndMarkers)
{
    ProtocolList list;
    list.set_recording(true);
    for (int i = 1; i <= ProtocolList::kMaxLines; ++i)
        list.Server_Protokoll_eintragen(QStringLiteral("line %1").arg(i), 0);
    EXPECT_EQ(list.count(), 3000);
    list.Server_Protokoll_eintragen(QStringLiteral("line 3001"), 0);
    EXPECT_EQ(list.count(), 3000);
    EXPECT_EQ(list.line(0), QStringLiteral("line 2"));
    // markers ignore the recording switch and keep the limit
    list.set_recording(false);
    const int row = list.add_marker(5);
    EXPECT_EQ(row, 2999);
    EXPECT_EQ(list.count(), 3000);
    EXPECT_EQ(list.line(2997), QString(35, QLatin1Char('#')));
    EXPECT_EQ(list.line(2998), QStringLiteral("MARKER 1"));
    EXPECT_EQ(list.line(0), QStringLiteral("line 5"));
    // no marker on a marker line
    EXPECT_EQ(list.add_marker(2999), -1);
    // Row 2998 holds the MARKER text, which does not block a new marker as the row after it does.
    EXPECT_EQ(list.add_marker(2998), 2999);
    EXPECT_EQ(list.line(2998), QStringLiteral("MARKER 2"));
    list.clear();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.marker_number(), 0);
    // With -1 there is no row to test, so the marker is accepted; it fills rows 0 to 2, and the
    // numbering restarts after clear().
    EXPECT_EQ(list.add_marker(-1), 2);
    EXPECT_EQ(list.line(1), QStringLiteral("MARKER 1"));
}

TEST(ProtocolList, MarkerNumbersWrapAfter32000)
{
    ProtocolList list;
    for (int i = 0; i < 32000; ++i)
        list.add_marker(-1);
    EXPECT_EQ(list.marker_number(), 32000);
    list.add_marker(-1);
    EXPECT_EQ(list.marker_number(), 1);
}

TEST(ProtocolList, SearchIgnoresCaseAndBlanks)
{
    ProtocolList list;
    list.set_recording(true);
    for (const char* t : {">>> HALLO", ">>> GETVAR[12]VAR=1", ">>> SETVAR [12] VAR=1 VAL=2", ">>> GETVAR[12]VAR=1"})
        list.add_entry(t, 0);
    EXPECT_EQ(list.search(QStringLiteral("getvar [12]")), 1);
    // The position is the row where the next search begins, one past the hit, so repeating the
    // same text moves on from row 1 to row 3.
    EXPECT_EQ(list.search_position(), 2);
    EXPECT_EQ(list.search(QStringLiteral("getvar [12]")), 3);
    EXPECT_EQ(list.search_position(), 0); // found on the last line
    EXPECT_EQ(list.search(QStringLiteral(" setvar[12] var = 1")), 2);
    EXPECT_EQ(list.search(QStringLiteral("nothing")), -1);
    EXPECT_EQ(list.search_position(), 0);
    list.set_search_position(2);
    // A search runs from the position to the end without wrapping, so from row 2 it cannot reach
    // row 0. The miss sets the position back to 0, and the same call then succeeds.
    EXPECT_EQ(list.search(QStringLiteral("hallo")), -1);
    EXPECT_EQ(list.search(QStringLiteral("hallo")), 0);
}

TEST(ProtocolList, FedByTheInterpreterWithFilterArguments)
{
    struct Clock : ServerClock {
        QDateTime now() const override { return QDateTime(QDate(2024, 1, 1), QTime(12, 0)); }
        qint64 monotonic_ms() const override { return 0; }
    } clock;
    SystemServerLocale locale;
    VServerState state;
    state.project = {{QStringLiteral("A"), 12}};
    CommandInterpreter interp(state, clock, locale);
    ProtocolList list;
    list.set_recording(true);
    list.set_filter_active(true);
    list.add_filter_device(12);
    interp.set_protocol_sink([&](const QByteArray& t, int f) { list.add_entry(t, f); });
    interp.Server_Empfangszeile_auswerten("GETVAR[12]VAR=1\r\n");
    interp.Server_Empfangszeile_auswerten("MACRO[12]1\r\n");
    // the missing macro's entry is subject to the filter but names no device, so it passes
    EXPECT_EQ(list.lines(), QStringList{QStringLiteral("          (no macro)")});
}

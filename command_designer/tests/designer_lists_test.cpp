/*
 * Checks the designer's list builders, its field filters and the text it exchanges with its
 * caller. The list tests write small files into a temporary folder, call the builder and compare
 * whole columns of the result, so order and length count as much as content. The filter and
 * protocol tests mostly run tables of input and expected output, and stream the input so that a
 * failing row names itself. Each test builds its own data, so they can run in any order.
 */
#include "command_designer/caller_protocol.h"
#include "command_designer/designer_lists.h"
#include "command_designer/value_filters.h"
#include "designer_fixture.h"
#include "studio/events/event_files.h"

#include <gtest/gtest.h>

using namespace kvl;
using namespace kvl::testing_fixture;

namespace {

// One field of every entry.
template <typename Entry, typename Field>
QList<Field> column(const QList<Entry>& entries, Field Entry::*field)
{
    // The member pointer picks the field, so one loop serves both entry types. Comparing whole
    // lists also catches surplus, missing or reordered entries.
    QList<Field> out;
    for (const Entry& e : entries)
        out << e.*field;
    return out;
}

QStringList texts(const QList<ListEntry>& entries)
{
    return column(entries, &ListEntry::text);
}
QList<int> numbers(const QList<ListEntry>& entries)
{
    return column(entries, &ListEntry::number);
}
// Same helper name for the chooser's entries, whose fields are called name and index; the overload
// is picked by the list type.
QStringList texts(const QList<ChooserEntry>& entries)
{
    return column(entries, &ChooserEntry::name);
}
QList<int> numbers(const QList<ChooserEntry>& entries)
{
    return column(entries, &ChooserEntry::index);
}

} // namespace

TEST(DesignerLists, PortEntriesPerList)
{
    QTemporaryDir dir;
    // Type 1 has one port of each kind, type 2 has a gap at key 3, and type 3 has an unknown kind
    // between two known ones.
    const QString cat = write_catalogue(dir.path(), {{"RSC,10,B20", "IRC", "REL,8", "TCP,5"},
                                                     {"RSC", "IRC", "", "TCP"},
                                                     {"EIB", "XYZ", "REL"}});
    EXPECT_EQ(texts(port_entries(cat, 1, 0)),
              (QStringList{"RS232/422  (1)", "Infrarot  (2)", "<<System-Relais>>", "TCP/IP-Port  (4)"}));
    // The number is the port key, the same one shown in brackets in the text.
    EXPECT_EQ(numbers(port_entries(cat, 1, 0)), (QList<int>{1, 2, 3, 4}));
    // Lists other than 0 show a relay port as a single space instead of dropping it, so the ports
    // after it keep their rows.
    EXPECT_EQ(texts(port_entries(cat, 1, 1)), (QStringList{"RS232/422  (1)", "Infrarot  (2)", " ", "TCP/IP-Port  (4)"}));
    EXPECT_EQ(texts(port_entries(cat, 1, 3)),
              (QStringList{"RS232/422  (1)", "--nicht für IRC-Port  (2)", " ", "TCP/IP-Port  (4)"}));
    // An empty key ends the list even when a later key has a value.
    EXPECT_EQ(numbers(port_entries(cat, 2, 0)), (QList<int>{1, 2}));
    // EIB port; a value without a kind word gives no entry.
    EXPECT_EQ(texts(port_entries(cat, 3, 0)), (QStringList{"EIB-System", "<<System-Relais>>"}));
    // Key 2 gives no entry, yet the relay keeps number 3. Code that uses an entry must take its
    // number and not its row.
    EXPECT_EQ(numbers(port_entries(cat, 3, 0)), (QList<int>{1, 3}));
    EXPECT_EQ(texts(port_entries(cat, 3, 2)), (QStringList{" ", " "}));
    EXPECT_TRUE(has_eib_port(cat, 3));
    EXPECT_FALSE(has_eib_port(cat, 1));
    // Type 9 has no section in the catalogue. That and an empty path both give an empty list, with
    // no placeholder entry.
    EXPECT_TRUE(port_entries(cat, 9, 0).isEmpty());
    EXPECT_TRUE(port_entries(QString(), 1, 0).isEmpty());
}

TEST(DesignerLists, PortFiles)
{
    QTemporaryDir dir;
    const QString f = dir.path();
    write_port_file(f + "/12_1.out", "RSC_", "Maker", "Model X", {"Power", "Volume +", "Mute"});
    write_port_file(f + "/12_2.out", "XYZ_", "Maker", "Model", {"A", "B"});
    // The upper-case extension checks that the file is found whatever the case of its name.
    write_eib_file(f + "/12_3.OUT", {"Licht Flur", "Rollo"});
    // 200 bytes is less than one 273-byte record, so not even a full header is there.
    ASSERT_TRUE(test::write_file_bytes(f + "/12_4.out", QByteArray(200, ' ')));

    const PortFileInfo rsc = read_port_file(f, "12_", 1);
    EXPECT_EQ(rsc.maker, "Maker");
    EXPECT_EQ(rsc.model, "Model X");
    EXPECT_EQ(rsc.functions, (QStringList{"Power", "Volume +", "Mute"}));

    // The layout is valid but the tag is unknown, so maker and model are withheld along with the
    // functions.
    const PortFileInfo foreign = read_port_file(f, "12_", 2);
    EXPECT_TRUE(foreign.functions.isEmpty());
    EXPECT_TRUE(foreign.maker.isEmpty());

    const PortFileInfo eib = read_port_file(f, "12_", 3);
    EXPECT_EQ(eib.functions, (QStringList{"Licht Flur", "Rollo"}));
    // "Haus" stands at the start of this header, where the other layout keeps the maker, and must
    // not be reported as one.
    EXPECT_TRUE(eib.maker.isEmpty());
    EXPECT_TRUE(eib.model.isEmpty());

    EXPECT_TRUE(read_port_file(f, "12_", 4).functions.isEmpty()); // 200 bytes: not read
    EXPECT_TRUE(read_port_file(f, "12_", 5).functions.isEmpty()); // missing
    EXPECT_TRUE(read_port_file(QString(), "12_", 1).functions.isEmpty());
    EXPECT_EQ(function_placeholder(), "<<-keine Funktionen vorhanden->>");
}

TEST(DesignerLists, Macros)
{
    QTemporaryDir dir;
    const QString f = dir.path();
    write_macro(f + "/12_7.mac", "Licht an");
    write_macro(f + "/12_45.MAC", "Alles aus");
    // The next three names have no number after the prefix, so they stay out of the list.
    write_macro(f + "/12_START.mac", "Start");
    write_macro(f + "/12_INPUT.mac", "Eingaenge", "IMAC");
    write_macro(f + "/12_Funk.mac", "Funk", "FMAC");
    write_macro(f + "/12_9.mac", "Fremd", "XXX_");
    ASSERT_TRUE(test::write_file_bytes(f + "/12_8.mac", QByteArray(200, 'M')));
    // "112_5" contains "12_5", so this shows that the prefix must match from the start of the
    // name.
    write_macro(f + "/112_5.mac", "Andere Anlage");
    write_macro(f + "/14_3.mac", "System 14");
    write_macro(f + "/12_6.mac", "dimmen");

    // Sorted without regard to case.
    const QList<ListEntry> m = macro_entries(f, "12_");
    // With case respected, "dimmen" would come last, since lower-case letters sort after capitals.
    // The numbers below must move with their names.
    EXPECT_EQ(texts(m), (QStringList{"Alles aus", "dimmen", "Licht an"}));
    EXPECT_EQ(numbers(m), (QList<int>{45, 6, 7}));
    EXPECT_EQ(event_file_number("12_12345.mac", "12_"), 12345);

    // An empty result is replaced by one placeholder entry with number 0, so callers have to tell
    // it from a real macro.
    const QList<ListEntry> none = macro_entries(f, "13_");
    ASSERT_EQ(none.size(), 1);
    EXPECT_EQ(none[0].text, "<<-keine Makro Dateien vorhanden->>");
    EXPECT_EQ(none[0].number, 0);
    // No project folder: nothing is read.
    EXPECT_EQ(texts(macro_entries(QString(), "12_")), (QStringList{"<<-keine Makro Dateien vorhanden->>"}));
}

TEST(DesignerLists, Emails)
{
    QTemporaryDir dir;
    const QString f = dir.path();
    write_email(f + "/12_2.cml", "Alarm");
    write_email(f + "/12_10.CML", "Bericht");
    ASSERT_TRUE(test::write_file_bytes(f + "/12_3.cml", QByteArray(100, ' ')));
    // Ten blank records of 121 bytes: the size alone does not make a file an email.
    QByteArray wrong(121 * 10, ' ');
    ASSERT_TRUE(test::write_file_bytes(f + "/12_4.cml", wrong)); // no tag in record 10

    const QList<ListEntry> e = email_entries(f, "12_");
    EXPECT_EQ(texts(e), (QStringList{"Alarm", "Bericht"}));
    EXPECT_EQ(numbers(e), (QList<int>{2, 10}));
    EXPECT_EQ(texts(email_entries(f, "14_")), (QStringList{"<<-keine Email Dateien vorhanden->>"}));
}

TEST(DesignerLists, VariableNames)
{
    QTemporaryDir dir;
    const QString f = dir.path();
    write_variables(f + "/12_VARI.DAT", 512, "Temp ");
    // Only 256 names here, half of the 512 expected below. The result is then all defaults, with
    // no "Kurz" name mixed in.
    write_variables(f + "/14_vari.dat", 256, "Kurz ");

    const QStringList named = variable_names(f, "12_");
    ASSERT_EQ(named.size(), 512);
    EXPECT_EQ(named[0], "Temp 1");
    EXPECT_EQ(named[1], ""); // an empty name stays an empty entry
    EXPECT_EQ(named[511], "Temp 512");

    const QStringList defaults = variable_names(f, "14_");
    ASSERT_EQ(defaults.size(), 512);
    EXPECT_EQ(defaults[0], "Variable-No  1");
    EXPECT_EQ(defaults[511], "Variable-No  512");
    // The list counts from 0 and the names from 1, so index 4 holds "Variable-No  5".
    EXPECT_EQ(variable_names(QString(), "12_")[4], "Variable-No  5");
}

TEST(DesignerLists, Systems)
{
    // The default record fills slot 0 and gives no entry; the systems pushed after it take slots 1
    // to 3.
    std::vector<SYS_Datensatz> sys(1);
    sys.push_back(system("  Wohnen ", 12, 1));
    sys.push_back(system("Alt", 13, 1, true));
    sys.push_back(system("Keller", 14, 3));
    const QList<ChooserEntry> e = chooser_entries(sys);
    // The name is trimmed, the deleted system is left out, and the order is that of the vector,
    // not the alphabet.
    EXPECT_EQ(texts(e), (QStringList{"Wohnen", "Keller"}));
    EXPECT_EQ(numbers(e), (QList<int>{1, 3}));
    EXPECT_EQ(command_mode_entries(false).size(), 4);
    EXPECT_EQ(command_mode_entries(false)[3], "Total -AUS-    [TOTALOFF]");
    EXPECT_EQ(command_mode_entries(true)[0], "Sende direkten Wert");
}

TEST(ValueFilters, Table)
{
    // Unwanted characters go first, then length and range apply. PanelNumber cuts "123456" to
    // "12345", which is in range. A value over the limit need not become the limit: 32100 passes,
    // but 32101 becomes 32000. Value keeps a small "e" and drops a capital one, so "1E3" turns
    // into "13".
    const struct {
        FieldRule rule;
        const char* in;
        const char* out;
    } cases[] = {
        {FieldRule::DeviceNumber, "1a2", "12"},
        {FieldRule::DeviceNumber, "40000", "32000"},
        {FieldRule::PanelNumber, "32100", "32100"},
        {FieldRule::PanelNumber, "32101", "32000"},
        {FieldRule::PanelNumber, "123456", "12345"},
        {FieldRule::PanelId, "40000", "32500"},
        {FieldRule::PanelVariable, "600", "512"},
        {FieldRule::LevelValue, "26", "25"},
        {FieldRule::SystemNumber, "99999", "99999"},
        {FieldRule::SystemNumber, "x1", "1"},
        {FieldRule::Hours, "-5", "-5"},
        {FieldRule::Hours, "40000", "32500"},
        {FieldRule::Hours, "1.5h", "15"},
        {FieldRule::ClockHour, "24", "23"},
        {FieldRule::ClockMinute, "60", "59"},
        {FieldRule::Day, "32", "31"},
        {FieldRule::Month, "13", "12"},
        {FieldRule::Year, "9e99", "9e99"},
        {FieldRule::Year, "20056", "2005"},
        {FieldRule::WaitTime, "99999", "9999"},
        {FieldRule::Value, "-1.5e3:2", "-1.5e3:2"},
        {FieldRule::Value, "1E3", "13"},
        {FieldRule::Value, "+7x", "+7"},
        {FieldRule::HexText, "0d0aG1", "0D0A1"},
        {FieldRule::HexText, QByteArray(90, 'a').constData(), QByteArray(80, 'A').constData()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(filter_field(c.rule, QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(ValueFilters, WaitTimeLabels)
{
    // The value counts tenths of a second, so minutes are v / 600. 15 gives 0.025 and shows .02;
    // 9999 gives 16.665 and shows 16.66. The zero before the point is dropped, but a result of
    // nothing still prints 0.
    const struct {
        int v;
        const char* sec;
        const char* min;
    } cases[] = {
        {15, " = 1.5 Sekunde(n)", " = .02 Minute(n)"},
        {9999, " = 999.9 Sekunde(n)", " = 16.66 Minute(n)"},
        {5, " = .5 Sekunde(n)", " = 0 Minute(n)"},
        {600, " = 60 Sekunde(n)", " = 1 Minute(n)"},
        {0, " = 0 Sekunde(n)", " = 0 Minute(n)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wait_seconds_label(c.v), QString::fromUtf8(c.sec)) << c.v;
        EXPECT_EQ(wait_minutes_label(c.v), QString::fromUtf8(c.min)) << c.v;
    }
}

TEST(CallerProtocol, Preselection)
{
    // The leading command decides: a WAIT that wraps a MACRO is still WAIT. Case and leading
    // blanks do not matter. The two IF rows differ only in the bracket number, yet give different
    // kinds. A null kind means that nothing is preselected.
    const struct {
        const char* text;
        const char* kind;
    } cases[] = {
        {"IF [1] VAR=5 VAL=1 !ON [1:2] 1.~", "VARIABLE"},
        {"IF [12] VAR=5 VAL=1 !ON [1:2] 1.~", "IF_THEN"},
        {"STOP TIMER [12] ~", "TIMER"},
        {"TO_SETVAR [12:1] 4 VAR=9~", "VARIABLE"},
        {"macro [12] 3~", "MACRO"},
        {"  SENDEMAIL [12] 2~", "EMAIL"},
        {"ON [12:3] 5~", "PORT_OUT"},
        {"WAIT 50 [12] {MACRO [12] 3}~", "WAIT"},
        {"SET CLOCK=1800 [12]~", "CLOCK"},
        {"SET DATE=1.1.2005 [12]~", "DATE"},
        {"SEND_COMMAND [128] PAGE=3~", "TPANEL"},
        {"RESET HOURMETER [12:3]~", "HOURMETER"},
        {"ADD_STRING_RESET [12] ~", "ADD_STR"},
        {"SETVAL++ [12] VAR=5~", nullptr},
        {"", nullptr},
        {"   ", nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<QString> k = preselected_kind(QString::fromUtf8(c.text));
        // The "none" fallback turns a missing result into a readable mismatch.
        if (c.kind)
            EXPECT_EQ(k.value_or("none"), QString::fromUtf8(c.kind)) << c.text;
        else
            EXPECT_FALSE(k.has_value()) << c.text;
    }
}

TEST(CallerProtocol, OkAndAppendLimits)
{
    const QString caller(200, QLatin1Char('C'));
    // The limit is inclusive and applies to the joined text: 200 + 30 = 230 fits, while one
    // character more gives no result instead of a shortened one.
    EXPECT_EQ(append_result(caller, QString(30, 'L'), 230).value_or("x").size(), 230);
    EXPECT_FALSE(append_result(caller, QString(31, 'L'), 230).has_value());
    EXPECT_EQ(append_result("", " MACRO [12] 3~ ", 230).value_or("x"), "MACRO [12] 3~");
    // Both parts are trimmed and joined without a separator, as the "~" already ends each command.
    EXPECT_EQ(append_result(" A~ ", "B~", 100).value_or("x"), "A~B~");
    EXPECT_EQ(ok_result("  MACRO [12] 3~ ", 100).value_or("x"), "MACRO [12] 3~");
    // The same inclusive limit holds without a caller text: 100 characters pass and 101 are
    // refused.
    EXPECT_FALSE(ok_result(QString(101, 'L'), 100).has_value());
    EXPECT_TRUE(ok_result(QString(100, 'L'), 100).has_value());
}

/*
 * Checks the models behind the studio's pages without opening a window. ViewFixture writes a small
 * device catalogue into a temporary folder, adds systems to a project held in memory and puts port
 * files into the same folder; the tests then ask the view functions for page models and compare
 * rows, flags and names. A system's catalogue number leads to the section of kCatalogue that
 * decides what its pages show. Systems count from 1, and three tests reset Projekt_geaendert first
 * to see whether a view function sets it.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "common/ini_file.h"
#include "common/records.h"
#include "studio/core/workspace_views.h"
#include "testing/test_support.h"

using namespace kvl;

namespace {

// A program folder with a small catalogue; the project folder is the same folder.
struct ViewFixture {
    QTemporaryDir dir;
    KorvexState st;

    explicit ViewFixture(const QByteArray& catalogue)
    {
        // Folder and catalogue name are set before st.catalogue() is asked for the path to write
        // to. The project folder is the same place, and port_file puts its files there.
        st.App_Pfad = dir.path();
        st.Studio_Opt.DEV = QStringLiteral("cat.INI");
        st.Prog_Pfad.Projekt_Ordner = dir.path();
        EXPECT_TRUE(test::write_file_bytes(st.catalogue(), catalogue));
        ini_forget(st.catalogue());
    }
    int add(int katalog, int dev, bool removed = false, bool marked = false)
    {
        SYS_Datensatz s;
        s.Katalog_Nr = qint16(katalog);
        s.DevNr = qint16(dev);
        s.Name = QStringLiteral("S%1").arg(dev);
        s.Dev_ID = QStringLiteral("T%1").arg(katalog);
        s.IP = QStringLiteral("10.0.0.%1").arg(dev);
        s.Geloescht = removed ? 1 : 0;
        s.Markiert = marked ? 1 : 0;
        return st.projekt.append(s);
    }
    void port_file(const QString& name, const char* tag)
    {
        // The record is 273 bytes long. The two name parts, at its start and at 63, come back
        // joined as "ACME  TV"; the four bytes at 195 tell which kind of port the file fits.
        RecordWriter w(273);
        w.text(30, QStringLiteral("ACME")).seek(63).text(30, QStringLiteral("TV")).seek(195).raw(4, QByteArray(tag));
        EXPECT_TRUE(test::write_file_bytes(dir.filePath(name), w.bytes()));
    }
};

// In type 1 a field beginning with B gives a port a row in the input view: ports 1, 4 and 9 have
// one, while port 7 is RSC without it and stays empty there. Port 6 writes its kind in small
// letters and counts as no kind.
const QByteArray kCatalogue =
    "[DEVICES]\n1=A\n2=B\n3=C\n4=D\n"
    // type 1: every kind, one of no kind, 9 ports
    "[1]\nPicBMP=pics\\a.bmp\n1=RSC,10,B20\n2=IRC\n3=REL,8\n4=TCP,10,B20\n5=EIB\n6=rsc,10\n7=RSC,10\n8=TCP,5\n9=IRC,B4\n"
    "101=CML\n102=MAC\n103=VARI,10\n201=FMAC,1,1\n202=IMAC,8,8\n301=TPAN\nCF_Card=1\nTransfer_using=1\n"
    // type 2: 10 ports, nothing else
    "[2]\n1=IRC\n2=IRC\n3=IRC\n4=IRC\n5=IRC\n6=IRC\n7=IRC\n8=IRC\n9=IRC\n10=IRC\nTransfer_using=1\n"
    // type 3: 24 ports (only 22 rows), no transfer
    "[3]\n"
    "1=IRC\n2=IRC\n3=IRC\n4=IRC\n5=IRC\n6=IRC\n7=IRC\n8=IRC\n9=IRC\n10=IRC\n11=IRC\n12=IRC\n13=IRC\n14=IRC\n"
    "15=IRC\n16=IRC\n17=IRC\n18=IRC\n19=IRC\n20=IRC\n21=IRC\n22=IRC\n23=IRC\n24=IRC\n"
    // type 4: CompactFlash off, transfer text not numeric
    "[4]\n1=REL,2\nCF_Card=0\nTransfer_using=x\n";

// The last five flags are the row's buttons, in the order in which the main window lays them out.
struct RowExpect {
    int port;
    const char* kind;
    bool name_visible;
    bool neu, biblio, bearbeiten, loesch, ip;
};

void check_rows(const PortPageModel& m, const std::vector<RowExpect>& rows, const char* view)
{
    for (const RowExpect& r : rows) {
        // Ports count from 1, rows from 0. A listed row has to be visible even without a kind:
        // port 6 is a row whose name and buttons are switched off.
        const PortRowView& v = m.rows[size_t(r.port - 1)];
        SCOPED_TRACE(std::string(view) + " port " + std::to_string(r.port));
        EXPECT_TRUE(v.visible);
        EXPECT_EQ(v.kind_label, QString::fromLatin1(r.kind));
        EXPECT_EQ(v.name_visible, r.name_visible);
        EXPECT_EQ(v.neu, r.neu);
        EXPECT_EQ(v.biblio, r.biblio);
        EXPECT_EQ(v.bearbeiten, r.bearbeiten);
        EXPECT_EQ(v.loesch, r.loesch);
        EXPECT_EQ(v.ip, r.ip);
    }
}

} // namespace

TEST(WorkspaceViews, PortRowsPerKindAndView)
{
    ViewFixture f(kCatalogue);
    const int k = f.add(1, 5);
    f.port_file(QStringLiteral("5_1.OUT"), "RSC_"); // found without regard to case
    f.port_file(QStringLiteral("5_2.out"), "RSC_"); // IR port with an RS file: no name
    f.port_file(QStringLiteral("5_1.in"), "RIN_");
    // Cleared so that the check below proves that showing the ports sets the mark by itself.
    f.st.Projekt_geaendert = 0;

    const PortPageModel out = Ports_anzeigen(f.st, k, false);
    ASSERT_TRUE(out.valid);
    EXPECT_EQ(f.st.Projekt_geaendert, 1);
    check_rows(out,
               {{1, "RSC", true, true, true, true, true, false},
                {2, "IRC", true, true, true, true, true, false},
                {3, "REL", true, false, false, true, false, false},
                {4, "TCP", true, true, true, true, true, true},
                {5, "EIB", true, true, true, true, true, false},
                {6, "", false, false, false, false, false, false},
                {8, "TCP", true, true, true, true, true, true}},
               "out");
    EXPECT_EQ(out.rows[0].name, QStringLiteral("ACME  TV"));
    // 5_2.out exists, but its tag is RSC_ while the catalogue has IRC at port 2. The name stays
    // empty and the row keeps its buttons.
    EXPECT_EQ(out.rows[1].name, QString());
    EXPECT_EQ(out.rows[2].name, QString::fromLatin1(kRelayName));
    EXPECT_TRUE(out.rows[2].name_grey);
    EXPECT_EQ(out.rows[0].kind_colour, 0x000000u);
    // Blue sits in the high byte, the order the main window's css_colour expects, so TCP is shown
    // in dark blue.
    EXPECT_EQ(out.rows[3].kind_colour, 0xC00000u);
    // Index 9 is port 10, one more than the nine ports of type 1.
    EXPECT_FALSE(out.rows[9].visible);
    EXPECT_FALSE(out.scrollbar_visible);

    const PortPageModel in = Ports_anzeigen(f.st, k, true);
    check_rows(in,
               {{1, "RSC", true, true, true, true, true, false},
                {2, "IRC", false, false, false, false, false, false},
                {3, "REL", false, false, false, false, false, false},
                {4, "TCP", true, true, true, true, true, false}, // no IP button in the input view
                {5, "EIB", false, false, false, false, false, false},
                {6, "", false, false, false, false, false, false},
                {7, "RSC", false, false, false, false, false, false},
                {9, "IRC", true, true, true, true, true, false}},
               "in");
    EXPECT_EQ(in.rows[0].name, QStringLiteral("ACME  TV"));
    EXPECT_TRUE(in.rows[0].file.endsWith(QLatin1String("5_1.in")));
}

TEST(WorkspaceViews, ScrollBarFromTenPortsAndAtMost22Rows)
{
    ViewFixture f(kCatalogue);
    const int nine = f.add(1, 1);
    const int ten = f.add(2, 2);
    const int many = f.add(3, 3);
    // Nine ports do without a bar, ten bring it. Type 3 lists 24 ports, which the model cuts to
    // 22, so rows[21] is the last one there is.
    EXPECT_FALSE(Ports_anzeigen(f.st, nine, false).scrollbar_visible);
    EXPECT_TRUE(Ports_anzeigen(f.st, ten, false).scrollbar_visible);
    const PortPageModel m = Ports_anzeigen(f.st, many, false);
    EXPECT_TRUE(m.scrollbar_visible);
    EXPECT_EQ(m.ports, 22);
    EXPECT_TRUE(m.rows[21].visible);
    // No system chosen: nothing changes.
    f.st.Projekt_geaendert = 0;
    EXPECT_FALSE(Ports_anzeigen(f.st, 0, false).valid);
    EXPECT_FALSE(Ports_anzeigen(f.st, 99, false).valid);
    EXPECT_EQ(f.st.Projekt_geaendert, 0);
}

TEST(WorkspaceViews, SystemSlotsSkipRemovedSystems)
{
    ViewFixture f(kCatalogue);
    f.add(1, 1);
    f.add(1, 2, /*removed*/ true, /*marked*/ true);
    for (int d = 3; d <= 8; ++d)
        f.add(1, d, false, d == 8);
    f.st.SYS_Anzeige_Start = 1;
    SystemViewModel m = System_Ansicht_aktualisieren(f.st);
    ASSERT_TRUE(m.refreshed);
    EXPECT_EQ(m.live, 7);
    // System 2 is removed, so the five slots from start 1 hold 1, 3, 4, 5 and 6. Systems 7 and 8
    // are live but out of sight, which makes the seven counted above.
    const int expected[5] = {1, 3, 4, 5, 6};
    for (int s = 0; s < 5; ++s) {
        EXPECT_TRUE(m.slot_views[size_t(s)].visible);
        EXPECT_EQ(m.slot_views[size_t(s)].index, expected[s]);
    }
    EXPECT_EQ(m.slot_views[1].name, QStringLiteral("S3"));
    EXPECT_TRUE(m.delete_visible); // only system 8 (not shown) is marked
    // The catalogue writes the path with a backslash; the model returns it with a forward slash.
    EXPECT_TRUE(m.slot_views[0].picture.endsWith(QLatin1String("pics/a.bmp")));

    // Slot arrows move by one live system.
    EXPECT_EQ(system_scroll_up(f.st, m.live), 3);
    f.st.SYS_Anzeige_Start = 3;
    // Going back from 3 skips the removed system 2 as well. The result is a new start index, and 0
    // means that the slots stay where they are.
    EXPECT_EQ(system_scroll_down(f.st), 1);
    EXPECT_EQ(system_scroll_up(f.st, 5), 0); // five or fewer: nothing
    f.st.SYS_Anzeige_Start = 1;
    EXPECT_EQ(system_scroll_down(f.st), 0);

    // Choosers list live systems with their index as item data.
    const QList<ChooserEntry> entries = chooser_entries(f.st.projekt.SYS_Daten);
    ASSERT_EQ(entries.size(), 7);
    EXPECT_EQ(entries[1].index, 3);

    // An empty project only hides the slots.
    f.st.projekt.clear();
    f.st.Projekt_geaendert = 0;
    m = System_Ansicht_aktualisieren(f.st);
    EXPECT_FALSE(m.refreshed);
    EXPECT_EQ(f.st.Projekt_geaendert, 0);
}

TEST(WorkspaceViews, AutoCascadeOnRefreshOnlyWhenActive)
{
    ViewFixture f(kCatalogue);
    f.add(1, 1);
    f.add(1, 2);
    System_Ansicht_aktualisieren(f.st);
    EXPECT_EQ(f.st.projekt.sys(1).Cascade_IP, QString());
    f.st.AutoCascade_aktiv = 1;
    System_Ansicht_aktualisieren(f.st);
    EXPECT_EQ(f.st.projekt.sys(1).Cascade_IP, QStringLiteral("10.0.0.2"));
}

TEST(WorkspaceViews, PropertyOperationAndTransferPages)
{
    ViewFixture f(kCatalogue);
    const int full = f.add(1, 1);
    const int bare = f.add(2, 2);
    const int none = f.add(3, 3);
    const int odd = f.add(4, 4);

    const PropertyPageModel p1 = Eigenschaften_anzeigen(f.st, full);
    EXPECT_TRUE(p1.macros && p1.emails && p1.variables);
    const PropertyPageModel p2 = Eigenschaften_anzeigen(f.st, bare);
    // Type 2 has no entries beyond its ten ports and Transfer_using, so macros, e-mails and
    // variables are off together.
    EXPECT_FALSE(p2.macros || p2.emails || p2.variables);

    EXPECT_EQ(Bedienung_anzeigen(f.st, full).frames, (std::array<bool, 3>{true, true, true}));
    EXPECT_EQ(Bedienung_anzeigen(f.st, bare).frames, (std::array<bool, 3>{false, false, false}));

    struct Case {
        int index;
        std::array<bool, 3> enabled;
        bool message;
    };
    const Case cases[] = {
        {full, {true, true, true}, false},
        {bare, {false, true, true}, false},  // no CompactFlash
        {none, {false, false, false}, true}, // Transfer_using missing
        {odd, {false, false, false}, true},  // not numeric
    };
    for (const Case& c : cases) {
        const TransferPageModel t = Transfer_anzeigen(f.st, c.index);
        // The page is valid for systems without a transfer too: the message is part of a normal
        // page, while index 0 gives no page.
        EXPECT_TRUE(t.valid);
        EXPECT_EQ(t.enabled, c.enabled) << c.index;
        EXPECT_EQ(t.no_transfer_message, c.message) << c.index;
    }
    EXPECT_FALSE(Transfer_anzeigen(f.st, 0).valid);

    SYS_Datensatz eib;
    eib.DevNr = 7;
    eib.Dev_ID = QStringLiteral("KVLEIB1");
    // KVLEIB1 limits the list to .out files, KVLC1 takes other extensions as well. Both patterns
    // begin with the device number, so 7_1.in fits the second one but not the first.
    EXPECT_EQ(transfer_file_pattern(eib), QStringLiteral("7_*.out"));
    eib.Dev_ID = QStringLiteral("KVLC1");
    EXPECT_EQ(transfer_file_pattern(eib), QStringLiteral("7_*.*"));
}

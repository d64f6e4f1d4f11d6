/*
 * Checks byte by byte how projects are saved to disk and loaded from it. golden() supplies a
 * 645-byte reference file, a 215-byte header and two 215-byte records, while system_a() and
 * system_b() build the same two systems in memory, so either side can be tested against the other.
 * Saving must reproduce those bytes, loading must give the fields back, and refused or cut-off
 * files must leave a defined state. Tests that touch the disk work in a temporary folder of their
 * own. Positions in Projekt_Daten count from 1.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "studio/core/project_file.h"
#include "testing/test_support.h"

using namespace kvl;

namespace {

// Header "Golden Projekt" with a zero Reserve, then two systems:
// 1) catalogue 1, "Wohnzimmer", device 5, KVLC1, no smart reference, fixed addresses, cascade .6,
//    client 1 10.0.0.1 with ports 23/4001/23/23/23;
// 2) catalogue 3, "Büro" (CP1252 FC), device 32000, KVLNETBOX, smart reference "12.05.2024 10:30", DHCP on.
const char* const kGoldenHex =
    "476F6C64656E2050726F6A656B742020202020202020202020202020202020202020202020202020202020"
    "20202020202020202020202020202020204B564C5F00000000000000000000000000000000000000000000"
    "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "0100576F686E7A696D6D6572202020202020202020202020202020202020202005004B564C433120202020"
    "2020202020000000000000000000000000000000003139322E3136382E312E35202020203235352E323535"
    "2E3235352E3020203139322E3136382E312E312020202000003139322E3136382E312E362020202031302E"
    "302E302E312020202020202020202020202020202020202020202020202020202020202020202020202020"
    "20202020202020202020202020202020202020202020202020202020201700A10F17001700170000000000"
    "030042FC726F2020202020202020202020202020202020202020202020202020007D4B564C4E4554424F58"
    "202020202031322E30352E323032342031303A33303139322E3136382E312E36202020203235352E323535"
    "2E3235352E3020203139322E3136382E312E31202020200100202020202020202020202020202020202020"
    "20202020202020202020202020202020202020202020202020202020202020202020202020202020202020"
    "20202020202020202020202020202020202020202020202020202020201700170017001700170000000000";

// Decodes the hex text into 645 raw bytes. Tests cut it at the record borders: left(215) is the
// header, and the records begin at 215 and 430.
QByteArray golden()
{
    return QByteArray::fromHex(QByteArray(kGoldenHex));
}

// The in-memory twin of the first golden record. Fields not set here rely on defaults that must
// match the golden bytes: the other four ports at 23, DHCP at 0 and a smart reference of 16 zero
// bytes. Changing such a default breaks the byte comparison.
SYS_Datensatz system_a()
{
    SYS_Datensatz s;
    s.Katalog_Nr = 1;
    s.Name = QStringLiteral("Wohnzimmer");
    s.DevNr = 5;
    s.Dev_ID = QStringLiteral("KVLC1");
    s.IP = QStringLiteral("192.168.1.5");
    s.MASK = QStringLiteral("255.255.255.0");
    s.GATE = QStringLiteral("192.168.1.1");
    s.Cascade_IP = QStringLiteral("192.168.1.6");
    s.Client_IP[0] = QStringLiteral("10.0.0.1");
    // Index 1 is the second port. It lands at offset 203, because the ports start at 201 and take
    // two bytes each.
    s.Client_Port[1] = 4001;
    return s;
}

// The twin of the second golden record. The umlaut exercises the CP1252 conversion, one byte in
// the file where UTF-8 needs two. The cascade and client addresses stay unset, and the golden
// bytes hold blanks for them, not zeros.
SYS_Datensatz system_b()
{
    SYS_Datensatz s;
    s.Katalog_Nr = 3;
    s.Name = QStringLiteral("Büro");
    s.DevNr = 32000;
    s.Dev_ID = QStringLiteral("KVLNETBOX");
    // These 16 characters fill the field at offsets 48 to 63 exactly, with no room for padding or
    // a terminator.
    s.set_smart_ref(QStringLiteral("12.05.2024 10:30"));
    s.IP = QStringLiteral("192.168.1.6");
    s.MASK = QStringLiteral("255.255.255.0");
    s.GATE = QStringLiteral("192.168.1.1");
    s.DHCP = 1;
    return s;
}

} // namespace

// Pins single offsets, so a field that moves is reported here by its position and not just as a
// difference somewhere in the golden bytes.
TEST(ProjectFile, RecordSizesAndOffsets)
{
    EXPECT_EQ(SYS_Datensatz::kSize, 215);
    EXPECT_EQ(PROJEKT_Kopfsatz::kSize, 215);
    const QByteArray rec = system_a().write();
    ASSERT_EQ(rec.size(), 215);
    EXPECT_EQ(quint8(rec[32]), 5);                               // DevNr
    EXPECT_EQ(rec.mid(34, 5), QByteArray("KVLC1"));              // Dev_ID
    EXPECT_EQ(rec.mid(48, 16), QByteArray(16, '\0'));            // FTP_SmartRef of a new system
    EXPECT_EQ(rec.mid(126, 8), QByteArray("10.0.0.1"));          // Client_IP 1
    // The low byte comes first: 0xA1 is 161 and 0x0F is 15, and 161 + 15 * 256 = 4001. Without the
    // quint8 casts 0xA1 would turn negative where char is signed.
    EXPECT_EQ(quint8(rec[203]) | (quint8(rec[204]) << 8), 4001); // Client_Port 2
}

// Puts a removed system between two live ones. The file must hold the two live records back to
// back with no trace of the marks, and the project name without its outer blanks.
TEST(ProjectFile, SaveWritesGoldenBytesSkippingRemovedAndClearingMarks)
{
    QTemporaryDir dir;
    Projekt_Daten p;
    SYS_Datensatz a = system_a();
    a.Markiert = 1;
    SYS_Datensatz removed = system_a();
    removed.DevNr = 7;
    removed.Geloescht = 1;
    removed.Markiert = 1;
    SYS_Datensatz b = system_b(); // the last one marked too
    b.Markiert = 1;
    p.append(a);
    p.append(removed);
    p.append(b);
    const QString path = dir.filePath(QStringLiteral("Golden.KVL"));
    ASSERT_TRUE(Projekt_speichern(p, path, QStringLiteral("  Golden Projekt  ")));
    EXPECT_EQ(test::read_file_bytes(path).toHex().toUpper(), golden().toHex().toUpper());
    // Only live systems are checked, so the test leaves open what saving does to the mark of a
    // removed one.
    for (int k = 1; k <= p.upper(); ++k)
        if (p.sys(k).live()) {
            EXPECT_EQ(p.sys(k).Markiert, 0) << k;
        }
    EXPECT_EQ(p.upper(), 3); // the removed element stays in memory until reloaded
}

// Starts from the golden bytes and not from a saved project, so an error shared by reading and
// writing cannot cancel itself out. The save at the end then proves that loading lost nothing.
TEST(ProjectFile, LoadRenumbersAfterRemovalAndReadsEveryField)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Golden.KVL"));
    ASSERT_TRUE(test::write_file_bytes(path, golden()));
    Projekt_Daten p;
    ASSERT_EQ(Projekt_laden(p, path), ProjectLoadStatus::Loaded);
    ASSERT_EQ(p.upper(), 2);
    EXPECT_EQ(p.Projekt_Name, QStringLiteral("Golden Projekt"));
    const SYS_Datensatz& b = p.sys(2); // the former third element
    EXPECT_EQ(b.DevNr, 32000);
    EXPECT_EQ(b.Name, QStringLiteral("Büro"));
    EXPECT_EQ(b.smart_ref(), QStringLiteral("12.05.2024 10:30"));
    EXPECT_EQ(b.DHCP, 1);
    EXPECT_EQ(p.sys(1).Client_Port[1], 4001);
    EXPECT_EQ(p.sys(1).Client_IP[0], QStringLiteral("10.0.0.1"));
    // Load and save again: the same bytes.
    const QString again = dir.filePath(QStringLiteral("Again.KVL"));
    ASSERT_TRUE(Projekt_speichern(p, again, p.Projekt_Name));
    EXPECT_EQ(test::read_file_bytes(again), golden());
}

TEST(ProjectFile, ReserveKeepsTheBytesOfTheHeaderReadLast)
{
    QTemporaryDir dir;
    Projekt_Daten fresh;
    fresh.append(system_a());
    const QString first = dir.filePath(QStringLiteral("first.KVL"));
    ASSERT_TRUE(Projekt_speichern(fresh, first, QStringLiteral("X")));
    EXPECT_EQ(test::read_file_bytes(first).mid(64, 151), QByteArray(151, '\0'));

    QByteArray data = golden();
    // Each reserve byte gets its own offset as value, 0x40 at 64 up to 0xD6 at 214, so a shifted
    // block shows up as well as a zeroed one.
    for (int i = 64; i < 215; ++i)
        data[i] = char(i);
    const QString odd = dir.filePath(QStringLiteral("odd.KVL"));
    ASSERT_TRUE(test::write_file_bytes(odd, data));
    Projekt_Daten p;
    ASSERT_TRUE(project_loaded(Projekt_laden(p, odd)));
    const QString out = dir.filePath(QStringLiteral("out.KVL"));
    // The name equals the one in the golden header, so the whole file can be compared and not just
    // the reserve.
    ASSERT_TRUE(Projekt_speichern(p, out, QStringLiteral("Golden Projekt")));
    EXPECT_EQ(test::read_file_bytes(out), data);
}

TEST(ProjectFile, RefusedFilesChangeNothing)
{
    QTemporaryDir dir;
    QByteArray lower = golden();
    // The replacement has the same length, so all offsets hold. Only the case of the tag at 60 to
    // 63 changes, and that must be enough for a refusal.
    lower.replace(60, 4, "kvl_");
    const QString lower_path = dir.filePath(QStringLiteral("lower.KVL"));
    ASSERT_TRUE(test::write_file_bytes(lower_path, lower));
    const QString short_path = dir.filePath(QStringLiteral("short.KVL"));
    // One byte less than a complete header.
    ASSERT_TRUE(test::write_file_bytes(short_path, golden().left(214)));
    const QString missing = dir.filePath(QStringLiteral("missing.KVL"));

    // The refused files built from golden() have zeros in the reserve. Filling it here with
    // another value makes a header that leaked into the project visible.
    QByteArray other = golden();
    for (int i = 64; i < 215; ++i)
        other[i] = '\x5A';
    const QString base = dir.filePath(QStringLiteral("base.KVL"));
    ASSERT_TRUE(test::write_file_bytes(base, other));

    // Every path meets a project freshly loaded from base, so the outcome of one refusal cannot
    // influence the next.
    for (const QString& path : {lower_path, short_path, missing}) {
        Projekt_Daten p;
        ASSERT_EQ(Projekt_laden(p, base), ProjectLoadStatus::Loaded);
        const QByteArray reserve = p.PROJEKT_Kopfpuffer.Reserve;
        EXPECT_EQ(Projekt_laden(p, path), ProjectLoadStatus::NotProjectFile) << qPrintable(path);
        EXPECT_EQ(p.upper(), 2);
        EXPECT_EQ(p.Projekt_Name, QStringLiteral("Golden Projekt"));
        EXPECT_EQ(p.PROJEKT_Kopfpuffer.Reserve, reserve);
    }
}

TEST(ProjectFile, HeaderAloneOpensAnEmptyProject)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty.KVL"));
    // A header plus a partial record still counts as a header alone.
    ASSERT_TRUE(test::write_file_bytes(path, golden().left(215 + 100)));
    Projekt_Daten p;
    // Gives the project a system beforehand: unlike a refused file, a header without systems
    // replaces the old contents, so upper() must drop from 1 to 0.
    p.append(system_a());
    EXPECT_EQ(Projekt_laden(p, path), ProjectLoadStatus::NoSystems);
    EXPECT_EQ(p.upper(), 0);
    EXPECT_EQ(p.Projekt_Name, QStringLiteral("Golden Projekt"));

    // A project without live systems is written as a header alone.
    Projekt_Daten q;
    SYS_Datensatz gone = system_a();
    gone.Geloescht = 1;
    q.append(gone);
    const QString out = dir.filePath(QStringLiteral("none.KVL"));
    ASSERT_TRUE(Projekt_speichern(q, out, QStringLiteral("Golden Projekt")));
    EXPECT_EQ(test::read_file_bytes(out), golden().left(215));
}

TEST(ProjectFile, FailedSaveReportsAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    Projekt_Daten p;
    p.append(system_a());
    EXPECT_FALSE(Projekt_speichern(p, dir.filePath(QStringLiteral("no/such/folder/x.KVL")), QStringLiteral("X")));

    const QString path = dir.filePath(QStringLiteral("keep.KVL"));
    ASSERT_TRUE(test::write_file_bytes(path, golden()));
    // Only the folder loses its write permission. Where that takes effect, keep.KVL could still be
    // overwritten in place, so the expected failure requires a save that has to create something
    // in the folder first.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Some accounts and platforms ignore the folder permission. The probe finds out, and the check
    // is skipped where a file can still be created.
    const bool writable = QFile(dir.filePath(QStringLiteral("probe"))).open(QIODevice::WriteOnly);
    if (!writable) {
        EXPECT_FALSE(Projekt_speichern(p, path, QStringLiteral("X")));
        EXPECT_EQ(test::read_file_bytes(path), golden());
    }
    // Restores write access, which QTemporaryDir needs to delete the folder's contents.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(ProjectFile, AutoCascadeSkipsRemovedSystems)
{
    Projekt_Daten p;
    const QStringList ips{QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.9"), QStringLiteral("10.0.0.2"),
                          QStringLiteral("10.0.0.3")};
    for (int i = 0; i < 4; ++i) {
        SYS_Datensatz s;
        s.IP = ips[i];
        s.Cascade_IP = QStringLiteral("old");
        s.Geloescht = i == 1 ? 1 : 0;
        p.append(s);
    }
    AutoCascade_IP_setzen(p);
    EXPECT_EQ(p.sys(1).Cascade_IP, QStringLiteral("10.0.0.2"));
    EXPECT_EQ(p.sys(2).Cascade_IP, QStringLiteral("old")); // removed: untouched
    EXPECT_EQ(p.sys(3).Cascade_IP, QStringLiteral("10.0.0.3"));
    EXPECT_EQ(p.sys(4).Cascade_IP, QString());
}

// A project file another writer left with systems marked: they load unmarked (a mark is a
// selection of the session, never of the file).
TEST(StudioGuardsProjectFile, SystemsMarkedByAnotherWriterLoadUnmarked)
{
    QTemporaryDir dir;
    SYS_Datensatz a = system_a();
    a.Markiert = 1;
    SYS_Datensatz b = system_a();
    b.DevNr = 6;
    b.Markiert = -1;
    // Confirms that the record itself carries the mark through writing and reading. Without this
    // the zeros below could come from write() and would prove nothing about Projekt_laden.
    ASSERT_EQ(SYS_Datensatz::read(a.write()).Markiert, 1);
    const QString path = dir.filePath(QStringLiteral("Fremd.KVL"));
    ASSERT_TRUE(test::write_file_bytes(path, golden().left(PROJEKT_Kopfsatz::kSize) + a.write() + b.write()));
    Projekt_Daten p;
    ASSERT_EQ(Projekt_laden(p, path), ProjectLoadStatus::Loaded);
    ASSERT_EQ(p.upper(), 2);
    EXPECT_EQ(p.sys(2).DevNr, 6);
    for (int k = 1; k <= 2; ++k)
        EXPECT_EQ(p.sys(k).Markiert, 0) << k;
}

#include "common/utilities.h"
#include "testing/test_support.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kvl;

namespace {

void put_bytes(const QString& path, const QByteArray& b)
{
    ASSERT_TRUE(test::write_file_bytes(path, b));
}

} // namespace

TEST(Utilities, HexConversions)
{
    EXPECT_EQ(Ascii_to_HexString(QStringLiteral("A\r")), "410D");
    EXPECT_EQ(Ascii_to_HexString(QString::fromUtf8("\x01 ä€")), "0120E480");
    EXPECT_EQ(Ascii_to_HexString(QString()), "");
    EXPECT_EQ(Ascii_to_HexString(QByteArray("\xff\x00", 2)), "FF00");

    struct Case {
        const char* hex;
        QByteArray bytes;
    } cases[] = {
        {"410D", QByteArray("A\r")},
        {"20", QByteArray(" ")},
        {"4", QByteArray("\x04")},
        {"414", QByteArray("A\x04")},
        {"ff7e", QByteArray("\xff~")},
        {"4G", QByteArray("\x04")},  // digits read from the start of the pair
        {"G4", QByteArray(1, '\0')}, // no digit at the start: code 0
        {"", QByteArray()},
    };
    for (const Case& c : cases) EXPECT_EQ(HexString_to_Ascii(QString::fromLatin1(c.hex)), c.bytes) << c.hex;

    EXPECT_FALSE(ist_HexZeichenkette(""));
    EXPECT_TRUE(ist_HexZeichenkette("0aF9"));
    EXPECT_FALSE(ist_HexZeichenkette("0x1F"));
    EXPECT_FALSE(ist_HexZeichenkette("12 3"));
    EXPECT_EQ(Leerzeichen_entfernen(" a b\tc "), "ab\tc");
}

TEST(Utilities, FileNameCleaning)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Büro 2.OG / Küche", "Buero 2 OG   Kueche"},
        {"ÄÖÜäöü", "AeOeUeaeoeue"},
        {"Straße", "Stra e"},
        {"a-b_c\\d:e*f", "a-b_c d e f"},
        {"  x  ", "  x  "},
        {"é😀z", "  z"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Dateiname_bereinigen(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(Utilities, PathParts)
{
    struct Case {
        const char* path;
        const char* name;
        const char* folder;
    } cases[] = {
        {"C:\\A\\B.txt", "B.txt", "C:\\A"},
        {"/opt/kvl/Projekte/x.KVL", "x.KVL", "/opt/kvl/Projekte"},
        {"a/b\\c", "c", "a/b"},
        {"plain.txt", "plain.txt", ""},
        {"folder/", "", "folder"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Dateiname_aus_Pfad(c.path), c.name) << c.path;
        EXPECT_EQ(Pfad_aus_Dateipfad(c.path), c.folder) << c.path;
    }
    EXPECT_EQ(path_join("/a/", "b"), "/a/b");
    EXPECT_EQ(path_join("/a", "/b"), "/a/b");
    EXPECT_EQ(path_join("/a\\", "b"), "/a/b");
    EXPECT_EQ(path_join("", "b"), "b");
    EXPECT_EQ(path_join("/", "b"), "/b");
}

TEST(Utilities, FileAndFolderTests)
{
    QTemporaryDir dir;
    for (const char* n : {"5_1.out", "5_2.OUT", "6_1.out", "readme.txt"}) put_bytes(dir.filePath(n), "x");
    ASSERT_TRUE(QDir(dir.path()).mkdir("7_folder"));
    const QString d = dir.path();

    struct Case {
        QString path;
        int expected;
    } cases[] = {
        {d + "/5_1.out", 1},
        {d + "\\5_1.OUT", 1}, // other separator, other case
        {d + "/5_*", 1},
        {d + "/?_1.*", 1},
        {d + "/*.OUT", 1},
        {d + "/8_*", 0},
        {d + "/7_*", 0}, // folders are not files
        {d + "/7_folder", 0},
        {d, 0},
        {d + "/", 0},
        {d + "/missing/5_1.out", 0},
        {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Datei_existiert(c.path), c.expected) << c.path.toStdString();

    QString var = d;
    EXPECT_TRUE(Verzeichnis_existiert(var));
    EXPECT_EQ(var, d + "/");
    EXPECT_TRUE(Verzeichnis_existiert(var));
    EXPECT_EQ(var, d + "/");
    var = "  " + d + "\\7_folder\\ ";
    EXPECT_TRUE(Verzeichnis_existiert(var));
    EXPECT_EQ(var, d + "\\7_folder\\");
    var = d + "/5_1.out";
    EXPECT_FALSE(Verzeichnis_existiert(var));
    // A folder written with backslashes only gains a backslash.
    var = "C:\\Prog";
    EXPECT_FALSE(Verzeichnis_existiert(var));
    EXPECT_EQ(var, "C:\\Prog\\");
    var = "";
    Verzeichnis_existiert(var);
    EXPECT_EQ(var, "/");
    var = d + "/none";
    EXPECT_FALSE(Verzeichnis_existiert(var));
    EXPECT_EQ(var, d + "/none/");

    EXPECT_EQ(find_file_nocase(d, "5_1.OUT"), d + "/5_1.out");
    EXPECT_EQ(find_file_nocase(d + "/", "5_2.out"), d + "/5_2.OUT");
    EXPECT_EQ(find_file_nocase(d, "7_FOLDER"), QString());
    EXPECT_EQ(find_file_nocase(d, "nothing"), QString());
    EXPECT_EQ(list_files_nocase(d, "5_*"), QStringList({"5_1.out", "5_2.OUT"}));
    EXPECT_EQ(list_files_nocase(d, "*.out"), QStringList({"5_1.out", "5_2.OUT", "6_1.out"}));
    EXPECT_EQ(list_files_nocase(d, "?_1.*"), QStringList({"5_1.out", "6_1.out"}));
    EXPECT_EQ(list_files_nocase(d, "*.*").size(), 4);
    EXPECT_EQ(list_files_nocase(d, "*t"), QStringList({"5_1.out", "5_2.OUT", "6_1.out", "readme.txt"}));
    EXPECT_TRUE(list_files_nocase(d + "/missing", "*").isEmpty());

    // Files and folders alike, in any case.
    EXPECT_TRUE(entry_exists_nocase(d + "/7_FOLDER"));
    EXPECT_TRUE(entry_exists_nocase(d + "\\5_2.out"));
    EXPECT_TRUE(entry_exists_nocase(d + "/README.TXT"));
    EXPECT_FALSE(entry_exists_nocase(d + "/8_folder"));
    EXPECT_FALSE(entry_exists_nocase(d + "/missing/5_1.out"));
}

TEST(Utilities, Colours)
{
    EXPECT_EQ(Farbe_to_HTML(255), "FF0000");
    EXPECT_EQ(Farbe_to_HTML(65280), "00FF00");
    EXPECT_EQ(Farbe_to_HTML(16711680), "0000FF");
    EXPECT_EQ(Farbe_to_HTML(0x0A0B0C), "0C0B0A");
    EXPECT_EQ(Farbe_to_HTML(255.5), "000100"); // rounded half to even: 256
    EXPECT_EQ(Farbe_to_HTML(254.5), "FE0000");
    EXPECT_EQ(Farbe_to_HTML(0), "000000");
    EXPECT_EQ(color_from_vb(0x008000), QColor(0, 128, 0));
    EXPECT_EQ(vb_from_color(QColor(1, 2, 3)), 0x030201u);
}

TEST(Utilities, PictureSizes)
{
    QTemporaryDir dir;
    const QString bmp = dir.filePath("P_1.BMP");
    QImage img(37, 21, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(bmp, "BMP"));
    EXPECT_EQ(BMP_Breite_lesen(bmp), 37);
    EXPECT_EQ(BMP_Hoehe_lesen(bmp), 21);
    const QString png = dir.filePath("p.png");
    ASSERT_TRUE(img.save(png, "PNG"));
    EXPECT_EQ(BMP_Breite_lesen(png), 0);
    EXPECT_EQ(BMP_Hoehe_lesen(png), 0);
    const QString stub = dir.filePath("short.bmp");
    put_bytes(stub, "BM\x10\x00");
    EXPECT_EQ(BMP_Breite_lesen(stub), 0);

    // GIF logical screen 300 x 40000 (16-bit little-endian at 6 and 8), then 11 more bytes.
    const QString gif = dir.filePath("a.gif");
    put_bytes(gif, QByteArray("GIF89a\x2c\x01\x40\x9c", 10) + QByteArray(11, '\0'));
    EXPECT_EQ(GIF_Breite_lesen(gif), 300);
    EXPECT_EQ(GIF_Hoehe_lesen(gif), 40000);

    // ICO: 6-byte directory head, first entry 48 x 32.
    const QString ico = dir.filePath("a.ico");
    put_bytes(ico, QByteArray("\0\0\1\0\1\0\x30\x20", 8) + QByteArray(14, '\0'));
    EXPECT_EQ(ICO_Breite_lesen(ico), 48);
    EXPECT_EQ(ICO_Hoehe_lesen(ico), 32);

    const QString none = dir.filePath("none");
    EXPECT_EQ(BMP_Breite_lesen(none), 0);
    EXPECT_EQ(GIF_Breite_lesen(none), 0);
    EXPECT_EQ(ICO_Hoehe_lesen(none), 0);
}

TEST(Utilities, PictureSizesOfRealGifAndIcoFiles)
{
    QTemporaryDir dir;
    // A complete GIF: 37 x 21 logical screen, one 1 x 1 image, two-colour table.
    const QString gif = dir.filePath("real.gif");
    put_bytes(gif, QByteArray("GIF89a\x25\x00\x15\x00\x80\x00\x00"
                              "\xff\xff\xff\x00\x00\x00"
                              ",\x00\x00\x00\x00\x01\x00\x01\x00\x00"
                              "\x02\x02\x44\x01\x00;",
                              42));
    ASSERT_FALSE(QImage(gif).isNull());
    EXPECT_EQ(GIF_Breite_lesen(gif), 37);
    EXPECT_EQ(GIF_Hoehe_lesen(gif), 21);

    // An icon as the desktop's own writer makes it.
    const QString ico = dir.filePath("real.ico");
    QImage img(48, 32, QImage::Format_ARGB32);
    img.fill(Qt::green);
    ASSERT_TRUE(img.save(ico, "ICO"));
    ASSERT_FALSE(QImage(ico).isNull());
    EXPECT_EQ(ICO_Breite_lesen(ico), 48);
    EXPECT_EQ(ICO_Hoehe_lesen(ico), 32);
    // Neither reader tests the kind of file.
    EXPECT_EQ(GIF_Breite_lesen(ico), 32 * 256 + 48); // the bytes 6 and 7 of the icon
}

// A folder of mixed names: the index answers every name as find_file_nocase does, from one listing.
TEST(ScaleFolderIndex, FindsWhatFindFileNocaseFindsFromOneListing)
{
    QTemporaryDir tmp;
    const QString d = tmp.path();
    for (const char* n : {"b_0_1.bmp", "B_1_1.BMP", "L_0_2.Bmp", "P_3.BMP", "p_3.bmp", "Ä_1.bmp", ".hidden.bmp", "plain.txt"})
        put_bytes(QDir(d).filePath(QString::fromUtf8(n)), "x");
    ASSERT_TRUE(QDir(d).mkdir(QStringLiteral("B_0_9.BMP")));
    ASSERT_TRUE(QFile::link(QDir(d).filePath(QStringLiteral("plain.txt")), QDir(d).filePath(QStringLiteral("link_0.bmp"))));
    ASSERT_TRUE(QFile::link(QDir(d).filePath(QStringLiteral("gone.txt")), QDir(d).filePath(QStringLiteral("broken.bmp"))));

    const FolderIndex index(d);
    ScopedFolderListingCount listings;
    const char* names[] = {"B_0_1.BMP", "b_1_1.bmp", "l_0_2.BMP", "P_3.BMP", "p_3.BMP", "p_3.bmp", "ä_1.BMP", "Ä_1.BMP",
                           ".HIDDEN.BMP", ".hidden.bmp", "B_0_9.BMP", "LINK_0.BMP", "link_0.bmp", "BROKEN.BMP", "broken.bmp",
                           "nothing.bmp", "", "PLAIN.TXT"};
    for (const char* n : names) {
        const QString name = QString::fromUtf8(n);
        EXPECT_EQ(index.find(name), find_file_nocase(d, name)) << n;
        EXPECT_EQ(index.contains(name), !find_file_nocase(d, name).isEmpty()) << n;
    }
    // find_file_nocase lists for each miss of the exact name; the index listed once.
    const int direct = listings.count();
    ScopedFolderListingCount again;
    for (const char* n : names)
        (void)index.find(QString::fromUtf8(n));
    EXPECT_EQ(again.count(), 0);
    EXPECT_GT(direct, 1);

    // Of two names differing only in case the one sorting first is found, as find_file_nocase finds it.
    EXPECT_EQ(index.find(QStringLiteral("P_3.bmp")), QDir(d).filePath(QStringLiteral("P_3.BMP")));
    EXPECT_EQ(index.path_for(QStringLiteral("b_0_1.BMP")), QDir(d).filePath(QStringLiteral("b_0_1.bmp")));
    EXPECT_EQ(index.path_for(QStringLiteral("B_0_7.BMP")), QDir(d).filePath(QStringLiteral("B_0_7.BMP")));
}

// Letters fold at both ends of the alphabet and nothing else does: a name on disk with A, Z, a or
// z is found by its other spelling; @ [ ` { (their ASCII neighbours) stand for themselves.
TEST(FolderIndexGuards, EveryLetterFoldsAndItsNeighboursDoNot)
{
    QTemporaryDir tmp;
    const QString d = tmp.path();
    for (const char* n : {"A_1.bmp", "Z_2.bmp", "a_3.BMP", "z_4.BMP", "AZaz.dat", "@x.bmp", "[y.bmp", "`x.bmp", "{y.bmp"})
        put_bytes(QDir(d).filePath(QString::fromLatin1(n)), "x");
    const struct {
        const char* asked;
        const char* found; // "" = none
    } cases[] = {
        {"a_1.BMP", "A_1.bmp"}, {"z_2.BMP", "Z_2.bmp"}, {"A_3.bmp", "a_3.BMP"}, {"Z_4.bmp", "z_4.BMP"},
        {"azAZ.DAT", "AZaz.dat"}, {"@X.BMP", "@x.bmp"}, {"[Y.BMP", "[y.bmp"}, {"`X.BMP", "`x.bmp"},
        {"{Y.BMP", "{y.bmp"}, {"B_1.bmp", ""}, {"y_4.bmp", ""},
    };
    const FolderIndex index(d);
    for (const auto& c : cases) {
        const QString asked = QString::fromLatin1(c.asked);
        const QString want = *c.found ? QDir(d).filePath(QString::fromLatin1(c.found)) : QString();
        EXPECT_EQ(find_file_nocase(d, asked), want) << c.asked;
        EXPECT_EQ(index.find(asked), want) << c.asked;
    }
}

// Files the program writes or removes while the index lives are found, or not, afterwards in any case;
// without a note a listed name stays until the index lists again.
TEST(ScaleFolderIndex, StaysCurrentWithTheProgramsWritesAndRemovals)
{
    QTemporaryDir tmp;
    const QString d = tmp.path();
    put_bytes(QDir(d).filePath(QStringLiteral("b_0_1.bmp")), "x");
    FolderIndex index(d);
    ASSERT_FALSE(index.contains(QStringLiteral("B_0_2.BMP"))); // listed now

    ScopedFolderListingCount listings;
    put_bytes(QDir(d).filePath(QStringLiteral("B_0_2.BMP")), "y");
    index.note_written(QStringLiteral("B_0_2.BMP"));
    EXPECT_EQ(index.find(QStringLiteral("b_0_2.bmp")), QDir(d).filePath(QStringLiteral("B_0_2.BMP")));
    index.note_written(QStringLiteral("B_0_2.BMP")); // twice is once
    ASSERT_TRUE(QFile::remove(QDir(d).filePath(QStringLiteral("B_0_2.BMP"))));
    index.note_removed(QStringLiteral("B_0_2.BMP"));
    EXPECT_EQ(index.find(QStringLiteral("b_0_2.bmp")), QString());

    ASSERT_TRUE(QFile::remove(QDir(d).filePath(QStringLiteral("b_0_1.bmp"))));
    index.note_removed(QStringLiteral("b_0_1.bmp"));
    EXPECT_EQ(index.find(QStringLiteral("B_0_1.BMP")), QString());
    EXPECT_EQ(listings.count(), 0);

    // Once listed, the listing answers: a file written without a note shows after reread().
    put_bytes(QDir(d).filePath(QStringLiteral("B_1_1.BMP")), "z");
    EXPECT_EQ(index.find(QStringLiteral("B_1_1.BMP")), QString());
    EXPECT_EQ(index.find(QStringLiteral("b_1_1.bmp")), QString());
    index.reread();
    EXPECT_EQ(index.find(QStringLiteral("B_1_1.BMP")), QDir(d).filePath(QStringLiteral("B_1_1.BMP")));
    EXPECT_EQ(index.find(QStringLiteral("b_1_1.bmp")), QDir(d).filePath(QStringLiteral("B_1_1.BMP")));
    EXPECT_EQ(listings.count(), 1);

    // Notes before the first listing change nothing: the listing sees the folder as it is.
    FolderIndex fresh(d);
    fresh.note_removed(QStringLiteral("B_1_1.BMP"));
    EXPECT_TRUE(fresh.contains(QStringLiteral("b_1_1.bmp")));
}

/*
 * Pins how the text listing of an FTP server becomes table rows. The field finder is tested first,
 * then single file lines through Make_FTP_FileList, then one mixed listing whose order, skipped
 * lines and counts are compared. The last test calls the icon and type helpers directly, so a
 * wrong cell can be told apart from a wrong line split. The tests need no server and share no
 * state.
 */
#include "transfer/ftp_listing.h"

#include <gtest/gtest.h>

#include "testing/test_support.h"

using namespace kvl;

TEST(FtpListing, FieldStarts)
{
    // Positions count from 1, and 0 means the line has no such field. The mode ends at position 10
    // and blanks fill 11 to 13, so field 2 starts at 12, right after the first blank. The other
    // blanks stay in front of the field.
    const QString line = QStringLiteral("-rw-r--r--   1 kvl      kvl          1234 Jan 05 12:30 12_VARI.DAT");
    EXPECT_EQ(check_StartPosofBlock(line, 2), 12); // on the second of three blanks
    // mid() counts from 0, hence the - 1. The name is field 9, and everything from there to the
    // end of the line belongs to it.
    EXPECT_EQ(line.mid(check_StartPosofBlock(line, 9) - 1), QStringLiteral("12_VARI.DAT"));
    EXPECT_EQ(check_StartPosofBlock(QStringLiteral("total 12"), 9), 0);
    EXPECT_EQ(check_StartPosofBlock(QStringLiteral(" a b"), 2), 2); // a leading blank ends field 1
}

// One file line each, as servers send them.
TEST(FtpListing, FileLinesOfRealServers)
{
    struct Case {
        const char* what;
        const char* line;
        const char* name;
        const char* date;
        const char* size;
        const char* type;
        FileIcon icon;
    };
    // The date cell always carries the year 0000, even where the line gives a real one. The last
    // part is five characters wide, so a year keeps its blank ("/ 2024"), as does a one-digit day
    // ("- 5"). Month names match in any case, and an unknown one is copied as it stands. The size
    // cell ends in two blanks. The type is what follows the last dot in upper case, so "../../x"
    // gives "/X", and a name without a dot gives the whole name.
    const Case cases[] = {
        {"pyftpdlib / vsftpd, this year", "-rw-r--r--   1 kvl      kvl          1234 Jan 05 12:30 12_VARI.DAT\r\n",
         "12_VARI.DAT", "0000-01-05/12:30", "1234  ", "DAT", FileIcon::Data},
        {"pyftpdlib / vsftpd, older", "-rw-r--r--   1 kvl      kvl             0 Jan 05  2024 old.txt\n", "old.txt",
         "0000-01-05/ 2024", "0  ", "TXT", FileIcon::TextDocument},
        {"pure-ftpd, one-digit day", "-rw-r--r--    1 kvl        kvl                7 Jan  5 09:03 a.mac\r\n", "a.mac",
         "0000-01- 5/09:03", "7  ", "MAC", FileIcon::Macro},
        {"name with blanks", "-rw-r--r-- 1 u g 10 Feb 10 08:00 my file.txt\r\n", "my file.txt", "0000-02-10/08:00", "10  ",
         "TXT", FileIcon::TextDocument},
        {"symbolic link", "lrwxrwxrwx 1 u g 7 Mar 01 10:00 link -> target.dat\r\n", "link -> target.dat",
         "0000-03-01/10:00", "7  ", "DAT", FileIcon::Data},
        {"size over eight digits", "-rw-r--r-- 1 u g 123456789012 Dec 31 23:59 big.jar\r\n", "big.jar",
         "0000-12-31/23:59", "123456789012  ", "JAR", FileIcon::Archive},
        {"group web, single blanks", "-rw-r--r-- 1 web web 1234 Jan 05 12:30 12_VARI.DAT\r\n", "12_VARI.DAT",
         "0000-01-05/12:30", "1234  ", "DAT", FileIcon::Data},
        {"month in lower case", "-rw-r--r-- 1 u g 5 sep 09 07:07 p.PNG\n", "p.PNG", "0000-09-09/07:07", "5  ", "PNG",
         FileIcon::Picture},
        {"unknown month", "-rw-r--r-- 1 u g 5 Xyz 09 07:07 noext\n", "noext", "0000-Xyz-09/07:07", "5  ", "NOEXT",
         FileIcon::Other},
        {"a listed ../../x", "-rw-r--r-- 1 u g 3 Jan 01 00:00 ../../x\n", "../../x", "0000-01-01/00:00", "3  ", "/X",
         FileIcon::Other},
    };
    for (const Case& c : cases) {
        const FtpListing l = Make_FTP_FileList(QByteArray(c.line));
        // Fatal, because rows[0] is read next. The text in c.what names the failing case.
        ASSERT_EQ(l.rows.size(), 1) << c.what;
        const FtpRow& r = l.rows[0];
        EXPECT_EQ(r.kind, FtpRow::Kind::File) << c.what;
        EXPECT_EQ(r.name_cell, QString::fromUtf8(c.name)) << c.what;
        EXPECT_EQ(r.date_cell, QString::fromUtf8(c.date)) << c.what;
        EXPECT_EQ(r.size_cell, QString::fromUtf8(c.size)) << c.what;
        EXPECT_EQ(r.type_cell, QString::fromUtf8(c.type)) << c.what;
        EXPECT_EQ(r.icon, c.icon) << c.what;
        EXPECT_TRUE(r.info_cell.isEmpty()) << c.what;
        EXPECT_EQ(l.files, 1);
    }
}

TEST(FtpListing, WholeListingOrderAndSkippedLines)
{
    // The lines that must give no row are the total, both "." entries, the two DOS-style lines and
    // the empty ones. The last line has no line end and must still count. Folder and file lines
    // are mixed, and ".." comes late, to show that the rows are regrouped.
    const QByteArray listing = "total 24\r\n"
                               "-rw-r--r-- 1 u g 20 Jan 05 12:30 b.out\r\n"
                               "drwxr-xr-x 2 web web 4096 Mar 01 10:00 data\r\n"
                               "drwxr-xr-x 2 u g 4096 Mar 01 10:00 .\r\n"
                               "-rw-r--r-- 1 u g 1 Jan 05 12:30 .\r\n"
                               "01-05-24  12:30PM       <DIR>          dosdir\r\n"
                               "01-05-24  12:30PM                 1234 dos.txt\r\n"
                               "\r\n"
                               "drwxr-xr-x 2 u g 4096 Mar 01 10:00 ..\r\n"
                               "drwxr-xr-x 2 u g 4096 Mar 01 10:00 my folder\r\n"
                               "\n"
                               "-rw-r--r-- 1 u g 30 Jan 05 12:30 a.cml\r\n"
                               "-rw-r--r-- 1 u g 40 Jan 05 12:30 last.htm";
    const FtpListing l = Make_FTP_FileList(listing);
    QStringList names;
    for (const FtpRow& r : l.rows) names << r.name_cell;
    // The way up comes first, then folders, then files. Within a group the server's order stays:
    // b.out was listed before a.cml and remains so. Folder names are shown in square brackets, and
    // the up row has a leading blank.
    EXPECT_EQ(names, (QStringList{" ..", "[data]", "[my folder]", "b.out", "a.cml", "last.htm"}));
    EXPECT_EQ(l.rows[0].kind, FtpRow::Kind::Up);
    EXPECT_EQ(l.rows[0].info_cell, QStringLiteral("{UP}"));
    EXPECT_EQ(l.rows[0].icon, FileIcon::Up);
    EXPECT_EQ(l.rows[1].kind, FtpRow::Kind::Folder);
    // The name cell says "[data]", while the info cell holds the folder's name without the
    // brackets.
    EXPECT_EQ(l.rows[1].info_cell, QStringLiteral("data"));
    EXPECT_TRUE(l.rows[1].bold);
    EXPECT_TRUE(l.rows[1].date_cell.isEmpty());
    EXPECT_EQ(l.rows[1].icon, FileIcon::Folder);
    EXPECT_EQ(l.rows[5].icon, FileIcon::WebPage);
    EXPECT_EQ(l.rows[3].size, 20);
    // Six rows, but three files and two folders: the up row is in neither count.
    EXPECT_EQ(l.files, 3);
    EXPECT_EQ(l.folders, 2);
    EXPECT_EQ(ftp_count_label(l.files, l.folders), QStringLiteral("3 Datei(en)  /  2 Ordner"));

    // No input gives no rows at all, so there is no up row either.
    const FtpListing empty = Make_FTP_FileList({});
    EXPECT_TRUE(empty.rows.isEmpty());
    EXPECT_EQ(ftp_count_label(0, 0), QStringLiteral("0 Datei(en)  /  0 Ordner"));
}

TEST(FtpListing, IconsAndTypes)
{
    struct Case {
        const char* name;
        FileIcon icon;
    };
    // Case does not matter, but spelling does: "jepg" is a picture and "jpeg" is not, and a bare
    // "RTF" is a text document while "a.rtf" is not. Widening a match in file_icon_for breaks
    // these entries. Short and empty names must fall through to Other.
    const Case cases[] = {
        {"x.jepg", FileIcon::Picture},
        {"x.jpeg", FileIcon::Other},
        {"x.tiff", FileIcon::Other},
        {"RTF", FileIcon::TextDocument},
        {"a.rtf", FileIcon::Other},
        {"x.bmp", FileIcon::Picture},
        {"x.ICL", FileIcon::Picture},
        {"x.dot", FileIcon::TextDocument},
        {"Demo.KVL", FileIcon::StudioProject},
        {"p.rvp", FileIcon::PanelProject},
        {"1_0.cml", FileIcon::Email},
        {"1_0.mac", FileIcon::Macro},
        {"1_1.out", FileIcon::PortFile},
        {"i.html", FileIcon::WebPage},
        {"i.htm", FileIcon::WebPage},
        {"1_VARI.DAT", FileIcon::Data},
        {"p.xml", FileIcon::Xml},
        {"a.jar", FileIcon::Archive},
        {"ab", FileIcon::Other},
        {"", FileIcon::Other},
    };
    for (const Case& c : cases) EXPECT_EQ(file_icon_for(QString::fromLatin1(c.name)), c.icon) << c.name;
    EXPECT_EQ(file_type_text(QStringLiteral("my file.txt")), QStringLiteral("TXT"));
    // Without a dot the whole name is the type, with the blanks around it removed.
    EXPECT_EQ(file_type_text(QStringLiteral(" readme ")), QStringLiteral("README"));
    EXPECT_EQ(file_type_text(QStringLiteral("a.b.Dat")), QStringLiteral("DAT"));
}

/*
 * Checks how folders and serial or network link settings travel between the settings file and the
 * program's records. The tests write raw INI bytes into a temporary folder, read them through the
 * functions under test and compare the resulting fields, and for the link settings also the bytes
 * written back. Bytes put on disk directly must be followed by ini_forget, which put_bytes takes
 * care of, so that the next read sees the new content.
 */
#include "common/ini_file.h"
#include "common/program_folders.h"
#include "common/settings_records.h"
#include "common/utilities.h"
#include "testing/test_support.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kvl;

namespace {

// Writes a settings file behind the INI engine's back.
void put_bytes(const QString& path, const QByteArray& b)
{
    // A failed ASSERT leaves only this helper, not the calling test, which then goes on with the
    // old file.
    ASSERT_TRUE(test::write_file_bytes(path, b));
    ini_forget(path);
}

using test::read_file_bytes;

} // namespace

// Backslashes become slashes only in values that hold the token; a path without it comes back
// unchanged, as "D:\Daten\Projekte" shows.
TEST(ProgramFolders, AppPathToken)
{
    const QString app = "/opt/Prog";
    struct Case {
        const char* value;
        const char* expanded;
    } cases[] = {
        {"<App_Path>\\Projekte", "/opt/Prog/Projekte"},
        {"<App_Path>/IRC", "/opt/Prog/IRC"},
        {"C:\\old\\<App_Path>\\MAC", "/opt/Prog/MAC"}, // anything before the token is dropped
        {"<App_Path>", "/opt/Prog"},
        {"D:\\Daten\\Projekte", "D:\\Daten\\Projekte"},
        {"<app_path>\\x", "<app_path>\\x"}, // the token is case-sensitive
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(app_path_expand(c.value, app), c.expanded) << c.value;

    // The way back puts the token in place of a leading program folder, comparing case:
    // "/opt/prog" is a different folder from "/opt/Prog".
    EXPECT_EQ(app_path_collapse("/opt/Prog/Projekte", app), "<App_Path>/Projekte");
    EXPECT_EQ(app_path_collapse("/opt/prog/Projekte", app), "/opt/prog/Projekte");
    EXPECT_EQ(app_path_collapse("/srv/x", app), "/srv/x");
    // Collapsing for storage and expanding on reading must cancel out.
    EXPECT_EQ(app_path_expand(app_path_collapse("/opt/Prog/a/b", app), app), "/opt/Prog/a/b");
}

TEST(ProgramFolders, ReadsProgSubPath)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("KVL_Studio.INI");
    // Mixes blanks around a value, the token, a full path and a relative one, and leaves out EIB
    // and CML.
    put_bytes(ini,
              "[PROG_SUB_PATH]\r\n"
              "Projects= <App_Path>\\Projekte \r\n"
              "IRC=<App_Path>\\IRC\r\n"
              "RSC=/srv/RSC\r\n"
              "MAC=Makros/../Makro\r\n"
              "HDD_CF_Transfer=<App_Path>\\CF\r\n"
              "FWQ=<App_Path>\\FWQ\r\n");
    const Programm_Pfade p = read_program_folders(ini, "/opt/Prog");
    EXPECT_EQ(p.Projekt_Ordner, "/opt/Prog");
    EXPECT_EQ(p.Projects, "/opt/Prog/Projekte");
    EXPECT_EQ(p.IRC, "/opt/Prog/IRC");
    EXPECT_EQ(p.RSC, "/srv/RSC");
    EXPECT_EQ(p.EIB, "/opt/Prog"); // empty EIB: the program folder
    // "Makros/../Makro" is joined to the program folder and then cleaned, so the ".." removes
    // "Makros".
    EXPECT_EQ(p.MAC, "/opt/Prog/Makro"); // not a full path: in the program folder
    // Missing just like EIB, but this one stays empty instead of falling back to the program
    // folder.
    EXPECT_EQ(p.CML, "");
    EXPECT_EQ(p.FWQ, "/opt/Prog/FWQ");
    EXPECT_EQ(p.HDD_CF_Transfer, "<App_Path>\\CF"); // taken unchanged
    // These two depend on the machine, so only their presence can be checked.
    EXPECT_FALSE(p.System_Ordner.isEmpty());
    EXPECT_FALSE(p.Windows_Ordner.isEmpty());
}

TEST(ProgramFolders, SettingsFileFromTemplate)
{
    QTemporaryDir dir;
    const QString app = dir.path();
    // No template: nothing is created.
    EXPECT_EQ(ensure_ini_file(app), app + "/KVL_Studio.INI");
    // The path is returned even though no file stands behind it, so callers cannot take it as
    // proof that the file exists.
    EXPECT_FALSE(QFile::exists(app + "/KVL_Studio.INI"));

    put_bytes(app + "/Default.INI", "[LANGUAGE]\r\nFILE=\r\n");
    const QString ini = ensure_ini_file(app);
    EXPECT_EQ(ini, app + "/KVL_Studio.INI");
    EXPECT_EQ(read_file_bytes(ini), "[LANGUAGE]\r\nFILE=\r\n");
    // An existing file is kept.
    put_bytes(ini, "[LANGUAGE]\r\nFILE=en.lng\r\n");
    // The template is still there, but must not overwrite settings already made.
    EXPECT_EQ(ensure_ini_file(app), ini);
    EXPECT_EQ(read_file_bytes(ini), "[LANGUAGE]\r\nFILE=en.lng\r\n");

    EXPECT_EQ(App_Pfad(), QCoreApplication::applicationDirPath());
    EXPECT_FALSE(App_Pfad().endsWith('/'));
}

TEST(LinkSettings, FieldWidthsAndNumberRules)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("KVL_Studio.INI");
    put_bytes(ini,
              "[Schnittstelle]\r\n"
              "Comport=12\r\n"
              "Baud=1152000\r\n"
              "DataBit= 8 \r\n"
              "StopBit=1\r\n"
              "Parity=N\r\n"
              "Handshake=2.5\r\n"
              "IP_Addr=192.168.100.200:99\r\n"
              "TCP_Port=65535\r\n"
              "Selektion=40000\r\n");
    // Text fields have fixed widths: longer values are cut and shorter ones padded with blanks.
    // "12" gives "1" for Comport, "1" gives "1  " for StopBit, and the address keeps its first 15
    // characters, which drops ":99". DataBit shows that surrounding blanks go first.
    Schnittstellen_Parameter p = read_link_settings(ini);
    EXPECT_EQ(p.Comport, "1");
    EXPECT_EQ(p.Baud, "115200"); // seven characters: the first six
    EXPECT_EQ(p.DataBit, "8");
    EXPECT_EQ(p.StopBit, "1  ");
    EXPECT_EQ(p.Parity, "N");
    EXPECT_EQ(p.Handshake, 2);
    EXPECT_EQ(p.IP_Addr, "192.168.100.200");
    EXPECT_EQ(p.TCP_Port, 65535);
    EXPECT_EQ(p.Selektion, 0); // outside 16 bits: stays 0

    // Too large, negative, not a number and empty all end as port 0.
    for (const char* port : {"70000", "-1", "abc", ""}) {
        put_bytes(ini, QByteArray("[Schnittstelle]\r\nTCP_Port=") + port + "\r\n");
        EXPECT_EQ(read_link_settings(ini).TCP_Port, 0) << port;
    }
    put_bytes(ini, "; keep me\r\n[Schnittstelle]\r\nBaud=9600\r\n");
    p = read_link_settings(ini);
    EXPECT_EQ(p.Baud, "9600  ");
    // A missing key reads as blanks of the field's width, here one.
    EXPECT_EQ(p.Comport, " ");

    // Set with the padding the record normally carries; the file must receive the values without
    // it.
    p.Comport = "2";
    p.Baud = "19200 ";
    p.IP_Addr = "10.0.0.1       ";
    p.TCP_Port = 10001;
    p.Selektion = 2;
    p.Handshake = -1;
    ASSERT_TRUE(write_link_settings(ini, p));
    const QByteArray bytes = read_file_bytes(ini);
    // Writing replaces the value in place and leaves the user's comment line and the section where
    // they were.
    EXPECT_TRUE(bytes.startsWith("; keep me\r\n[Schnittstelle]\r\nBaud=19200\r\n")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("\r\nIP_Addr=10.0.0.1\r\n"));
    EXPECT_TRUE(bytes.contains("\r\nTCP_Port=10001\r\n"));
    EXPECT_TRUE(bytes.contains("\r\nHandshake=-1\r\n"));
    // Read without ini_forget: what was written must be visible through the engine as well, with
    // "19200" padded to six characters again.
    const Schnittstellen_Parameter back = read_link_settings(ini);
    EXPECT_EQ(back.Comport, "2");
    EXPECT_EQ(back.Baud, "19200 ");
    EXPECT_EQ(back.TCP_Port, 10001);
    EXPECT_EQ(back.Selektion, 2);
    EXPECT_EQ(back.Handshake, -1);
}

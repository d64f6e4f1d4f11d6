/*
 * Checks how a KorvexState is filled from the command line and the settings file, and what goes
 * back into that file at exit. The settings tests build a ProgramFolder, put values into its INI
 * file and only then call the reading functions, which take their paths from the state. The exit
 * test reads first, sets an Init_Fehler and link values by hand, saves, and compares the file with
 * what that combination may write.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "common/ini_file.h"
#include "studio/core/korvex_state.h"
#include "testing/test_support.h"

using namespace kvl;

namespace {

// Sets just the two paths the reading functions need; everything else keeps its default until they
// are called.
KorvexState state_for(const test::ProgramFolder& pf)
{
    KorvexState st;
    st.App_Pfad = pf.path();
    st.INI_Datei = pf.ini_file();
    return st;
}

} // namespace

TEST(KorvexState, CommandLineJoinedAndUnquoted)
{
    struct Case {
        QStringList args;
        const char* expected;
    };
    // A path with a blank can arrive as several arguments, so they are joined with one blank
    // before the quotes go: "/p/Mein and Haus/Haus.KVL" become /p/Mein Haus/Haus.KVL. A leading
    // quote is enough to trigger the cut, and a lone quote leaves an empty text.
    const Case cases[] = {
        {{}, ""},
        {{QStringLiteral("/p/Haus.KVL")}, "/p/Haus.KVL"},
        {{QStringLiteral("\"/p/Mein"), QStringLiteral("Haus/Haus.KVL\"")}, "/p/Mein Haus/Haus.KVL"},
        {{QStringLiteral("/p/Mein"), QStringLiteral("Haus.KVL")}, "/p/Mein Haus.KVL"},
        {{QStringLiteral("  \"/p/a.KVL  ")}, "/p/a.KV"}, // trimmed first, then first and last character dropped
        {{QStringLiteral("\"")}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(command_line_project(c.args), QString::fromUtf8(c.expected)) << c.args.join(QLatin1Char('|')).toStdString();
}

TEST(KorvexState, InitialisationReadsTheSettingsAndKeepsUnfitNumbers)
{
    test::ProgramFolder pf;
    pf.set_ini(QStringLiteral("RS_PROG_OPTION"), QStringLiteral("RSC_Array_Size"), QStringLiteral("40000"));
    pf.set_ini(QStringLiteral("RS_PROG_OPTION"), QStringLiteral("Prog_max_RSCwindows"), QStringLiteral("7"));
    // An empty folder setting falls back to the program folder, while <App_Path> in the next one
    // is replaced by it and the folder is created.
    pf.set_ini(QStringLiteral("PROG_SUB_PATH"), QStringLiteral("EIB"), QString());
    pf.set_ini(QStringLiteral("PROG_SUB_PATH"), QStringLiteral("Projects"), QStringLiteral("<App_Path>/Neu/Projekte"));
    pf.set_ini(QStringLiteral("STUDIO_OPTIONS"), QStringLiteral("WindowState"), QStringLiteral("2"));
    pf.set_ini(QStringLiteral("SYS_AUTO_IP"), QStringLiteral("AutoCascade"), QStringLiteral("1"));
    KorvexState st = state_for(pf);
    // One record goes in beforehand so that the emptying of the project can be seen.
    st.projekt.append(SYS_Datensatz{});
    ASSERT_TRUE(init_settings_file(st));
    ASSERT_TRUE(read_link_and_catalogue_settings(st));
    read_folders_and_options(st);
    EXPECT_EQ(st.Init_Fehler, 0);
    EXPECT_EQ(st.Studio_Opt.WindowState, 2);
    EXPECT_EQ(st.rs.RSC_Array_Size, 0); // does not fit 16 bits: left as it was
    EXPECT_EQ(st.rs.Prog_max_RSCwindows, 7);
    EXPECT_EQ(st.AutoCascade_aktiv, 1);
    EXPECT_EQ(st.Prog_Pfad.EIB, pf.path());
    EXPECT_EQ(st.Prog_Pfad.Projekt_Ordner, pf.path());
    EXPECT_TRUE(QDir(pf.path() + QStringLiteral("/Neu/Projekte")).exists());
    EXPECT_EQ(st.projekt.upper(), 0); // the project is emptied
    EXPECT_EQ(st.ir.IRC_Progr_Optionen.size(), 10);
    EXPECT_EQ(st.ir.IR_Lernbefehl_schwierigWiederhol, QByteArray::fromHex("04D2D200"));

    // An empty catalogue name ends the start (Init_Fehler 1).
    pf.set_ini(QStringLiteral("SYSTEM_LISTEN"), QStringLiteral("DEV"), QStringLiteral("  "));
    // A fresh state, so the result does not depend on the values read above; a name of blanks
    // alone counts as empty.
    KorvexState bad = state_for(pf);
    EXPECT_FALSE(read_link_and_catalogue_settings(bad));
    EXPECT_EQ(bad.Init_Fehler, 1);
}

TEST(KorvexState, ExitWritesLinkAndPlacementOnlyAfterASuccessfulStart)
{
    struct Case {
        int init_error;
        int window_state;
        bool placement_written;
    };
    // Only 0/0 stores the placement. With window state 2 or 1 the state number and the link are
    // still written, but Top keeps its 111.
    const Case cases[] = {{0, 0, true}, {0, 2, false}, {0, 1, false}, {1, 0, false}, {2, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.init_error << "/" << c.window_state);
        test::ProgramFolder pf;
        pf.set_ini(QStringLiteral("STUDIO_OPTIONS"), QStringLiteral("Top"), QStringLiteral("111"));
        KorvexState st = state_for(pf);
        ASSERT_TRUE(read_link_and_catalogue_settings(st));
        // Set after the reading, so only the saving meets the error.
        st.Init_Fehler = c.init_error;
        st.link.Verbindungs_Param.IP_Addr = QStringLiteral(" 10.1.2.3 ");
        st.link.Verbindungs_Param.TCP_Port = 4711;
        const QByteArray before = test::read_file_bytes(pf.ini_file());
        // Returns true even when a failed start makes it write nothing.
        ASSERT_TRUE(Einstellungen_speichern(st, c.window_state, 1500, 750.5, 9000, 12000));
        // Makes the checks below read the file itself and not remembered values.
        ini_forget(pf.ini_file());
        if (c.init_error != 0) {
            EXPECT_EQ(test::read_file_bytes(pf.ini_file()), before);
            continue;
        }
        const QString so = QStringLiteral("STUDIO_OPTIONS");
        EXPECT_EQ(INI_lesen(pf.ini_file(), so, QStringLiteral("WindowState")), QString::number(c.window_state));
        EXPECT_EQ(INI_lesen(pf.ini_file(), so, QStringLiteral("Top")),
                  c.placement_written ? QStringLiteral("1500") : QStringLiteral("111"));
        if (c.placement_written) {
            // Fractions are kept, with a point as the decimal sign.
            EXPECT_EQ(INI_lesen(pf.ini_file(), so, QStringLiteral("Left")), QStringLiteral("750.5"));
        }
        EXPECT_EQ(INI_lesen(pf.ini_file(), QStringLiteral("Schnittstelle"), QStringLiteral("IP_Addr")),
                  QStringLiteral("10.1.2.3"));
        EXPECT_EQ(INI_lesen(pf.ini_file(), QStringLiteral("Schnittstelle"), QStringLiteral("TCP_Port")),
                  QStringLiteral("4711"));
    }
}

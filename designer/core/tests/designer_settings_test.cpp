/*
 * Checks how the designer's settings travel between the settings file and PandrelState, and beside
 * that the window geometry, the command line and the list of recent files. The start-up tests
 * prepare a program folder, run Designer_Initialisierung on it and look at the fields it filled.
 * The tests of the way out hand the same state to Designer_Optionen_speichern and compare what the
 * file holds afterwards. Temporary folders keep the tests independent of each other and of any
 * installed settings.
 */
#include "common/ini_file.h"
#include "common/utilities.h"
#include "designer/core/pandrel_state.h"
#include "studio/core/project_commands.h"
#include "testing/test_support.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace kvl;

namespace {

const QString kOpt = QStringLiteral("RVP_OPTIONS");

// A program folder whose settings file holds only the given lines (and a catalogue name).
QString settings_folder(QTemporaryDir& dir, const QByteArray& extra)
{
    // The catalogue name is needed because start-up fails when it is empty. The added lines must
    // begin with their own section header, or they would belong to SYSTEM_LISTEN.
    const QByteArray ini = "[SYSTEM_LISTEN]\r\nDEV=KVL_Geraete.INI\r\n" + extra;
    test::write_file_bytes(dir.filePath(QStringLiteral("KVL_Studio.INI")), ini);
    return dir.path();
}

} // namespace

// One half alone would not prove the rounding rule: rounding up would turn 12.5 into 13, and
// cutting off would turn 3.5 into 3. Only halves to even give 12 and 4.
TEST(DesignerSettings, NumbersAreReadAsLeadingNumbersWithHalvesToEven)
{
    QTemporaryDir dir;
    const QString app = settings_folder(dir, "[RVP_OPTIONS]\r\n"
                                             "ED_DEV_Nr= 12.5 Geraet\r\n"
                                             "ED_Pixelshift=3.5\r\n"
                                             "ED_PageWidth=1024x\r\n"
                                             "ED_PageHeight=abc\r\n"
                                             "ED_PageColor=12632256.5\r\n"
                                             "ED_ToolTips=1\r\n"
                                             "ED_ToolTipProtocol= 10 \r\n"
                                             "ED_ToolboxDock=2\r\n"
                                             "ED_DEV_IP= 192.168.1.128 \r\n"
                                             "ED_SERV_PORT=8010\r\n"
                                             "WindowState=2\r\n"
                                             "Top=600\r\nLeft=-30\r\nHeight=9000\r\nWidth=12000.5\r\n"
                                             "TerminalOnTop=1\r\n"
                                             "[Schnittstelle]\r\nComport=3\r\nTCP_Port=8011\r\nSelektion=2\r\n");
    PandrelState st;
    ASSERT_TRUE(Designer_Initialisierung(st, app));
    EXPECT_EQ(st.Init_Fehler, 0);
    EXPECT_EQ(st.Optionen.ED_DEV_Nr, 12);   // 12.5 -> even neighbour
    EXPECT_EQ(st.Optionen.Raster_Pixel, 4); // 3.5 -> 4
    EXPECT_EQ(st.Optionen.ED_PageWidth, 1024);
    EXPECT_EQ(st.Optionen.ED_PageHeight, 0); // no number
    EXPECT_EQ(st.Optionen.ED_PageLeft, 0);   // missing
    // A float of this size has no room for a half, so the expected literal is really 12632256. The
    // check proves that the large number arrives, not that its fraction does.
    EXPECT_FLOAT_EQ(st.Optionen.ED_PageColor, 12632256.5f);
    EXPECT_EQ(st.Optionen.ED_ToolTips, 1);
    EXPECT_EQ(st.Optionen.ED_ToolTipProtocol, QStringLiteral("10"));
    EXPECT_EQ(st.Optionen.ED_ToolboxDock, 2);
    EXPECT_EQ(st.Optionen.ED_DEV_IP, QStringLiteral("192.168.1.128"));
    // The key is not in the file: a missing text reads empty, as a missing number reads 0.
    EXPECT_EQ(st.Optionen.ED_SERV_IP, QString());
    EXPECT_EQ(st.Fenster_Opt.WindowState, 2);
    EXPECT_EQ(st.Fenster_Opt.Left, -30.0f);
    // The placement is not rounded as the whole-number settings are, so the half stays. The line
    // before shows that a negative position is taken too.
    EXPECT_EQ(st.Fenster_Opt.Width, 12000.5f);
    EXPECT_EQ(st.Fenster_Opt.TerminalOnTop, 1);
    EXPECT_EQ(st.Fenster_Opt.DEV, QStringLiteral("KVL_Geraete.INI"));
    EXPECT_EQ(st.Verbindungs_Param.TCP_Port, 8011);
    EXPECT_EQ(st.Pfad_Projekt, app);
    EXPECT_EQ(st.EDIT_Modus, EDIT_Modus_Typ{});
}

// Covers which key wins for the projects folder, how <App_Path> is replaced and when the folder is
// created. The reference folder has a key of its own and stays empty without it.
TEST(DesignerSettings, FolderKeys)
{
    struct Case {
        QByteArray lines;
        QString projects; // relative to the program folder, "" = none
        QString reference;
    };
    // The second case also covers the separators: the backslash after the token becomes a slash,
    // so C:\x<App_Path>\Projekte ends as the program folder followed by /Projekte.
    const Case cases[] = {
        // RVPProjects, written by the options dialog, carries the folder across restarts.
        {"Projects=<App_Path>/Projekte\r\nRVPProjects=<App_Path>/Panels\r\n", QStringLiteral("/Panels"), {}},
        // Projects when RVPProjects is absent or empty; text before the token is dropped.
        {"Projects=C:\\x<App_Path>\\Projekte\r\nRVPProjects=\r\n", QStringLiteral("/Projekte"), {}},
        {"Projects=<App_Path>/Projekte\r\nRVPtoKVLProjects=<App_Path>/Studio\r\n", QStringLiteral("/Projekte"),
         QStringLiteral("/Studio")},
        {"", {}, {}},
    };
    for (const Case& c : cases) {
        // Each case gets a new folder, so that a projects folder created by one case cannot
        // satisfy the existence check of the next.
        QTemporaryDir dir;
        const QString app = settings_folder(dir, "[PROG_SUB_PATH]\r\n" + c.lines);
        PandrelState st;
        ASSERT_TRUE(Designer_Initialisierung(st, app));
        // Without a key the path must be empty, not the program folder itself, hence the separate
        // branch for an empty expectation.
        EXPECT_EQ(st.Pfad_Projects, c.projects.isEmpty() ? QString() : app + c.projects) << c.lines.constData();
        EXPECT_EQ(st.Pfad_Referenzprojekte, c.reference.isEmpty() ? QString() : app + c.reference);
        if (!c.projects.isEmpty())
            EXPECT_TRUE(QDir(st.Pfad_Projects).exists()) << "the projects folder is created";
    }
    // A folder outside the program folder is taken as it stands.
    QTemporaryDir elsewhere;
    QTemporaryDir dir;
    // The blanks around the value must not become part of the path.
    const QString app = settings_folder(dir, "[PROG_SUB_PATH]\r\nProjects= " + elsewhere.path().toUtf8() + " \r\n");
    PandrelState st;
    ASSERT_TRUE(Designer_Initialisierung(st, app));
    EXPECT_EQ(st.Pfad_Projects, elsewhere.path());
}

// Start-up returns false and sets Init_Fehler to 1. The state remembers the failure: saving with
// it is refused, and the settings file stays the same byte for byte.
TEST(DesignerSettings, AnEmptyCatalogueNameEndsTheStartUp)
{
    QTemporaryDir dir;
    test::write_file_bytes(dir.filePath(QStringLiteral("KVL_Studio.INI")), "[SYSTEM_LISTEN]\r\nDEV=\r\n");
    PandrelState st;
    EXPECT_FALSE(Designer_Initialisierung(st, dir.path()));
    EXPECT_EQ(st.Init_Fehler, 1);
    // Nothing is written on the way out.
    const QByteArray before = test::read_file_bytes(st.INI_Datei);
    EXPECT_FALSE(Designer_Optionen_speichern(st, 0, QRectF(1, 2, 3, 4)));
    EXPECT_EQ(test::read_file_bytes(st.INI_Datei), before);
}

TEST(DesignerSettings, AMissingSettingsFileIsMovedFromDefaultIni)
{
    test::ProgramFolder folder(test::ProgramFolder::Options{false, true});
    ASSERT_TRUE(folder.ok());
    // Read before start-up, because the file is gone under this name afterwards.
    const QByteArray defaults = test::read_file_bytes(folder.file(QStringLiteral("Default.INI")));
    PandrelState st;
    ASSERT_TRUE(Designer_Initialisierung(st, folder.path()));
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("Default.INI")))); // moved, not copied
    EXPECT_EQ(test::read_file_bytes(folder.ini_file()), defaults);
    EXPECT_EQ(st.Optionen.ED_DEV_Nr, 128);
}

// Of the link settings, Comport and IP_Addr go back to the file at exit, while a TCP port changed
// during the run does not. The same state is saved twice, first as a normal window and then
// maximised.
TEST(DesignerSettings, ExitWritesPlacementAndLinkWithoutTheTcpPort)
{
    test::ProgramFolder folder;
    ASSERT_TRUE(folder.ok());
    PandrelState st;
    ASSERT_TRUE(Designer_Initialisierung(st, folder.path()));
    // The port is taken from the file beforehand, so the test does not depend on the value the
    // program folder is set up with.
    const QString port_before = INI_lesen(st.INI_Datei, QStringLiteral("Schnittstelle"), QStringLiteral("TCP_Port"));
    st.Verbindungs_Param.TCP_Port = 9999; // changed during the run
    st.Verbindungs_Param.Comport = QStringLiteral("4");
    st.Verbindungs_Param.IP_Addr = QStringLiteral(" 10.0.0.7 ");
    st.Optionen.ED_ToolboxDock = 1;
    // QRectF takes left, top, width and height in this order, so 150.5 belongs to Left and 300 to
    // Top. The fraction has to reach the file with a decimal point.
    ASSERT_TRUE(Designer_Optionen_speichern(st, 0, QRectF(150.5, 300, 12000, 9000)));
    const auto key = [&](const char* section, const char* k) {
        return INI_lesen(st.INI_Datei, QLatin1String(section), QLatin1String(k));
    };
    EXPECT_EQ(key("Schnittstelle", "TCP_Port"), port_before);
    EXPECT_EQ(key("Schnittstelle", "Comport"), QStringLiteral("4"));
    EXPECT_EQ(key("Schnittstelle", "IP_Addr"), QStringLiteral("10.0.0.7"));
    EXPECT_EQ(key("RVP_OPTIONS", "WindowState"), QStringLiteral("0"));
    EXPECT_EQ(key("RVP_OPTIONS", "ED_ToolboxDock"), QStringLiteral("1"));
    EXPECT_EQ(key("RVP_OPTIONS", "Left"), QStringLiteral("150.5"));
    EXPECT_EQ(key("RVP_OPTIONS", "Top"), QStringLiteral("300"));
    EXPECT_EQ(key("RVP_OPTIONS", "Width"), QStringLiteral("12000"));
    // Maximised: the placement keys keep their values.
    ASSERT_TRUE(Designer_Optionen_speichern(st, 2, QRectF(0, 0, 1, 1)));
    // The state itself is written, but the rectangle 0, 0, 1, 1 is not: Width still reads 12000
    // from the first save, so the size of the normal window is not lost.
    EXPECT_EQ(key("RVP_OPTIONS", "WindowState"), QStringLiteral("2"));
    EXPECT_EQ(key("RVP_OPTIONS", "Width"), QStringLiteral("12000"));
}

TEST(DesignerSettings, WindowGeometryFallsBackForAnEmptySize)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("x.INI"));
    test::write_file_bytes(ini, "[RVP_OPTIONS]\r\nProj_Overv_Top=100\r\nProj_Overv_Left=50\r\nProj_Overv_Height=0\r\n");
    // The two numbers are the fallback height and width, in that order. Height is 0 and Width is
    // missing, so both fall back, while Top 100 and Left 50 are kept; as QRectF starts with the
    // left edge, the result reads 50, 100, 2800, 6050.
    EXPECT_EQ(read_window_geometry(ini, QStringLiteral("Proj_Overv_"), 6050, 2800), QRectF(50, 100, 2800, 6050));
    ASSERT_TRUE(write_window_geometry(ini, QStringLiteral("Proj_Overv_"), QRectF(10, 20, 3000, 4000)));
    // The same fallback values are passed again, so the result shows that a stored size goes
    // before them.
    EXPECT_EQ(read_window_geometry(ini, QStringLiteral("Proj_Overv_"), 6050, 2800), QRectF(10, 20, 3000, 4000));
}

// The prefix counts only as the very first text and in this letter case; another line that is not
// blank is a project path. Behind the prefix, outer blanks and quotes are removed, while blanks
// inside the path stay.
TEST(DesignerCommandLineTable, ReferenceOnlyAtTheStart)
{
    using K = DesignerCommandLine::Kind;
    struct Case {
        QString line;
        K kind;
        QString path;
    };
    const Case cases[] = {
        {QString(), K::None, {}},
        {QStringLiteral("   "), K::None, {}},
        {QStringLiteral("P_Ref=/home/a/Haus.KVL"), K::Reference, QStringLiteral("/home/a/Haus.KVL")},
        {QStringLiteral("P_Ref=/home/a b/Mein Haus.KVL"), K::Reference, QStringLiteral("/home/a b/Mein Haus.KVL")},
        {QStringLiteral("P_Ref=\"/home/a b/Haus.KVL\""), K::Reference, QStringLiteral("/home/a b/Haus.KVL")},
        {QStringLiteral("P_Ref=  /x.KVL "), K::Reference, QStringLiteral("/x.KVL")},
        // A project path that merely holds the text is a project path.
        {QStringLiteral("/home/P_Ref=x/RVP_PROJECT.RVP"), K::Project, QStringLiteral("/home/P_Ref=x/RVP_PROJECT.RVP")},
        {QStringLiteral("p_ref=/x.KVL"), K::Project, QStringLiteral("p_ref=/x.KVL")},
        {QStringLiteral("/p/Demo -RVP-/RVP_PROJECT.RVP"), K::Project, QStringLiteral("/p/Demo -RVP-/RVP_PROJECT.RVP")},
    };
    for (const Case& c : cases) {
        const DesignerCommandLine d = parse_designer_command_line(c.line);
        EXPECT_EQ(d.kind, c.kind) << c.line.toStdString();
        EXPECT_EQ(d.path, c.path) << c.line.toStdString();
    }
    // Arguments split at blanks and quoted as a whole come together again.
    EXPECT_EQ(parse_designer_command_line(command_line_path({QStringLiteral("\"P_Ref=/a"), QStringLiteral("b.KVL\"")})).path,
              QStringLiteral("/a b.KVL"));
}

TEST(DesignerRecentFiles, NewestFirstWithoutDuplicates)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("KVL_Studio.INI"));
    // Added from E to A, because each new entry goes to the front; the list then reads A to E and
    // is full with five.
    for (const char* p : {"E", "D", "C", "B", "A"})
        RecentFiles_aktualisieren(ini, QLatin1String(p));
    EXPECT_EQ(read_recent_files(ini, kDesignerRecentSection), (QStringList{"A", "B", "C", "D", "E"}));
    // C stands third and moves to the front. A and B each go down one place, D and E stay, and
    // nothing is lost.
    RecentFiles_aktualisieren(ini, QStringLiteral("C"));
    EXPECT_EQ(read_recent_files(ini, kDesignerRecentSection), (QStringList{"C", "A", "B", "D", "E"}));
    // F is new to the full list, so the last entry, E, drops out.
    RecentFiles_aktualisieren(ini, QStringLiteral("F"));
    EXPECT_EQ(read_recent_files(ini, kDesignerRecentSection), (QStringList{"F", "C", "A", "B", "D"}));
    RecentFiles_aktualisieren(ini, QStringLiteral("f")); // letter case counts
    EXPECT_EQ(read_recent_files(ini, kDesignerRecentSection).first(), QStringLiteral("f"));
    // The studio's own list is another section.
    EXPECT_EQ(read_recent_files(ini), (QStringList{"", "", "", "", ""}));
    // The caption shows the project's folder, as the file name RVP_PROJECT.RVP would not tell one
    // project from another.
    EXPECT_EQ(recent_caption(1, QStringLiteral("/p/Demo -RVP-/RVP_PROJECT.RVP")), QStringLiteral("1  Demo -RVP-"));
}

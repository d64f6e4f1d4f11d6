// Writes the demo panel project of the program folder: <panel projects>/Demo -RVP-/ with its
// reference, the studio's demo project.
// Usage: kvl_make_panel_demo <program folder>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

#include "common/ini_file.h"
#include "common/program_folders.h"
#include "common/utilities.h"
#include "common/vb_number.h"
#include "designer/core/panel_project.h"

using namespace kvl;

namespace {

// Returns 1 so that a caller can report and leave main in one statement. Status 1 marks a failed
// step, 2 a missing argument.
int fail(const char* what, const QString& path)
{
    std::fprintf(stderr, "kvl_make_panel_demo: %s %s\n", what, qPrintable(path));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: kvl_make_panel_demo <program folder>\n");
        return 2;
    }
    const QString dir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    // The studio's own settings file comes first. Default.INI is used only when that one does not
    // exist, and every setting below is read from the one file chosen here.
    QString ini = path_join(dir, QStringLiteral("KVL_Studio.INI"));
    if (!QFileInfo::exists(ini))
        ini = path_join(dir, QStringLiteral("Default.INI"));
    const QString projects = panel_projects_folder(ini, dir);
    if (projects.isEmpty())
        return fail("no panel projects folder in", ini);
    const QString folder = new_panel_folder(projects, QStringLiteral("Demo"));
    // A second run starts from an empty folder: whatever the last demo held, changes made by hand
    // included, is deleted before the elements are appended again.
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder))
        return fail("cannot create", folder);

    const QString opt = QStringLiteral("RVP_OPTIONS");
    NewProjectInput in;
    in.name = QStringLiteral("Demo");
    in.dev_nr = ini_read_int16(ini, opt, QStringLiteral("ED_DEV_Nr"), 128);
    in.panel_ip = INI_lesen(ini, opt, QStringLiteral("ED_DEV_IP"));
    in.server_ip = INI_lesen(ini, opt, QStringLiteral("ED_SERV_IP"));
    in.server_port = qint16(Val(INI_lesen(ini, opt, QStringLiteral("ED_SERV_PORT"))));
    // The same 800 x 600 pixels as the two full pages created below; change them together.
    in.page_width = 800;
    in.page_height = 600;
    PROJEKT_Typ record = new_project_record(PROJEKT_Typ{}, in);
    const QString reference = path_join(designer_folder(ini, QStringLiteral("Projects"), dir), QStringLiteral("Demo/Demo.KVL"));
    // Relative to the panel project's folder: it holds wherever the program folder is moved.
    if (QFileInfo::exists(reference))
        record.StudioRef = QDir(folder).relativeFilePath(reference);
    const float colour = float(Val(INI_lesen(ini, opt, QStringLiteral("ED_PageColor"))));

    PandrelState st;
    // Opens the element files behind st.Dateien, so it has to succeed before the first append.
    if (!enter_project(st, folder, record))
        return fail("cannot open the element files in", folder);
    PanelFiles& files = st.Dateien;
    // Positions and sizes below are thought out in pixels, but the elements are created with
    // twips. A fraction of a pixel is cut off before the conversion.
    const auto twips = [](double pixels) { return float(pixels_to_twips(int(pixels))); };

    // Page 1, the start page: lights of the living room and a volume slider.
    SEITE_Typ main_page = SEITE_Typ::created(0, QStringLiteral("PA"), QStringLiteral("Wohnzimmer"), 0, 0, twips(600),
                                             twips(800), colour);
    // The page is appended before its ID is read: StartPage and the buttons and slider of this
    // page all take the ID from here.
    files.append_page(main_page);
    record.StartPage = main_page.ID;
    const char* lights[4] = {"Deckenlicht", "Stehlampe", "Leselicht", "Alles aus"};
    // The first offset grows by 70 pixels a button: 60, 130, 200 and 270.
    for (int i = 0; i < 4; ++i) {
        TASTE_Typ b = TASTE_Typ::created(0, main_page.ID, QString::fromUtf8(lights[i]), twips(60 + 70 * i), twips(40));
        // The three lights have Mode 2 and a command in both places, OFF in 0 and ON in 1. The
        // last button has Mode 1 and sends only the command in place 1.
        b.Mode = i == 3 ? 1 : 2;
        // The light's number is the index plus one: i = 1 gives "OFF [1:1] 2~" here and "ON [1:1]
        // 2~" below.
        b.Command[0] = i == 3 ? QString() : QStringLiteral("OFF [1:1] %1~").arg(i + 1);
        b.Command[1] = i == 3 ? QStringLiteral("TOTALOFF [1:1] ~") : QStringLiteral("ON [1:1] %1~").arg(i + 1);
        files.append_button(b);
    }
    REGLER_Typ volume = REGLER_Typ::created(0, main_page.ID, QStringLiteral("V"), QStringLiteral("Lautstärke"), twips(60),
                                            twips(400));
    // Each position of the slider has its own complete command, in steps of 4: position 10 holds
    // VAL=40.
    for (int v = 0; v < REGLER_Typ::kValues; ++v)
        volume.Commands[size_t(v)] = QStringLiteral("SETVAR [2] VAR=1 VAL=%1~").arg(v * 4);
    files.append_slider(volume);

    // Page 2: the cinema with a dimmer.
    SEITE_Typ cinema = SEITE_Typ::created(0, QStringLiteral("PA"), QStringLiteral("Kino"), 0, 0, twips(600), twips(800),
                                          colour);
    files.append_page(cinema);
    TASTE_Typ film = TASTE_Typ::created(0, cinema.ID, QStringLiteral("Film ab"), twips(80), twips(60));
    // Only place 1 is filled; Mode stays as created() set it.
    film.Command[1] = QStringLiteral("TO [2:1] 1~");
    files.append_button(film);
    REGLER_Typ dimmer = REGLER_Typ::created(0, cinema.ID, QStringLiteral("H"), QStringLiteral("Dimmer"), twips(200),
                                            twips(60));
    // Built like the volume slider but on VAR=2, so the two sliders do not overwrite each other's
    // variable.
    for (int v = 0; v < REGLER_Typ::kValues; ++v)
        dimmer.Commands[size_t(v)] = QStringLiteral("SETVAR [2] VAR=2 VAL=%1~").arg(v * 4);
    files.append_slider(dimmer);

    // Page 3: a popup with the cinema's two scenes.
    SEITE_Typ popup = SEITE_Typ::created(0, QStringLiteral("PP"), QStringLiteral("Szenen"), 0, 0, twips(200), twips(300),
                                         colour);
    popup.PopupTime = 100;
    files.append_page(popup);
    const char* scenes[2] = {"Szene 1", "Szene 2"};
    for (int i = 0; i < 2; ++i) {
        // Here the second offset moves, 30 and then 170 pixels, while the first stays at 60.
        TASTE_Typ b = TASTE_Typ::created(0, popup.ID, QString::fromUtf8(scenes[i]), twips(60), twips(30 + 140 * i));
        b.Command[1] = QStringLiteral("ON [2:2] %1~").arg(i + 1);
        files.append_button(b);
    }
    // The last append is done; the element files are closed before the project record is written.
    files.close();

    // Written last because StartPage entered the record only after the first page was appended.
    if (!PROJEKT_Datei_schreiben(path_join(folder, PanelFiles::kProjectFile), record))
        return fail("cannot write", folder);
    return 0;
}

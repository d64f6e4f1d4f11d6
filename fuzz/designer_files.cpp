// Files the panel designer reads: the project record, the page, button and slider files,
// a studio project as the reference, the settings it reads and its command line.
#include "common/cp1252.h"
#include "common/ini_file.h"
#include "designer/core/pandrel_state.h"
#include "designer/core/panel_files.h"
#include "designer/core/panel_project.h"
#include "fuzz/fuzz_support.h"
#include <QDir>
#include <cstdlib>

using namespace kvl;
using kvl::fuzz::Input;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init_qt();
    Input in(data, size);
    switch (in.byte() % 4) {
    case 0: {
        const QString path = fuzz::scratch_file(QStringLiteral("RVP_PROJECT.RVP"), in.rest());
        read_project_record(path);
        PROJEKT_Datei_pruefen(path, QStringLiteral("192.168.0.9"));
        break;
    }
    case 1: {
        // The three element files, each a length-prefixed piece of the input.
        const QString folder = QDir(fuzz::scratch_dir()).filePath(QStringLiteral("panel"));
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        const qint64 id = in.int16();
        fuzz::scratch_file(QStringLiteral("panel/") + PanelFiles::kPageFile, in.chunk());
        fuzz::scratch_file(QStringLiteral("panel/") + PanelFiles::kButtonFile, in.chunk());
        fuzz::scratch_file(QStringLiteral("panel/") + PanelFiles::kSliderFile, in.rest());
        PanelFiles files;
        if (!files.open(folder).ok())
            std::abort();
        for (const qint64 k : {id, qint64(1), qint64(2), qint64(0), qint64(-1)}) {
            files.read_page(k);
            files.read_button(k);
            files.read_slider(k);
        }
        files.Datei_Seiten().read_all();
        files.close();
        break;
    }
    case 2: {
        const QString path = fuzz::scratch_file(QStringLiteral("ref.KVL"), in.rest());
        const StudioReference ref = read_studio_reference(path);
        if (ref.systems.empty())
            std::abort();
        break;
    }
    case 3: {
        const QString line = from_cp1252(in.field());
        parse_designer_command_line(line);
        const QString ini = fuzz::scratch_file(QStringLiteral("pandrel.ini"), in.field());
        ini_forget(ini);
        read_window_geometry(ini, QStringLiteral("ED_"), 6000, 8000);
        panel_projects_folder(ini, QStringLiteral("/opt/kvl"));
        // The start-up reading of the program folder's settings.
        QDir().mkpath(QDir(fuzz::scratch_dir()).filePath(QStringLiteral("app")));
        const QString studio_ini = QStringLiteral("app/KVL_Studio.INI");
        ini_forget(fuzz::scratch_file(studio_ini, in.rest()));
        PandrelState st;
        Designer_Initialisierung(st, QDir(fuzz::scratch_dir()).filePath(QStringLiteral("app")));
        break;
    }
    }
    return 0;
}

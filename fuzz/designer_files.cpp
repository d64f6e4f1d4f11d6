// What the panel designer reads from outside: the project record, the page, button and slider
// files (and the reset of every element in them), an element's picture copied with it, a studio project as the reference, the settings it reads and its command line, the
// lines of its device link (framing and dispatch) and the terminal's watch tables (*.WDT).
#include "common/cp1252.h"
#include "common/ini_file.h"
#include "common/regular_file.h"
#include "common/utilities.h"
#include "designer/core/element_operating.h"
#include "designer/core/element_operations.h"
#include "designer/core/link_queue.h"
#include "designer/core/pandrel_state.h"
#include "designer/core/panel_files.h"
#include "designer/core/panel_project.h"
#include "designer/link/designer_link.h"
#include "designer/link/line_dispatcher.h"
#include "designer/link/panel_actions.h"
#include "designer/link/watch_table.h"
#include "designer/properties/designer_options.h"
#include "fuzz/fuzz_support.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>

using namespace kvl;
using kvl::fuzz::Input;
using kvl::fuzz::check;

namespace {

// The page windows as the dispatcher sees them; every index it passes must name an open window.
class CheckingPanel : public PanelActions {
public:
    QStringList editor, simulation;
    int calls = 0;

    QStringList page_windows(bool sim) const override { return sim ? simulation : editor; }
    void raise_page_window(bool sim, int i) override
    {
        check(i >= 0 && i < page_windows(sim).size());
        ++calls;
    }
    void close_page_window(bool sim, int i) override
    {
        check(i >= 0 && i < page_windows(sim).size());
        if (sim)
            simulation.removeAt(i); // unloaded; an editor window is only minimised
        ++calls;
    }
    void Seite_Simulation_oeffnen(qint32 p) override { open(p); }
    void Seite_im_Editor_oeffnen(qint32 p) override { open(p); }
    void Simulation_Taste_Status_setzen(qint32, qint16 s) override { check(s == 0 || s == 1); }
    void Editor_Taste_Status_setzen(qint32, qint16 s) override { check(s == 0 || s == 1); }
    void Simulation_Regler_Wert_setzen(qint32, qint16) override { ++calls; }
    void Editor_Regler_Wert_setzen(qint32, qint16) override { ++calls; }
    void popup_countdown_tick() override { }

private:
    // Only pages of the project open (pages 1..4 below).
    void open(qint32 p)
    {
        check(p >= 1 && p <= 4);
        ++calls;
    }
};

// Answers and queries: whole lines, each ending in CR LF or "~".
class CheckingQueue : public LinkQueue {
public:
    bool TX_Puffer_schreiben(const QString& text) override
    {
        check(!text.isEmpty() && (text.endsWith(QLatin1String("\r\n")) || text.endsWith(QLatin1Char('~'))));
        return true;
    }
};

// A project of pages 1 PA, 2 PP, 3 PA, 4 PA, made once.
PandrelState& link_state()
{
    static PandrelState* st = [] {
        auto* s = new PandrelState;
        const QString folder = QDir(fuzz::scratch_dir()).filePath(QStringLiteral("link_panel"));
        QDir().mkpath(folder);
        check(s->Dateien.open(folder).ok());
        for (const char* kind : {"PA", "PP", "PA", "PA"}) {
            SEITE_Typ p = SEITE_Typ::created(0, QString::fromLatin1(kind), QStringLiteral("Seite"), 0, 0, 3000, 4000, 0);
            check(s->Dateien.append_page(p).ok());
        }
        s->Programm_Version = QStringLiteral("1.0.0");
        return s;
    }();
    return *st;
}

// Received bytes through the link's framer and receive queue into the dispatcher, as the
// receive tick does, and the terminal's readers of the same lines.
void link_lines(Input& in)
{
    PandrelState& st = link_state();
    const uint8_t mode = in.byte();
    st.EDIT_Modus.SendFlag = mode & 1;
    st.EDIT_Modus.Action = (mode & 2) ? 5 : 4;
    st.PROJEKT_Daten.DevNr = qint16(in.int16());
    st.Regler_in_Bedienung = in.int16();
    CheckingPanel panel;
    for (const QByteArray& key : in.field().split(' ')) {
        (key.startsWith('s') ? panel.simulation : panel.editor) << QString::fromLatin1(key.mid(1));
    }
    CheckingQueue queue;
    LineDispatcher dispatcher(st, panel, queue);
    dispatcher.set_endpoints([] { return LinkEndpoints{QStringLiteral("127.0.0.1"), 50123, QStringLiteral("127.0.0.1"), 8010}; });

    Schnittstellen_Parameter params;
    params.Selektion = 2;
    DesignerLink link(params, QDir(fuzz::scratch_dir()).filePath(QStringLiteral("link.INI")));
    link.set_timers_running(false);
    link.set_line_handler([&](const QByteArray& line) {
        check(line.endsWith('\n')); // a framed line keeps its end ("~" becomes CR LF)
        dispatcher.Empfangszeile_auswerten(line);
        is_watch_line(line);
        if (const auto entry = find_system_entry(line))
            check(!entry->text.contains(QLatin1Char('\n')) && entry->system >= 0 && entry->system <= kLastSystemNumber);
        parse_watch_answer(line);
    });
    while (!in.empty()) {
        link.take_chunk(in.take(1 + in.byte()));
        check(link.framer().rest().size() <= DesignerLink::kQueueBytes);
        check(link.receive_queue().size_bytes() <= DesignerLink::kQueueBytes);
        while (!link.receive_queue().empty())
            link.RX_Zeile_verarbeiten();
    }
    for (int v = 1; v <= LineDispatcher::kVariables; ++v)
        check(dispatcher.VV_Auftraege(v).Code.size() == 3);
}

// The simulation's end resets every button and slider in one write per file: afterwards each
// whole record reads as off / 0, and the records keep their number and their other bytes.
void reset_all(PanelFiles& files)
{
    const qint64 buttons = files.Datei_Tasten().count();
    const qint64 sliders = files.Datei_Regler().count();
    const QByteArray pages = files.Datei_Seiten().read_all();
    if (!reset_all_elements(files).ok())
        return;
    check(files.Datei_Tasten().count() == buttons && files.Datei_Regler().count() == sliders);
    check(files.Datei_Seiten().read_all() == pages);
    for (qint64 k = 1; k <= buttons; ++k)
        check(files.read_button(k)->State == 0);
    for (qint64 k = 1; k <= sliders; ++k)
        check(files.read_slider(k)->Value == 0);
}

// A picture of an element copied with it: a regular file of the project folder only; the copy
// holds its bytes, and a source that is not copied leaves no stale picture of the target's name.
void picture_copy(Input& in)
{
    const QString folder = fuzz::fresh_folder(QStringLiteral("picture_copy"));
    const QStringList made = fuzz::folder_entries(folder, in, 3);
    FolderIndex index(folder);
    const QString from = made.value(0, QStringLiteral("b_1_0.bmp"));
    const QString to = QStringLiteral("b_9_0.bmp");
    // A paste gives the copy a new element number: no picture is copied onto its own name.
    if (from.compare(to, Qt::CaseInsensitive) == 0)
        return;
    const QString source = index.find(from);
    const bool regular = !source.isEmpty() && is_regular_file(source, LinkRule::Refuse);
    const QString problem = copy_picture(index, from, to);
    const QString copy = FolderIndex(folder).find(to);
    if (regular && problem.isEmpty()) {
        // An empty file is no picture: none is copied.
        QFile a(source), b(copy);
        check(a.open(QIODevice::ReadOnly));
        const QByteArray bytes = a.readAll();
        check(bytes.isEmpty() ? copy.isEmpty() : b.open(QIODevice::ReadOnly) && b.readAll() == bytes);
    }
    if (!regular)
        check(copy.isEmpty() || made.contains(QFileInfo(copy).fileName()));
    if (!copy.isEmpty() && !made.contains(QFileInfo(copy).fileName()))
        check(is_regular_file(copy, LinkRule::Refuse));
}

// A watch table file; what it loads saves again and loads back the same.
void watch_table(Input& in)
{
    const auto rows = WatchDogTabelle_laden(fuzz::scratch_file(QStringLiteral("fuzz.WDT"), in.rest()));
    if (!rows)
        return;
    for (const WatchRow& row : *rows) {
        const QByteArray q = watch_query(row);
        check(q.isEmpty() || q.endsWith("\r\n"));
    }
    const QString again = QDir(fuzz::scratch_dir()).filePath(QStringLiteral("again.WDT"));
    check(WatchdogTabelle_speichern(again, *rows).ok());
    const auto back = WatchDogTabelle_laden(again);
    check(back && back->size() == rows->size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init_qt();
    Input in(data, size);
    switch (in.byte() % 7) {
    case 0: {
        if (const auto p = project_record_of(in.rest()); p && p->valid())
            p->write();
        break;
    }
    case 1: {
        // The three element files, each a length-prefixed piece of the input.
        const QString folder = fuzz::fresh_folder(QStringLiteral("panel"));
        const qint64 id = in.int16();
        fuzz::scratch_file(QStringLiteral("panel/") + PanelFiles::kPageFile, in.chunk());
        fuzz::scratch_file(QStringLiteral("panel/") + PanelFiles::kButtonFile, in.chunk());
        fuzz::scratch_file(QStringLiteral("panel/") + PanelFiles::kSliderFile, in.rest());
        PanelFiles files;
        if (!files.open(folder).ok())
            std::abort();
        for (const qint64 k : {id, qint64(1), qint64(2), qint64(0), qint64(-1)}) {
            (void)files.read_page(k);
            (void)files.read_button(k);
            (void)files.read_slider(k);
        }
        files.Datei_Seiten().read_all();
        reset_all(files);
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
        // Bit 0 of the next byte: a first start, the settings as the template (Default.INI).
        const QString app = fuzz::fresh_folder(QStringLiteral("app"));
        const bool first_start = in.byte() & 1;
        const QByteArray settings = in.rest();
        const QString studio_ini = first_start ? QStringLiteral("app/default.INI") : QStringLiteral("app/KVL_Studio.INI");
        ini_forget(fuzz::scratch_file(studio_ini, settings));
        ini_forget(QDir(app).filePath(QStringLiteral("KVL_Studio.INI")));
        PandrelState st;
        Designer_Initialisierung(st, app);
        if (first_start) {
            // The template became the settings file.
            QFile made(QDir(app).filePath(QStringLiteral("KVL_Studio.INI")));
            check(made.open(QIODevice::ReadOnly) && made.readAll() == settings);
            check(QDir(app).entryList(QDir::Files).size() == 1);
        }
        (void)Initial_Options(st); // the options dialog's opening
        break;
    }
    case 4:
        link_lines(in);
        break;
    case 5:
        watch_table(in);
        break;
    case 6:
        picture_copy(in);
        break;
    }
    return 0;
}

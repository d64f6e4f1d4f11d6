// The entries that take a path, called with a file written from the input as the programs call
// them: the studio's project load, the designer's project record, the IR import and its take-over
// into an IR table, the RS-232 text import into an RS table, an EIB file into its table, the
// start-up settings with the catalogue they name, a folder looked up without regard to case,
// interlock lists and the programs' command lines. The first byte picks the entry, the second a
// size or limit (0, the last valid value and the first past it are among its values).
#include "common/ini_file.h"
#include "common/text_utils.h"
#include "common/utilities.h"
#include "designer/core/interlock.h"
#include "designer/core/pandrel_state.h"
#include "designer/core/panel_files.h"
#include "fuzz/fuzz_support.h"
#include "studio/code_libraries/ir_import.h"
#include "studio/code_libraries/ir_table.h"
#include "studio/code_libraries/rs_table.h"
#include "studio/code_libraries/rs_text_files.h"
#include "studio/core/catalogue.h"
#include "studio/core/korvex_state.h"
#include "studio/core/project_commands.h"
#include "studio/core/project_file.h"
#include "studio/response_eib/eib_file.h"
#include "studio/response_eib/eib_table.h"
#include "virtual_server/server_program.h"
#include <QDir>
#include <QFileInfo>
#include <cstdlib>

using namespace kvl;
using kvl::fuzz::Input;
using kvl::fuzz::check;

namespace {

// A size from one byte: small ones, and the edges of the 16-bit formats.
int size_of(uint8_t b)
{
    switch (b >> 5) {
    case 7: return 32767 - (b & 3); // 32764 .. 32767
    case 6: return 250 + (b & 7) - 3; // around the EIB rows
    default: return b & 0x7F;
    }
}

void project_load(Input& in)
{
    // A project before: a refused file must leave it as it was.
    Projekt_Daten project;
    SYS_Datensatz before;
    before.Name = QStringLiteral("vorher");
    before.DevNr = 7;
    project.append(before);
    const QString path = fuzz::scratch_file(QStringLiteral("fuzz.KVL"), in.rest());
    QString why;
    const ProjectLoadStatus status = Projekt_laden(project, path, &why);
    if (!project_loaded(status)) {
        check(project.upper() == 1 && project.sys(1).Name == before.Name);
        return;
    }
    check(project.upper() <= kMaxRecords);
    for (int k = 1; k <= project.upper(); ++k)
        check(project.sys(k).Markiert == 0);
    if (status == ProjectLoadStatus::NoSystems)
        check(project.upper() == 0);
}

void panel_record(Input& in)
{
    const QByteArray bytes = in.rest();
    const QString path = fuzz::scratch_file(QStringLiteral("RVP_PROJECT.RVP"), bytes);
    const Result<PROJEKT_Typ> r = read_project_record(path);
    // The path and the bytes of a regular file read alike; what was read writes a record again.
    check(bool(r) == project_record_of(bytes).has_value());
    if (r)
        check(project_record_of(r->write()).has_value());
}

void ir_import(Input& in, int size)
{
    static const char* const kinds[] = {"x.IRL", "x.ir", "x.REM", "x.txt", " x.IR "};
    const char* name = kinds[in.byte() % std::size(kinds)];
    KorvexState st;
    st.ir.AMX_Array_Size = qint16(size);
    st.ir.CRESTRON_Array_Size = qint16(size);
    st.ir.AMX_Continuous_Repeating = qint16(in.byte());
    st.ir.CRESTRON_Continuous_Repeating = qint16(in.byte());
    const qint16 max_frequenz = qint16(in.int16());
    const int table_size = size_of(in.byte());
    const QString path = fuzz::scratch_file(QString::fromLatin1(name).trimmed(), in.rest());
    const IrImport r = ir_import_file(QString::fromLatin1(name).startsWith(' ') ? QStringLiteral(" ") + path + QStringLiteral(" ") : path, st);
    check(r.IR_Import_Fehler >= kIrImportOk && r.IR_Import_Fehler <= kIrImportTooManyPairs);
    // AMX codes 0..array size, Crestron codes 1..array size.
    const IrImportKind kind = ir_import_kind(path);
    check(r.codes.size() <= qMax(size + (kind == IrImportKind::Amx ? 1 : 0), 0));
    // The browser's preview of the same file shows the header the import read.
    const IrImportPreview preview = ir_import_preview_file(kind, path);
    if (kind == IrImportKind::Amx)
        check(preview.Hersteller == r.texts.Hersteller && preview.Modell == r.texts.Modell);
    IrTable table(table_size);
    const IrTable::ImportTakeOver t = table.IR_Importdaten_uebernehmen(r.codes, max_frequenz);
    check(t.rows >= 0 && t.rows <= table_size && t.left_out >= 0);
    check(int(table.rows().size()) <= table_size + 1);
}

void rs_import(Input& in, int size)
{
    const bool csv = in.byte() & 1;
    const int limit = size_of(in.byte());
    const int array_size = size_of(in.byte());
    const QString path = fuzz::scratch_file(csv ? QStringLiteral("x.CSV") : QStringLiteral("x.TXT"), in.rest());
    Result<RscImport> r = RS_RSCDatei_importieren(path, size);
    if (!r)
        return;
    check(size == 0 || int(r->rows.size()) <= size + 1);
    RsTable table(limit, array_size);
    table.take_import(r->texts, std::move(r->rows), r->header_found);
    check(table.grid_rows() >= 0);
    check(int(table.rows().size()) >= table.grid_rows());
    table.RS_Tabelle_erweitern(table.extension_step());
}

void eib_file(Input& in)
{
    const QString path = fuzz::scratch_file(QStringLiteral("x.EIB"), in.rest());
    const Result<EibFileContent> r = EIB_Datei_laden(path);
    if (!r)
        return;
    EibTable table;
    table.take_file(*r);
    check(table.used_rows() >= 0 && table.used_rows() <= int(table.rows().size()));
}

// KVL_Studio.INI, then the catalogue it names, as the studio reads them at start; then the first
// system of a new project, numbered and addressed by the settings. With bit 0 of the next byte
// the settings come as the template of a first start (Default.INI, bit 1 its name in capitals),
// which becomes the settings file.
void start_settings(Input& in, int katalog_nr)
{
    KorvexState st;
    st.App_Pfad = fuzz::fresh_folder(QStringLiteral("start"));
    st.INI_Datei = QDir(st.App_Pfad).filePath(QStringLiteral("KVL_Studio.INI"));
    const uint8_t how = in.byte();
    const QByteArray settings = in.field();
    if (how & 1) {
        const QString templ = fuzz::scratch_file(how & 2 ? QStringLiteral("start/DEFAULT.INI") : QStringLiteral("start/Default.ini"), settings);
        ini_forget(st.INI_Datei);
        check(init_settings_file(st).ok());
        // The template became the settings file.
        check(!QFileInfo::exists(templ));
        QFile made(st.INI_Datei);
        check(made.open(QIODevice::ReadOnly) && made.readAll() == settings);
    } else {
        fuzz::scratch_file(QStringLiteral("start/KVL_Studio.INI"), settings);
    }
    ini_forget(st.INI_Datei);
    const QByteArray catalogue = in.rest();
    const bool ok = read_link_and_catalogue_settings(st);
    check(ok == (st.Init_Fehler == 0));
    if (!ok)
        return;
    check(!st.Studio_Opt.DEV.isEmpty());
    const QString cat = st.catalogue();
    // The catalogue in the program folder only: a name that leads elsewhere is not written.
    if (QFileInfo(cat).absolutePath() != QFileInfo(st.App_Pfad).absoluteFilePath() ||
        QFileInfo(cat).fileName().contains(QLatin1Char('\n')))
        return;
    QFile f(cat);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    f.write(catalogue);
    f.close();
    ini_forget(cat);
    for (const CatalogueDevice& d : read_device_list(cat)) {
        read_ports(cat, d.key);
        port_loop_end(cat, d.key);
        read_capabilities(cat, d.key);
    }
    // The first system of a project takes its number and addresses from [SYS_AUTO_IP], the
    // second follows it; both fit their fields and save and load again.
    for (int k = 1; k <= 2; ++k) {
        const int added = add_system(st, katalog_nr);
        check(added == k && st.projekt.upper() == k);
        const SYS_Datensatz& s = st.projekt.sys(k);
        check(s.Name.size() <= SYS_Datensatz::kNameWidth && s.IP.size() <= SYS_Datensatz::kIpWidth &&
              s.MASK.size() <= SYS_Datensatz::kIpWidth && s.GATE.size() <= SYS_Datensatz::kIpWidth &&
              s.Dev_ID.size() <= SYS_Datensatz::kDevIdWidth);
    }
    const QString saved = QDir(st.App_Pfad).filePath(QStringLiteral("Neu.KVL"));
    check(Projekt_speichern(st.projekt, saved, QStringLiteral("Neu")).ok());
    Projekt_Daten back;
    check(project_loaded(Projekt_laden(back, saved)) && back.upper() == 2);
    for (int k = 1; k <= 2; ++k)
        check(back.sys(k).DevNr == st.projekt.sys(k).DevNr);
}

// A folder with the names of the input; each is found again, in any case.
void folder_index(Input& in)
{
    const QString folder = fuzz::fresh_folder(QStringLiteral("index"));
    QStringList names;
    for (int i = 0; i < 6 && !in.empty(); ++i) {
        const QString name = QString::fromUtf8(in.field());
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/')) ||
            name.contains(QLatin1Char('\\')) /* a Windows separator in stored names */ ||
            name.toUtf8().size() > 200)
            continue;
        QFile f(QDir(folder).filePath(name));
        if (f.open(QIODevice::WriteOnly))
            names << name;
    }
    FolderIndex index(folder);
    for (const QString& n : names) {
        check(!index.find(n).isEmpty());
        // A hidden file is found by its exact name only.
        if (!n.startsWith(QLatin1Char('.')))
            check(!index.find(n.toUpper()).isEmpty() || n.toUpper().size() != n.size());
        check(QFileInfo(index.path_for(n.toLower())).path() == folder);
    }
    const QString added = QStringLiteral("Neu.Txt");
    QFile(QDir(folder).filePath(added)).open(QIODevice::WriteOnly);
    index.reread();
    check(index.contains(QStringLiteral("NEU.TXT")));
    if (!names.isEmpty()) {
        QFile::remove(QDir(folder).filePath(names.first()));
        index.note_removed(names.first());
        check(!index.contains(names.first()) || names.size() > 1);
    }
}

void interlocks(Input& in)
{
    const QString list = QString::fromUtf8(in.rest());
    const QList<qint32> ids = parse_interlock_list(list);
    for (const qint32 id : ids)
        check(id > 0);
    check(parse_interlock_list(interlock_list_text(ids)) == ids);
    has_interlock(list);
}

void command_lines(Input& in)
{
    QStringList args;
    while (!in.empty())
        args << QString::fromUtf8(in.field());
    const QString path = command_line_path(args);
    // Only blanks are cut from the line (a tab or a line end stays part of the path).
    check(path == trim_blanks(path) || path.isEmpty() ||
          trim_blanks(args.join(QLatin1Char(' '))).startsWith(QLatin1Char('"')));
    command_line_project(args);
    server_command_line(args);
    const DesignerCommandLine d = parse_designer_command_line(args.join(QLatin1Char(' ')));
    check(d.kind != DesignerCommandLine::Kind::None || d.path.isEmpty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init_qt();
    Input in(data, size);
    const uint8_t which = in.byte();
    const int n = size_of(in.byte());
    switch (which % 9) {
    case 0: project_load(in); break;
    case 1: panel_record(in); break;
    case 2: ir_import(in, n); break;
    case 3: rs_import(in, n); break;
    case 4: eib_file(in); break;
    case 5: start_settings(in, n); break;
    case 6: folder_index(in); break;
    case 7: interlocks(in); break;
    case 8: command_lines(in); break;
    }
    return 0;
}

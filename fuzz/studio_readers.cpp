// The studio's readers of record and INI files, shared by the studio files target (every reader)
// and the focused record targets (one reader or a few, so each input goes to them).
#include "command_designer/designer_lists.h"
#include "fuzz/studio_readers.h"
#include "studio/code_libraries/port_file.h"
#include "studio/code_libraries/rs_text_files.h"
#include "studio/core/catalogue.h"
#include "studio/core/project_commands.h"
#include "studio/core/project_file.h"
#include "studio/events/email_file.h"
#include "studio/events/event_files.h"
#include "studio/events/input_events.h"
#include "studio/events/macro_file.h"
#include "studio/events/relay_file.h"
#include "studio/events/variable_file.h"
#include "studio/response_eib/eib_file.h"
#include "studio/response_eib/response_monitor.h"
#include "studio/response_eib/rin_file.h"
#include "transfer/firmware_update.h"
#include "common/ini_file.h"
#include "common/records.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>

using namespace kvl;
using kvl::fuzz::Input;
using kvl::fuzz::check;

namespace {

// Each input reuses the same scratch name within one process, so ini_forget is called after the
// new bytes are written and before a reader gets the path. Nothing kept for that path from an
// earlier input may answer for this one.
QString file_of(const QString& name, Input& in)
{
    const QString path = fuzz::scratch_file(name, in.rest());
    ini_forget(path);
    return path;
}

// A project folder holding one file of the given name.
QString folder_with(const QString& name, Input& in)
{
    // The folder comes first, because the file is then written by a name relative to the scratch
    // folder. Both literals must keep the same "project" part, or the returned folder would not
    // hold the file.
    const QString folder = fuzz::fresh_folder(QStringLiteral("project"));
    fuzz::scratch_file(QStringLiteral("project/") + name, in.rest());
    return folder;
}

// A file that can't be opened gives empty bytes, just like an empty file, so a comparison built on
// this can't tell the two apart.
QByteArray file_bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

namespace kvl::fuzz {

void read_studio_file(StudioReader reader, int n, Input& in)
{
    // Many results are dropped on purpose: on arbitrary bytes a reader only has to return. Where a
    // check stands, it must hold for whatever the input contains.
    switch (reader) {
    case StudioReader::Project: {
        const ProjectFileContent c = parse_project_file(in.rest());
        // Even unusable bytes must leave at least one system in the content, and the status Loaded
        // promises two or more.
        check(!c.systems.empty());
        check(c.status != ProjectLoadStatus::Loaded || c.systems.size() >= 2);
        break;
    }
    case StudioReader::Catalogue: {
        const QString path = file_of(QStringLiteral("catalogue.ini"), in);
        for (const CatalogueDevice& d : read_device_list(path))
            (void)d;
        // The same file serves all the catalogue readers. The last argument of port_entries stays
        // within 0 to 3, so n = 6 asks for 2.
        read_ports(path, n);
        read_capabilities(path, n);
        port_entries(path, n, n % 4);
        has_eib_port(path, n);
        break;
    }
    case StudioReader::Irc: {
        const QString path = file_of(QStringLiteral("x.irc"), in);
        const Result<IrcFileContent> load = IR_IRCDatei_laden(path, n);
        // A successful load gives n + 1 rows however few the file holds, so n = 3 means four. The
        // overload below fills a vector sized by the caller and must not resize it, even for n = 0
        // with its single row.
        check(!load || int(load->rows.size()) == n + 1);
        std::vector<Port_Zeile> rows(size_t(n + 1));
        (void)IR_IRCDatei_laden(path, rows);
        check(int(rows.size()) == n + 1);
        Portdatei_Name_lesen(path, QStringLiteral("IRC_"));
        break;
    }
    case StudioReader::Rsc: {
        // The first load below gets n % 16 * 8, worked out from left to right: a multiple of 8
        // from 0 to 120. For n = 18 that is 2 * 8 = 16, while the last argument stays 18.
        const QString path = file_of(QStringLiteral("x.rsc"), in);
        (void)RS_RSCDatei_laden(path, n % 16 * 8, n);
        (void)RSC_Sendedatei_laden(path);
        Portdatei_Name_lesen(path, QStringLiteral("RSC_"));
        // The copy of a library into a port file, capped at n rows: the header with the count
        // of the rows taken, then those rows; it loads as an RS-232 file again.
        const QString port = QDir(scratch_dir()).filePath(QStringLiteral("12_1.OUT"));
        // The port file may remain from an earlier input. Without this removal the check that a
        // refused copy leaves no file could fail on that old one.
        QFile::remove(port);
        if (RS_RSCDatei_begrenzt_kopieren(path, port, n).ok()) {
            // The wide limit of 32767 makes sure that a short result comes from the copy's own cap
            // and not from this load. With n = 2 the copy may hold at most three records: the
            // header and two rows.
            const auto copy = RS_RSCDatei_laden(port, 0, 32767);
            check(copy && copy->Datensatzanzahl <= n && record_count(port, kPortRecordSize) == copy->Datensatzanzahl + 1);
        } else {
            check(!QFileInfo::exists(port));
        }
        break;
    }
    case StudioReader::Rin: {
        const QString path = file_of(QStringLiteral("x.rin"), in);
        const Result<RinFileContent> load = RIN_Datei_laden(path, n);
        // Here n is an upper limit, unlike the IR load, which fills up to a fixed number of rows.
        check(!load || int(load->rows.size()) <= n);
        Portdatei_Name_lesen(path, QStringLiteral("RIN_"));
        if (load) {
            // What loads saves again (the named rows) and loads back as many rows.
            int written = 0;
            // Rows without a name are not written, so the count to compare with is `written` and
            // not the number of rows first loaded.
            const QByteArray again = rin_file_bytes(load->texts, load->rows, &written);
            const auto back = RIN_Datei_laden(fuzz::scratch_file(QStringLiteral("again.rin"), again), 32767);
            check(back && int(back->rows.size()) == written);
        }
        break;
    }
    case StudioReader::Macro: {
        const QString path = file_of(QStringLiteral("1_1.mac"), in);
        (void)read_macro_file(path);
        (void)MAC_Datei_laden(path);
        break;
    }
    case StudioReader::Email: {
        const QString path = file_of(QStringLiteral("1_1.cml"), in);
        // The check the lists make agrees with the reader.
        check(email_file_valid(path) == read_email_file(path).ok());
        (void)read_email_name(path);
        (void)EML_Datei_laden(path, EmailFileContent{});
        break;
    }
    case StudioReader::PortFile: {
        // The file name and the reader's argument both use n % 10, so the reader finds the file: n
        // = 23 writes 12_3.OUT and asks for 3.
        const QString folder = folder_with(QStringLiteral("12_%1.OUT").arg(n % 10), in);
        read_port_file(folder, QStringLiteral("12_"), n % 10);
        break;
    }
    case StudioReader::NamesInFolder: {
        // An odd n writes the variable file, an even one a macro file, but all the calls below run
        // either way. The variable list must therefore have its full length even when the folder
        // has no variable file.
        const QString folder = folder_with(n & 1 ? QStringLiteral("12_VARI.DAT") : QStringLiteral("12_3.mac"), in);
        check(variable_names(folder, QStringLiteral("12_")).size() == kVariableCount);
        scan_macro_files(folder, QStringLiteral("12_"));
        macro_entries(folder, QStringLiteral("12_"));
        break;
    }
    case StudioReader::EmailList: {
        const QString folder = folder_with(QStringLiteral("12_4.cml"), in);
        scan_email_files(folder, QStringLiteral("12_"));
        email_entries(folder, QStringLiteral("12_"));
        break;
    }
    case StudioReader::Fwq: {
        // One file goes to readers of different formats, so bytes shaped for one of them also test
        // how the others take foreign content.
        const QString path = file_of(QStringLiteral("x.fwq"), in);
        FWQ_Info info;
        FWQ_lesen(path, &info);
        read_fwq_folder(path, QStringLiteral("/opt/kvl"));
        read_recent_files(path);
        break;
    }
    case StudioReader::Relay: {
        const QString path = file_of(QStringLiteral("12_REL1.OUT"), in);
        const RelayNames before = read_relay_names(path, n);
        // The list has n names even if the file is short or of another kind; the write below
        // relies on that length.
        check(before.names.size() == n);
        // Written back over a relay file, the rows past the names stay as they were.
        if (before.kind == RelayFileKind::Relay) {
            const QByteArray old = file_bytes(path);
            check(write_relay_names(path, before.names, true).ok());
            const QByteArray now = file_bytes(path);
            // The header record and n name records come before this offset: for n = 4 it is five
            // records. If the old file ends earlier, mid() gives nothing, and the new file may not
            // reach past the offset either.
            const qsizetype names = qsizetype(n + 1) * kPortRecordSize;
            check(read_relay_names(path, n).names == before.names);
            check(now.mid(names) == old.mid(names));
        }
        break;
    }
    case StudioReader::VariableFile: {
        const QString path = file_of(QStringLiteral("12_VARI.DAT"), in);
        read_variable_names(path);
        if (const auto names = VARI_Datei_laden(path, n))
            check(names->size() == n);
        check(variable_names_for_editor(path, n).size() == n);
        // Naming variable n keeps every other name, and the bytes behind the last whole record.
        if (n >= 1) {
            // Bytes and names are taken before the write, as the checks compare against them. Take
            // a file of two whole records and five more bytes. For n = 2 those five bytes must
            // survive. For n = 3 the expected list is padded to three names, and the tail isn't
            // compared because the new record takes its place.
            const QByteArray old = file_bytes(path);
            QStringList names = read_variable_names(path);
            const qsizetype whole = names.size() * qsizetype(VARI_Satz::kSize);
            if (VARI_Name_setzen(path, n, n, QStringLiteral("Neu")).ok()) {
                while (names.size() < n)
                    names << QString();
                names[n - 1] = QStringLiteral("Neu");
                check(read_variable_names(path) == names);
                if (whole >= qsizetype(n) * VARI_Satz::kSize)
                    check(file_bytes(path).mid(whole) == old.mid(whole));
            }
        }
        break;
    }
    case StudioReader::InputEvents: {
        const QString path = file_of(QStringLiteral("12_INPUT.mac"), in);
        // Both loads use the same rows, so the second one meets what the first left there. Neither
        // may change the number of rows.
        EventRows rows(n);
        IMAC_Datei_laden(path, rows);
        FMAC_Datei_laden(path, rows);
        check(rows.count() == n);
        break;
    }
    case StudioReader::Eib: {
        const QString path = file_of(QStringLiteral("12_1.out"), in);
        const Result<EibFileContent> load = EIB_Datei_laden(path);
        check(!load || load->rows.size() <= 250);
        // A failed load yields empty content here, so the loop simply runs zero times.
        for (const EibRow& row : load.value_or(EibFileContent{}).rows)
            eib_record_from_row(row);
        Portdatei_Name_lesen(path, QStringLiteral("EIB_"));
        break;
    }
    }
}

int run_studio_readers(std::span<const StudioReader> readers, const uint8_t* data, size_t size)
{
    init_qt();
    // `readers` must not be empty, since its size is the divisor below. With kMacroReaders a first
    // byte of 4 gives 4 % 3 = 1, NamesInFolder, and a second byte of 5 is odd and picks the
    // variable file. A target with one reader would take that 4 as `n`, so its seeds don't suit a
    // target with several.
    Input in(data, size);
    // One reader takes no choosing byte.
    const StudioReader reader = readers.size() == 1 ? readers[0] : readers[in.byte() % readers.size()];
    const int n = in.byte();
    read_studio_file(reader, n, in);
    return 0;
}

} // namespace kvl::fuzz

// Writes the seed corpora of the fuzz targets from the programs' own writers and the files
// of data/. Run it after a reader's format changes, then commit what changed:
//   cmake --build build --target kvl_fuzz_make_seeds && build/fuzz/kvl_fuzz_make_seeds fuzz/corpus
#include "common/records.h"
#include "studio/code_libraries/port_file.h"
#include "studio/code_libraries/tests/ir_import_files.h"
#include "studio/core/project_file.h"
#include "studio/events/email_file.h"
#include "studio/events/input_events.h"
#include "studio/events/macro_file.h"
#include "studio/events/relay_file.h"
#include "studio/events/variable_file.h"
#include "studio/response_eib/eib_file.h"
#include "studio/response_eib/rin_file.h"
#include "designer/core/panel_records.h"
#include "transfer/ftp_reply.h"
#include "designer/link/watch_table.h"
#include "fuzz/studio_readers.h"
#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <initializer_list>
#include <cstdio>
#include <limits>

using namespace kvl;
using namespace kvl::test;
using R = kvl::fuzz::StudioReader;

namespace {

QString out_root;
QTemporaryDir* scratch = nullptr;

void seed(const char* target, const char* name, const QByteArray& bytes)
{
    const QString folder = QDir(out_root).filePath(QString::fromLatin1(target));
    QDir().mkpath(folder);
    QFile f(QDir(folder).filePath(QString::fromLatin1(name)));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s/%s\n", target, name);
        std::exit(1);
    }
}

// A studio reader's seed, for studio_files and each record target that runs the reader.
void studio_seed(fuzz::StudioReader reader, int n, const char* name, const QByteArray& file)
{
    for (const fuzz::StudioTarget& t : fuzz::kStudioTargets) {
        const auto at = std::find(t.readers.begin(), t.readers.end(), reader);
        if (at == t.readers.end())
            continue;
        const QByteArray choice = t.readers.size() == 1 ? QByteArray() : QByteArray(1, char(at - t.readers.begin()));
        seed(t.name, name, choice + char(n) + file);
    }
}

QByteArray sel(int selector, int n = -1)
{
    QByteArray b(1, char(selector));
    if (n >= 0)
        b.append(char(n));
    return b;
}

// A literal with its NULs (a plain "a\0b" would end at the first one).
template <size_t N>
QByteArray lit(const char (&s)[N])
{
    return QByteArray(s, qsizetype(N - 1));
}

// Pieces as the collectors' targets read them: each after a byte of its length (below 240).
QByteArray pieces(std::initializer_list<QByteArray> list)
{
    QByteArray b;
    for (const QByteArray& piece : list) {
        if (piece.size() >= 240)
            std::exit(1);
        b += char(piece.size()) + piece;
    }
    return b;
}

QByteArray le16(int v)
{
    QByteArray b;
    append_le16(b, v);
    return b;
}

QByteArray chunk(const QByteArray& bytes)
{
    return le16(int(bytes.size())) + bytes;
}

// Received bytes for the designer link: pieces of up to 40 bytes, each after its length - 1.
QByteArray link_chunks(const QByteArray& bytes)
{
    QByteArray b;
    for (qsizetype at = 0; at < bytes.size(); at += 40) {
        const QByteArray piece = bytes.mid(at, 40);
        b += char(piece.size() - 1) + piece;
    }
    return b;
}

// An entry of a received folder as fuzz::folder_entries reads it.
QByteArray entry(fuzz::EntryKind kind, const char* name, const QByteArray& bytes)
{
    const int byte = kind == fuzz::EntryKind::FolderLink ? 0x80 | int(fuzz::EntryKind::Folder) : int(kind);
    return char(byte) + QByteArray(name) + '\0' + chunk(bytes);
}

QByteArray file_bytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        std::exit(1);
    }
    return f.readAll();
}

QString temp(const char* name)
{
    return QDir(scratch->path()).filePath(QString::fromLatin1(name));
}

QByteArray project_file()
{
    PROJEKT_Kopfsatz head;
    head.Name = QStringLiteral("Demo House");
    head.Kennung = QStringLiteral("KVL_");
    QList<QByteArray> records{head.write()};
    for (const int dev : {12, 7, 20}) {
        SYS_Datensatz s;
        s.Name = QStringLiteral("System %1").arg(dev);
        s.DevNr = qint16(dev);
        s.Geloescht = dev == 7 ? 1 : 0;
        records.append(s.write());
    }
    QByteArray b;
    for (const QByteArray& r : records)
        b += r.leftJustified(SYS_Datensatz::kSize, '\0', true);
    return b;
}

QByteArray macro_file()
{
    MAC_Header h;
    h.Name = QStringLiteral("Evening");
    h.Kennung = QStringLiteral("MAC_");
    if (!write_macro_file(temp("m.mac"), h,
                          {MAC_Zeile::make(QStringLiteral("light"), QStringLiteral("SETVAR [12] VAR=1 VAL=5~")),
                           MAC_Zeile::make(QStringLiteral("wait"), QStringLiteral("WAIT 2 [20] GETVAR [20] VAR=1~"))}))
        std::exit(1);
    return file_bytes(temp("m.mac"));
}

QByteArray email_file()
{
    EmailFileContent m;
    m.name = QStringLiteral("Alarm");
    m.server = QStringLiteral("mail.example.org");
    m.sender = m.from = QStringLiteral("house@example.org");
    m.recipient = m.to = QStringLiteral("me@example.org");
    m.subject = QStringLiteral("Alarm");
    m.date = QStringLiteral("10.03.2024");
    m.login = true;
    m.user = QStringLiteral("house");
    m.password = QStringLiteral("secret");
    m.text = QString(300, QLatin1Char('x'));
    if (!write_email_file(temp("e.cml"), m))
        std::exit(1);
    return file_bytes(temp("e.cml"));
}

PortHeaderTexts texts()
{
    PortHeaderTexts t;
    t.Hersteller = QStringLiteral("Acme");
    t.Fernbedienung = QStringLiteral("RC 9");
    t.Modell = QStringLiteral("TV 5");
    t.Infotext = QStringLiteral("Info");
    t.Kategorie = QStringLiteral("TV");
    return t;
}

QByteArray irc_file()
{
    std::vector<Port_Zeile> rows(4);
    rows[1] = Port_Zeile::filled(QStringLiteral("Power"), QByteArray::fromHex("0a2601020304050607"));
    rows[2] = Port_Zeile::filled(QStringLiteral("Mute"), QByteArray::fromHex("0b26010203"));
    rows[1].Datenlaenge = 9;
    rows[2].Datenlaenge = 5;
    if (!IR_IRCDatei_speichern(temp("x.irc"), texts(), QStringLiteral("IRC"), rows).ok())
        std::exit(1);
    return file_bytes(temp("x.irc"));
}

QByteArray rsc_file()
{
    std::vector<Port_Zeile> rows(3);
    rows[1] = Port_Zeile::filled(QStringLiteral("On"), QByteArray("PWR ON\r"));
    rows[2] = Port_Zeile::filled(QStringLiteral("Off"), QByteArray("PWR OFF\r"));
    rows[1].Datenlaenge = 7;
    rows[2].Datenlaenge = 8;
    if (!RS_RSCDatei_speichern(temp("x.rsc"), texts(), RsParameter{}, rows).ok())
        std::exit(1);
    return file_bytes(temp("x.rsc"));
}

QByteArray rin_file()
{
    std::vector<RinRow> rows(2);
    rows[0][1] = QStringLiteral("Volume");
    rows[0][2] = QStringLiteral("564F4C");
    rows[1][1] = QStringLiteral("Power");
    rows[1][2] = QStringLiteral("50");
    return rin_file_bytes(texts(), rows);
}

// An EIB table of two rows: a light, and with `both` a blind (else the second row is empty).
QByteArray eib_table_file(bool both)
{
    EibHeaderTexts eib;
    eib.name = QStringLiteral("House");
    eib.phys = QStringLiteral("1.1.1");
    std::vector<EibRow> rows(2);
    rows[0][1] = QStringLiteral("Light");
    rows[0][4] = QStringLiteral("2305");
    rows[0][5] = QStringLiteral("1");
    if (both) {
        rows[1][1] = QStringLiteral("Blind");
        rows[1][4] = QStringLiteral("2306");
        rows[1][5] = QStringLiteral("2");
    }
    if (!EIB_Datei_speichern(temp("table.out"), eib, rows).ok())
        std::exit(1);
    return file_bytes(temp("table.out"));
}

QByteArray language_file()
{
    auto rec = [](const QByteArray& t) { return t.leftJustified(81, ' ', true) + "\r\n"; };
    return rec("ID=KVLLANGUAGE REF=KORVEX V=1.00.000 LNG=EN") + rec("File") + rec("Edit") + rec("") + rec("Close");
}

// A panel project whose last page addresses, from its last slots, the last whole button and
// slider records and the ones past them (cut records stand there); the page file ends in a cut
// record. The start page as given; with `full`, the popup holds the most elements a page may
// (the exports write every one: slow, so only for the targets that count them).
struct PanelSeed {
    QByteArray project, pages, buttons, sliders;
};
PanelSeed last_elements(qint32 start_page, bool full)
{
    PROJEKT_Typ p;
    p.Name = QStringLiteral("Grenzen");
    p.Tag = QStringLiteral("RVP_");
    p.DevNr = 12;
    p.ServerIP = QStringLiteral("192.168.1.5");
    p.ServerPort = 8010;
    p.PageWidth = 800;
    p.PageHeight = 600;
    p.StartPage = start_page;
    p.blank_reserve();
    SEITE_Typ first = SEITE_Typ::created(1, QStringLiteral("PA"), QStringLiteral("Start"), 0, 0, 9000, 12000, 255);
    first.Slots[0] = {QStringLiteral("BU"), 1};
    SEITE_Typ popup = SEITE_Typ::created(2, QStringLiteral("PP"), QStringLiteral("Voll"), 0, 0, 3000, 4000, 0);
    for (int k = 0; k < (full ? SEITE_Typ::kMaxElements : 3); ++k)
        popup.Slots[size_t(k)] = {QStringLiteral("BU"), 1 + k % 3};
    SEITE_Typ last = SEITE_Typ::created(3, QStringLiteral("PA"), QStringLiteral("Letzte"), 0, 0, 9000, 12000, 0xC0C0C0);
    last.Slots[0] = {QStringLiteral("BU"), 1};
    last.Slots[SEITE_Typ::kSlots - 4] = {QStringLiteral("LE"), 3};
    last.Slots[SEITE_Typ::kSlots - 3] = {QStringLiteral("LE"), 2};
    last.Slots[SEITE_Typ::kSlots - 2] = {QStringLiteral("BU"), 3};
    last.Slots[SEITE_Typ::kSlots - 1] = {QStringLiteral("BU"), 4};
    PanelSeed seed;
    seed.project = p.write();
    seed.pages = first.write() + popup.write() + last.write() +
                 SEITE_Typ::created(4, QStringLiteral("PA"), QStringLiteral("Teil"), 0, 0, 900, 1200, 0).write().left(100);
    for (int i = 1; i <= 4; ++i) {
        TASTE_Typ b = TASTE_Typ::created(qint16(i), 3, QStringLiteral("Taste %1").arg(i), float(300 * i), 300);
        seed.buttons += i < 4 ? b.write() : b.write().left(300);
    }
    for (int i = 1; i <= 3; ++i) {
        REGLER_Typ r = REGLER_Typ::created(qint16(i), 3, QStringLiteral("H"), QStringLiteral("Regler %1").arg(i), float(600 * i), 300);
        seed.sliders += i < 3 ? r.write() : r.write().left(1000);
    }
    return seed;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: kvl_fuzz_make_seeds <corpus folder>\n");
        return 2;
    }
    out_root = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir dir;
    scratch = &dir;
    const QString data = QStringLiteral(KVL_SOURCE_DIR "/data/");
    const QByteArray default_ini = file_bytes(data + QStringLiteral("Default.INI"));
    const QByteArray catalogue = file_bytes(data + QStringLiteral("KVL_Geraete.INI"));
    const QByteArray project = project_file();

    // common readers
    seed("common_readers", "records", sel(0) + lit("\x08\x31\x22\x13\x0c\x45\x1e\x07") + '\0' + project.left(200));
    seed("common_readers", "ini_default", sel(1) + lit("Schnittstelle\0Comport\0COM3\0") + default_ini);
    seed("common_readers", "ini_quotes", sel(1) + lit("A\0b\0\"quoted\" value\0[A]\r\nb = 'x'\r\n; note\r\n[B]\r\nb=2\r\n"));
    seed("common_readers", "language", sel(2) + le16(2) + char(0) + language_file());
    seed("common_readers", "language_path", sel(2) + le16(2) + char(1) + language_file());
    seed("common_readers", "texts", sel(3) + QByteArray("C:\\Projekte\\Haus 1\\12_1.MAC \x80\x9f\xe4 414243"));
    seed("common_readers", "framing", sel(4) + lit("\x02\x04\x05LINE1\x0a\x08~PART~\x0aTWO\r\n\x01"));
    seed("common_readers", "bmp", sel(5) + file_bytes(data + QStringLiteral("Geraetebilder/KVLC1.bmp")).left(4096));
    seed("common_readers", "gif", sel(5) + lit("GIF89a\x40\x01\xf0\x00\x80\x00\x00"));
    seed("common_readers", "ico", sel(5) + lit("\0\0\1\0\1\0\x20\x20\0\0\1\0\x20\0"));

    // studio files
    studio_seed(R::Project, 0, "project", project);
    studio_seed(R::Catalogue, 1, "catalogue", catalogue);
    studio_seed(R::Irc, 5, "irc", irc_file());
    studio_seed(R::Rsc, 5, "rsc", rsc_file());
    studio_seed(R::Rsc, 1, "rsc_capped", rsc_file()); // the copy takes one of the two rows
    studio_seed(R::Rin, 10, "rin", rin_file());
    studio_seed(R::Macro, 0, "macro", macro_file());
    studio_seed(R::Email, 0, "email", email_file());
    studio_seed(R::PortFile, 1, "port_file", irc_file());
    QByteArray vari;
    for (int i = 1; i <= 512; ++i)
        vari += QByteArray("Var ").append(QByteArray::number(i)).leftJustified(60, ' ');
    studio_seed(R::NamesInFolder, 1, "variables", vari);
    studio_seed(R::NamesInFolder, 0, "macro_list", macro_file());
    studio_seed(R::EmailList, 0, "email_list", email_file());
    studio_seed(R::Fwq, 0, "fwq", "[INFOS]\r\nKENNUNG=Kavelo-Firmware-File\r\nFILE_NAME=fw.bin\r\nDEST_NAME=/fw.bin\r\n"
                                             "DESCRIPTION=Test\r\n[PROG_SUB_PATH]\r\nFWQ=<App_Path>\\Firmware\r\n"
                                             "[RecentFiles]\r\nFile1=C:\\a.KVL\r\n");

    if (!write_relay_names(temp("rel.out"), {QStringLiteral("Door"), QStringLiteral("Gate")}, false))
        std::exit(1);
    studio_seed(R::Relay, 4, "relay", file_bytes(temp("rel.out")));
    studio_seed(R::Relay, 1, "relay_tail", file_bytes(temp("rel.out"))); // the second row stays behind the first
    studio_seed(R::VariableFile, 3, "variable_file", vari.left(3 * 60));
    studio_seed(R::VariableFile, 2, "variable_tail", vari.left(5 * 60));
    EventRows rows(16);
    rows.set_line(1, QStringLiteral("SETVAR [12] VAR=1 VAL=1"));
    rows.set_line(9, QStringLiteral("MACRO [12] 1"));
    if (!IMAC_Datei_speichern(temp("12_INPUT.mac"), rows))
        std::exit(1);
    studio_seed(R::InputEvents, 16, "input_events", file_bytes(temp("12_INPUT.mac")));

    EibHeaderTexts eib;
    eib.name = QStringLiteral("House");
    eib.revision = QStringLiteral("1");
    eib.phys = QStringLiteral("1.1.1");
    std::vector<EibRow> eib_rows(2);
    eib_rows[0] = eib_row_from_record(EIB_Zeile{});
    if (!EIB_Datei_speichern(temp("12_1.out"), eib, eib_rows).ok())
        std::exit(1);
    studio_seed(R::Eib, 0, "eib", file_bytes(temp("12_1.out")));

    // imports
    const QByteArray amx = amx_file("Acme", "RC 9", "TV 5", "Info",
                                    {amx_code({"Power", 1, 25, 4, amx_example_values()}),
                                     amx_code({"Mute", 2, 25, 255, amx_example_values()})});
    seed("imports", "amx", sel(0, 10) + char(3) + amx);
    CrestronBlock block;
    block.timings = {100, 200, 300};
    block.index = lit("\x01\x02\x01\x02");
    seed("imports", "crestron", sel(1, 10) + char(3) + crestron_file({"Power", "Mute"}, {crestron_block(block)}));
    seed("imports", "ccf", sel(2, 7) + char(56) + lit("Power\0"
                                                      "4\0") +
                               "0000 006D 0000 0022 0157 00AC 0015 0016 0015 0041 0015 0016 0015 05ED");
    seed("imports", "rs_txt", sel(3, 0) + "Hersteller\tAcme\r\nModell\tTV 5\r\nPower On\t50 57 52 0D\r\nOff\t4F46460D\r\n");
    seed("imports", "rs_csv", sel(4, 2) + "Acme;RC;TV 5;RS;TV\r\nPower;50 57 52;\r\nMute;4d;\r\nVol;56,4f;\r\n");

    // device link answers
    seed("device_link", "answer", sel(0, 12) + char(1) + pieces({"[12] VAR=1 VAL=5\r\n", "[12] OK\r\n"}));
    seed("device_link", "response",
         sel(1, 12) + char(1) + pieces({"BIDIMONITOR=ON\r\n", "[12:1] BIDI-RESPONSE=VOL50!!!\r\n"}));
    seed("device_link", "learn", sel(2, 12) + char(3) + lit("\x08LEARN 1\n\xff"
                                                                   "0123456789"));
    seed("device_link", "rules", sel(8, 12) + char(1) + "[12:1] BIDI-RESPONSE=\x06!!!\r\n");
    seed("device_link", "radio", sel(0, 12) + char(0) + pieces({"RFCODE=ON\r\n", "[12] RFBUTTONCODE=37\r\n"}));
    seed("device_link", "version", sel(8, 3) + char(0) + "[3] Version=KVLC1 S2.10.4 HALLO BACK OK\r\n");

    // FTP
    seed("ftp", "replies", sel(0) + pieces({"220-Welcome\r\n220 ready\r\n331 pw\r\n",
                                              "227 Entering Passive Mode (127,0,0,1,200,10)\r\n", "257 \"/a\"\"b\"\r\n"}));
    seed("ftp", "pasv", sel(1) + "227 Entering Passive Mode (192,168,1,5,19,137).");
    seed("ftp", "listing", sel(2) + lit("12_*\0") + "total 3\r\n-rw-r--r--   1 kvl      kvl          1234 Jan 05 12:30 12_VARI.DAT\r\n"
                                                    "drwxr-xr-x 2 u g 4096 Mar 01 10:00 my folder\r\n"
                                                    "drwxr-xr-x 2 u g 4096 Mar 01 10:00 ..\r\n"
                                                    "-rw-r--r-- 1 u g 3 Jan 01 00:00 ../../x\n"
                                                    "-rw-r--r-- 1 u g 40 Jan 05 12:30 last.htm");

    // designer files
    PROJEKT_Typ p;
    p.Name = QStringLiteral("Panel");
    p.Tag = QStringLiteral("RVP_");
    p.StudioRef = QStringLiteral("/p/Demo.KVL");
    p.PageWidth = 800;
    p.PageHeight = 600;
    p.blank_reserve();
    seed("designer_files", "project_record", sel(0) + p.write());
    SEITE_Typ page;
    page.ID = 1;
    page.Name = QStringLiteral("Start");
    TASTE_Typ button;
    button.ID = 1;
    button.PageID = 1;
    button.Name = QStringLiteral("On");
    REGLER_Typ slider;
    slider.ID = 1;
    slider.PageID = 1;
    seed("designer_files", "elements", sel(1) + le16(1) + chunk(page.write()) + chunk(button.write()) + slider.write());
    {
        // Pressed buttons and moved sliders, which the reset puts back.
        TASTE_Typ on = button;
        on.State = 1;
        TASTE_Typ second = button;
        second.ID = 2;
        REGLER_Typ moved = slider;
        moved.Value = 12;
        seed("designer_files", "elements_operated",
             sel(1) + le16(2) + chunk(page.write()) + chunk(on.write() + second.write()) + moved.write() + moved.write());
        // An element's picture copied: a file, and a link where the copy's name is taken by a FIFO.
        seed("designer_files", "picture_copy", sel(6) + entry(fuzz::EntryKind::File, "B_1_0.BMP", "BM picture") +
                                                   entry(fuzz::EntryKind::File, "b_9_0.bmp", "old"));
        seed("designer_files", "picture_copy_link", sel(6) + entry(fuzz::EntryKind::Link, "b_1_0.bmp", "BM outside") +
                                                        entry(fuzz::EntryKind::Fifo, "B_9_0.bmp", {}));
    }
    seed("designer_files", "studio_reference", sel(2) + project);
    // the designer link: mode (bit 0 send flag, bit 1 simulation), device, dragged slider, open windows
    seed("designer_files", "link_simulation",
         sel(4, 3) + le16(128) + le16(0) + lit("ePA1 ePP2 sPP2 sPA3\0") +
             link_chunks("SEND_COMMAND[128]PAGE=3~S_C[128]PPON=2\r\nS_C[32100]PAGE_VV=5 DEV=12\r\n"
                         "[12] VAR=5 VALUE=3\r\nSEND_COMMAND[128]LEVEL=2VAL=50~S_C[128]LEVEL=3VAL_VV=7~"
                         "S_C[128]BUTT_ON=4~S_C[128]BUTT_OFF_VV=9~S_C[128]PPOFF=2~S_C[128]PPALLOFF~"
                         "HALLO[128](3:4)\r\nSHOWSYSTEM[128]\r\nREBOOT[128]\r\nSCANSYS\r\nPROGEND[128]\r\n"
                         "MSG_[0](0:0)'FIND_SYSTEM[12]..IP=1.2.3.4/ID=X$2\r\n\r\n"));
    seed("designer_files", "link_designer",
         sel(4, 0) + le16(128) + le16(0) + lit("ePA1\0") +
             link_chunks("HALLO[32500](7:9)\r\nshow system [32500]\r\nSHOWIPCONNECT[32500]\r\nreboot[32500]~"
                         "HALLO[32500](99999:1)\r\nSCANSYS\r\n   [12] VAR=1 VALUE=99999999999999999999999\r\n"));
    {
        const QString wdt = temp("seed.WDT");
        if (!WatchdogTabelle_speichern(wdt, {{"Wohnzimmer", "12", "Licht", "5", ""}, {"", "", "", "", ""}, {"Keller", "-3", "Pumpe", "40000", ""}})) {
            std::fprintf(stderr, "cannot write the watch table seed\n");
            return 1;
        }
        seed("designer_files", "watch_table", sel(5) + file_bytes(wdt));
    }
    seed("designer_files", "settings", sel(3) + lit("P_Ref=\"/p/Demo.KVL\"\0[ED]\r\nED_Top=100\r\nED_Height=-5\r\n\0") + char(0) + default_ini);
    seed("designer_files", "settings_first_start", sel(3) + lit("\0\0") + char(1) + default_ini);

    // panel exports: mode (bit 0 a page picture, bit 1 one ratio for both axes, bit 2 the XML check,
    // bit 3 landscape), the four record files, the ratios, the name fields
    {
        PROJEKT_Typ ep = p;
        ep.StartPage = 1;
        ep.DevNr = 12;
        ep.ServerIP = QStringLiteral("192.168.1.5");
        ep.ServerPort = 8010;
        ep.StartCommand = QStringLiteral("PAGE=1 \"<&>\"");
        SEITE_Typ start = SEITE_Typ::created(1, QStringLiteral("PA"), QStringLiteral("Start & <Home>"), 0, 0, 9000, 12000, 255);
        start.Slots[0] = {QStringLiteral("BU"), 1};
        start.Slots[1] = {QStringLiteral("LE"), 1};
        start.Slots[2] = {QStringLiteral("BU"), 7}; // no such button
        const SEITE_Typ popup = SEITE_Typ::created(2, QStringLiteral("PP"), QStringLiteral("Popup\tone"), 0, 0, 3000, 4000, 0);
        TASTE_Typ eb = TASTE_Typ::created(1, 1, QStringLiteral("Licht\r\nan"), 1500, 1515);
        eb.Command = {QStringLiteral("SETVAR [12] VAR=1 VAL=0"), QStringLiteral("SETVAR [12] VAR=1 VAL=1")};
        REGLER_Typ es = slider;
        es.Top = 4500;
        es.Left = 300;
        es.Height = 600;
        es.Width = 3000;
        es.Orientation = QStringLiteral("H");
        const QByteArray pages = start.write() + popup.write();
        const QByteArray names = lit("Haus 1\0Kopie\0" "12\0" "8010\0");
        seed("panel_exports", "project", sel(7) + chunk(ep.write()) + chunk(pages) + chunk(eb.write()) + chunk(es.write()) +
                                             char(0) + names);
        // Size fields: 1024 typed over the start page's 800 pixels, the other axis as typed.
        seed("panel_exports", "size_fields", sel(4) + chunk(ep.write()) + chunk(pages) + chunk(eb.write()) + chunk(es.write()) +
                                                 char(193) + le16(1024) + char(192) + le16(3) + names);
        // Extreme values: geometry far beyond any panel, tiny and huge ratios.
        SEITE_Typ far_page = start;
        far_page.Top = 1e30f;
        far_page.Width = -3e38f;
        TASTE_Typ far_button = eb;
        far_button.Left = 1.5e19f;
        far_button.Height = -1e20f;
        REGLER_Typ far_slider = es;
        far_slider.Top = 3.4e38f;
        seed("panel_exports", "extremes", sel(4) + chunk(ep.write()) + chunk(far_page.write() + popup.write()) +
                                              chunk(far_button.write()) + chunk(far_slider.write()) + char(10) + char(9) + names);
        seed("panel_exports", "ratios", sel(6) + chunk(ep.write()) + chunk(pages) + chunk(eb.write()) + chunk(es.write()) +
                                            char(12) + names);
        // Damaged files: a short project record, a page file cut inside its second record.
        seed("panel_exports", "cut", sel(5) + chunk(ep.write().left(300)) + chunk(pages.left(SEITE_Typ::kSize + 20)) +
                                         chunk(QByteArray()) + chunk(es.write().left(100)) + char(1) + names);
        // The last page's last slots: the last button and slider and the ones past them; the start
        // page the last one, or the one past it.
        for (const qint32 start : {3, 4}) {
            const PanelSeed edge = last_elements(start, false);
            seed("panel_exports", start == 3 ? "last_elements" : "start_page_past",
                 sel(start == 3 ? 7 : 5) + chunk(edge.project) + chunk(edge.pages) + chunk(edge.buttons) +
                     chunk(edge.sliders) + char(0) + (start == 3 ? QByteArray() : QByteArray(1, '\0')) + names);
        }
    }

    // export run: mode (bit 0 the HTTP folder, bit 1 overwrite, bits 2-3 the destination: the project
    // folder, a filled folder, a file, a link; bit 4 no applet folder, bit 5 a typed start page,
    // bit 6 the upload, bit 7 one ratio), the four record files, the pictures (count, then kind
    // and size or bytes), the ratios, the fields, then the upload's cancel tick, listing and replies
    {
        auto reply = [](const QByteArray& text, int flags = 0) { return QByteArray(1, char(flags)) + text + '\0'; };
        const QByteArray pasv = reply("200 binary\r\n") + reply("227 Entering Passive Mode (%P).\r\n");
        const QByteArray login = reply("220 ready\r\n") + reply("331 password\r\n") + reply("230 in\r\n") + reply("200 binary\r\n");
        auto session = [&](int files) {
            QByteArray b = login + reply("257 \"/HTTP\" made\r\n") + reply("250 in HTTP\r\n");
            for (int i = 0; i < files; ++i)
                b += pasv + reply("150 go\r\n") + reply("226 stored\r\n");
            return b + pasv + reply("150 here\r\n") + reply("226 done\r\n", 1) + reply("221 bye\r\n");
        };
        const QByteArray fields = lit("Haus 1\0" "12\0" "192.168.1.5\0" "8010\0");
        const QByteArray listing = chunk("-rw-r--r-- 1 u g 40 Jan 05 12:30 index.htm\r\n");
        auto picture = [](int kind, int w, int h) { return char(kind) + le16(w) + le16(h); };
        const PanelSeed last = last_elements(3, false);
        const QByteArray files = chunk(last.project) + chunk(last.pages) + chunk(last.buttons) + chunk(last.sliders);
        // Into HTTP below the project folder, then uploaded: start page, three pages, two pictures, the applet.
        seed("export_run", "upload", sel(0x43) + files + char(2) + picture(0, 40, 30) + picture(3, 20, 20) + char(0) +
                                         char(0) + fields + char(0) + listing + session(7));
        // The last page's, button's and slider's pictures and the one past the sliders; the first
        // picture scaled to the side limit, and one past it.
        const QByteArray edge_pictures = char(3) + picture(1, 100, 1) + picture(4, 8, 8) + picture(7, 3, 2);
        seed("export_run", "side_limit", sel(0x07) + files + edge_pictures + char(160) + char(0) + fields);
        seed("export_run", "side_past", sel(0x07) + files + edge_pictures + char(161) + char(0) + fields);
        // A typed start page over an earlier export; a file where the folder goes; a link to another folder.
        seed("export_run", "start_page", sel(0x25) + files + char(0) + char(0) + char(0) + lit("Start.htm\0") + fields);
        seed("export_run", "in_the_way", sel(0x0b) + files + char(0) + char(0) + char(0) + fields);
        seed("export_run", "link", sel(0x0e) + files + char(0) + char(0) + char(0) + fields);
        // The chosen folder reached through a link, with the HTTP folder below it: the folder is the user's.
        seed("export_run", "link_http", sel(0x0f) + files + char(0) + char(0) + char(0) + fields);
        // The upload cut short: the server says no to the folder's second file and closes.
        seed("export_run", "upload_refused", sel(0x42) + files + char(0) + char(0) + char(0) + fields + char(0) + listing +
                                                 login + reply("257 made\r\n") + reply("250 ok\r\n") + pasv +
                                                 reply("150 go\r\n") + reply("226 stored\r\n") + pasv + reply("553 no\r\n"));
    }

    // FTP session: mode (bit 0 the server cuts an upload short, bits 4.. upload size / 700),
    // the operations, what the data connection sends, then the replies (flags: 1 at once, 2 in pieces)
    {
        auto reply = [](const QByteArray& text, int flags = 0) { return QByteArray(1, char(flags)) + text + '\0'; };
        const QByteArray login = reply("220 stand-in ready\r\n") + reply("331 password\r\n") + reply("230 in\r\n") +
                                 reply("200 binary\r\n");
        const QByteArray pasv = reply("200 binary\r\n") + reply("227 Entering Passive Mode (%P).\r\n");
        const QByteArray listing = "-rw-r--r-- 1 u g 1234 Jan 05 12:30 12_VARI.DAT\r\ndrwxr-xr-x 2 u g 4096 Mar 01 10:00 sub\r\n";
        // list, pwd, download, upload, quit
        seed("ftp_session", "operations", sel(0x10) + lit("\x10\x01\x07\x06\x09\0") + chunk(listing) + login + pasv +
                                              reply("150 here\r\n") + reply("226 done\r\n", 1) + reply("257 \"/a\"\"b\"\r\n") +
                                              pasv + reply("150 here\r\n") + reply("226 done\r\n", 1) + pasv +
                                              reply("150 go\r\n") + reply("226 stored\r\n") + reply("221 bye\r\n"));
        // cwd, mkd, dele, rename (RNFR 350, RNTO 250), rmd; the names with CR or LF are refused
        seed("ftp_session", "names", sel(0) + lit("\x02\x23\x44\x05\x18\x25\0") + chunk({}) + login + reply("250 ok\r\n") +
                                         reply("257 made\r\n") + reply("250 deleted\r\n") + reply("350 go on\r\n") +
                                         reply("250 renamed\r\n") + reply("550 no\r\n"));
        // replies in pieces, multi-line, early and refused; a transfer the server breaks off; a cancel
        seed("ftp_session", "hostile", sel(0x20) + lit("\x07\x86\x10\x01\0") + chunk("abc") + reply("220-Welcome\r\n220 ready\r\n", 2) +
                                           reply("331 pw\r\n") + reply("230 in\r\n", 2) + reply("200 ok\r\n226 early\r\n") +
                                           reply("200 ok\r\n") + reply("227 Entering Passive Mode (1,2,3,4,5,6)\r\n") +
                                           reply("150 here\r\n") + reply("426 broken\r\n", 1) + reply("200 ok\r\n") +
                                           reply("227 x\r\n") + reply("257 no quote\r\n"));
        // an upload the server cuts short: it reads nothing, closes the data connection and confirms
        seed("ftp_session", "upload_cut", sel(0x41) + lit("\x06\0") + chunk({}) + login + pasv + reply("150 go\r\n") +
                                              reply("226 stored\r\n", 1));
    }

    // controller steps: the machine, its set-up (for the transfer: the file count, bit 2 a missing
    // file), then one byte per round (1 a raw answer up to NUL,
    // 2 a usual answer, 3 a button; the high bits choose)
    {
        auto rounds = [](std::initializer_list<int> pattern, int times) {
            QByteArray b;
            for (int i = 0; i < times; ++i)
                for (const int v : pattern)
                    b += char(v);
            return b;
        };
        seed("controller_steps", "firmware", sel(0) + lit("KVLC1\0" "2.10.5\0") + chunk(QByteArray(250, 'F')) + lit("12\0") +
                                                 rounds({0x00, 0x02}, 3) + rounds({0x22, 0x00}, 4) + rounds({0x00}, 2) +
                                                 char(0x03) + rounds({0x12, 0x00}, 40));
        seed("controller_steps", "transfer", sel(1, 2) + chunk(QByteArray(250, 'A')) + chunk(QByteArray(40, 'b')) + char(12) +
                                                 rounds({0x00, 0x02}, 4) + char(0x03) + rounds({0x0a, 0x12, 0x00}, 15));
        // The same with a file missing from the list after them: the transfer fails at it.
        seed("controller_steps", "transfer_missing", sel(1, 2 | 4) + chunk(QByteArray(250, 'A')) + chunk(QByteArray(40, 'b')) +
                                                         char(12) + rounds({0x00, 0x02}, 4) + char(0x03) +
                                                         rounds({0x0a, 0x12, 0x00}, 15));
        seed("controller_steps", "assistant", sel(2) + le16(12) + lit("192.168.1.9\0" "192.168.1.1\0") + char(1) + le16(23) +
                                                  rounds({0x00, 0x02}, 4) + char(0x03) + rounds({0x2a, 0x32, 0x1a, 0x00}, 20));
        seed("controller_steps", "ir_learning", sel(3) + chunk(lit("\x0e\x06\xff\xff\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a")) +
                                                    char(1) + char(2) + char(0) + char(0) + rounds({0x00, 0x0a, 0x00, 0x42, 0x00}, 10) +
                                                    char(0x0b));
        seed("controller_steps", "raw_answers", sel(1, 1) + chunk("x") + char(12) +
                                                    rounds({0x01}, 1) + lit("[12] HALLO BACK\r\n\0") + rounds({0x00, 0x01}, 1) +
                                                    lit("[12] O\0") + char(0x03) + rounds({0x01}, 1) + lit("O\r\n[12] O\r\n\0"));
    }

    // local sockets: 0 the control topic, 1 the single-instance line; then pieces (length byte,
    // bit 7 the piece 64 times)
    {
        auto piece = [](const QByteArray& b, bool repeated = false) { return QByteArray(1, char(b.size() | (repeated ? 128 : 0))) + b; };
        seed("local_sockets", "control", sel(0) + piece("CLICK=Info\nFILE=/tmp/A") + piece(".KVL\r\n") + piece("WINCOM=Show\n"));
        seed("local_sockets", "control_long", sel(0) + piece("CHECK=PROTOCOLON\n") + piece(QByteArray(127, 'x'), true) +
                                                  piece("WINCOM=PROGEND\nCLICK=Error\r\n") + piece("PATH=/p"));
        seed("local_sockets", "instance_raise", sel(1) + piece("ra") + piece("ise\n"));
        seed("local_sockets", "instance_second", sel(1) + piece(" second-start \n"));
        seed("local_sockets", "instance_long", sel(1) + piece(QByteArray(70, ' ') + "raise\n"));
    }

    // studio tables: the table (0 IR, 1 RS, 2 response, 3 EIB), the settings file, the port's row limit, the file
    {
        const QByteArray sizes = "[IR_PROG_OPTION]\r\nIRC_Array_Size=32767\r\n[RS_PROG_OPTION]\r\nRSC_Array_Size=-5\r\n"
                                 "RSC_Prog_Tabplus=30000\r\n[PROG_SUB_PATH]\r\nProjects=/\r\n";
        seed("studio_tables", "ir", sel(0) + default_ini + '\0' + le16(0) + irc_file());
        seed("studio_tables", "ir_sizes", sel(0) + sizes + '\0' + le16(0) + irc_file());
        seed("studio_tables", "rs", sel(1) + default_ini + '\0' + le16(20) + rsc_file());
        seed("studio_tables", "rs_sizes", sel(1) + sizes + '\0' + le16(-3) + rsc_file());
        seed("studio_tables", "rin", sel(2) + default_ini + '\0' + le16(10) + rin_file());
        seed("studio_tables", "eib", sel(3) + default_ini + '\0' + le16(0) + eib_table_file(false));
    }

    // virtual server
    seed("server_lines", "commands", sel(0) + lit("SETVAR [12] VAR=1 VAL=5\0GETVAR [12] VAR=1\0IF [12] VAR=1 VAL=5 {GETVAR [20] VAR=0}\0"
                                                  "WAIT 5 [12] SETVAL++ [12] VAR=1\0MACRO [12] 1\0SETCLOCK [12] CLOCK=09.30\0"
                                                  "SETTIMER [12] TIMER=1 VAL=20\0STARTTIMER [12] TIMER=1\0GETTIMER [12] TIMER=1\0SCANSYS"));
    seed("server_lines", "framed", sel(3) + lit("HALLO~GETDATE [12]\r\nSETDATE [12] DATE=1.1.2020~SHOWSYSTEM\n\0VARADD="));
    seed("server_project", "project", sel(1) + chunk(project) + chunk(macro_file()) + email_file());
    seed("server_project", "control", sel(0) + "FILE=/p/Demo.KVL");
    seed("server_project", "control_path", sel(2) + "PATH=/p/Demo");
    // One execute string per keyword and value (values in mixed case: they are compared upper-cased).
    const struct {
        const char* name;
        const char* text;
    } controls[] = {{"click_dde", "CLICK=DDE"}, {"click_error", "CLICK=error"}, {"click_info", "CLICK=Info"},
                    {"click_protocol", "CLICK=PROTOCOL"}, {"wincom_minimize", "WINCOM=MINIMIZE"},
                    {"wincom_normal", "WINCOM=normal"}, {"wincom_progend", "WINCOM=PROGEND"},
                    {"wincom_topmost", "WINCOM=TopMost"}, {"wincom_notopmost", "WINCOM=NOTOPMOST"},
                    {"wincom_show", "WINCOM=SHOW"}, {"check_protocolon", "CHECK=PROTOCOLON"},
                    {"check_protocoloff", "CHECK=protocoloff"}, {"click_other", "CLICK=Protocols"},
                    {"wincom_other", "WINCOM=Hide"}, {"check_other", "CHECK=ON"}, {"path_short", "PATH=C"},
                    {"file_alone", "FILE="}, {"lower_case", "click=INFO"}};
    for (const auto& c : controls)
        seed("server_project", c.name, sel(0) + c.text);
    // the server's TCP path: per socket read a head byte (0 the next client; bits 0-6 the
    // length, bit 7 repeated past the line limit), then how many receive ticks run
    {
        const auto read = [](const QByteArray& b, int ticks) { return char(b.size()) + b + char(ticks); };
        seed("server_tcp", "lines", read("SETVAR [12] VAR=1 VAL=5~", 2) + read("GETVAR [12] VAR=1\n", 1));
        // A line of 1025 "A" and its tail after two more reads, then the next client.
        seed("server_tcp", "long_line", QByteArray(1, char(0x81)) + "A" + char(0) + read("SETVAR", 0) +
                                            read(" [12] VAR=2 VAL=1~", 3) + char(0) + read("GETVAR [12] VAR=2\r\n", 3));
    }

    // panel pages: mode (bit 0 paint page 1 + (mode >> 1) % 3), the page, button and slider files,
    // the painted page's popup scale and canvas, then the write-backs (element, operation, values)
    {
        SEITE_Typ standard = SEITE_Typ::created(1, QStringLiteral("PA"), QStringLiteral("Start"), 0, 0, 4500, 6000, 0xC0C0C0);
        standard.Slots[0] = {QStringLiteral("BU"), 1};
        standard.Slots[1] = {QStringLiteral("LE"), 1};
        standard.Slots[3] = {QStringLiteral("BU"), 2};
        SEITE_Typ popup = SEITE_Typ::created(2, QStringLiteral("PP"), QStringLiteral("Popup"), 1500, 1500, 3000, 4500, 255);
        popup.Slots[0] = {QStringLiteral("BU"), 2};
        TASTE_Typ b1 = TASTE_Typ::created(1, 1, QStringLiteral("Licht"), 1500, 1515);
        TASTE_Typ b2 = TASTE_Typ::created(2, 2, QStringLiteral("Aus"), 300, 300);
        b2.ZOrder = 0;
        b2.Mode = 2;
        REGLER_Typ h = REGLER_Typ::created(1, 1, QStringLiteral("H"), QStringLiteral("Regler"), 4500, 300);
        const QByteArray files = chunk(standard.write() + popup.write()) + chunk(b1.write() + b2.write()) + chunk(h.write());
        const QByteArray painting = lit("\x00\x00\x00\x00"); // at 1/1, on a canvas of its own size
        seed("panel_pages", "project", char(1) + files + painting);
        seed("panel_pages", "popup", char(3) + files + lit("\x01\xc8\x00\x96")); // at 1/2 on 200 x 150
        seed("panel_pages", "write_backs",
             char(0) + files + lit("\x00\x00\x01\x00" "\x01\x01\x0c\x00" "\x00\x02\x01") +
                 lit("\x00\x00\xe1\x44\x00\x00\xe1\x44\x00\x00\x75\x44\x00\x80\x4a\x44\x01") +
                 lit("\x00\x04\x02\x01\x00\x02\x00\x01" "\x01\x05\x00" "\x02\x06"));
        // An erased height (NaN) under a width of less than a pixel, and a button far off the page.
        SEITE_Typ erased = standard;
        erased.Width = 10;
        erased.Height = std::numeric_limits<float>::quiet_NaN();
        TASTE_Typ far = b1;
        far.Left = far.Top = -1.7e38f;
        far.Width = far.Height = 3.4e38f;
        seed("panel_pages", "erased_geometry", char(1) + chunk(erased.write() + popup.write()) +
                                                   chunk(far.write() + b2.write()) + chunk(h.write()) + painting);
        // The last page painted (a popup preview at 1/4), then write-backs to the last button and
        // slider and the ones past them: states, the last value and the one past it, an interlock
        // of both, the element counts of the last page and the one past it.
        const PanelSeed edge = last_elements(3, true);
        seed("panel_pages", "last_elements",
             char(5) + chunk(edge.pages) + chunk(edge.buttons) + chunk(edge.sliders) + lit("\x03\xc8\x00\x96") +
                 lit("\x02\x00\x01\x00" "\x03\x00\x01\x00" "\x01\x01\x19\x00" "\x02\x01\x1a\x00") +
                 lit("\x02\x04\x02\x03\x00\x04\x00\x01" "\x02\x06" "\x03\x06"));
    }

    // project pictures: mode (bit 0 BMP target, bit 1 a size past the limit, bit 2 at it), the base and key
    // pictures, the conversion's size, then the kit's values
    {
        QImage base(40, 24, QImage::Format_RGB32);
        base.fill(QColor(200, 30, 30));
        QImage key(12, 12, QImage::Format_RGB32);
        key.fill(QColor(224, 224, 224));
        key.setPixel(5, 5, qRgb(0, 0, 255));
        QByteArray bmp_base, bmp_key;
        QBuffer b1(&bmp_base), b2(&bmp_key);
        b1.open(QIODevice::WriteOnly);
        b2.open(QIODevice::WriteOnly);
        if (!base.save(&b1, "BMP") || !key.save(&b2, "BMP"))
            std::exit(1);
        const QByteArray kit = le16(60) + le16(30) + char(3) + le16(0) + le16(0) + le16(4) + le16(4) + le16(10) + le16(10) +
                               le16(2) + le16(3);
        seed("project_pictures", "convert_png", sel(0) + chunk(bmp_base) + chunk(bmp_key) + le16(20) + le16(12) + kit);
        seed("project_pictures", "convert_bmp", sel(1) + chunk(bmp_base) + chunk(bmp_key) + le16(0) + le16(0) + kit);
        seed("project_pictures", "too_large", sel(2) + chunk(bmp_base) + chunk(lit("BM")) + kit);
        seed("project_pictures", "at_limit", sel(4) + chunk(bmp_base) + chunk(bmp_key) + kit);
    }

    // settings: FTP (the studio's INI, then QW_WSFTP.INI) or the instance registry (entries:
    // count, then per entry held and caption; the refused caption; this instance's caption)
    seed("settings_readers", "ftp", sel(0) + lit("[FTP_LOGIN]\r\nUser= admin \r\nPassword=\r\n\0") +
                                        "[FTP]\r\nHost=10.0.0.5\r\nPort=21\r\nUser=zuq\r\nLocalPath=/srv\r\n");
    seed("settings_readers", "registry", sel(1) + char(3) + char(1) + lit("Ravipad-Designer  [Haus]\0") + char(0) +
                                             lit("ended\0") + char(1) + lit("Other\0") + lit(" ravipad-designer  [HAUS] \0") +
                                             lit("Ravipad-Designer\0"));
    seed("settings_readers", "registry_free", sel(1) + char(1) + char(1) + lit("A\0") + lit("B\0") + lit("B\0"));

    // device link: long lines past the collectors' cap (a length byte of 240 or more)
    seed("device_link", "large_line", sel(0, 12) + char(1) + char(0xFF) + QByteArray(255, 'A') + char(0x13) +
                                          lit("[12] VAR=1 VAL=5\r\n\n"));
    seed("device_link", "large_learn", sel(2, 12) + char(3) + lit("\x08LEARN 1\n") + char(0xF0) +
                                           QByteArray("0123456789ABCDEF"));

    // path entries: the IR imports with complete code records, as many as the import array holds
    // (AMX codes 0..array size, Crestron codes 1..array size); an EIB file with rows; the settings
    // of a first start (the template) with the catalogue
    {
        // the entry, the array size; the file kind, the repeats, the highest carrier, the table's rows
        const QByteArray ir_options = lit("\x01\x00") + le16(400) + char(5);
        QList<QByteArray> codes;
        for (const char* name : {"Power", "Mute", "Vol +"})
            codes << amx_code({name, int(codes.size()) + 1, 25, 4, amx_example_values()});
        // At the array's limit, and one code past it (left out).
        const QByteArray amx = amx_file("Acme", "RC 9", "TV 5", "Info", codes);
        seed("path_entries", "ir_amx", sel(2, 2) + char(0) + ir_options + amx);
        seed("path_entries", "ir_amx_past", sel(2, 1) + char(0) + ir_options + amx);
        CrestronBlock power;
        power.timings = {342, 171, 21, 64};
        power.index = QByteArray::fromHex("0122232223");
        CrestronBlock mute = power;
        mute.key = 2;
        CrestronBlock volume = power;
        volume.key = 3;
        const QByteArray crestron = crestron_file({"Power", "Mute", "Vol +"},
                                                  {crestron_block(power) + crestron_block(mute), crestron_block(volume)});
        seed("path_entries", "ir_crestron", sel(2, 3) + char(1) + ir_options + crestron);
        seed("path_entries", "ir_crestron_past", sel(2, 2) + char(1) + ir_options + crestron);
        seed("path_entries", "eib_rows", sel(4, 0) + eib_table_file(true));
        seed("path_entries", "settings_first_start", sel(5, 1) + char(1) + default_ini + '\0' + catalogue);
        seed("path_entries", "settings_template_caps", sel(5, 1) + char(3) + default_ini + '\0' + catalogue);
    }

    // received folders: the door (0 project export, 1 card, 2 FTP local listing, 3 port-file copy),
    // then the entries (kind, name, bytes); the local listing's pattern and a step up; for
    // received_bounds the door's upper bits count the record files at their bounds before the entries
    {
        const QByteArray project_files = entry(fuzz::EntryKind::File, "12_1.MAC", macro_file()) +
                                         entry(fuzz::EntryKind::File, "12_VARI.DAT", vari.left(3 * 60)) +
                                         entry(fuzz::EntryKind::Link, "12_2.mac", macro_file()) +
                                         entry(fuzz::EntryKind::Fifo, "12_3.CML", {}) +
                                         entry(fuzz::EntryKind::Folder, "12_4.OUT", {}) +
                                         entry(fuzz::EntryKind::File, "12_1.OUT", irc_file());
        seed("received_folders", "export", sel(0) + project_files);
        seed("received_folders", "card", sel(1) + project_files);
        seed("received_folders", "local_listing", sel(2) + project_files + lit("*.*\0") + char(1));
        seed("received_folders", "local_pattern", sel(2) + project_files + lit("*.mac\0") + char(0));
        // Down into a folder and into a link to a folder outside (the second subfolder by name);
        // six entries, the most a folder gets.
        const QByteArray linked = entry(fuzz::EntryKind::File, "12_1.MAC", macro_file()) +
                                  entry(fuzz::EntryKind::File, "12_VARI.DAT", vari.left(3 * 60)) +
                                  entry(fuzz::EntryKind::Link, "12_2.mac", macro_file()) +
                                  entry(fuzz::EntryKind::Fifo, "12_3.CML", {}) +
                                  entry(fuzz::EntryKind::Folder, "12_4.OUT", {}) +
                                  entry(fuzz::EntryKind::FolderLink, "linked", macro_file());
        seed("received_folders", "local_subfolder", sel(2) + linked + lit("*.*\0") + char(2));
        seed("received_folders", "local_folder_link", sel(2) + linked + lit("*.*\0") + char(2 | 1 << 2));
        seed("received_folders", "port_copy", sel(3) + entry(fuzz::EntryKind::File, "Acme TV 5.irc", irc_file()) +
                                                  entry(fuzz::EntryKind::Link, "linked.irc", rsc_file()) +
                                                  entry(fuzz::EntryKind::Fifo, "pipe.irc", {}) +
                                                  entry(fuzz::EntryKind::Sparse, "sparse.irc", irc_file()));
        const QByteArray shared = entry(fuzz::EntryKind::HardLink, "12_5.MAC", macro_file()) +
                                  entry(fuzz::EntryKind::Sparse, "12_6.OUT", rsc_file()) +
                                  entry(fuzz::EntryKind::File, "12_7.cml", email_file());
        seed("received_folders", "card_shared", sel(1) + shared);
        seed("received_folders", "export_shared", sel(0) + shared);
        // Record files two bytes below their kinds' bounds (the search moves them to the edge):
        // the door's upper bits give their number, then a byte each (kind, distance) and a head.
        const QByteArray near_bounds = char(0) + chunk(lit("IRC_")) + char(3) + chunk({}) + char(4) + chunk({});
        seed("received_bounds", "export_near_bounds", sel(0 | 3 << 2) + near_bounds);
        seed("received_bounds", "card_near_bounds", sel(1 | 3 << 2) + char(1) + chunk({}) + char(2) + chunk({}) +
                                                        char(4) + chunk({}));
        seed("received_bounds", "port_copy_near_bound", sel(3 | 1 << 2) + char(0) + chunk({}));
    }

    // Tables at their row limits: every row a reader takes and no more, and with a record cut one
    // byte short behind them (a byte more and the row past the limit stands there).
    {
        EibHeaderTexts texts;
        texts.name = QStringLiteral("Full");
        texts.phys = QStringLiteral("1.1.1");
        std::vector<EibRow> full(static_cast<size_t>(kEibRows));
        for (int i = 0; i < kEibRows; ++i) {
            full[size_t(i)][1] = QStringLiteral("R%1").arg(i + 1);
            full[size_t(i)][4] = QString::number(2305 + i);
            full[size_t(i)][5] = QStringLiteral("1");
        }
        int written = 0;
        const QByteArray eib_full = eib_file_bytes(texts, full, &written);
        if (written != kEibRows)
            std::exit(1);
        studio_seed(R::Eib, 0, "eib_at_rows", eib_full);
        studio_seed(R::Eib, 0, "eib_at_rows_and_a_piece", eib_full + eib_full.right(kEibRecordSize - 1));
        // The port tables and relay names: as many rows as the table holds (the IR file has two).
        studio_seed(R::Irc, 2, "irc_at_rows", irc_file());
        studio_seed(R::Irc, 2, "irc_at_rows_and_a_piece", irc_file() + irc_file().right(kPortRecordSize - 1));
        studio_seed(R::Rsc, 2, "rsc_at_rows", rsc_file());
        if (!write_relay_names(temp("rel3.out"), {QStringLiteral("Door"), QStringLiteral("Gate"), QStringLiteral("Light")},
                               false))
            std::exit(1);
        studio_seed(R::Relay, 3, "relay_at_rows", file_bytes(temp("rel3.out")));
        studio_seed(R::Rin, 2, "rin_at_rows", rin_file());
        studio_seed(R::VariableFile, 255, "variables_at_rows_and_a_piece", vari + vari.left(VARI_Satz::kSize - 1));
    }

    // Numbers read from text at the edges of their ranges: the last valid value, one digit away
    // from the first refused, each in a seed of its own, and the clock's in one seed of many lines
    // (the state is checked after each line).
    {
        QByteArray clocks = sel(0);
        for (const char* t : {"0059", "1259", "2359", "0050", "1250", "2350", "59", "50", "0000", "2300"})
            clocks += QByteArray("SETCLOCK [12] CLOCK=") + t + '\0';
        seed("server_lines", "clock_minutes_at_edges", clocks);
        // The server's clock (minutes 0..59, hours 0..23), variables 0..512 of the last system,
        // waits of up to 32767 tenths, timers of up to 2^31 - 1 tenths.
        const struct {
            const char* name;
            const char* line;
        } server[] = {{"clock_minute_50", "SETCLOCK [12] CLOCK=1250"}, {"clock_minute_59", "SETCLOCK [12] CLOCK=1259"},
                      {"clock_hour_0", "SETCLOCK [12] CLOCK=50"}, {"clock_last", "SETCLOCK [12] CLOCK=2359"},
                      {"clock_first", "SETCLOCK [12] CLOCK=0000"}, {"clock_hour_23", "SETCLOCK [20] CLOCK=2350"},
                      {"variable_last", "SETVAR [20] VAR=512 VAL=1"}, {"variable_last_get", "GETVAR [20] VAR=512"},
                      {"variable_first", "SETVAR [20] VAR=0 VAL=-2147483648"},
                      {"value_last", "SETVAR [20] VAR=511 VAL=2147483647"},
                      {"wait_last", "WAIT 32767 {GETVAR [20] VAR=512}"}, {"wait_first", "WAIT -32768 {GETVAR [12] VAR=1}"},
                      {"timer_last", "SETTIMER [20] HOUR=59652"}, {"timer_first", "SETTIMER [20] HOUR=-59652"}};
        for (const auto& c : server)
            seed("server_lines", c.name, sel(0) + c.line);
        // A PASV reply's numbers (0..255 each, a port of 1..65535).
        seed("ftp", "pasv_last", sel(1) + "227 Entering Passive Mode (255,255,255,255,255,255).");
        seed("ftp", "pasv_first_port", sel(1) + "227 Entering Passive Mode (0,0,0,0,0,1)");
        // Only the six numbers, each at 255: a change of any number by one passes its edge.
        seed("ftp", "pasv_numbers_last", sel(1) + "(255,255,255,255,255,255)");
        // The FTP time limit (above 0 and below a day, in seconds; taken in milliseconds).
        seed("settings_readers", "time_limit_smallest",
             sel(0) + lit("[FTP_LOGIN]\r\nUser=a\r\nPassword=b\r\n[FTP_OPTIONS]\r\nTimeLimit=0.001\r\n\0"));
        seed("settings_readers", "time_limit_largest",
             sel(0) + lit("[FTP_LOGIN]\r\nUser=a\r\nPassword=b\r\n[FTP_OPTIONS]\r\nTimeLimit=86399.999\r\n\0"));
        // The link settings' TCP port (0..65535) and 16-bit fields.
        seed("common_readers", "link_port_last",
             sel(1) + lit("Schnittstelle\0TCP_Port\0") + "65535" + '\0' +
                 "[Schnittstelle]\r\nTCP_Port=65535\r\nHandshake=32767\r\nSelektion=-32768\r\n");
        seed("common_readers", "link_port_first",
             sel(1) + lit("Schnittstelle\0TCP_Port\0") + "0" + '\0' + "[Schnittstelle]\r\nTCP_Port=0\r\n");
    }

    // An FTP multi-line reply at its size cap (its lines with their line ends): the opening line,
    // three chunks of 255 bytes each sent 300 times, a few pieces to the cap and the closing line;
    // and a line at the line cap. In each chunk, lines ended by LF alone (counted with CR LF) and by
    // CR LF: nearly all of the reply is sent over, so most changes to the seed change it 300 times.
    {
        QByteArray lines;
        for (int i = 0; i < 36; ++i)
            lines += "x\n";
        for (int i = 0; i < 3; ++i)
            lines += QByteArray(59, char('a' + i)) + "\r\n";
        const qsizetype per_copy = lines.size() + 36; // each LF alone counts one more
        QByteArray reply = sel(0) + char(13) + "220-Welcome\r\n";
        qsizetype counted = 13;
        for (int i = 0; i < 3; ++i) {
            reply += char(255) + lines;
            counted += 300 * per_copy;
        }
        const QByteArray close = "220 ready\r\n";
        qsizetype left = FtpReplyAssembler::kMaxReply - counted - close.size();
        while (left > 0) {
            const qsizetype n = std::min<qsizetype>(left, 200);
            if (n < 2 || lines.size() != 255)
                std::exit(1);
            // A line of n bytes with its line end (n - 2 characters and CR LF).
            reply += char(n) + QByteArray(n - 2, 'x') + "\r\n";
            left -= n;
        }
        reply += char(close.size()) + close;
        seed("ftp", "reply_at_cap", reply);
        QByteArray line = sel(0);
        qsizetype in_line = 0;
        while (in_line < FtpReplyAssembler::kMaxLine) {
            const qsizetype n = std::min<qsizetype>(FtpReplyAssembler::kMaxLine - in_line, 250);
            line += char(n) + QByteArray(n, in_line == 0 ? '2' : 'y');
            in_line += n;
        }
        line += char(2) + QByteArray("\r\n");
        seed("ftp", "line_at_cap", line);
    }

    std::printf("seeds written to %s\n", qPrintable(out_root));
    return 0;
}

// Readers of common/: fixed-length records, the INI engine and the start-up settings read
// through it, the language file, CP1252 and hex texts, line framing and the line queue,
// and the picture size readers. The first byte chooses the reader.
#include "common/cp1252.h"
#include "common/ini_file.h"
#include "common/language.h"
#include "common/line_queue.h"
#include "common/program_folders.h"
#include "common/records.h"
#include "common/settings_records.h"
#include "common/utilities.h"
#include "fuzz/fuzz_support.h"
#include <QDir>
#include <cstdlib>

using namespace kvl;
using kvl::fuzz::Input;
using kvl::fuzz::check;

namespace {

void records(Input& in)
{
    const QByteArray program = in.field();
    RecordReader r(in.rest());
    for (const char op : program) {
        const int arg = (uchar(op) >> 3) * 9 - 20; // widths and offsets, some negative
        switch (uchar(op) & 7) {
        case 0: r.text(arg); break;
        case 1: r.text_trimmed(arg); break;
        case 2: r.text_raw(arg); break;
        case 3:
            r.u8();
            r.i16();
            r.u16();
            break;
        case 4:
            r.i32();
            r.f32();
            break;
        case 5: check(r.raw(arg).size() == std::max(arg, 0)); break;
        case 6: r.skip(arg); break;
        case 7: r.seek(arg); break;
        }
    }
}

// A name of letters and digits, as callers pass them.
QString plain_name(const QByteArray& bytes)
{
    QString out;
    for (const char c : bytes)
        if (QChar::fromLatin1(c).isLetterOrNumber() && uchar(c) < 0x80)
            out += QChar::fromLatin1(c);
    return out.isEmpty() ? QStringLiteral("K") : out;
}

void ini(Input& in)
{
    const QString section = plain_name(in.field());
    const QString key = plain_name(in.field());
    const QString value = from_cp1252(in.field());
    // The engine reads and writes the text in memory: no file, no rewrite per input.
    const QString file = QStringLiteral("/kvl_fuzz/fuzz.ini");
    const ScopedIniText text(file, in.rest());
    INI_lesen(file, section, key);
    ini_read_int16(file, section, key);
    ini_read_double(file, section, key);
    read_program_folders(file, QStringLiteral("/opt/kvl"));
    const Schnittstellen_Parameter link = read_link_settings(file);
    check(link.TCP_Port >= 0 && link.TCP_Port <= 65535);
    // A value that fits reads back as written, whatever else the file holds.
    if (ini_write(file, section, key, value).ok() && ini_value_fits(value))
        check(INI_lesen(file, section, key) == value);
}

// The language file from memory, or (bit 0 of the next byte) by its path as the programs open
// it: the name from the settings in another case than on disk; both take the same files.
void language(Input& in)
{
    const int n = in.int16();
    const bool by_path = in.byte() & 1;
    const QByteArray bytes = in.rest();
    bool opened = open_language_bytes(bytes);
    if (by_path) {
        fuzz::scratch_file(QStringLiteral("German.lng"), bytes);
        const bool from_file = Sprachdatei_oeffnen(QDir(fuzz::scratch_dir()).filePath(QStringLiteral("GERMAN.LNG")));
        check(from_file == opened);
        opened = from_file;
    }
    if (opened) {
        Sprachdatei_Code();
        for (const int k : {n, 1, 2, 100, 32767, -1})
            Sprachtext_lesen(k);
    }
    Sprachdatei_schliessen();
}

void texts(Input& in)
{
    const QByteArray bytes = in.rest();
    const QString t = from_cp1252(bytes);
    check(t.size() == bytes.size());
    to_cp1252(t);
    HexString_to_Ascii(t);
    ist_HexZeichenkette(t);
    Ascii_to_HexString(bytes);
    Dateiname_bereinigen(t);
    Leerzeichen_entfernen(t);
    Dateiname_aus_Pfad(t);
    Pfad_aus_Dateipfad(t);
    command_line_path(t.split(QLatin1Char(' ')));
}

void framing(Input& in)
{
    const int max_rest = 1 + in.byte() * 16;
    const qsizetype capacity = 1 + in.byte() * 32;
    LineFramer framer(max_rest);
    LineQueue queue(capacity);
    while (!in.empty()) {
        const QByteArray chunk = in.take(1 + in.byte());
        for (const QByteArray& line : framer.feed(chunk)) {
            check(!line.isEmpty());
            queue.push(line);
        }
        check(framer.rest().size() <= max_rest);
        check(queue.size_bytes() <= capacity);
        if (in.byte() & 1)
            queue.pop();
    }
    framer.take_overflows();
}

void pictures(Input& in)
{
    const QString file = fuzz::scratch_file(QStringLiteral("fuzz.pic"), in.rest());
    BMP_Breite_lesen(file);
    BMP_Hoehe_lesen(file);
    check(GIF_Breite_lesen(file) >= 0 && GIF_Hoehe_lesen(file) >= 0);
    ICO_Breite_lesen(file);
    ICO_Hoehe_lesen(file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init_qt();
    Input in(data, size);
    switch (in.byte() % 6) {
    case 0: records(in); break;
    case 1: ini(in); break;
    case 2: language(in); break;
    case 3: texts(in); break;
    case 4: framing(in); break;
    case 5: pictures(in); break;
    }
    return 0;
}

#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

#include "studio/code_libraries/ir_packet.h"
#include "studio/code_libraries/port_file.h"

namespace kvl {

struct KorvexState;

// IR code imports from foreign library files: AMX (".IRL") and Crestron (".IR"). The
// decoders work on the bytes of a file and return what they found; they touch neither
// files nor windows. Every read is checked against the end of the data.

// IR_Import_Fehler: 0 ok, 1 a carrier above the maximum was skipped (set when the
// window takes the codes over), otherwise one of these error numbers.
enum IrImportError : qint16 {
    kIrImportOk = 0,
    kIrImportFrequency = 1,
    kIrImportUnreadable = 2,   // the file cannot be read
    kIrImportShortData = 3,    // the data end before a record or a block does
    kIrImportRecordLength = 4, // a Crestron record length of 0 or 1
    kIrImportCount = 5,        // an info length or timing count from 32768
    kIrImportNameNumber = 6,   // a Crestron name number outside the name table
    kIrImportTimingIndex = 7,  // a Crestron index nibble outside the block's timings
    kIrImportTooManyPairs = 8, // a ninth distinct (pulse, pause) pair
};
// The text of an error number ("" for 0 and 1).
QString ir_import_error_text(qint16 error);

// What a decoder found.
struct IrImport {
    // Header texts (Kategorie stays empty: the formats carry none).
    PortHeaderTexts texts;
    // IR_Importcodes: the decoded codes in file order.
    QList<IRC_Codesatz> codes;
    // 0 or an error number above 1; the first error found.
    qint16 IR_Import_Fehler = kIrImportOk;
    // 1-based position in the file where the error was found (0: none).
    qint64 error_position = 0;
    // Codes left out: beyond the import array, or without a complete (pulse, pause) pair.
    int left_out = 0;
    // A Crestron file whose tag record is not "IR" (message 475): only the header texts
    // read before it are set.
    bool not_crestron = false;

    bool failed() const { return IR_Import_Fehler > kIrImportFrequency; }
};

// AMX: header of maker (31), remote (21), model (21), info length (16-bit LE) and info
// text, then code records of name (21), key, count w, carrier divisor, repeats and w
// timing values in 4 µs. `array_size` is the highest import index (AMX_Array_Size:
// array_size + 1 codes at most); `continuous` the repeat count of codes marked 255.
IrImport IR_AMXDatei_importieren(const QByteArray& file, int array_size, qint16 continuous);

// Crestron: length-prefixed records: header records (240 tag "IR", 241 info, 243 maker,
// 244 model, 245 remote), name records, a record starting with 255, code records of
// blocks. `array_size` is CRESTRON_Array_Size (codes 1..array_size); `continuous` the
// repeat count of codes marked 0.
IrImport IR_CrestronDatei_importieren(const QByteArray& file, int array_size, qint16 continuous);

// The code blocks of one Crestron code record (the content after its length byte) into
// `out`. `names` is the name table (index = name number, 0..array_size); `anzahl`
// (IR_Crestron_Anzahl) counts the blocks of the file, and blocks past `array_size` are
// left out. `position` is the 1-based file position of the content, for errors. false
// when an error ended the record.
bool IR_CrestronCode_auswerten(const QByteArray& content, const QList<QString>& names, int array_size, qint16 continuous,
                               qint64 position, int& anzahl, IrImport& out);

// w AMX timing values (16-bit LE, 4 µs units) as (pulse, pause) pairs into `code`
// through the pair finder; a final pulse without its pause is dropped.
IrPairResult IR_Timingdaten_umsetzen(const QByteArray& bytes, int w, IRC_Codesatz& code);

// IRTrans files (".REM"): an empty entry; reads nothing.
IrImport IR_IRTransDatei_importieren(const QString& path);

// The kind of an import by the last three characters of its name in upper case.
IrImportKind ir_import_kind(const QString& path);

// Reads the file at `path` (trimmed) and runs the decoder of its kind with the options
// of the state. An unreadable file gives kIrImportUnreadable.
IrImport ir_import_file(const QString& path, const KorvexState& st);

// The import browser's preview of a file's header.
struct IrImportPreview {
    QString Hersteller, Fernbedienung, Modell;
    bool not_crestron = false; // the tag record is not "IR" (message 475)
};
// AMX: the three texts of positions 1..73. Crestron: the header records up to the first
// 246 record or the first record that is no header record; a record length of 0 or 1
// ends it quietly.
IrImportPreview ir_import_preview(IrImportKind kind, const QByteArray& file);
// The header lies at the start of the file: the preview reads no more of it than this.
constexpr qint64 kIrPreviewBytes = 64 * 1024;
// The preview of the file at `path`: its first kIrPreviewBytes, read from a regular file only
// (a FIFO or a device shows nothing and nothing waits); an unreadable file shows nothing.
IrImportPreview ir_import_preview_file(IrImportKind kind, const QString& path);

} // namespace kvl

// Import formats of other vendors: AMX ".IRL", Crestron ".IR", Pronto CCF hex texts, and
// RS-232 TXT and CSV files. The first byte chooses the format, the second the array size; an IR
// file that gave codes is imported again into an array one code short of them.
#include "common/cp1252.h"
#include "fuzz/fuzz_support.h"
#include "studio/code_libraries/ir_import.h"
#include "studio/code_libraries/pronto_ccf.h"
#include "studio/code_libraries/rs_text_files.h"
#include <cstdlib>

using namespace kvl;
using kvl::fuzz::Input;
using kvl::fuzz::check;

namespace {

void check_codes(const IrImport& r, int most)
{
    check(r.codes.size() <= most);
    check(r.IR_Import_Fehler >= kIrImportOk && r.IR_Import_Fehler <= kIrImportTooManyPairs);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init_qt();
    Input in(data, size);
    const int which = in.byte() % 5;
    const int n = in.byte();
    const qint16 continuous = qint16(in.byte());
    switch (which) {
    case 0: {
        const QByteArray file = in.rest();
        const IrImport r = IR_AMXDatei_importieren(file, n, continuous);
        check_codes(r, n + 1);
        // The same file into an array one code short of what it took: one code fewer.
        if (!r.codes.isEmpty())
            check_codes(IR_AMXDatei_importieren(file, int(r.codes.size()) - 2, continuous), int(r.codes.size()) - 1);
        ir_import_preview(IrImportKind::Amx, file);
        break;
    }
    case 1: {
        const QByteArray file = in.rest();
        const IrImport r = IR_CrestronDatei_importieren(file, n, continuous);
        check_codes(r, n);
        // The same file into an array one code short of what it took: one code fewer.
        if (!r.codes.isEmpty())
            check_codes(IR_CrestronDatei_importieren(file, int(r.codes.size()) - 1, continuous), int(r.codes.size()) - 1);
        ir_import_preview(IrImportKind::Crestron, file);
        break;
    }
    case 2: {
        const QString name = from_cp1252(in.field());
        const QString repeats = from_cp1252(in.field());
        const QString text = from_cp1252(in.rest());
        const CcfResult r = IR_CCFDaten_auswerten(text, n, name, repeats, qint16(continuous));
        ccf_message_text(r);
        // The code as the dialog's editor keeps it typed or pasted: hex digits, blanks and line
        // ends only, then evaluated with its lines ended by CR LF.
        const QString kept = ccf_filtered(text);
        check(kept.size() <= text.size() && ccf_filtered(kept) == kept);
        for (const QChar c : kept)
            check(c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char(' ') ||
                  (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F')));
        QString evaluated = kept;
        evaluated.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        ccf_message_text(IR_CCFDaten_auswerten(evaluated, n, name, repeats, qint16(continuous)));
        break;
    }
    case 3:
    case 4: {
        const QString path = fuzz::scratch_file(which == 3 ? QStringLiteral("x.TXT") : QStringLiteral("x.CSV"), in.rest());
        const Result<RscImport> r = RS_RSCDatei_importieren(path, n);
        check(!r || n == 0 || int(r->rows.size()) <= n + 1);
        break;
    }
    }
    return 0;
}

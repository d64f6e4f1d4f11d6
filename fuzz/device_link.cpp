// Answers of a controller: the device link's collector (distribute_chunk) with and without
// the response editor, the response editor's block rules and grid cells, and the answer
// tests of the maintenance windows and the firmware update, and the radio editor's code reports.
#include "common/cp1252.h"
#include "common/settings_records.h"
#include "fuzz/fuzz_support.h"
#include "studio/link/device_link.h"
#include "studio/events/radio_receive.h"
#include "studio/response_eib/response_monitor.h"
#include "transfer/firmware_update.h"
#include "transfer/maintenance_lines.h"
#include <QDir>
#include <cstdlib>

using namespace kvl;
using kvl::fuzz::Input;
using kvl::fuzz::check;

namespace {

constexpr int kLargeChunk = 240;
constexpr int kHexShown = 2 * kResponseColumns + 1; // odd: a last digit alone

void answer_rules(const QByteArray& answer, qint16 dev, qint16 port)
{
    const ResponseBlock block = extract_response(answer, dev, port);
    check(block.bytes.size() <= kResponseColumns);
    check(response_cells(block.bytes).size() == block.bytes.size());
    const QString text = answer_text(answer);
    block_answer(text);
    hallo_answer_ok(text);
    firmware_hallo_ok(text, QString::number(dev));
    Device_ID_pruefen(text);
    Device_VER_pruefen(text);
    check(manual_cells(text).size() <= kResponseColumns);
    // The program converts a row of cells or the dialog's field, never a whole collector: the
    // conversion of 64 KB took most of a run.
    HEX_to_ASC(text.left(kHexShown));
    const int code = rf_button_code(answer);
    check(code >= 0 && code <= 65535);
    if (const auto key = radio_key_of_code(code))
        (void)key;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init_qt();
    static Schnittstellen_Parameter params;
    static DeviceLink link(params, QDir(fuzz::scratch_dir()).filePath(QStringLiteral("link.ini")));
    static QByteArray last_answer;
    static bool connected = false;
    if (!connected) {
        QObject::connect(&link, &DeviceLink::answer_received, [](const QByteArray& a) { last_answer = a; });
        connected = true;
    }
    Input in(data, size);
    const uint8_t mode = in.byte();
    const qint16 dev = qint16(in.byte());
    const qint16 port = qint16(in.byte());
    link.set_response_editor_open(mode & 1);
    link.set_IR_Lernstatus(qint16((mode >> 1) & 3));
    // Leftovers of the input before must not change the outcome of this one.
    link.distribute_chunk(QByteArray("\n"));
    link.clear_Empfang_Antwort();
    link.clear_Empfang_Lernpuffer();
    if (mode & 8) {
        answer_rules(in.rest(), dev, port);
        return 0;
    }
    RfCodeReceiver radio;
    while (!in.empty()) {
        // Large chunks test the collector caps: a length byte of 240 or more takes that many
        // bytes (or what is left) and repeats them past the cap.
        const int len = in.byte();
        QByteArray chunk = in.take(size_t(len));
        if (len >= kLargeChunk && !chunk.isEmpty())
            chunk = chunk.repeated(1 + DeviceLink::kCollectorCap / chunk.size());
        last_answer.clear();
        link.distribute_chunk(chunk);
        check(link.Empfang_Zeilenpuffer().size() <= DeviceLink::kCollectorCap);
        check(link.Empfang_Lernpuffer().size() <= DeviceLink::kCollectorCap);
        if (!last_answer.isEmpty())
            answer_rules(last_answer, dev, port);
        radio.tick(link.RF_Empfangstext());
    }
    compare_versions(from_cp1252(link.Empfang_Letzter()), QStringLiteral("1.10.2"));
    return 0;
}

// What the virtual server loads from a project folder: the project file, and the macro and
// e-mail files its commands run; and the commands of the local control link.
#include "fuzz/fuzz_support.h"
#include "common/cp1252.h"
#include "virtual_server/command_interpreter.h"
#include "virtual_server/control_link.h"
#include <QDir>
#include <cstdlib>

using namespace kvl;
using kvl::fuzz::Input;

namespace {

// The wall time is constant; only ms moves, advanced by the loop at the end of each input.
struct FixedClock : ServerClock {
    QDateTime now() const override { return QDateTime(QDate(2024, 3, 10), QTime(9, 5)); }
    qint64 monotonic_ms() const override { return ms; }
    qint64 ms = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init_qt();
    Input in(data, size);
    const uint8_t which = in.byte();
    // An even first byte, such as 4, sends the rest to the control link parser alone; an odd one,
    // such as 5, builds a project folder.
    if (which % 2 == 0) {
        parse_control_command(from_cp1252(in.rest()));
        return 0;
    }
    const QString folder = fuzz::fresh_folder(QStringLiteral("vproject"));
    // The order of these reads is the input's layout: project, then macro, then whatever remains.
    const QString project = fuzz::scratch_file(QStringLiteral("vproject/p.KVL"), in.chunk());
    fuzz::scratch_file(QStringLiteral("vproject/12_1.MAC"), in.chunk());
    fuzz::scratch_file(QStringLiteral("vproject/12_1.CML"), in.rest());

    FixedClock clock;
    SystemServerLocale locale;
    VServerState state;
    CommandInterpreter interp(state, clock, locale);
    interp.set_reply_sink([](const QByteArray&) {});
    interp.set_protocol_sink([](const QByteArray&, int) {});
    state.Server_Projekt_Datei = project;
    state.Server_Projekt_Pfad = folder;
    // The result is ignored because the input may be no valid project; the commands below run
    // either way.
    interp.Server_Projekt_laden(project);
    // System 12 and number 1 match the 12_1 files written above.
    for (const char* line : {"MACRO [12] 1\r\n", "SENDEMAIL [12] 1\r\n", "SCANSYS\r\n", "GETVAR [12] VAR=1\r\n"})
        interp.Server_Empfangszeile_auswerten(line);
    // Ten steps of 500 ms bring the monotonic clock to 5000.
    for (int i = 0; i < 10; ++i) {
        clock.ms += 500;
        interp.tick();
        interp.process_next_line();
    }
    return 0;
}

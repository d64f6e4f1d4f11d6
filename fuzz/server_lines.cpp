// The virtual server's TCP line framing and its command interpreter with conditions, WAITs,
// timers and macros, on a loaded project. Lines go through the framing or straight to the
// interpreter; the clock moves between them. The state must stay in its ranges.
#include "fuzz/fuzz_support.h"
#include "fuzz/server_fixture.h"
#include "virtual_server/command_interpreter.h"
#include <QFileInfo>
#include <cstdlib>

using namespace kvl;
using kvl::fuzz::Input;
using kvl::fuzz::check;

namespace {

struct FixedClock : ServerClock {
    QDateTime wall{QDate(2024, 3, 10), QTime(9, 5)};
    qint64 ms = 0;
    QDateTime now() const override { return wall; }
    qint64 monotonic_ms() const override { return ms; }
};

struct EnglishLocale : SystemServerLocale {
    QString weekday_name(int day) const override
    {
        static const char* const names[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
        return QString::fromLatin1(names[(day - 1) % 7]);
    }
};

void check_state(const VServerState& s)
{
    const size_t n = s.Server_Uhren.size();
    check(s.Server_Variablen.size() == n && s.Server_Timerliste.size() == n && s.Server_Warteschlange.size() == n);
    for (size_t i = 1; i < n; ++i) {
        const Server_Uhr& u = s.Server_Uhren[i];
        check(u.Uhrzeit >= 0 && u.Uhrzeit <= 2359 && u.Uhrzeit % 100 < 60);
        check(u.Datum.size() <= 10 && u.Wochentag >= 0 && u.Wochentag <= 9);
        for (int w = 1; w <= VServerState::kWaitSlots; ++w) {
            const Server_Warteplatz& slot = s.Server_Warteschlange[i][size_t(w)];
            check(slot.Kommando.size() <= Server_Warteplatz::kKommandoWidth);
            check(!slot.Aktiv || slot.Rest_Zehntel >= 1);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init_qt();
    FixedClock clock;
    EnglishLocale locale;
    VServerState state;
    CommandInterpreter interp(state, clock, locale);
    qsizetype reply_bytes = 0;
    interp.set_reply_sink([&](const QByteArray& r) {
        check(r.endsWith('\n'));
        reply_bytes += r.size();
    });
    interp.set_protocol_sink([](const QByteArray&, int) {});
    state.Server_Projekt_Datei = fuzz::server_project_path();
    state.Server_Projekt_Pfad = QFileInfo(fuzz::server_project_path()).path();
    if (!interp.Server_Projekt_laden(fuzz::server_project_path()))
        std::abort();

    Input in(data, size);
    const uint8_t mode = in.byte();
    while (!in.empty()) {
        const QByteArray piece = in.field();
        if (mode & 1) {
            interp.feed_received(piece);
        } else {
            interp.Server_Empfangszeile_auswerten(piece.endsWith('\n') ? piece : piece + "\r\n");
        }
        clock.ms += 100 * (mode >> 1);
        interp.tick();
        for (int i = 0; i < 3; ++i)
            interp.process_next_line();
        check_state(state); // a later line could set a value back into its range
    }
    for (int i = 0; i < 20; ++i) { // let WAITs and timers run out
        clock.ms += 1000;
        interp.tick();
        interp.process_next_line();
    }
    check_state(state);
    check(reply_bytes < 64 * 1024 * 1024);
    return 0;
}

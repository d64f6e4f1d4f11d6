// The virtual server's TCP receive path as the program runs it: what the client socket
// delivers goes through the program's line-length guard into the interpreter, one line per
// receive tick; a new client drops the unfinished rest of the one before. The queues stay
// within their bounds and every line taken in is executed or dropped whole.
#include "fuzz/fuzz_support.h"
#include "fuzz/server_fixture.h"
#include "virtual_server/server_program.h"
#include <QFileInfo>

using namespace kvl;
using kvl::fuzz::Input;
using kvl::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init_qt();
    ServerProgram program; // not started: no port, no timers
    CommandInterpreter& interp = program.interpreter();
    program.state().Server_Projekt_Pfad = QFileInfo(fuzz::server_project_path()).path();
    check(interp.Server_Projekt_laden(fuzz::server_project_path()));

    Input in(data, size);
    while (!in.empty()) {
        const uint8_t head = in.byte();
        if (head == 0) { // the next client
            Q_EMIT program.transport().client_accepted();
            continue;
        }
        // A socket read: up to 127 bytes, or a large one of them repeated past the line limit.
        QByteArray chunk = in.take(head & 0x7F);
        if ((head & 0x80) && !chunk.isEmpty())
            chunk = chunk.repeated(1 + 2 * CommandInterpreter::kMaxLineLength / chunk.size());
        Q_EMIT program.transport().received(chunk);
        check(interp.receive_queue_count() * 3 <= CommandInterpreter::kReceiveQueueBytes);
        for (int i = in.byte() & 3; i > 0; --i)
            program.receive_tick();
    }
    while (!interp.receive_queue_empty())
        program.receive_tick();
    check(program.protocol().count() <= ProtocolList::kMaxLines);
    return 0;
}

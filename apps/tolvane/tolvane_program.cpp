#include "apps/tolvane/tolvane_program.h"

#include "common/ui/text_paste.h"
#include <cstdio>

namespace kvl {

TolvaneProgram::TolvaneProgram() = default;

TolvaneProgram::~TolvaneProgram()
{
    program_.stop();
}

void TolvaneProgram::start(const QStringList& arguments, quint16 first_port, const QString& control_name)
{
    guard_text_pastes(); // no text field waits for the owner of the clipboard
    const QString project = server_command_line(arguments);
    program_.start(first_port != 0 ? first_port : TcpTransport::first_port_from_environment(), project, control_name);
    std::printf("%s\n", qPrintable(program_.server_label()));
    std::fflush(stdout);
    window_.start();
}

} // namespace kvl

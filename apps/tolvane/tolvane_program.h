#pragma once
#include <QString>
#include <QStringList>

#include "common/ui/plain_text.h"
#include "virtual_server/server_program.h"
#include "virtual_server/ui/server_window.h"

namespace kvl {

// The virtual server as the program puts it together: the server and its window. `main` and the
// tests build it through this.
class TolvaneProgram {
public:
    TolvaneProgram();
    ~TolvaneProgram();
    TolvaneProgram(const TolvaneProgram&) = delete;
    TolvaneProgram& operator=(const TolvaneProgram&) = delete;

    // Starts the server with the project of the command line (first_port 0: from the
    // environment, else the default), writes its label once on standard output, so that a
    // starting program can find the port, and starts the window.
    void start(const QStringList& arguments, quint16 first_port = 0, const QString& control_name = QString());

    ServerProgram& server() { return program_; }
    ServerWindow& window() { return window_; }

private:
    PlainTextLabels plain_text_; // before the window
    ServerProgram program_;
    ServerWindow window_{program_};
};

} // namespace kvl

#pragma once
#include <QString>
#include <QStringList>
#include <functional>

namespace kvl {

// Opens a file or URL with the desktop's default program. False when nothing could open it.
bool shell_open(const QString& file_or_url);
// Replaces what shell_open does (tests record the paths instead of starting a viewer).
// An empty handler restores the desktop's.
void set_shell_open_handler(std::function<bool(const QString& file_or_url)> handler);
// Starts a program detached, arguments as a list (never through a shell).
bool start_program(const QString& program, const QStringList& arguments, qint64* pid = nullptr);
// A program of the suite (korvex, pandrel, tolvane) in folder: a trailing ".exe" is dropped and
// the lower-case file name is tried too.
QString program_in_folder(const QString& folder, const QString& name);

} // namespace kvl

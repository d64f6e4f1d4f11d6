#pragma once
#include <QByteArray>
#include <QString>

namespace kvl {

// Lines the maintenance windows send to a controller, each ended by CR LF.
// `dev` is the device number as text (decimal, or the firmware window's box as typed).
QByteArray hallo_line();                         // "HALLO"
QByteArray get_version_line(const QString& dev); // "GET VERSION[d]"
QByteArray ftp_del_line(const QString& dev, const QString& target_path);
QByteArray ftp_append_line(const QString& dev, const QString& target_path, const QByteArray& block);
QByteArray reboot_line(const QString& dev);          // "REBOOT[d]" (link transfer, FTP)
QByteArray reboot_cable_line();                      // "REBOOT" (the controller on the cable)
QByteArray reboot_firmware_line(const QString& dev); // "REBOOT [d]" (firmware update)

// Answer tests. `answer` is the link's latest answer with blanks trimmed at both ends.
// `needle` occurs at the answer's second character or later.
bool contains_after_first(const QString& answer, const QString& needle);
// "HALLO BACK" at the second character or later (link transfer, assistant).
bool hallo_answer_ok(const QString& answer);
// The firmware window's check: "[n] HALLO BACK" anywhere when n is above 0, else "HALLO BACK" anywhere.
bool firmware_hallo_ok(const QString& answer, const QString& dev_text);

// The answer to FTP_DEL or FTP_APPEND: its first word after an optional "[n]" prefix;
// beginning with "O" the line is done, with "E" it failed, anything else is no answer yet.
// Of several lines received at once the last counts.
enum class BlockAnswer { None,
                         Done,
                         Failed };
BlockAnswer block_answer(const QString& answer);

// The link's answer bytes as text, blanks trimmed at both ends (line ends stay).
QString answer_text(const QByteArray& answer);

} // namespace kvl

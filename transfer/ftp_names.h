#pragma once
#include <QString>
#include <optional>

namespace kvl {

// The name a local file gets on the server. With the KVL option the device prefix
// (up to and with the first "_") is dropped and a rest longer than 12 characters
// becomes its first 8 and its last 4 ("12_LONGFILENAME1.MAC" -> "LONGFILE.MAC");
// without it the name stays as it is.
QString FTP_RemoteFileName(const QString& name, bool kvl_option);

// The prefix a download adds with the KVL option, from the local file filter:
// "12_*" gives "12_"; a filter without a trailing "*" ("12_1.out") gives the text up
// to and with its first "_". A result holding wildcards or separators gives "".
QString ftp_download_prefix(const QString& file_pattern);

// A server name that may become a local file name: not empty, not "." or "..",
// no "/" or "\", no control characters.
bool ftp_name_is_safe_local(const QString& name);
// The local file a download writes: folder, prefix and server name joined; "" when
// the name (with its prefix) may not become a local file name. A byte of the server's
// name that is no UTF-8 becomes U+FFFD.
QString ftp_download_path(const QString& local_folder, const QString& prefix, const QString& remote_name);
// A text that may follow a command word: no CR, LF or NUL.
bool ftp_argument_is_safe(const QString& argument);

// A server's name (or listing line) as text: UTF-8 where it is valid; each byte that is not
// stands for itself as U+DC80 + (byte - 0x80), a lone low surrogate that no valid UTF-8
// gives, so the name goes back to the server byte for byte.
QString ftp_text_from_bytes(const QByteArray& bytes);
// The bytes of a name for a command: UTF-8, each stand-in of ftp_text_from_bytes as its byte.
QByteArray ftp_bytes_from_text(const QString& text);

// Host and port of a "227" reply: the six numbers between "(" and ")".
struct FtpPassiveAddress {
    QString host; // as the server wrote it (the data connection does not go there)
    quint16 port = 0;
};
// Empty for a reply without "(", with other than six numbers, with a field that
// is no number from 0 to 255, or with port 0.
std::optional<FtpPassiveAddress> parse_pasv_reply(const QString& reply);

// The folder of a "257" reply: the text between its first double quote and the
// quote that closes it (a doubled quote inside stands for one). Empty when the
// reply holds no such pair.
std::optional<QString> parse_pwd_reply(const QString& reply);

} // namespace kvl

#pragma once
#include <QByteArray>
#include <QString>

#include "common/result.h"

class QFile;

namespace kvl {

// What a reader does with a symbolic link standing in a file's place: follow it (files a
// user names) or refuse it (files of a received folder that are sent, copied or exported).
enum class LinkRule { Follow, Refuse };

// Opens a file for reading without waiting on it: only a regular file is accepted. A FIFO, a
// device, a socket or a folder is refused at once (nothing blocks in open()), and so is a
// link when `links` is Refuse, also one that took the file's place after a listing (the check
// is made on the opened descriptor). On failure the result names the file and says why.
// The file is open on that descriptor, so its fileName() is empty: messages use `path`.
Result<void> open_regular_file(QFile& file, const QString& path, LinkRule links = LinkRule::Follow);

// The same door for a descriptor of its own (to hand to another process): open for reading,
// close-on-exec, left non-blocking (a regular file never blocks). The caller closes it.
Result<int> open_regular_descriptor(const QString& path, LinkRule links = LinkRule::Follow);

// The whole of a regular file opened as above, at most max_bytes: a longer file is refused
// ("die Datei ist zu groß"), also one that grows while it is read. Memory follows the bytes
// read, never the limit.
Result<QByteArray> read_regular_file(const QString& path, qint64 max_bytes, LinkRule links = LinkRule::Follow);

// At most max_bytes of an open file, in pieces (a read of n bytes would reserve n at once).
// Stops at the end of the file or at the limit; `*failed` tells whether a read failed.
QByteArray read_bounded(QFile& file, qint64 max_bytes, bool* failed = nullptr);

// Refuses an open file longer than max_bytes: "<file>: die Datei ist zu groß (n Bytes;
// höchstens max_bytes)". `path` names it (a file opened on its descriptor has no name).
Result<void> check_file_size(const QFile& file, const QString& path, qint64 max_bytes);

// What a file of the mode st_mode is when it is no regular file ("eine benannte Pipe, keine
// Datei"), for refusals; "" for a regular file.
QString not_regular_note(unsigned mode);

// True when path is a regular file (through a link when `links` is Follow). A FIFO or a
// device is no regular file: QFileInfo::exists is true for them, this is not.
bool is_regular_file(const QString& path, LinkRule links = LinkRule::Follow);

// Copies a regular file to `target`: the source is opened as above (a link refused when
// `links` is Refuse), the target is written atomically (a link in its place is replaced,
// never written through; a folder there is refused) and gets the source's modification
// time. On failure the target is as it was and the result names the file and says why.
Result<void> copy_regular_file(const QString& source, const QString& target, LinkRule links = LinkRule::Refuse);

// Copies the open file `in` from where it stands to `target` in pieces of bounded size, so
// memory stays flat whatever the file's size, at most max_bytes: a longer file, also one that
// grows while it is copied, is refused by name (see check_file_size) and nothing is written.
// The target is written atomically (a link in its place is replaced, never written through);
// on failure it is as it was. `source` names the file in messages.
Result<void> copy_open_file(QFile& in, const QString& source, const QString& target, qint64 max_bytes);

// True when a name holds a control character (below 0x20 or DEL): such a name must never
// go into a line to a controller or a server.
bool has_control_character(const QString& name);

} // namespace kvl

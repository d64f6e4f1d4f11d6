#pragma once
#include <QList>
#include <QString>
#include <utility>

#include "common/atomic_file.h"

namespace kvl {

// The largest settings or catalogue file read (a larger one, a FIFO or a device reads as
// unreadable; a write into it is refused).
constexpr qint64 kMaxIniBytes = 64 * 1024 * 1024;

// Private-profile INI access. Sections and keys compare without case; values are
// kept verbatim (commas, backslashes, quotes). A missing file, section or key reads "".
// Reads return at most 254 characters. Files are CP1252.
// Blanks and tabs around names and values are ignored on reading, and a value enclosed in
// matching double or single quotes loses them. Lines starting with ";" are comments.
// A written value reads back unchanged: one that reading would alter is stored inside
// one more pair of double quotes.
// Writing keeps the file's line ends (CR LF for new files); a new key goes after the last
// entry of its section, a new section to the end. Names or values that would break the
// line structure (line breaks, "=" or "]" in names), a read-only file (no write bit, also
// for root) or a failed write give "nok" and leave the file as it was.
// A parsed file is served from memory until the file on disk changes.
QString INI_lesen(const QString& file, const QString& section, const QString& key);

// Writes one key, creating file, section and key as needed; every other line
// and comment stays. Atomic rewrite. Returns "ok" or "nok".
QString INI_schreiben(const QString& file, const QString& section, const QString& key, const QString& value);
// The same with the reason of a failure.
WriteResult ini_write(const QString& file, const QString& section, const QString& key, const QString& value);

// True when a value written with INI_schreiben reads back unchanged: CP1252 characters only, no line
// break, at most 254 characters.
bool ini_value_fits(const QString& value);

// Writes several keys of one section in a single atomic rewrite; on failure nothing was written.
WriteResult ini_write_keys(const QString& file, const QString& section, const QList<std::pair<QString, QString>>& keys);

// Helpers for the start-up readers.
// 16-bit: leading number rounded half-to-even; `current` when outside -32768..32767.
qint16 ini_read_int16(const QString& file, const QString& section, const QString& key, qint16 current = 0);
double ini_read_double(const QString& file, const QString& section, const QString& key);

// Per-user settings files that hold a password (KVL_Studio.INI, QW_WSFTP.INI): the INI
// functions create them readable and writable by the owner only (0600).
bool settings_file_holds_password(const QString& file);

// While one is alive, the INI functions read and write `file` in memory, starting from
// `bytes`: the disk is neither read nor written (fuzz targets). One per file name.
class ScopedIniText {
public:
    ScopedIniText(const QString& file, const QByteArray& bytes);
    ~ScopedIniText();
    ScopedIniText(const ScopedIniText&) = delete;
    ScopedIniText& operator=(const ScopedIniText&) = delete;
    // The text as the INI functions left it.
    QByteArray bytes() const;

private:
    QString key_;
};

// Drops the cached copy of a file (tests that write INI files behind the engine's back).
void ini_forget(const QString& file);

} // namespace kvl

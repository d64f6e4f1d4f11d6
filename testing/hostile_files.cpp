#include "testing/hostile_files.h"

#include <QFile>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace kvl::test {

bool make_hostile(const QString& path, Hostile kind)
{
    QFile::remove(path);
    if (kind == Hostile::Fifo)
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    return QFile::link(QStringLiteral("/dev/zero"), path);
}

namespace {

quint32 png_crc(const QByteArray& bytes)
{
    quint32 c = 0xFFFFFFFFu;
    for (const char ch : bytes) {
        c ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

void put_be32(QByteArray& out, quint32 v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((v >> shift) & 0xFF));
}

void chunk(QByteArray& out, const char* type, const QByteArray& data)
{
    put_be32(out, quint32(data.size()));
    const QByteArray typed = QByteArray(type) + data;
    out.append(typed);
    put_be32(out, png_crc(typed));
}

} // namespace

QByteArray png_claiming(quint32 w, quint32 h)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr;
    put_be32(ihdr, w);
    put_be32(ihdr, h);
    ihdr.append(char(8)).append(char(2)).append(char(0)).append(char(0)).append(char(0)); // 8-bit RGB
    chunk(png, "IHDR", ihdr);
    // A stored (uncompressed) zlib stream of one filter byte and one pixel.
    const QByteArray idat = QByteArray::fromHex("7801010400fbff00000000") + QByteArray::fromHex("00040001");
    chunk(png, "IDAT", idat);
    chunk(png, "IEND", {});
    return png;
}

bool hard_link(const QString& existing, const QString& new_name)
{
    return ::link(QFile::encodeName(existing).constData(), QFile::encodeName(new_name).constData()) == 0;
}

qint64 link_count(const QString& path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? qint64(st.st_nlink) : -1;
}

std::string hostile_name(Hostile kind)
{
    return kind == Hostile::Fifo ? "FIFO" : "/dev/zero";
}

QString hostile_note(Hostile kind)
{
    return kind == Hostile::Fifo ? QStringLiteral("benannte Pipe") : QStringLiteral("Gerät");
}

Watchdog::Watchdog(const std::string& what, int seconds)
{
    thread_ = std::thread([this, what, seconds] {
        std::unique_lock lock(mutex_);
        if (!ended_.wait_for(lock, std::chrono::seconds(seconds), [this] { return done_; })) {
            std::fprintf(stderr, "watchdog: %s still running after %d s (waits or reads without end)\n", what.c_str(),
                         seconds);
            std::fflush(stderr);
            std::_Exit(3);
        }
    });
}

Watchdog::~Watchdog()
{
    {
        std::lock_guard lock(mutex_);
        done_ = true;
    }
    ended_.notify_all();
    thread_.join();
}

} // namespace kvl::test

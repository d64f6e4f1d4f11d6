#include "fuzz/fuzz_support.h"
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "common/picture_decoders.h"
#include "common/picture_header.h"

namespace kvl::fuzz {

void init_qt()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "kvl_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    // Received pictures are decoded by the decoder program of the build's program folder; a
    // decoder that crashed or whose sanitizers reported (it ended by a signal the program did not
    // send, or with an exit code other than 0) is a finding, with the input that made it.
    set_picture_decoder_program(QStringLiteral(KVL_PROGRAM_DIR "/kvl_picture_decoder"));
    // A decoder's data limit is met by a failed allocation it answers for ("zu groß"), not by a
    // sanitizer's report: its allocator returns null there, and no thread of it needs a signal
    // stack the limit would refuse (this process's own options were set already).
    qputenv("ASAN_OPTIONS", qgetenv("ASAN_OPTIONS") + ":allocator_may_return_null=1:use_sigaltstack=0");
    set_picture_decoder_crash_hook([](qint64 pid, int status) {
        std::fprintf(stderr, "a picture decoder (process %lld) ended abnormally: wait status %d\n", pid, status);
        std::abort();
    });
}

QString scratch_dir()
{
    // A memory file system where there is one: readers that take a path run at memory speed.
    static const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    static QTemporaryDir dir(base + QStringLiteral("/kvl_fuzz_XXXXXX"));
    if (!dir.isValid())
        std::abort();
    return dir.path();
}

QString fresh_folder(const QString& name)
{
    const QString folder = QDir(scratch_dir()).filePath(name);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

QString scratch_file(const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(scratch_dir()).filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        std::abort(); // the harness itself failed: no input can be judged
    return path;
}

QByteArray within_pixels(const QByteArray& bytes, qint64 most_pixels)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const PictureHeader h = read_picture_header(buffer);
    return h.own.isValid() && qint64(h.own.width()) * h.own.height() > most_pixels ? QByteArray() : bytes;
}

void check_page_controls(const QByteArray& page_file, qint64 buttons, qint64 sliders)
{
    static const QByteArray kHead = "<control ID=\"";
    for (qsizetype at = page_file.indexOf(kHead); at >= 0; at = page_file.indexOf(kHead, at + 1)) {
        const QByteArray kind = page_file.mid(at + kHead.size(), 2);
        const qsizetype no = page_file.indexOf("NO=\"", at);
        check(no > at);
        const qsizetype end = page_file.indexOf('"', no + 4);
        bool ok = false;
        const qint64 id = page_file.mid(no + 4, end - no - 4).toLongLong(&ok);
        check(ok && id >= 1 && id <= (kind == "BU" ? buttons : sliders));
    }
}

QStringList folder_entries(const QString& folder, Input& in, int most)
{
    QStringList made;
    for (int i = 0; i < most && !in.empty(); ++i) {
        const uint8_t kind_byte = in.byte();
        EntryKind kind = EntryKind(kind_byte % 6);
        if (kind == EntryKind::Folder && (kind_byte & 0x80))
            kind = EntryKind::FolderLink;
        const QString name = QString::fromUtf8(in.field());
        const QByteArray bytes = in.chunk();
        // A name that begins with ':' is a resource path to QDir and QFile: it would not lie in `folder`.
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/')) ||
            name.startsWith(QLatin1Char(':')) || name.toUtf8().size() > 200)
            continue;
        const QString path = QDir(folder).filePath(name);
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            continue;
        const QByteArray native = QFile::encodeName(path);
        bool ok = false;
        switch (kind) {
        case EntryKind::File:
        case EntryKind::Sparse: {
            QFile f(path);
            ok = f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
            if (ok && kind == EntryKind::Sparse)
                ok = f.resize(bytes.size() + (qint64(bytes.isEmpty() ? 0 : uchar(bytes.at(0))) + 1) * 4 * 1024);
            break;
        }
        case EntryKind::Link:
        case EntryKind::HardLink: {
            const QString outside = scratch_file(QStringLiteral("outside_%1").arg(i), bytes);
            ok = kind == EntryKind::Link ? QFile::link(outside, path)
                                         : ::link(QFile::encodeName(outside).constData(), native.constData()) == 0;
            break;
        }
        case EntryKind::Fifo:
            ok = ::mkfifo(native.constData(), 0600) == 0;
            break;
        case EntryKind::Folder:
            ok = QDir().mkdir(path);
            break;
        case EntryKind::FolderLink: {
            const QString outside = fresh_folder(QStringLiteral("outside_folder_%1").arg(i));
            scratch_file(QStringLiteral("outside_folder_%1/12_1.MAC").arg(i), bytes);
            ok = QFile::link(outside, path);
            break;
        }
        }
        if (ok)
            made << name;
    }
    return made;
}

QByteArray Input::take(size_t n)
{
    n = std::min(n, size_ - pos_);
    QByteArray out(data_ + pos_, qsizetype(n));
    pos_ += n;
    return out;
}

QByteArray Input::field()
{
    size_t end = pos_;
    while (end < size_ && data_[end] != '\0')
        ++end;
    QByteArray out(data_ + pos_, qsizetype(end - pos_));
    pos_ = end < size_ ? end + 1 : end;
    return out;
}

} // namespace kvl::fuzz

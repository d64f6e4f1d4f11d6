#include "fuzz/fuzz_support.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>

#include "common/picture_decoders.h"

namespace kvl::fuzz {

void init_qt()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "kvl_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    // Received pictures are decoded by the decoder program of the build's program folder.
    set_picture_decoder_program(QStringLiteral(KVL_PROGRAM_DIR "/kvl_picture_decoder"));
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

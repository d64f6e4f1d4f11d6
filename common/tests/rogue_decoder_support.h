#pragma once
// Helpers of the tests that start decoders taken over or built wrong (testing/rogue_picture_decoder.cpp)
// and look at the processes from outside, through /proc.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

#include <unistd.h>

#include "common/picture_decoders.h"
#include "testing/test_support.h"

namespace kvl::test {

inline QString real_decoder()
{
    return QStringLiteral(KVL_PROGRAM_DIR "/kvl_picture_decoder");
}

// The rogue decoder doing `what` (its link's name, see the stand-in's list), in `dir`.
inline QString rogue_decoder(const QTemporaryDir& dir, const QString& what)
{
    const QString path = dir.filePath(what);
    QFile::remove(path);
    EXPECT_TRUE(QFile::link(helper_program(QStringLiteral("kvl_rogue_picture_decoder")), path));
    return path;
}

inline QString png_file(const QTemporaryDir& dir, const QString& name, QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(img.save(path, "PNG"));
    return path;
}

// The fields of a process's stat line after its name (state, parent, process group, ...); empty
// when there is no such process.
inline QList<QByteArray> stat_of(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    const QByteArray line = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    const qsizetype end = line.lastIndexOf(')');
    return end < 0 ? QList<QByteArray>() : line.mid(end + 2).split(' ');
}

// A process that runs no more: gone, or ended and not yet reaped.
inline bool ended(qint64 pid)
{
    const QList<QByteArray> fields = stat_of(pid);
    return fields.isEmpty() || fields[0] == "Z" || fields[0] == "X";
}

// The living processes whose stat field `field` (see stat_of) is `value`.
inline std::vector<qint64> living_processes_with(int field, qint64 value)
{
    std::vector<qint64> out;
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = name.toLongLong(&number);
        if (!number || ended(pid))
            continue;
        if (stat_of(pid).value(field).toLongLong() == value)
            out.push_back(pid);
    }
    return out;
}

// The living processes of process group `group`.
inline std::vector<qint64> group_members(qint64 group)
{
    return living_processes_with(2, group);
}

// The living child processes of `parent`.
inline std::vector<qint64> children_of(qint64 parent)
{
    return living_processes_with(1, parent);
}

// Where each descriptor of a process leads ("/dev/null", "socket:[…]", a path).
inline QMap<int, QString> descriptors_of(qint64 pid)
{
    QMap<int, QString> out;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        char target[4096];
        const ssize_t n = ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target);
        if (n > 0)
            out.insert(fd.toInt(), QFile::decodeName(QByteArray(target, n)));
    }
    return out;
}

// The real decoder again, no hooks, whatever a test did.
class RogueDecoderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override
    {
        set_picture_decode_started_hook(nullptr);
        set_picture_decoder_crash_hook(nullptr);
        set_picture_decoder_program(real_decoder());
    }
    QTemporaryDir dir;
};

} // namespace kvl::test

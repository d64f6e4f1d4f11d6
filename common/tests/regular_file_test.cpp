// Readers of received folders take regular files only, never wait on a FIFO and never read
// more than their limit from a device.
#include "common/regular_file.h"
#include "testing/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kvl;
using kvl::test::write_file_bytes;

namespace {

struct Fixture {
    QTemporaryDir dir;
    QString at(const char* name) const { return QDir(dir.path()).filePath(QString::fromLatin1(name)); }
    Fixture()
    {
        write_file_bytes(at("plain"), "0123456789");
        ::mkfifo(QFile::encodeName(at("fifo")).constData(), 0600);
        QFile::link(QStringLiteral("/dev/zero"), at("zero"));
        QFile::link(at("plain"), at("link"));
        QDir(dir.path()).mkdir(QStringLiteral("folder"));
    }
};

TEST(HostileRegularFile, OnlyRegularFilesAreReadAndNothingWaits)
{
    Fixture f;
    struct Case {
        const char* name;
        LinkRule links;
        bool ok;
        const char* said;
    };
    const Case cases[] = {
        {"plain", LinkRule::Refuse, true, ""},
        {"link", LinkRule::Follow, true, ""},
        {"link", LinkRule::Refuse, false, "symbolischer Verweis"},
        {"fifo", LinkRule::Follow, false, "benannte Pipe"},
        {"zero", LinkRule::Follow, false, "Gerät"},
        {"zero", LinkRule::Refuse, false, "symbolischer Verweis"},
        {"folder", LinkRule::Follow, false, "Ordner"},
        {"missing", LinkRule::Follow, false, "nicht lesbar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = read_regular_file(f.at(c.name), 100, c.links);
        EXPECT_EQ(r.ok(), c.ok);
        if (c.ok) {
            EXPECT_EQ(*r, QByteArray("0123456789"));
        } else {
            EXPECT_TRUE(r.error().contains(QString::fromUtf8(c.said))) << r.error().toStdString();
            EXPECT_TRUE(r.error().contains(QString::fromLatin1(c.name))) << r.error().toStdString();
        }
        EXPECT_EQ(is_regular_file(f.at(c.name), c.links), c.ok);
    }
}

TEST(HostileRegularFile, AFileLongerThanTheLimitIsRefused)
{
    Fixture f;
    EXPECT_TRUE(read_regular_file(f.at("plain"), 10).ok());
    const auto r = read_regular_file(f.at("plain"), 9);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().contains(QStringLiteral("zu groß")));

    QFile zero(QStringLiteral("/dev/zero"));
    ASSERT_TRUE(zero.open(QIODevice::ReadOnly));
    bool failed = true;
    EXPECT_EQ(read_bounded(zero, 200000, &failed).size(), 200000);
    EXPECT_FALSE(failed);
}

TEST(HostileRegularFile, ControlCharactersInNames)
{
    EXPECT_FALSE(has_control_character(QStringLiteral("12_VARI.DAT")));
    EXPECT_FALSE(has_control_character(QStringLiteral("Küche Ä.mac")));
    for (const char* bad : {"12_a\rREBOOT[12]\r.mac", "a\nb", "tab\there", "del\x7f"})
        EXPECT_TRUE(has_control_character(QString::fromLatin1(bad))) << bad;
}

} // namespace

// A file whose size says nothing (a file under /proc reports 0 and holds more) is read no
// further than the limit: the last limit that holds it reads it whole, one byte less refuses it.
TEST(ReaderLimitGuards, AFileLargerThanItsReportedSizeStopsAtTheLimit)
{
    const QString path = QStringLiteral("/proc/self/environ");
    QFile probe(path);
    ASSERT_TRUE(probe.open(QIODevice::ReadOnly));
    ASSERT_EQ(probe.size(), 0);
    const QByteArray whole = read_bounded(probe, 16 * 1024 * 1024);
    ASSERT_GT(whole.size(), 2);

    const auto at_limit = read_regular_file(path, whole.size());
    ASSERT_TRUE(at_limit.ok()) << at_limit.error().toStdString();
    EXPECT_EQ(*at_limit, whole);
    for (const qint64 limit : {qint64(whole.size()) - 1, qint64(whole.size()) / 2, qint64(1)}) {
        SCOPED_TRACE(limit);
        const auto r = read_regular_file(path, limit);
        ASSERT_FALSE(r.ok());
        EXPECT_TRUE(r.error().contains(QStringLiteral("zu groß"))) << r.error().toStdString();
        EXPECT_TRUE(r.error().contains(QStringLiteral("environ"))) << r.error().toStdString();
    }
}

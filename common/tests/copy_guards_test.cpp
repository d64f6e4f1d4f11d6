// The copier of open files against a file that grows while it is copied, and pictures copied at
// the bound of their kind.
#include "common/picture_file.h"
#include "common/project_files.h"
#include "common/regular_file.h"
#include "testing/test_support.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kvl;
using kvl::test::read_file_bytes;
using kvl::test::write_file_bytes;

namespace {

// A file that another writer appends to while it is read: `grow_by` bytes go on at its end
// when read number `at_read` starts (the first is 1; the copier reads 64 KiB at a time).
class GrowingFile : public QFile {
public:
    GrowingFile(const QString& path, qint64 grow_by, int at_read)
        : QFile(path), grow_by_(grow_by), at_read_(at_read)
    {
    }

protected:
    qint64 readData(char* data, qint64 max) override
    {
        if (++reads_ == at_read_ && grow_by_ > 0) {
            QFile writer(fileName());
            if (writer.open(QIODevice::Append)) writer.write(QByteArray(grow_by_, 'Z'));
        }
        return QFile::readData(data, max);
    }

private:
    qint64 grow_by_;
    int at_read_;
    int reads_ = 0;
};

} // namespace

// What the copy takes is all the file holds when it is read: grown within the bound it is
// copied whole, grown past it refused by name with nothing written.
TEST(CopyGuards, AFileThatGrowsWhileItIsCopiedIsCopiedWholeOrRefused)
{
    constexpr qint64 kPieceBytes = 256 * 1024; // the copier's piece
    const struct {
        const char* name;
        qint64 size, grow_by, bound;
        int at_read;
        bool copied;
    } cases[] = {
        {"unchanged at the bound", 1000, 0, 1000, 1, true},
        {"grows to the bound", 900, 100, 1000, 1, true},
        {"grows one byte past the bound", 1000, 1, 1000, 1, false},
        {"grows past the bound in a later piece", 2 * kPieceBytes + 10, 1, 2 * kPieceBytes + 10, 6, false},
        {"grows within the bound in a later piece", 2 * kPieceBytes, 10, 2 * kPieceBytes + 10, 6, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("quelle.dat"));
        const QString target = dir.filePath(QStringLiteral("ziel.dat"));
        QByteArray bytes(c.size, 'A');
        for (qint64 i = 0; i < c.size; i += 4096) bytes[i] = char('a' + (i / 4096) % 26);
        ASSERT_TRUE(write_file_bytes(source, bytes));
        GrowingFile in(source, c.grow_by, c.at_read);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        const Result<void> r = copy_open_file(in, source, target, c.bound);
        ASSERT_EQ(QFileInfo(source).size(), c.size + c.grow_by); // it did grow
        if (c.copied) {
            EXPECT_TRUE(r) << r.error().toStdString();
            EXPECT_EQ(read_file_bytes(target), bytes + QByteArray(c.grow_by, 'Z'));
        } else {
            ASSERT_FALSE(r);
            EXPECT_TRUE(r.error().startsWith(source + QStringLiteral(": "))) << r.error().toStdString();
            EXPECT_TRUE(r.error().contains(QStringLiteral("zu groß"))) << r.error().toStdString();
            EXPECT_FALSE(QFileInfo::exists(target));
        }
    }
}

// A picture of a project is copied up to 256 MiB, one byte more is refused (sparse files); every
// kind of picture has that bound, above the bound of other files.
TEST(CopyGuards, APictureIsCopiedUpToItsBound)
{
    constexpr qint64 kBound = 256LL * 1024 * 1024;
    const struct {
        const char* name;
        qint64 size;
    } cases[] = {
        {"Bild.png", kBound},     {"Bild.png", kBound + 1}, {"FOTO.JPG", kBound + 1}, {"foto.jpeg", kBound + 1},
        {"Anim.Gif", kBound + 1}, {"alt.bmp", kBound + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.size);
        QTemporaryDir dir;
        const QString source = dir.filePath(QString::fromLatin1(c.name));
        const QString target = dir.filePath(QStringLiteral("kopie"));
        {
            QFile f(source);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_TRUE(f.resize(c.size));
        }
        QFile in(source);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const Result<void> r = copy_open_file(in, source, target, project_file_bound(QString::fromLatin1(c.name)));
        if (c.size <= kBound) {
            EXPECT_TRUE(r) << r.error().toStdString();
            EXPECT_EQ(QFileInfo(target).size(), c.size);
        } else {
            ASSERT_FALSE(r);
            EXPECT_TRUE(r.error().contains(QStringLiteral("zu groß"))) << r.error().toStdString();
            EXPECT_FALSE(QFileInfo::exists(target));
        }
    }
}

// Names a server lists that are no UTF-8 or as long as a folder takes, fetched from a loopback
// pyftpdlib that keeps the bytes of names.
#include "ftp_test_support.h"
#include "transfer/ftp_listing.h"
#include "transfer/ftp_names.h"
#include "transfer/ftp_session.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

using namespace kvl;
using namespace kvl::test;

namespace {

// A file of the server's folder under a name given in bytes.
bool put_raw(const QString& folder, const QByteArray& name, const QByteArray& bytes)
{
    const QByteArray path = QFile::encodeName(folder) + '/' + name;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    ::close(fd);
    return ok;
}

bool exists_raw(const QString& folder, const QByteArray& name)
{
    return ::access((QFile::encodeName(folder) + '/' + name).constData(), F_OK) == 0;
}

class HostileFtpNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.set_raw_names(true);
        ASSERT_TRUE(server.start()) << server.log().toStdString();
        ASSERT_TRUE(run_op([&](auto cb) {
                        session.login(QStringLiteral("127.0.0.1"), server.port(), server.user(), server.password(),
                                      nullptr, cb);
                    }).ok());
    }

    // The file rows of the server's listing.
    QList<FtpRow> listed()
    {
        const FtpResult r = run_op([&](auto cb) { session.list(nullptr, cb); });
        EXPECT_TRUE(r.ok()) << ftp_result_text(r).toStdString();
        QList<FtpRow> files;
        for (const FtpRow& row : Make_FTP_FileList(r.listing).rows)
            if (row.kind == FtpRow::Kind::File) files << row;
        return files;
    }

    FtpServer server;
    FtpSession session;
    QTemporaryDir local;
};

// A name with bytes that are no UTF-8 is requested by the bytes the server listed: the download
// gets the file, the delete removes that file and no other.
TEST_F(HostileFtpNames, ANameThatIsNoUtf8IsRequestedByItsOwnBytes)
{
    const QByteArray raw = "12_Gr\xfc\xdf" "e \xe4.dat";        // Latin-1
    const QByteArray mangled = "12_Gr\xef\xbf\xbd\xef\xbf\xbd" "e \xef\xbf\xbd.dat"; // what U+FFFD would ask for
    ASSERT_TRUE(put_raw(server.root(), raw, "latin one"));
    ASSERT_TRUE(put_raw(server.root(), mangled, "the other file"));
    const QList<FtpRow> files = listed();
    ASSERT_EQ(files.size(), 2);
    const QString shown_alike = QString::fromUtf8(mangled);
    const auto it = std::find_if(files.begin(), files.end(), [&](const FtpRow& f) { return f.name != shown_alike; });
    ASSERT_NE(it, files.end()) << "both names listed as " << shown_alike.toStdString();
    const FtpRow& row = *it;
    EXPECT_EQ(ftp_bytes_from_text(row.name), raw);
    const QString path = ftp_download_path(local.path(), {}, row.name);
    ASSERT_FALSE(path.isEmpty());
    const FtpResult got = run_op([&](auto cb) { session.FTP_RETR_File(row.name, row.size, path, nullptr, cb); });
    ASSERT_TRUE(got.ok()) << ftp_result_text(got).toStdString();
    EXPECT_EQ(read_file_bytes(path), QByteArray("latin one"));
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("12_Gr\uFFFD\uFFFDe \uFFFD.dat"));
    const FtpResult gone = run_op([&](auto cb) { session.dele(row.name, nullptr, cb); });
    ASSERT_TRUE(gone.ok()) << ftp_result_text(gone).toStdString();
    EXPECT_FALSE(exists_raw(server.root(), raw));
    EXPECT_TRUE(exists_raw(server.root(), mangled));
}

// The longest name a folder takes (255 bytes, and 249, the first whose temporary file would
// pass that) downloads like any other; the temporary file does not stay behind.
TEST_F(HostileFtpNames, TheLongestNameAFolderTakesDownloads)
{
    for (const int length : {248, 249, 255}) {
        const QByteArray name = QByteArray(length - 4, 'n') + ".dat";
        ASSERT_TRUE(put_raw(server.root(), name, QByteArray::number(length))) << length;
    }
    const QList<FtpRow> files = listed();
    ASSERT_EQ(files.size(), 3);
    for (const FtpRow& row : files) {
        const QString path = ftp_download_path(local.path(), {}, row.name);
        const FtpResult got = run_op([&](auto cb) { session.FTP_RETR_File(row.name, row.size, path, nullptr, cb); });
        EXPECT_TRUE(got.ok()) << row.name.size() << ": " << ftp_result_text(got).toStdString();
        EXPECT_EQ(read_file_bytes(path), QByteArray::number(row.name.size())) << row.name.size();
    }
    EXPECT_EQ(QDir(local.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

} // namespace

namespace {

// Listing bytes at the edges of UTF-8: what is valid reads as UTF-8, every other byte as its
// stand-in, and each goes back to the server as it came.
TEST(HostileFtpNameBytes, ValidUtf8IsTextAndEveryOtherByteGoesBackAsItCame)
{
    const struct {
        QByteArray bytes;
        bool valid;
    } cases[] = {
        {"plain name.dat", true},
        {"\xc2\x80\xdf\xbf", true},                  // first and last of two bytes
        {"\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbf", true}, // three bytes around the surrogates
        {"\xf0\x90\x80\x80\xf4\x8f\xbf\xbf", true},  // first and last of four bytes
        {"\xf0\x90\x82\x80", true},                  // U+10080: its low half looks like a stand-in
        {"\xc0\x80", false},                         // overlong
        {"\xc1\xbf", false},
        {"\xe0\x9f\xbf", false},                     // overlong three bytes
        {"\xed\xa0\x80", false},                     // a surrogate
        {"\xf0\x8f\xbf\xbf", false},                 // overlong four bytes
        {"\xf4\x90\x80\x80", false},                 // past U+10FFFF
        {"\xf5\x80\x80\x80", false},
        {"\xe2\x82", false},                         // cut off at the end
        {"\xe2\x82x", false},
        {"\xf0\x90\x80", false},
        {"\x80", false},
        {"\xff", false},
    };
    for (const auto& c : cases) {
        const std::string trace = c.bytes.toHex(' ').toStdString();
        const QString text = ftp_text_from_bytes(c.bytes);
        if (c.valid) {
            EXPECT_EQ(text, QString::fromUtf8(c.bytes)) << trace;
        } else {
            EXPECT_NE(text, QString::fromUtf8(c.bytes)) << trace;
            EXPECT_FALSE(text.contains(QChar::ReplacementCharacter)) << trace;
        }
        EXPECT_EQ(ftp_bytes_from_text(text), c.bytes) << trace;
        // Between other text too, and after a four-byte character.
        const QByteArray around = "a\xf0\x90\x82\x80" + c.bytes + "\xe4z";
        EXPECT_EQ(ftp_bytes_from_text(ftp_text_from_bytes(around)), around) << trace;
    }
    // Each byte that is no UTF-8 stands alone: "\xe2\x82x" is two stand-ins and "x".
    EXPECT_EQ(ftp_text_from_bytes("\xe2\x82x").size(), 3);
    EXPECT_EQ(ftp_text_from_bytes("\xf0\x90\x80").size(), 3);
    // A name typed by the user goes out as UTF-8.
    EXPECT_EQ(ftp_bytes_from_text(QStringLiteral("Grüße \U0001F600")), QStringLiteral("Grüße \U0001F600").toUtf8());
    // A local file name shows each stand-in as U+FFFD.
    EXPECT_EQ(ftp_download_path(QStringLiteral("/x"), QStringLiteral("12_"), ftp_text_from_bytes("a\xe4" "b\xf0\x90\x82\x80")),
              QStringLiteral("/x/12_a\uFFFDb\U00010080"));
}

} // namespace

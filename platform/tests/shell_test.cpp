#include "platform/shell.h"
#include "testing/test_support.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kvl;

TEST(Shell, ProgramNamesFromTheWindowsWorldFindTheLinuxExecutable)
{
    QTemporaryDir dir;
    const QString exe = dir.filePath(QStringLiteral("pandrel"));
    ASSERT_TRUE(test::write_file_bytes(exe, "#!/bin/sh\n"));
    QFile::setPermissions(exe, QFile::permissions(exe) | QFileDevice::ExeOwner);

    for (const char* name : {"pandrel", "Pandrel.exe", "PANDREL.EXE", "Pandrel"})
        EXPECT_EQ(program_in_folder(dir.path(), QLatin1String(name)), dir.filePath(QStringLiteral("pandrel"))) << name;
    // Missing: the expected place, so the caller's start fails visibly.
    EXPECT_EQ(program_in_folder(dir.path(), QStringLiteral("Tolvane.exe")), dir.filePath(QStringLiteral("tolvane")));
}

TEST(Shell, ArgumentsReachTheProgramUnchanged)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    const QString arg = QStringLiteral("P_Ref=/tmp/Mein Projekt/a;b $(x).KVL");
    qint64 pid = 0;
    ASSERT_TRUE(start_program(QStringLiteral("/bin/sh"),
                              {QStringLiteral("-c"), QStringLiteral("printf %s \"$1\" > \"$2\""), QStringLiteral("sh"), arg, out},
                              &pid));
    EXPECT_GT(pid, 0);
    ASSERT_TRUE(test::wait_until([&] { return QFileInfo(out).size() > 0; }));
    EXPECT_EQ(QString::fromUtf8(test::read_file_bytes(out)), arg);
}

// What is opened: a file that exists by its name as it stands, blanks at its ends included; other
// text (an address, a file that is not there) trimmed; blanks alone open nothing.
TEST(ShellGuards, AFileOpensByItsNameAsItStandsOtherTextTrimmed)
{
    QTemporaryDir dir;
    const QString trailing = dir.path() + QStringLiteral("/hinten.txt ");
    const QString leading = dir.path() + QStringLiteral("/ vorn.txt");
    ASSERT_TRUE(test::write_file_bytes(trailing, "x"));
    ASSERT_TRUE(test::write_file_bytes(leading, "x"));
    QStringList opened;
    set_shell_open_handler([&](const QString& s) {
        opened << s;
        return true;
    });
    const struct {
        QString given;
        QString opened; // "" nothing
    } cases[] = {
        {trailing, trailing},
        {leading, leading},
        {QStringLiteral("  https://example.org/hilfe.htm  "), QStringLiteral("https://example.org/hilfe.htm")},
        {dir.path() + QStringLiteral("/fehlt.txt "), dir.path() + QStringLiteral("/fehlt.txt")},
        {QStringLiteral("   "), QString()},
    };
    for (const auto& c : cases) {
        opened.clear();
        EXPECT_EQ(shell_open(c.given), !c.opened.isEmpty()) << c.given.toStdString();
        EXPECT_EQ(opened, c.opened.isEmpty() ? QStringList() : QStringList{c.opened}) << c.given.toStdString();
    }
    set_shell_open_handler({});
}

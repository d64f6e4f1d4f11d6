/*
 * Checks the e-mail file format byte by byte and through a round trip. A file consists of 121-byte
 * records, each a length byte and 120 characters. Ten fixed records come first and the text
 * follows in pieces of 120. The tests go from a single record to whole files and then to contents
 * that the readers must refuse.
 */
#include "studio/events/email_file.h"
#include "testing/test_support.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kvl;

TEST(EmailFile, RecordBytes)
{
    const CML_Satz s = CML_Satz::make(QStringLiteral("Alarm"));
    const QByteArray bytes = s.write();
    ASSERT_EQ(bytes.size(), 121);
    EXPECT_EQ(bytes.at(0), char(5));
    EXPECT_EQ(bytes.mid(1), QByteArray("Alarm").leftJustified(120, ' '));
    QByteArray stored = bytes;
    // The length byte alone decides where the value ends: raising it from 5 to 7 takes in two of
    // the padding blanks.
    stored[0] = char(7);
    EXPECT_EQ(CML_Satz::read(stored).value(), QStringLiteral("Alarm  ")); // trailing blanks of a value kept
}

TEST(EmailFile, LayoutOfTheInformationRecordAndTextPieces)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("12_2.cml"));
    EmailFileContent mail;
    mail.name = QStringLiteral(" Alarm ");
    mail.user = QStringLiteral(" user ");
    mail.password = QStringLiteral("secret");
    mail.date = QStringLiteral("01.02.2024");
    mail.login = true;
    ASSERT_TRUE(write_email_file(path, mail));
    QByteArray bytes = test::read_file_bytes(path);
    ASSERT_EQ(bytes.size(), 1210); // no text: exactly ten records
    // The tenth record starts at 9 * 121 = 1089, with the date at offset 1, the tag at 11 and
    // blanks from 17 to its end.
    EXPECT_EQ(bytes.at(1089), char(1));
    EXPECT_EQ(bytes.mid(1090, 10), "01.02.2024");
    EXPECT_EQ(bytes.mid(1100, 4), "CML_");
    EXPECT_EQ(bytes.at(1104), char(1));
    EXPECT_EQ(bytes.at(1105), char(0));
    EXPECT_EQ(bytes.mid(1106, 104), QByteArray(104, ' '));
    EXPECT_EQ(bytes.at(0), char(5));       // the name is trimmed
    EXPECT_EQ(bytes.at(4 * 121), char(6)); // the user name is not
    EXPECT_EQ(read_email_name(path), QStringLiteral("Alarm"));

    const struct {
        int length;
        int records;
        int last_laenge;
    } cases[] = {{120, 11, 120}, {121, 12, 1}, {240, 12, 120}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        // Three characters replace three, so the length stays as given; the blanks behind them
        // show that reading does not trim the text.
        mail.text = QString(c.length, QLatin1Char(' ')).replace(0, 3, QStringLiteral("a\r\n"));
        ASSERT_TRUE(write_email_file(path, mail));
        bytes = test::read_file_bytes(path);
        EXPECT_EQ(bytes.size(), c.records * 121);
        EXPECT_EQ(quint8(bytes.at((c.records - 1) * 121)), c.last_laenge);
        const auto back = read_email_file(path);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->text, mail.text); // blanks included
        EXPECT_EQ(back->user, QStringLiteral(" user "));
        EXPECT_TRUE(back->login);
    }
}

TEST(EmailFile, ForeignOrShortFilesAreRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.cml"));
    // An empty file, one cut 20 bytes into the tenth record, and one of full length but without
    // the tag.
    for (const QByteArray& content : {QByteArray(), QByteArray(121 * 9 + 20, ' '), QByteArray(1210, ' ')}) {
        ASSERT_TRUE(test::write_file_bytes(path, content));
        EXPECT_FALSE(email_file_valid(path));
        EXPECT_FALSE(read_email_name(path));
        EXPECT_FALSE(read_email_file(path));
    }
    // login off: user and password are not taken over
    EmailFileContent mail;
    // The user name is set while login stays off, so it must come back empty.
    mail.user = QStringLiteral("u");
    mail.date = QStringLiteral("01.01.2000");
    ASSERT_TRUE(write_email_file(path, mail));
    const auto back = read_email_file(path);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->user.isEmpty());
    EXPECT_FALSE(back->login);
}

/*
 * Covers the pure text helpers behind FTP transfers: the mapping between local and server file
 * names, the checks a name must pass, and the parsing of the PASV and PWD replies. Each helper is
 * called directly with literal text, so nothing here needs a connection. Unusable input shows up
 * as an empty string, false or an empty optional.
 */
#include "transfer/ftp_names.h"

#include <gtest/gtest.h>

#include "testing/test_support.h"

using namespace kvl;

TEST(FtpNames, KvlServerNames)
{
    struct Case {
        const char* local;
        bool kvl;
        const char* server;
    };
    // With the flag set, everything up to the first "_" is dropped and a stem longer than eight
    // characters is cut: "12_LONGFILENAME1.MAC" loses "12_", then LONGFILENAME1 becomes LONGFILE.
    // Without the flag the name stays as it is.
    const Case cases[] = {
        {"12_VARI.DAT", true, "VARI.DAT"},
        {"12_VARI.DAT", false, "12_VARI.DAT"},
        {"12_LONGFILENAME1.MAC", true, "LONGFILE.MAC"},
        {"12_ABCDEFGH.MAC", true, "ABCDEFGH.MAC"}, // exactly 12 after the prefix
        {"12_ABCDEFGHI.MAC", true, "ABCDEFGH.MAC"},
        {"VARI.DAT", true, "VARI.DAT"},          // no "_"
        {"12_1_START.mac", true, "1_START.mac"}, // only the first "_"
    };
    for (const Case& c : cases)
        EXPECT_EQ(FTP_RemoteFileName(QString::fromLatin1(c.local), c.kvl), QString::fromLatin1(c.server)) << c.local;
}

TEST(FtpNames, DownloadPrefixAndLocalPaths)
{
    // The prefix runs through the "_" of the file pattern. A pattern without one, or with a "/"
    // before it, gives no prefix.
    EXPECT_EQ(ftp_download_prefix(QStringLiteral("12_*")), QStringLiteral("12_"));
    EXPECT_EQ(ftp_download_prefix(QStringLiteral("12_1.out")), QStringLiteral("12_"));
    EXPECT_EQ(ftp_download_prefix(QStringLiteral("*.*")), QString());
    EXPECT_EQ(ftp_download_prefix(QStringLiteral("*.BMP;*.RVP;*.DAT")), QString());
    EXPECT_EQ(ftp_download_prefix(QStringLiteral("a/b_*")), QString());

    EXPECT_EQ(ftp_download_path(QStringLiteral("/p"), QStringLiteral("12_"), QStringLiteral("VARI.DAT")),
              QStringLiteral("/p/12_VARI.DAT"));
    // An empty path means the name was refused: separators of either kind, control characters, and
    // the names that stand for a folder itself or its parent.
    for (const char* bad : {"", ".", "..", "../../x", "a/b", "a\\b", "x\r", "tab\tname", "del\x7f"})
        EXPECT_EQ(ftp_download_path(QStringLiteral("/p"), {}, QString::fromLatin1(bad)), QString()) << bad;
    // Prefix and name would join to "..".
    EXPECT_EQ(ftp_download_path(QStringLiteral("/p"), QStringLiteral("."), QStringLiteral(".")), QString());
    EXPECT_TRUE(ftp_name_is_safe_local(QStringLiteral("my file..txt")));

    EXPECT_TRUE(ftp_argument_is_safe(QStringLiteral("name with blanks")));
    // A line end inside an argument would close the FTP command and start a second one, here DELE.
    EXPECT_FALSE(ftp_argument_is_safe(QStringLiteral("x\r\nDELE y")));
    EXPECT_FALSE(ftp_argument_is_safe(QStringLiteral("x\ny")));
}

TEST(FtpNames, PassiveReplies)
{
    const auto ok = parse_pasv_reply(QStringLiteral("227 Entering Passive Mode (192,168,1,10,4,1)."));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->host, QStringLiteral("192.168.1.10"));
    // The last two numbers are the high and low byte of the port: 4 * 256 + 1 = 1025.
    EXPECT_EQ(ok->port, 1025);
    EXPECT_EQ(parse_pasv_reply(QStringLiteral("227 ok ( 127, 0,0,1, 200 ,12 )"))->port, 200 * 256 + 12);
    // Refused are missing or unclosed brackets, any count other than six numbers, values outside 0
    // to 255, and port 0.
    for (const char* bad : {"227 Entering Passive Mode 127,0,0,1,4,1", "227 (127,0,0,1,4)", "227 (127,0,0,1,4,1,9)",
                            "227 (127,0,0,1,4,x)", "227 (127,0,0,1,4,256)", "227 (127,0,0,1,0,0)", "227 (127,0,0,1,-1,5)",
                            "227 (127,0,0,1,4,1", "227 (,,,,,)", "227 ()"})
        EXPECT_FALSE(parse_pasv_reply(QString::fromLatin1(bad))) << bad;
}

TEST(FtpNames, PwdReplies)
{
    EXPECT_EQ(*parse_pwd_reply(QStringLiteral("257 \"/data\" is the current directory.")), QStringLiteral("/data"));
    // Inside the quoted path a doubled quote stands for one quote, so it does not end the path.
    EXPECT_EQ(*parse_pwd_reply(QStringLiteral("257 \"/a \"\"b\"\"\" ok")), QStringLiteral("/a \"b\""));
    EXPECT_FALSE(parse_pwd_reply(QStringLiteral("257 /data")));
    EXPECT_FALSE(parse_pwd_reply(QStringLiteral("257 \"/data")));
}

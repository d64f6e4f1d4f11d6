// Answer tests, names, block texts and version handling of the maintenance windows.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "transfer/config_assistant.h"
#include "transfer/firmware_update.h"
#include "transfer/maintenance_lines.h"
#include "transfer/transfer_files.h"
#include "testing/test_support.h"

using namespace kvl;

// The same reply text goes through two checks. hallo_answer_ok only asks whether the greeting
// stands after the first character, while firmware_hallo_ok also weighs the device number it is
// given. Each row therefore carries three expected results.
TEST(MaintenanceAnswers, HalloAnswers)
{
    struct Case {
        const char* answer;
        // A reply that begins directly with the greeting fails this check, so "HALLO BACK" is
        // refused while "x HALLO BACK" passes.
        bool link_check; // link transfer and assistant: "HALLO BACK" from the second character
        // Expected result for number "12": the reply must carry "[12]", so "[13] HALLO BACK"
        // passes the link check but fails here.
        bool firmware_12;
        // Expected result for number "0": a greeting with no number or with another one is enough.
        // The reply with dots in place of blanks still fails.
        bool firmware_0;
    };
    const Case cases[] = {
        {"[12] HALLO BACK\r\n", true, true, true},
        {"HALLO BACK\r\n", false, false, true},
        {"HALLO BACK from 12\r\n", false, false, true},
        {"[0].HALLO.BACK.from.virtual KVLServer\r\n", false, false, false},
        {"[13] HALLO BACK\r\n", true, false, true},
        {"", false, false, false},
        {"x HALLO BACK", true, false, true},
    };
    for (const Case& c : cases) {
        const QString a = answer_text(c.answer);
        EXPECT_EQ(hallo_answer_ok(a), c.link_check) << c.answer;
        EXPECT_EQ(firmware_hallo_ok(a, "12"), c.firmware_12) << c.answer;
        EXPECT_EQ(firmware_hallo_ok(a, "0"), c.firmware_0) << c.answer;
    }
    // The number as typed: "007" expects "[007] HALLO BACK".
    EXPECT_TRUE(firmware_hallo_ok("[007] HALLO BACK", "007"));
    // The number is compared as text, not by value, so 7 and 007 count as different devices.
    EXPECT_FALSE(firmware_hallo_ok("[7] HALLO BACK", "007"));
}

TEST(MaintenanceAnswers, BlockAnswersByTheirFirstWord)
{
    // An optional "[digits]" prefix is skipped before the word is judged, with or without a blank
    // after it. "[x] O" has no digits in its brackets and gives None, as does a lower-case "o".
    // None means that no verdict was found, which is different from Failed.
    const std::pair<const char*, BlockAnswer> cases[] = {
        {"O\r\n", BlockAnswer::Done},
        {"OK\r\n", BlockAnswer::Done},
        {"[12] O\r\n", BlockAnswer::Done},
        {"[12]O\r\n", BlockAnswer::Done},
        {"E\r\n", BlockAnswer::Failed},
        {"ERROR\r\n", BlockAnswer::Failed}, // holds an "O" but is a failure
        {"[12] ERROR\r\n", BlockAnswer::Failed},
        {"[12] E\r\n", BlockAnswer::Failed},
        {"BUSY\r\n", BlockAnswer::None},
        {"\r\n", BlockAnswer::None},
        {"", BlockAnswer::None},
        {"[12]\r\n", BlockAnswer::None},
        {"[x] O\r\n", BlockAnswer::None},
        {"BUSY\r\nO\r\n", BlockAnswer::Done}, // two lines at once: the newest counts
        {"o\r\n", BlockAnswer::None},
    };
    for (const auto& [answer, expected] : cases)
        EXPECT_EQ(block_answer(answer_text(answer)), expected) << answer;
}

TEST(MaintenanceAnswers, AssistantAcknowledgements)
{
    struct Case {
        ConfigAck kind;
        const char* answer;
        bool ok;
    };
    // The kind decides which replies count. "[12] E" is no acknowledgement for Takeover but is one
    // for TakeoverOrE, and a bare "E" passes there although the takeover text needs something in
    // front of it.
    const Case cases[] = {
        {ConfigAck::Device, "[12] DEVICE=12", true},
        {ConfigAck::Device, "DEVICE=12", false},
        {ConfigAck::Takeover, "[12] takeover the setting", true},
        {ConfigAck::Takeover, "takeover the setting", false}, // must start at the second character or later
        {ConfigAck::Takeover, "[12] E", false},               // "E" acknowledges client lines only
        {ConfigAck::TakeoverOrE, "[12] E", true},
        {ConfigAck::TakeoverOrE, "E", true},
        {ConfigAck::TakeoverOrE, "[12] takeover the setting", true},
        {ConfigAck::TakeoverOrE, "[12] ok", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(config_acknowledged(c.kind, c.answer), c.ok) << c.answer;
}

TEST(MaintenanceAnswers, VersionAnswerFields)
{
    struct Case {
        const char* answer;
        std::optional<QString> id;
        std::optional<QString> version;
    };
    // The version runs from after the "S" to the next blank, so "S1.9 B77" gives 1.9. With
    // "S1.9\r\n" no blank closes the field and the version stays unset, although the ID is still
    // found.
    const Case cases[] = {
        {"[12] Version=KVLC1 S1.9 \r\n", QString("KVLC1"), QString("1.9")},
        {"[12] Version=KVLC1 S1.9 B77\r\n", QString("KVLC1"), QString("1.9")},
        {"[12] Version=KVLC1 S1.9\r\n", QString("KVLC1"), std::nullopt}, // no closing blank
        {"[12] Version=KVLC1\r\n", std::nullopt, std::nullopt},
        {"[12]Version KVLC1 S1.9 \r\n", QString("[12]Version"), std::nullopt}, // no "=": the ID from the start
        {"Version=EIB S2.0.1 x", QString("EIB"), QString("2.0.1")},
    };
    for (const Case& c : cases) {
        const QString a = answer_text(c.answer);
        // Both functions return an optional, so a missing field is compared as nullopt and can't
        // be mistaken for an empty text.
        EXPECT_EQ(Device_ID_pruefen(a), c.id) << c.answer;
        EXPECT_EQ(Device_VER_pruefen(a), c.version) << c.answer;
    }
}

TEST(MaintenanceAnswers, VersionOrder)
{
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    // Parts between the dots are compared as numbers: 1.10 is above 1.9 because 10 > 9, and 01.5
    // equals 1.5. Missing parts count as zero, which makes 1.2 equal to 1.2.0 and an empty version
    // equal to 0. Letters decide when the numbers are equal, so 1.2b is above 1.2a and 1.0a above
    // 1.0.
    const Case cases[] = {
        {"1.10", "1.9", 1},
        {"1.9", "1.10", -1},
        {"1.9", "1.9", 0},
        {"2", "1.99", 1},
        {"1.2", "1.2.0", 0},
        {"1.2.1", "1.2", 1},
        {"1.2b", "1.2a", 1},
        {"01.5", "1.5", 0},
        {"", "0", 0},
        {"0.1", "", 1},
        {"10.0", "9.9.9", 1},
        {"1.0a", "1.0", 1},
    };
    // The result is compared exactly, so compare_versions must return -1, 0 or 1 and not just a
    // value with the right sign.
    for (const Case& c : cases)
        EXPECT_EQ(compare_versions(c.a, c.b), c.order) << c.a << " vs " << c.b;
}

TEST(MaintenanceAnswers, NamesAndBlocks)
{
    // Upper and lower case endings are both accepted; pictures and .kvl files stay behind.
    const std::pair<const char*, bool> names[] = {
        {"12_1.out", true},
        {"12_START.mac", true},
        {"12_3.CML", true},
        {"12_VARI.DAT", true},
        {"12_3.in", true},
        {"12_5.bin", true},
        {"12_pic.bmp", false},
        {"12_x.kvl", false},
    };
    for (const auto& [name, sent] : names)
        EXPECT_EQ(is_transfer_file(name), sent) << name;
    // The device number and its underscore are removed, because they only mark the file's owner on
    // the PC side. The number passed in is the one in the name, whether it has one digit or five.
    EXPECT_EQ(target_file_name(12, "12_3.out"), "3.out");
    EXPECT_EQ(target_file_name(12, "12_VARI.DAT"), "VARI.DAT");
    EXPECT_EQ(target_file_name(7, "7_START.mac"), "START.mac");
    EXPECT_EQ(target_file_name(32000, "32000_1.out"), "1.out");

    // Blocks hold up to 100 bytes and the last one takes the rest: 250 bytes become 100, 100 and
    // 50. Empty content gives no block at all, so a caller can't count on a first one.
    EXPECT_TRUE(file_blocks({}).isEmpty());
    EXPECT_EQ(file_blocks(QByteArray(100, 'x')).size(), 1);
    const auto blocks = file_blocks(QByteArray(250, 'x'));
    ASSERT_EQ(blocks.size(), 3);
    EXPECT_EQ(blocks[2].size(), 50);

    // The content travels as hex digits, two for each byte, so the 0D in the data can't be taken
    // for the end of the line.
    EXPECT_EQ(ftp_append_line("12", "/cf/3.out", QByteArray::fromHex("000DFF")),
              "FTP_APPEND [12] NAME=/cf/3.out !000DFF\r\n");
    EXPECT_EQ(ftp_del_line("12", "/cf/3.out"), "FTP_DEL [12] NAME=/cf/3.out\r\n");
    // The three reboot lines differ only in the number and in the blank before the bracket. They
    // are separate texts and must not be merged into one.
    EXPECT_EQ(reboot_line("12"), "REBOOT[12]\r\n");
    EXPECT_EQ(reboot_cable_line(), "REBOOT\r\n");
    EXPECT_EQ(reboot_firmware_line("12"), "REBOOT [12]\r\n");
    // Leading zeros are sent as typed, matching the greeting check that expects "[007]" back.
    EXPECT_EQ(get_version_line("007"), "GET VERSION[007]\r\n");
}

TEST(MaintenanceAnswers, BlockLabels)
{
    EXPECT_EQ(block_progress_label(100, 250), QString::fromUtf8("Datenblock  100 von  250 übertragen  40%"));
    EXPECT_EQ(block_progress_label(200, 250), QString::fromUtf8("Datenblock  200 von  250 übertragen  80%"));
    EXPECT_EQ(block_progress_label(250, 250), QString::fromUtf8("Datenblock  250 von  250 übertragen  100%"));
    // The percentage is a whole number: 1 of 3 is 33.3 and shows as 33.
    EXPECT_EQ(block_progress_label(1, 3), QString::fromUtf8("Datenblock  1 von  3 übertragen  33%"));
    // A total of zero must show 0% instead of dividing by zero.
    EXPECT_EQ(block_progress_label(0, 0), QString::fromUtf8("Datenblock  0 von  0 übertragen  0%"));
    EXPECT_EQ(transfer_size_label(250), QString::fromUtf8("Transferdatei=  250 Byte groß !!"));
}

TEST(MaintenanceAnswers, DeviceNumberBox)
{
    // Anything but digits is dropped, so "1a2" becomes 12, and values above 32000 are set to
    // 32000. Leading zeros and an empty box are left as they are.
    const std::pair<const char*, const char*> cases[] = {
        {"12", "12"},
        {"1a2", "12"},
        {"007", "007"},
        {"32000", "32000"},
        {"32001", "32000"},
        {"99999", "32000"},
        {"", ""},
        {" 5", "5"},
    };
    for (const auto& [typed, shown] : cases)
        EXPECT_EQ(device_number_filtered(typed), shown) << typed;
}

TEST(MaintenanceAnswers, InformationFileKennung)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(test::write_file_bytes(dir.filePath("fw.bin"), QByteArray(10, 'x')));
    // A firmware file that exists but holds no bytes is reported in the same way as a missing one.
    ASSERT_TRUE(test::write_file_bytes(dir.filePath("empty.bin"), QByteArray()));
    struct Case {
        const char* kennung;
        const char* file;
        FwqCheck result;
    };
    // The marker is compared with its case after trimming, while the file name is matched without
    // case.
    const Case cases[] = {
        {"Kavelo-Firmware-File", "fw.bin", FwqCheck::Ok},
        {"  Kavelo-Firmware-File  ", "FW.BIN", FwqCheck::Ok}, // trimmed; the file found without case
        {"kavelo-firmware-file", "fw.bin", FwqCheck::Refused},
        {"Kavelo-Firmware-FILE", "fw.bin", FwqCheck::Refused},
        {"", "fw.bin", FwqCheck::Refused},
        {"Kavelo-Firmware-File", "missing.bin", FwqCheck::FirmwareMissing},
        {"Kavelo-Firmware-File", "empty.bin", FwqCheck::FirmwareMissing},
        {"Kavelo-Firmware-File", "../fw.bin", FwqCheck::FirmwareMissing},
        {"Kavelo-Firmware-File", "", FwqCheck::FirmwareMissing},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case writes its own file (t1.fwq, t2.fwq and so on), so no result can come from the
        // content of an earlier case.
        const QString info = dir.filePath(QStringLiteral("t%1.fwq").arg(++n));
        ASSERT_TRUE(test::write_file_bytes(
            info, QByteArray("[INFOS]\r\nKENNUNG=") + c.kennung + "\r\nTARGET_DEV_ID=KVLC1\r\nVERSION= 1.10 \r\n" +
                      "FILE_NAME=" + c.file + "\r\nDEST_NAME=/fw/kvc1.bin\r\nDESCRIPTION=Neue Uhr\r\n"));
        FWQ_Info fi;
        EXPECT_EQ(FWQ_lesen(info, &fi), c.result) << c.kennung << " / " << c.file;
        // The fields are only checked after Ok; for the other results the test expects nothing of
        // them.
        if (c.result == FwqCheck::Ok) {
            EXPECT_EQ(fi.VERSION, "1.10");
            EXPECT_EQ(fi.DEST_NAME, "/fw/kvc1.bin");
            // The path carries the name as it is on disk, even for the case that asks for
            // "FW.BIN".
            EXPECT_EQ(fi.firmware_path, dir.filePath("fw.bin"));
        }
    }
}

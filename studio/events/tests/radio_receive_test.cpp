// The radio code reports, the receive states and the row arithmetic of the radio events.
#include "studio/events/input_events.h"
#include "studio/events/radio_receive.h"

#include <gtest/gtest.h>

using namespace kvl;

// Codes 129 to 256 name the same 128 keys as 1 to 128: 160 - 128 = 32 gives remote 1, key 32. Each
// remote has 32 keys, so 33 is the first key of remote 2.
TEST(RadioReceive, ButtonCodesSelectRemoteAndKey)
{
    // The number and the key are expected apart: 257 is read as a number but selects no key, while
    // 99999 is already refused by the reading and counts as 0.
    const struct {
        const char* report;
        int code;
        std::optional<RadioKey> key;
    } cases[] = {
        {"RFBUTTONCODE=5\r\n", 5, RadioKey{1, 5}},
        {"RFBUTTONCODE=32\r\n", 32, RadioKey{1, 32}},
        {"RFBUTTONCODE=33\r\n", 33, RadioKey{2, 1}},
        {"RFBUTTONCODE=37\r\n", 37, RadioKey{2, 5}},
        {"RFBUTTONCODE=128\r\n", 128, RadioKey{4, 32}},
        {"RFBUTTONCODE=129\r\n", 129, RadioKey{1, 1}},
        {"RFBUTTONCODE=160\r\n", 160, RadioKey{1, 32}},
        {"RFBUTTONCODE=256\r\n", 256, RadioKey{4, 32}},
        {"RFBUTTONCODE=257\r\n", 257, std::nullopt},
        {"RFBUTTONCODE=0\r\n", 0, std::nullopt},
        {"RFBUTTONCODE=99999\r\n", 0, std::nullopt}, // does not fit 16 bits
        {"RFBUTTONCODE=\r\n", 0, std::nullopt},
        {"xRFBUTTONCODE=12;RFBUTTONCODE=40", 12, RadioKey{1, 12}}, // the first one counts
        {"RFCODE=ON\r\n", 0, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rf_button_code(c.report), c.code) << c.report;
        EXPECT_EQ(radio_key_of_code(rf_button_code(c.report)), c.key) << c.report;
    }
}

TEST(RadioReceive, StatesGoFromWaitingToTakingCodes)
{
    using Step = RfCodeReceiver::Step;
    // One receiver runs through the whole table, so the rows depend on their order: each expected
    // state builds on the ticks before it.
    RfCodeReceiver r;
    const struct {
        const char* received;
        Step step;
        int state;
        std::optional<RadioKey> key;
    } ticks[] = {
        {"", Step::Waiting, 0, std::nullopt},
        {"OK\r\n", Step::Waiting, 0, std::nullopt},
        {"RFCODE=ON\r\n", Step::Confirmed, 1, std::nullopt},
        {"RFCODE=ON\r\n", Step::Taking, 2, std::nullopt}, // one tick, whatever arrived
        {"RFCODE=ON\r\n", Step::NoCode, 2, std::nullopt},
        {"RFBUTTONCODE=37\r\n", Step::Code, 2, RadioKey{2, 5}},
        {"", Step::NoCode, 2, std::nullopt},
        {"RFBUTTONCODE=0\r\n", Step::Code, 2, std::nullopt},
    };
    for (const auto& t : ticks) {
        const RfCodeReceiver::Tick got = r.tick(t.received);
        EXPECT_EQ(got.step, t.step) << t.received;
        EXPECT_EQ(r.state(), t.state) << t.received;
        EXPECT_EQ(got.key, t.key) << t.received;
    }

    // A first code also confirms reporting.
    RfCodeReceiver first;
    EXPECT_EQ(first.tick("RFBUTTONCODE=5\r\n").step, Step::Confirmed);
}

TEST(RadioReceive, RowsOfRemotesAndKeys)
{
    EXPECT_EQ(radio_key_number(1, 1), 1);
    EXPECT_EQ(radio_key_number(4, 32), 128);
    // Remote 2, key 5 is (2 - 1) * 32 + 5 = 37; the release rows lie behind the 128 press rows, so
    // 37 + 128 = 165.
    EXPECT_EQ(radio_release_row(radio_key_number(2, 5)), 165);
    EXPECT_EQ(radio_key_label(1), "1:1");
    // 64 is the last key of remote 2, where a division without the shift by one would already give
    // remote 3.
    EXPECT_EQ(radio_key_label(64), "2:32");
    EXPECT_EQ(radio_key_label(128), "4:32");

    // Clearing remote 3 empties rows 65..96 and 193..224 only.
    EventRows rows(kRadioRows);
    for (int r = 1; r <= kRadioRows; ++r)
        rows.set_line(r, QStringLiteral("L%1~").arg(r));
    // Remote 3 has the keys (3 - 1) * 32 + 1 = 65 to 96 and, 128 further on, the release rows 193
    // to 224. As every row was filled before, a row cleared by mistake shows up.
    clear_radio_remote(rows, 3);
    for (int r = 1; r <= kRadioRows; ++r) {
        const bool cleared = (r >= 65 && r <= 96) || (r >= 193 && r <= 224);
        EXPECT_EQ(rows.line(r).isEmpty(), cleared) << r;
        // The stored length must follow the text, or a cleared row would still count as filled.
        EXPECT_EQ(rows.length(r) == 0, cleared) << r;
    }

    EXPECT_TRUE(input_count_ok(8));
    EXPECT_TRUE(input_count_ok(16));
    EXPECT_FALSE(input_count_ok(12));
    EXPECT_TRUE(radio_count_ok(128));
    EXPECT_FALSE(radio_count_ok(64));
}

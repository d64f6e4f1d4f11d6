/*
 * Holds the number helpers to Visual Basic's rules by tables of inputs and expected results. Text
 * goes in through Val and comes out through the format functions, whose double and single forms
 * differ in the digits they keep. Rounding to even links the rest: the integer conversions and
 * twips_to_pixels follow it too.
 */
#include "common/vb_number.h"

#include <cfenv>
#include <cmath>
#include <gtest/gtest.h>

using namespace kvl;

TEST(VbNumber, ValReadsTheLeadingNumber)
{
    // Blanks, tabs and line feeds are skipped even inside a number; an exponent without digits is
    // dropped, so "1e+" gives 1. Hex that fits 16 bits is signed: &HFFFF is 65535 - 65536 = -1,
    // while &H10000 stays 65536.
    struct Case {
        const char* text;
        double expected;
    } cases[] = {
        {"", 0},
        {" 1 2 3", 123},
        {"42abc", 42},
        {"abc42", 0},
        {"1.5.3", 1.5},
        {"-2.5x", -2.5},
        {" - 4", -4},
        {"+7", 7},
        {".5", 0.5},
        {"-.25", -0.25},
        {"1e3", 1000},
        {"1E-2", 0.01},
        {"2e+2", 200},
        {"1e", 1},
        {"1e+", 1},
        {"1d3", 1},
        {"12,5", 12},
        {"\t4\n2", 42},
        {"&H10", 16},
        {"&h1f", 31},
        {"&HFFFF", -1},
        {"&H8000", -32768},
        {"&H10000", 65536},
        {"&HFFFFFFFF", -1},
        {"&O17", 15},
        {"&o8", 0},
        {"&HG", 0},
        {"&", 0},
        {"-", 0},
        {".", 0},
        {"9600", 9600},
        {"1.", 1},
        {"-.", 0},
        {"0012", 12},
        {"1 e 3", 1000},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(Val(QString::fromLatin1(c.text)), c.expected) << c.text;
    EXPECT_TRUE(std::isinf(Val("1e999")));
}

TEST(VbNumber, HalvesRoundToEven)
{
    struct Case {
        double in, out;
    } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2}, {2.4999, 2}, {2.5000001, 3}, {1e15 + 0.5, 1e15}};
    for (const Case& c : cases) EXPECT_EQ(round_half_even(c.in), c.out) << c.in;

    // Independent of the rounding mode the caller left behind.
    std::fesetround(FE_UPWARD);
    EXPECT_EQ(round_half_even(2.5), 2);
    EXPECT_EQ(std::fegetround(), FE_UPWARD);
    // The rounding mode belongs to the thread and would carry over into later tests.
    std::fesetround(FE_TONEAREST);

    // The range applies after rounding: 32767.5 becomes 32768 and is refused, -32768.5 becomes
    // -32768 and fits.
    EXPECT_EQ(to_int16(32767.4), qint16(32767));
    EXPECT_FALSE(to_int16(32767.5));
    EXPECT_EQ(to_int16(-32768.5), qint16(-32768));
    EXPECT_FALSE(to_int16(-32769));
    EXPECT_FALSE(to_int16(NAN));
    EXPECT_EQ(to_int32(2147483647.4), 2147483647);
    EXPECT_FALSE(to_int32(2147483647.5));
    EXPECT_EQ(to_int32(-2147483648.0), -2147483647 - 1);
    EXPECT_FALSE(to_int32(INFINITY));
}

TEST(VbNumber, FormatsAsVbStr)
{
    // A leading blank holds the place of the minus sign. Fifteen significant digits remain, which
    // turns 0.1 + 0.2 into .3.
    struct Case {
        double v;
        const char* formatted;
    } cases[] = {
        {5, " 5"},
        {0.04, " .04"},
        {-0.5, "-.5"},
        {0, " 0"},
        {-0.0, " 0"},
        {1.25, " 1.25"},
        {-17, "-17"},
        {0.1 + 0.2, " .3"},
        {1.0 / 3, " .333333333333333"},
        {2.0 / 3, " .666666666666667"},
        {123456789012345.0, " 123456789012345"},
        {1e15, " 1E+15"},
        {1e20, " 1E+20"},
        {-1.5e20, "-1.5E+20"},
        {0.0001, " .0001"},
        {-1e-5, "-1E-05"},
        {1.5e-7, " 1.5E-07"},
        {1.0 / 30000, " 3.33333333333333E-05"},
        {1e100, " 1E+100"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(number_format(c.v).toStdString(), c.formatted) << c.v;
        EXPECT_EQ(number_text(c.v), QString::fromLatin1(c.formatted).trimmed()) << c.v;
    }
    EXPECT_EQ(number_text_single(0.1f), ".1");
    EXPECT_EQ(number_text_single(1234567.0f), "1234567");
    // Singles keep seven digits, so 1.2345678 rounds to 1.234568.
    EXPECT_EQ(number_text_single(12345678.0f), "1.234568E+07");
    EXPECT_EQ(number_format_single(1.5f), " 1.5");
    EXPECT_EQ(number_format_single(-2.25f), "-2.25");
}

TEST(VbNumber, TwipsAndPixels)
{
    // One pixel is 15 twips: 22.5 / 15 = 1.5 and 37.5 / 15 = 2.5 both round to 2.
    EXPECT_EQ(twips_to_pixels(15), 1);
    EXPECT_EQ(twips_to_pixels(22.5), 2); // 1.5
    EXPECT_EQ(twips_to_pixels(37.5), 2); // 2.5 to even
    EXPECT_EQ(twips_to_pixels(-30), -2);
    EXPECT_EQ(pixels_to_twips(640), 9600.0);
}

/*
 * Pins down the text that formatGeneral, formatFixed and formatFloat give for chosen values, each
 * from a table of inputs and exact results. The suffix L matters in the tables: without it a
 * literal is rounded to double first and can fall on the other side of a half.
 */
#include "utility/number_format.h"

#include "platform/base/error.h"

#include <gtest/gtest.h>

#include <limits>

using jrx::formatFixed;
using jrx::formatFloat;
using jrx::formatGeneral;

// Digits beyond the fifteenth are rounded away: the double sum 0.1 + 0.2 is slightly above 0.3 yet
// prints "0.3", and a 16-digit whole number turns to exponent form. Small values stay plain at
// 0.00001 but not at 0.0000015.
TEST(NumberFormat, GeneralFormatWritesAtMostFifteenSignificantDigits)
{
    const struct {
        long double value;
        const char* expected;
    } cases[] = {
        {0, "0"},
        {1234.5L, "1234.5"},
        {-2, "-2"},
        {0.1L + 0.2L, "0.3"},
        {0.1 + 0.2, "0.3"}, // as a double too
        {1.0L / 3, "0.333333333333333"},
        {2.0L / 3, "0.666666666666667"},
        {123456789012345.0L, "123456789012345"},
        {1234567890123456.0L, "1.23456789012346E15"},
        {1e20L, "1E20"},
        {0.0001L, "0.0001"},
        {0.00001L, "0.00001"},
        {0.0000015L, "1.5E-6"},
        {-1.5e-7L, "-1.5E-7"},
        {1000000, "1000000"},
        {12.5L, "12.5"},
        {std::numeric_limits<long double>::quiet_NaN(), "NAN"},
        {-std::numeric_limits<long double>::infinity(), "-INF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatGeneral(c.value), c.expected) << double(c.value);
}

// Halves round away from zero, so -0.125 gives "-0.13". The double 1.005 is really about
// 1.00499999999999989, still below the half at eighteen digits, hence "1.00"; 99.995L counts as a
// half and carries to "100.00".
TEST(NumberFormat, FixedFormatRoundsHalfUpAfterEighteenDigits)
{
    const struct {
        long double value;
        int decimals;
        const char* expected;
    } cases[] = {
        {0.125L, 2, "0.13"},
        {-0.125L, 2, "-0.13"},
        {1.005, 2, "1.00"},
        {21, 0, "21"},
        {0.5L, 0, "1"},
        {0.4L, 0, "0"},
        {99.995L, 2, "100.00"},
        {-0.001L, 2, "0.00"},
        {1000001.25L, 2, "1000001.25"},
        {0, 3, "0.000"},
        {1e20L, 1, "100000000000000000000.0"},
        {0.0006L, 3, "0.001"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatFixed(c.value, c.decimals), c.expected) << double(c.value) << " " << c.decimals;
}

TEST(NumberFormat, PicturesWriteAmountsAsMessagesShowThem)
{
    // Sections are split by semicolons: positive, negative, zero. An empty negative section falls
    // back to the first one with a minus sign, and an empty picture gives the general format.
    const QString amount = QStringLiteral("#,##0.##;-#,##0.##");
    const struct {
        QString picture;
        long double value;
        const char* expected;
    } cases[] = {
        {amount, 0, "0"},
        {amount, 5, "5"},
        {amount, 12345.678L, "12,345.68"},
        {amount, -12345.678L, "-12,345.68"},
        {amount, 1234567.5L, "1,234,567.5"},
        {amount, 0.125L, "0.13"},
        {amount, -0.001L, "0"}, // rounds to zero: no "-0"
        {amount, 999.999L, "1,000"},
        {amount, -3.1L, "-3.1"},
        {QStringLiteral("0.00"), -3.1L, "-3.10"},
        {QStringLiteral("#.##"), 0.5L, ".5"},
        {QStringLiteral("000"), 7, "007"},
        {QStringLiteral("#,##0.00 'บาท'"), 1500, "1,500.00 บาท"},
        {QStringLiteral("0.00;(0.00);'zero'"), -2.5L, "(2.50)"},
        {QStringLiteral("0.00;(0.00);'zero'"), 0, "zero"},
        {QStringLiteral("0.00;;'zero'"), -2.5L, "-2.50"},
        {QString(), 2.5L, "2.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatFloat(c.picture, c.value), c.expected) << c.picture.toStdString() << " " << double(c.value);
}

TEST(NumberFormat, PicturesThatCannotBeReadAreClearErrors)
{
    EXPECT_THROW(formatFloat("0-0", 5), jrx::Error);
    // Infinity has no digits to place in a picture, though formatGeneral does write it as "INF".
    EXPECT_THROW(formatFloat("#,##0.##", std::numeric_limits<long double>::infinity()), jrx::Error);
}

#include "services/base/number_text.h"

#include "services/base/error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using jrx::formatFixed;
using jrx::formatFloat;
using jrx::formatGeneral;
using jrx::readDouble;
using jrx::readInteger;
using jrx::readNumber;
using jrx::roundDecimal;

namespace {

constexpr long double notANumber = std::numeric_limits<long double>::quiet_NaN();
constexpr long double infinity = std::numeric_limits<long double>::infinity();

} // namespace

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
        {-1.5e-30L, "-1.5E-30"},
        {1e4000L, "1E4000"},
        {1000000, "1000000"},
        {12.5L, "12.5"},
        {notANumber, "NAN"},
        {infinity, "INF"},
        {-infinity, "-INF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatGeneral(c.value), c.expected) << double(c.value);
}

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
        // a 19th digit of exactly 5 rounds the 18th to even, anything more rounds it up
        {100000000000000000.5L, 0, "100000000000000000"},
        {100000000000000001.5L, 0, "100000000000000002"},
        {100000000000000000.515625L, 0, "100000000000000001"},
        {9223372036854775807.0L, 0, "9223372036854775810"},
        {9223372036854775808.0L, 0, "9223372036854775810"},
        {1e-30L, 31, "0.0000000000000000000000000000010"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatFixed(c.value, c.decimals), c.expected) << double(c.value) << " " << c.decimals;
}

TEST(NumberFormat, PicturesWriteAmountsAsMessagesShowThem)
{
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
    EXPECT_THROW(formatFloat("0.0x0", 1.25L), jrx::Error);
    EXPECT_THROW(formatFloat("#,##0.##", infinity), jrx::Error);
}

// Rounding to decimals is the one rule of formatFixed, so a rounded figure and
// the same figure written never differ.
TEST(NumberFormat, RoundingGivesTheNumberTheFixedFormatWrites)
{
    const struct {
        double value;
        int decimals;
        double expected;
    } cases[] = {
        {2.675, 2, 2.67}, // the double nearest 2.675 lies below it
        {-2.675, 2, -2.67}, {1.005, 2, 1.0},
        {0.125, 2, 0.13},   {1234.565, 2, 1234.57}, // and the one nearest 1234.565 above it
        {0.5, 0, 1},        {-2.5, 0, -3}, // half up in magnitude, not to even
        {2.345, 2, 2.35}, // the double nearest 2.345 lies above it
        {1e20, 2, 1e20},    {-0.001, 2, 0},
        {99.995, 2, 100},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(roundDecimal(c.value, c.decimals), c.expected) << c.value << " " << c.decimals;
        EXPECT_EQ(formatGeneral(roundDecimal(c.value, c.decimals)),
                  formatGeneral(readNumber(formatFixed(c.value, c.decimals)).value()))
            << c.value;
    }
    EXPECT_THROW(roundDecimal(double(notANumber), 2), jrx::Error);
    EXPECT_THROW(roundDecimal(-double(infinity), 0), jrx::Error);
}

TEST(NumberFormat, NumbersAreReadWithThePointWhateverTheLocale)
{
    const struct {
        const char* text;
        std::optional<long double> expected;
    } cases[] = {
        {"7.0000", 7},
        {"-0.50", -0.5L},
        {"+12", 12},
        {"1e3", 1000},
        {"2.5E-7", 2.5e-7L},
        {"1234.565", 1234.565L}, // to the precision of a long double
        {"7,0000", std::nullopt},
        {"1,234.50", std::nullopt},
        {" 7", std::nullopt},
        {"7 ", std::nullopt},
        {"", std::nullopt},
        {"+-1", std::nullopt},
        {"0x10", std::nullopt},
        {"1e99999", std::nullopt},
        {"๑๒", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readNumber(QString::fromUtf8(c.text)), c.expected) << c.text;
    EXPECT_TRUE(std::isnan(readNumber(u"NaN").value()));
    EXPECT_EQ(readNumber(u"-Infinity"), -infinity);
}

// Each type gets the number nearest to the decimal, however many digits the
// text has: never a second rounding through the digits or a power of ten.
TEST(NumberFormat, DecimalsAreReadToTheNearestNumberOfEachType)
{
    const struct {
        const char* text;
        long double nearestLongDouble;
        double nearestDouble;
    } cases[] = {
        {"1234.56", 1234.56L, 1234.56},
        {"-0.995", -0.995L, -0.995},
        {"7859538880105252.0", 7859538880105252.0L, 7859538880105252.0}, // digits beyond a double's
        {"98765432109876543210", 98765432109876543210.0L, 98765432109876543210.0}, // beyond 64 bits
        {"0.0000000000000000000000000015", 1.5e-27L, 1.5e-27}, // a power of ten beyond either type's
        {".5", 0.5L, 0.5},
        {"5.", 5, 5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readNumber(QString::fromUtf8(c.text)), c.nearestLongDouble) << c.text;
        EXPECT_EQ(readDouble(QString::fromUtf8(c.text)), c.nearestDouble) << c.text;
    }
}

TEST(NumberFormat, WholeNumbersAreReadWithinSixtyFourBits)
{
    const struct {
        const char* text;
        std::optional<int64_t> expected;
    } cases[] = {
        {"3000000000", 3000000000},
        {"-42", -42},
        {"+7", 7},
        {"9223372036854775807", std::numeric_limits<int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
        {"9223372036854775808", std::nullopt},
        {"1.5", std::nullopt},
        {"1e3", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readInteger(QString::fromUtf8(c.text)), c.expected) << c.text;
}

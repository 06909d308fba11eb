#include "services/utility/U_Utility.h"

#include "services/base/error.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

struct AmountCase {
    double amount;
    int decimals;
    const char* expected;
};

} // namespace

TEST(TellRealThai, SpellsAmountsAsTheDocumentsPrintThem)
{
    const AmountCase cases[] = {
        {21, 2, "ยี่สิบเอ็ดบาทถ้วน"},
        {101.5, 2, "หนึ่งร้อยเอ็ดบาทห้าสิบสตางค์"},
        {1000001.25, 2, "หนึ่งล้านเอ็ดบาทยี่สิบห้าสตางค์"},
        {11.01, 2, "สิบเอ็ดบาทหนึ่งสตางค์"},
        {1234.5, 2, "หนึ่งพันสองร้อยสามสิบสี่บาทห้าสิบสตางค์"},
        {20.2, 2, "ยี่สิบบาทยี่สิบสตางค์"},
        {111, 2, "หนึ่งร้อยสิบเอ็ดบาทถ้วน"},
        {1000010, 2, "หนึ่งล้านสิบบาทถ้วน"},
        {10000000, 2, "สิบล้านบาทถ้วน"},
        {11000000, 2, "สิบเอ็ดล้านบาทถ้วน"},
        {100000001, 2, "หนึ่งร้อยล้านเอ็ดบาทถ้วน"},
        {2000000000, 2, "สองพันล้านบาทถ้วน"},
        {0.5, 2, "บาทห้าสิบสตางค์"}, // no word for the zero baht
        {0.125, 2, "บาทสิบสามสตางค์"}, // a dropped 5 rounds up
        {1.005, 2, "หนึ่งบาทถ้วน"}, // the double nearest 1.005 lies below it
        {0, 2, ""},
        {21.5, 1, "ยี่สิบเอ็ดบาทห้าสตางค์"}, // one decimal read as five satang
        {21.505, 3, "ยี่สิบเอ็ดบาทห้าร้อยห้าสตางค์"},
        {21, 0, "บาทยี่สิบเอ็ดสตางค์"}, // no point: the whole text is the satang part
        {-5.25, 2, "บาทยี่สิบห้าสตางค์"}, // negative quotients spell nothing
        {21000000, 2, "ยี่สิบเอ็ดล้านบาทถ้วน"},
        {1000000, 2, "หนึ่งล้านบาทถ้วน"},
        {99.995, 2, "หนึ่งร้อยบาทถ้วน"}, // the carry reaches the baht
        {-0.001, 2, "บาทถ้วน"},
        // Beyond 32 bits the same rules spell the whole amount.
        {2147483648.0, 2, "สองพันหนึ่งร้อยสี่สิบเจ็ดล้านสี่แสนแปดหมื่นสามพันหกร้อยสี่สิบแปดบาทถ้วน"},
        {3000000000.75, 2, "สามพันล้านบาทเจ็ดสิบห้าสตางค์"},
        {1e12, 2, "หนึ่งล้านล้านบาทถ้วน"},
    };
    for (const AmountCase& c : cases)
        EXPECT_EQ(Tell_Real_Thai(c.amount, c.decimals), QString::fromUtf8(c.expected))
            << c.amount << " with " << c.decimals << " decimals";
}

TEST(TellRealThai, RefusesWhatCannotBeSpelled)
{
    const AmountCase cases[] = {
        {1e19, 2, nullptr},
        {std::numeric_limits<double>::infinity(), 2, nullptr},
        {std::numeric_limits<double>::quiet_NaN(), 2, nullptr},
        {21.5, 30, nullptr}, // 5 followed by 29 zeros satang
        {21, 256, nullptr},
        {21, -1, nullptr},
    };
    for (const AmountCase& c : cases)
        EXPECT_THROW(Tell_Real_Thai(c.amount, c.decimals), jrx::Error) << c.amount << " with " << c.decimals;
}

TEST(ThaiNumberWords, SpellsWholeNumbers)
{
    const struct {
        int32_t value;
        const char* expected;
    } cases[] = {
        {0, ""},
        {-7, ""},
        {1, "หนึ่ง"},
        {10, "สิบ"},
        {11, "สิบเอ็ด"},
        {20, "ยี่สิบ"},
        {21, "ยี่สิบเอ็ด"},
        {101, "หนึ่งร้อยเอ็ด"},
        {1000001, "หนึ่งล้านเอ็ด"},
        {21000000, "ยี่สิบเอ็ดล้าน"},
        {2147483647, "สองพันหนึ่งร้อยสี่สิบเจ็ดล้านสี่แสนแปดหมื่นสามพันหกร้อยสี่สิบเจ็ด"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ThaiNumberWords(c.value), QString::fromUtf8(c.expected)) << c.value;
}

TEST(ThaiDigitWord, GivesTheSpecialFormsOnlyWhenAsked)
{
    EXPECT_EQ(ThaiDigitWord(1, false, false), "หนึ่ง");
    EXPECT_EQ(ThaiDigitWord(1, true, false), "เอ็ด");
    EXPECT_EQ(ThaiDigitWord(2, false, false), "สอง");
    EXPECT_EQ(ThaiDigitWord(2, false, true), "ยี่");
    EXPECT_EQ(ThaiDigitWord(2, true, false), "สอง");
    EXPECT_EQ(ThaiDigitWord(9, true, true), "เก้า");
    for (int other : {0, -1, 10})
        EXPECT_EQ(ThaiDigitWord(other, true, true), QString()) << other;
}

TEST(TrimLeadingBlanks, RemovesOnlyLeadingSpaces)
{
    EXPECT_EQ(TrimLeadingBlanks("   12 "), "12 ");
    EXPECT_EQ(TrimLeadingBlanks("\t12"), "\t12");
    EXPECT_EQ(TrimLeadingBlanks("    "), "");
}

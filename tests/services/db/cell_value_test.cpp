#include "services/db/cell_value.h"
#include "services/db/db_error.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <optional>

using namespace jrx::db;
using jrx::TDateTime;

TEST(CellValue, ReadsTheServersTextAsTheHostSuiteDoes)
{
    struct Case {
        const char* text;
        FieldKind kind;
        const char* asText;
        int32_t asInteger;
        bool asBool;
    };
    const Case cases[] = {
        {"7.0000", FieldKind::Float, "7", 7, true},
        {"-0.5000", FieldKind::Float, "-0.5", 0, true}, // halves round to the even number
        {"2.5", FieldKind::Float, "2.5", 2, true},
        {"1250.00", FieldKind::Float, "1250", 1250, true},
        {"42", FieldKind::Integer, "42", 42, true},
        {"t", FieldKind::Bool, "True", 1, true},
        {"Y", FieldKind::Text, "Y", -1, true},
        {"n", FieldKind::Text, "n", -1, false},
        {"2026-12-22 00:00:00", FieldKind::DateTime, "22/12/2026", 46378, false},
        {"2026-12-22 18:32:13.335", FieldKind::DateTime, "22/12/2026 18:32:13", 46378, false},
    };
    for (const Case& c : cases) {
        const Cell cell = Cell::ofText(QString::fromLatin1(c.text));
        EXPECT_EQ(cellAsText(cell, c.kind), QString::fromLatin1(c.asText)) << c.text;
        if (c.asInteger >= 0) {
            EXPECT_EQ(cellAsInteger(cell, c.kind), c.asInteger) << c.text;
        }
        if (c.kind != FieldKind::DateTime) {
            EXPECT_EQ(cellAsBool(cell, c.kind), c.asBool) << c.text;
        }
    }
    EXPECT_THROW(cellAsInteger(Cell::ofText("SO6900001"), FieldKind::Text), DbError);
    EXPECT_THROW(cellAsFloat(Cell::ofText("12,5"), FieldKind::Text), DbError);
    EXPECT_THROW(cellAsDateTime(Cell::ofText("31/12/2026"), FieldKind::Text), DbError);
    EXPECT_EQ(cellAsInteger(Cell::ofText(" "), FieldKind::Text), 0);
}

// A 32-bit integer holds what it can and refuses the rest; nothing wraps.
TEST(CellValue, IntegersOutsideThirtyTwoBitsAreRefused)
{
    const struct {
        const char* text;
        FieldKind kind;
        std::optional<int32_t> expected; // nothing: DbError
    } cases[] = {
        {"2147483647", FieldKind::Integer, 2147483647},
        {"-2147483648", FieldKind::Integer, -2147483647 - 1},
        {"2147483648", FieldKind::Integer, std::nullopt},
        {"3000000000", FieldKind::Integer, std::nullopt}, // wrapped, this read -1294967296
        {"-3000000000", FieldKind::Text, std::nullopt},
        {"9223372036854775808", FieldKind::Integer, std::nullopt}, // beyond 64 bits too
        {"2147483646.6", FieldKind::Float, 2147483647},
        {"2147483647.6", FieldKind::Float, std::nullopt}, // rounds beyond the range
        {"3000000000.0000", FieldKind::Float, std::nullopt},
        {"1e30", FieldKind::Float, std::nullopt},
        {"NaN", FieldKind::Float, std::nullopt},
        {"-Infinity", FieldKind::Float, std::nullopt},
    };
    for (const auto& c : cases) {
        const Cell cell = Cell::ofText(QString::fromLatin1(c.text));
        if (c.expected) {
            EXPECT_EQ(cellAsInteger(cell, c.kind), *c.expected) << c.text;
        } else {
            EXPECT_THROW(cellAsInteger(cell, c.kind), DbError) << c.text;
        }
    }
    // The same text is still the whole number it is where 64 bits hold it.
    EXPECT_EQ(cellAsVariant(Cell::ofText("3000000000"), FieldKind::Integer), QVariant(qlonglong(3000000000)));
    EXPECT_EQ(cellAsFloat(Cell::ofText("3000000000"), FieldKind::Integer), 3000000000.0L);
}

TEST(CellValue, TimestampsKeepWallClockTimeToTheMillisecond)
{
    const TDateTime expected = TDateTime::fromDateTime(QDateTime(QDate(2026, 3, 29), QTime(2, 30, 0, 250), Qt::UTC));
    for (const char* text : {"2026-03-29 02:30:00.25", "2026-03-29T02:30:00.2504", "2026-03-29 02:30:00.250+07"}) {
        TDateTime read;
        ASSERT_TRUE(parseTimestamp(QString::fromLatin1(text), read)) << text;
        EXPECT_EQ(read, expected) << text;
    }
    EXPECT_EQ(valueAsText(expected), "2026-03-29 02:30:00.250");
    // Before day zero the fraction still counts forwards from midnight.
    const TDateTime early = TDateTime::fromDateTime(QDateTime(QDate(1850, 1, 2), QTime(18, 0), Qt::UTC));
    EXPECT_EQ(valueAsText(early), "1850-01-02 18:00:00.000");
    EXPECT_EQ(valueAsText(Value(1.0 / 3.0)), "0.3333333333333333");
    EXPECT_EQ(valueAsText(Value(int64_t(-9007199254740993))), "-9007199254740993");
}

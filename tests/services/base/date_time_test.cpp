#include "services/base/date_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using jrx::TDateTime;

TEST(TDateTime, CountsDaysFromDayZeroAndKeepsMilliseconds)
{
    const struct {
        QDateTime wallClock;
        double days;
    } cases[] = {
        {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0.0},
        {QDateTime(QDate(1900, 1, 1), QTime(12, 0)), 2.5},
        {QDateTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25}, // before day zero the fraction still counts forwards
        {QDateTime(QDate(2026, 12, 22), QTime(23, 59, 59, 999)), 46378.0 + 86399999.0 / 86400000.0},
    };
    for (const auto& c : cases) {
        const TDateTime t = TDateTime::fromDateTime(c.wallClock);
        EXPECT_DOUBLE_EQ(t.value(), c.days) << c.wallClock.toString(Qt::ISODateWithMs).toStdString();
        const QDateTime back = t.toDateTime();
        EXPECT_EQ(back.date(), c.wallClock.date());
        EXPECT_EQ(back.time(), c.wallClock.time());
    }
}

TEST(TDateTime, ValuesOutsideTheCalendarHaveNoDate)
{
    for (const double days : {1e300, -1e300, std::numeric_limits<double>::quiet_NaN(), 2958466.0, -693594.0}) {
        EXPECT_FALSE(TDateTime(days).date().isValid()) << days;
        EXPECT_FALSE(TDateTime(days).toDateTime().isValid()) << days;
    }
    EXPECT_EQ(TDateTime(2958465.5).date(), QDate(9999, 12, 31));
    EXPECT_EQ(TDateTime(-693593.0).date(), QDate(1, 1, 1));
}

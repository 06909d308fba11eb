#pragma once

#include "services/base/export.h"

#include <QDate>
#include <QDateTime>

namespace jrx {

// A point in time as the host suite stores it: days since 30 December 1899 as
// the whole part, the time of day as the fraction. It carries no time zone:
// what the server gives as a timestamp without time zone comes back unchanged.
class JRX_EXPORT TDateTime {
public:
    constexpr TDateTime() = default;
    constexpr explicit TDateTime(double days) : m_days(days) { }

    static TDateTime fromDate(const QDate& date);
    static TDateTime fromDateTime(const QDateTime& dateTime); // the wall-clock fields, zone ignored
    static TDateTime now(); // local date and time of day

    constexpr double value() const { return m_days; }
    // Outside the years 1 to 9999 (or not a number) there is no date: the
    // conversions below give an invalid QDate / QDateTime.
    QDate date() const;
    // The wall-clock fields, milliseconds rounded, in a zone without
    // daylight-saving gaps (UTC), so no time of day is ever moved.
    QDateTime toDateTime() const;
    TDateTime dateOnly() const; // midnight of the same day

    friend constexpr bool operator==(TDateTime a, TDateTime b) { return a.m_days == b.m_days; }
    friend constexpr auto operator<=>(TDateTime a, TDateTime b) { return a.m_days <=> b.m_days; }

private:
    double m_days = 0.0;
};

} // namespace jrx

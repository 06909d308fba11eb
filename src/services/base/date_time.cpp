#include "services/base/date_time.h"

#include <cmath>

namespace jrx {
namespace {
const QDate kDayZero(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;
// The days of 1 January 0001 and 31 December 9999: the dates there are.
constexpr double kFirstDay = -693593.0;
constexpr double kLastDay = 2958465.0;

bool representable(double days)
{
    return std::isfinite(days) && days >= kFirstDay && days < kLastDay + 1.0;
}
} // namespace

TDateTime TDateTime::fromDate(const QDate& date)
{
    return TDateTime(static_cast<double>(kDayZero.daysTo(date)));
}

TDateTime TDateTime::fromDateTime(const QDateTime& dateTime)
{
    const double days = static_cast<double>(kDayZero.daysTo(dateTime.date()));
    const double fraction = dateTime.time().msecsSinceStartOfDay() / kMsPerDay;
    // Before day zero the whole part counts backwards while the fraction still
    // counts forwards from midnight, as the stored format defines it.
    return TDateTime(days >= 0 ? days + fraction : days - fraction);
}

TDateTime TDateTime::now()
{
    return fromDateTime(QDateTime::currentDateTime());
}

QDate TDateTime::date() const
{
    if (!representable(m_days))
        return {};
    return kDayZero.addDays(static_cast<qint64>(std::trunc(m_days)));
}

QDateTime TDateTime::toDateTime() const
{
    if (!representable(m_days))
        return {};
    const double whole = std::trunc(m_days);
    qint64 ms = std::llround(std::fabs(m_days - whole) * kMsPerDay);
    QDate day = kDayZero.addDays(static_cast<qint64>(whole));
    if (ms >= static_cast<qint64>(kMsPerDay)) { // rounding reached the next midnight
        ms = 0;
        day = day.addDays(1);
    }
    return QDateTime(day, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)), Qt::UTC);
}

TDateTime TDateTime::dateOnly() const
{
    return TDateTime(std::trunc(m_days));
}

} // namespace jrx

/*
 * Keeps one date format for the whole process, day/month/four-digit year until replaced;
 * formatShortDate reads it anew at each call.
 */
#include "core/short_date_format.h"

namespace jrx::core {

namespace {

QString& currentFormat()
{
    static QString format = QStringLiteral("dd/MM/yyyy");
    return format;
}

} // namespace

void setShortDateFormat(const QString& qtFormat)
{
    currentFormat() = qtFormat;
}

const QString& shortDateFormat()
{
    return currentFormat();
}

QString formatShortDate(TDateTime value)
{
    return value.date().toString(currentFormat());
}

} // namespace jrx::core

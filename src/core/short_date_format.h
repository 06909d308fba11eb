#pragma once

#include "platform/base/date_time.h"

#include <QString>

namespace jrx::core {

// The library's short date format, used wherever a date becomes text, or text
// a date, without an explicit format. Written in Qt's notation ("dd/MM/yyyy");
// the start-up sets it to day/month/four-digit year.
void setShortDateFormat(const QString& qtFormat);
const QString& shortDateFormat();

QString formatShortDate(TDateTime value);

} // namespace jrx::core

#pragma once

#include "services/base/date_time.h"

#include <QString>

namespace jrx::report {

// Date patterns, letters in either case:
//   d dd     day of the month (7, 07)      ddd dddd  Thai day name (พ., พุธ)
//   m mm     month (3, 03)                 mmm mmmm  Thai month name (มี.ค., มีนาคม)
//   yy yyyy  year of the common era        bb bbbb   year of the Buddhist era (69, 2569)
//   h hh     hour (0-23)   n nn  minute    s ss      second
// Text in single or double quotes and characters other than ASCII letters
// are kept as they are. Raises jrx::Error for a letter the pattern language
// does not know (or a run too long, such as "ddddd"), naming it, and for a
// value outside the years 1 to 9999.
QString formatDateTime(const QString& pattern, TDateTime value);

// Whether value lies in the years 1 to 9999, the dates that can be shown.
bool isShowableDate(TDateTime value);

} // namespace jrx::report

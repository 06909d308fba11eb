#pragma once

#include "platform/base/date_time.h"

#include <QString>

namespace jrx::report {

// Number patterns as Pascal's FormatFloat writes them: "0" a digit always
// shown, "#" a digit shown when significant, "," thousands separators in the
// whole part, "." the decimal point, text in single or double quotes kept as
// it is, and up to three sections "positive;negative;zero". Other characters
// are kept in place before or after the number. "#,##0.00" gives 1,234.50.
QString formatNumber(const QString& pattern, double value);

// Date patterns: d dd (day), m mm (month), yy yyyy (year), h hh (hour),
// n nn (minute), s ss (second); quoted text and other characters kept.
// Raises jrx::Error for a value outside the years 1 to 9999.
QString formatDateTime(const QString& pattern, TDateTime value);

// Whether value lies in the years 1 to 9999, the dates that can be shown.
bool isShowableDate(TDateTime value);

} // namespace jrx::report

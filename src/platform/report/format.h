#pragma once

#include <QString>

namespace jrx::report {

// Number patterns as Pascal's FormatFloat writes them: "0" a digit always
// shown, "#" a digit shown when significant, "," thousands separators in the
// whole part, "." the decimal point, text in single or double quotes kept as
// it is, and up to three sections "positive;negative;zero". Other characters
// are kept in place before or after the number. "#,##0.00" gives 1,234.50.
QString formatNumber(const QString& pattern, double value);

} // namespace jrx::report

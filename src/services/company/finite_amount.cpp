#include "services/company/finite_amount.h"

#include "services/base/error.h"

#include <QString>
#include <cmath>
#include <limits>

namespace jrx::company {

void requireFiniteAmount(const char* service, const char* argument, long double value)
{
    if (std::isfinite(value) && std::fabs(value) <= std::numeric_limits<double>::max())
        return;
    throw Error(QStringLiteral("%1: %2 is not a finite number, so nothing was posted")
                    .arg(QLatin1String(service), QLatin1String(argument)));
}

} // namespace jrx::company

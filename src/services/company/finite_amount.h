#pragma once

namespace jrx::company {

// Raises jrx::Error naming the service and its argument when `value` cannot
// be stored: NaN, an infinity, or beyond the double precision in which
// amounts and quantities travel to the database. Services check their
// arguments with it before they send anything, since the database's numbers
// would keep a NaN and every later posting on that row would be NaN too.
void requireFiniteAmount(const char* service, const char* argument, long double value);

} // namespace jrx::company

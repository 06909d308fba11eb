#pragma once

#include "services/db/result_set.h"
#include "services/db/value.h"

#include <QDate>
#include <QTime>
#include <QVariant>

namespace jrx::db {

// Reading a fetched value as the library's types. NULL reads as 0, empty text
// or false. A text that is not a number or date raises DbError naming it, and
// so does a number outside the 32-bit range read as an integer (never wrapped).
// Numbers are read with "." as the point whatever the process's locale.
QString cellAsText(const Cell& cell, FieldKind kind);
int32_t cellAsInteger(const Cell& cell, FieldKind kind);
long double cellAsFloat(const Cell& cell, FieldKind kind);
TDateTime cellAsDateTime(const Cell& cell, FieldKind kind);
bool cellAsBool(const Cell& cell, FieldKind kind);
QVariant cellAsVariant(const Cell& cell, FieldKind kind);

// The text a parameter value is sent as: decimal numbers (the shortest text
// that reads back as the same double), dates as "yyyy-MM-dd HH:mm:ss.zzz" in
// the value's own wall-clock time. Only for non-NULL values.
QString valueAsText(const Value& value);

// The date and time of day a stored value means, to the millisecond, with no
// time zone involved (so no local-time rule can move it).
struct WallClock {
    QDate date;
    QTime time;
};
WallClock wallClock(TDateTime value);

// A server timestamp ("2026-12-22 18:32:13.335635", a date alone, with "T"
// between, a zone suffix ignored) as a date-time, to the millisecond.
bool parseTimestamp(const QString& text, TDateTime& out);

} // namespace jrx::db

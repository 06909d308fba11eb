#pragma once

#include "services/base/date_time.h"

#include <QString>
#include <cstdint>
#include <variant>

namespace jrx::db {

// A parameter value as bound by callers. std::monostate is SQL NULL.
using Value = std::variant<std::monostate, QString, int64_t, double, TDateTime>;

// How a result column is best read; decides formatting in reports and grids.
enum class FieldKind { Text, Integer, Float, DateTime, Bool, Binary };

} // namespace jrx::db

#pragma once

#include <QStringList>
#include <QStringView>
#include <cstddef>

namespace jrx::db {

// Field, parameter and procedure-parameter names are matched without regard
// to letter case, the way QStringView::compare(Qt::CaseInsensitive) matches
// them. Services look names up on every call, so both work in place: no
// lower-case copies, and ASCII (nearly every name) without Qt's Unicode tables.
bool sameName(QStringView a, QStringView b) noexcept;

// The first of `names` that sameName() matches with `name`; -1 when none does.
int indexOfName(const QStringList& names, QStringView name) noexcept;

// Equal for names that sameName() matches.
size_t nameHash(QStringView name) noexcept;

} // namespace jrx::db

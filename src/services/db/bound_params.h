#pragma once

#include "services/db/value.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

namespace jrx::db {

// The values a caller binds to the named parameters of a statement (Query)
// or of a stored procedure (StoredProc): one a name, matched in any letter
// case (sameName), NULL until bound. Both bind through it, so both refuse
// the same text for the same reason.
class BoundParams {
public:
    BoundParams() = default;
    explicit BoundParams(QStringList names); // as the statement or the server writes them

    const QStringList& names() const { return m_names; }
    const std::vector<Value>& values() const { return m_values; } // one a name, in the order of names()
    int indexOf(QStringView name) const; // -1 when there is no parameter of that name

    // Binds `value` to the parameter `name`; false, binding nothing, when
    // there is none (the caller says what it lacks). Raises DbError naming the
    // parameter for text no server would receive whole (requireSendable).
    [[nodiscard]] bool set(const QString& name, const Value& value);

private:
    QStringList m_names;
    std::vector<Value> m_values;
};

} // namespace jrx::db

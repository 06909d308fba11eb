#include "services/db/bound_params.h"

#include "services/db/names.h"
#include "services/db/sendable_text.h"

namespace jrx::db {

BoundParams::BoundParams(QStringList names) : m_names(std::move(names)), m_values(m_names.size())
{
}

int BoundParams::indexOf(QStringView name) const
{
    return indexOfName(m_names, name);
}

bool BoundParams::set(const QString& name, const Value& value)
{
    const int index = indexOf(name);
    if (index < 0)
        return false;
    requireSendable(name, value);
    m_values[index] = value;
    return true;
}

} // namespace jrx::db

#include "services/db/result_set.h"

namespace jrx::db {

void ResultSet::addColumn(const QString& name, FieldKind kind)
{
    // A later column of the same name stays reachable by index only.
    m_index.try_emplace(name, static_cast<int>(columns.size()));
    columns.push_back({name, kind});
}

int ResultSet::indexOf(QStringView name) const
{
    const auto found = m_index.find(name);
    return found == m_index.end() ? -1 : found->second;
}

} // namespace jrx::db

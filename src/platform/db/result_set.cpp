#include "platform/db/result_set.h"

namespace jrx::db {

void ResultSet::addColumn(const QString& name, FieldKind kind)
{
    const QString key = name.toLower();
    if (!m_index.contains(key)) // a later column of the same name stays reachable by index only
        m_index.insert(key, static_cast<int>(columns.size()));
    columns.push_back({name, kind});
}

int ResultSet::indexOf(const QString& name) const
{
    return m_index.value(name.toLower(), -1);
}

} // namespace jrx::db

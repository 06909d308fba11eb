#include "services/db/connection_use.h"

#include "services/db/connection.h"

namespace jrx::db {

ConnectionUse::ConnectionUse(QObject& user, std::function<void()> release) : m_user(user), m_release(std::move(release))
{
}

ConnectionUse::~ConnectionUse()
{
    QObject::disconnect(m_watch);
}

void ConnectionUse::set(Connection* connection)
{
    if (connection == m_connection)
        return;
    m_release();
    QObject::disconnect(m_watch);
    m_connection = connection;
    if (m_connection)
        m_watch = QObject::connect(m_connection, &QObject::destroyed, &m_user, [this] {
            m_release();
            m_connection = nullptr;
        });
}

} // namespace jrx::db

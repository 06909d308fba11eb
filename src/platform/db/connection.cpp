#include "platform/db/connection.h"

#include "platform/db/db_error.h"
#include "platform/db/db_log.h"
#include "platform/db/driver.h"

namespace jrx::db {

Connection::Connection(QObject* owner) : QObject(owner) {}

Connection::~Connection() = default;

void Connection::setBeforeConnect(std::function<void(Connection&)> handler)
{
    m_beforeConnect = std::move(handler);
}

void Connection::open()
{
    if (connected())
        return;
    if (m_beforeConnect)
        m_beforeConnect(*this);
    const ConnectionSettings& s = m_settings;
    qCDebug(lcDb).noquote() << "connecting:" << s.providerName << "server" << s.server << "port" << s.port
                           << "database" << s.database << "user" << s.userName;
    m_driver.reset();
    try {
        auto driver = makeDriver(s);
        driver->open(s);
        m_driver = std::move(driver);
    } catch (const DbError& error) {
        qCWarning(lcDb).noquote() << error.message();
        throw;
    }
}

void Connection::close()
{
    m_driver.reset(); // the session ends; statements prepared in it go stale
}

bool Connection::connected() const
{
    return m_driver && m_driver->connected();
}

Driver& Connection::driver()
{
    if (!connected())
        open(); // a query on a closed connection connects it, as the host suite expects
    return *m_driver;
}

} // namespace jrx::db

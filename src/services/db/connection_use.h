#pragma once

#include <QMetaObject>
#include <functional>

class QObject;

namespace jrx::db {

class Connection;

// The connection a query or a stored procedure runs on. What the user made on
// it (a result, a prepared statement, a procedure's description) belongs to
// that connection: `release` drops it whenever the connection changes, and
// when the connection is destroyed first, which also forgets it, so the user
// raises "no connection" instead of reaching a dead one. Lives in its user,
// on the user's thread.
class ConnectionUse {
public:
    ConnectionUse(QObject& user, std::function<void()> release);
    ~ConnectionUse();
    ConnectionUse(const ConnectionUse&) = delete;
    ConnectionUse& operator=(const ConnectionUse&) = delete;

    Connection* get() const { return m_connection; }
    void set(Connection* connection); // releases first, unless it is the same

private:
    QObject& m_user;
    std::function<void()> m_release;
    Connection* m_connection = nullptr;
    QMetaObject::Connection m_watch; // the connection's destroyed(), while there is one
};

} // namespace jrx::db

#include "support/test_db.h"

#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "support/test_env.h"

namespace jrx::test {

std::unique_ptr<db::Connection> openTestConnection(const QString& database)
{
    auto connection = std::make_unique<db::Connection>();
    db::ConnectionSettings& s = connection->settings();
    s.providerName = QStringLiteral("PostgreSQL");
    s.server = serviceEnv("JRX_PG_SOCKET_DIR");
    s.port = serviceEnv("JRX_PG_PORT").toInt();
    s.database = database;
    s.userName = serviceEnv("JRX_DB_USER");
    s.password = serviceEnv("JRX_DB_PASSWORD");
    connection->open();
    return connection;
}

void execSql(db::Connection& connection, const QString& statement)
{
    db::Query query;
    query.setConnection(&connection);
    query.setSql({statement});
    query.execSQL();
}

QVariant scalarSql(db::Connection& connection, const QString& statement)
{
    db::Query query;
    query.setConnection(&connection);
    query.setSql({statement});
    query.open();
    return query.isEmpty() ? QVariant() : query.fieldValue(0);
}

} // namespace jrx::test

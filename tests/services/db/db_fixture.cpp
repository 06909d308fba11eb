#include "db_fixture.h"

#include "support/test_env.h"

namespace jrx::db::test {

ConnectionSettings settingsFor(Via via, const QString& database)
{
    ConnectionSettings s;
    s.providerName = QStringLiteral("PostgreSQL");
    s.server = jrx::test::serviceEnv("JRX_PG_SOCKET_DIR");
    s.port = jrx::test::serviceEnv("JRX_PG_PORT").toInt();
    s.database = database;
    s.userName = jrx::test::serviceEnv("JRX_DB_USER");
    s.password = jrx::test::serviceEnv("JRX_DB_PASSWORD");
    s.providerOptions = {QStringLiteral("PostgreSQL.UseUnicode=True")};
    if (via != Via::Libpq)
        s.providerOptions.append(QStringLiteral("ODBC.Driver=PostgreSQL Unicode"));
    if (via == Via::OdbcCallEscape)
        s.providerName = QStringLiteral("SQL Server");
    return s;
}

std::unique_ptr<Connection> openConnection(Via via, const QString& database)
{
    auto connection = std::make_unique<Connection>();
    connection->settings() = settingsFor(via, database);
    connection->open();
    return connection;
}

QString procName(Via via, const QString& name)
{
    return via == Via::OdbcCallEscape ? name.toLower() : name;
}

std::string viaName(const ::testing::TestParamInfo<Via>& info)
{
    switch (info.param) {
    case Via::Libpq:
        return "libpq";
    case Via::Odbc:
        return "odbc";
    case Via::OdbcCallEscape:
        return "odbc_call_escape";
    }
    return {};
}

} // namespace jrx::db::test

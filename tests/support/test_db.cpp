#include "support/test_db.h"

#include "services/db/connection.h"
#include "services/db/query.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <vector>

namespace jrx::test {

namespace {

std::unique_ptr<db::Connection> openOn(const char* socketDir, const char* port, const QString& database,
                                       bool behindTransactionPooler)
{
    // socketDir and port are names of environment variables, not values; the settings are filled
    // before open(), which connects with them.
    auto connection = std::make_unique<db::Connection>();
    db::ConnectionSettings& s = connection->settings();
    s.providerName = QStringLiteral("PostgreSQL");
    s.server = serviceEnv(socketDir);
    s.port = serviceEnv(port).toInt();
    s.database = database;
    s.userName = serviceEnv("JRX_DB_USER");
    s.password = serviceEnv("JRX_DB_PASSWORD");
    s.behindTransactionPooler = behindTransactionPooler;
    connection->open();
    return connection;
}

} // namespace

std::unique_ptr<db::Connection> openTestConnection(const QString& database)
{
    return openOn("JRX_PG_SOCKET_DIR", "JRX_PG_PORT", database, false);
}

std::unique_ptr<db::Connection> openPooledConnection(const QString& database, bool toldOfThePooler)
{
    return openOn("JRX_PGBOUNCER_SOCKET_DIR", "JRX_PGBOUNCER_PORT", database, toldOfThePooler);
}

void openWholePool(const QString& database)
{
    std::vector<std::unique_ptr<db::Connection>> clients;
    // A transaction pooler lends a server connection for one transaction, so each open begin
    // forces the next client onto another: with a pool of 3, three clients hold three. Committing
    // inside this loop would let them share one.
    for (int i = serviceEnv("JRX_PGBOUNCER_POOL").toInt(); i > 0; --i) {
        clients.push_back(openPooledConnection(database));
        execSql(*clients.back(), QStringLiteral("begin"));
    }
    for (auto& client : clients)
        execSql(*client, QStringLiteral("commit"));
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

int backendPid(db::Connection& connection)
{
    return scalarSql(connection, QStringLiteral("select pg_backend_pid()")).toInt();
}

void terminateBackend(int pid)
{
    const auto admin = openTestConnection(QStringLiteral("postgres"));
    // The server waits up to 10000 ms for the process to end and answers true only if it did.
    EXPECT_TRUE(scalarSql(*admin, QStringLiteral("select pg_terminate_backend(%1, 10000)").arg(pid)).toBool())
        << "the server did not end session " << pid;
}

std::thread onceSessionIs(int pid, const QString& condition, std::function<void()> action)
{
    return std::thread([pid, condition, action] {
        const auto onlooker = openTestConnection(QStringLiteral("postgres"));
        const QString seen =
            QStringLiteral("select count(*) from pg_stat_activity where pid = %1 and %2").arg(pid).arg(condition);
        while (scalarSql(*onlooker, seen).toInt() == 0)
            std::this_thread::yield();
        action();
    });
}

RowsPutBack::RowsPutBack(db::Connection& connection, const QString& savePrefix)
    : m_connection(connection), m_savePrefix(savePrefix)
{
}

RowsPutBack::~RowsPutBack()
{
    putBack();
}

void RowsPutBack::atEnd(const QString& statement)
{
    m_atEnd << statement;
}

void RowsPutBack::keepTable(const QString& table)
{
    const QString saved = QStringLiteral("kept_%1_%2").arg(m_savePrefix, table);
    // to_regclass gives null for a missing table instead of an error.
    if (scalarSql(m_connection, QStringLiteral("select to_regclass('%1') is not null").arg(saved)).toBool()) {
        // A run that was killed left the table's rows saved there.
        execSql(m_connection, QStringLiteral("delete from %1").arg(table));
        execSql(m_connection, QStringLiteral("insert into %1 select * from %2").arg(table, saved));
        execSql(m_connection, QStringLiteral("drop table %1").arg(saved));
    }
    execSql(m_connection, QStringLiteral("create table %1 as select * from %2").arg(saved, table));
    // Run newest first, these become delete, insert, drop: the copy goes last, so a run killed
    // halfway still leaves the rows saved.
    atEnd(QStringLiteral("drop table %1").arg(saved));
    atEnd(QStringLiteral("insert into %1 select * from %2").arg(table, saved));
    atEnd(QStringLiteral("delete from %1").arg(table));
}

void RowsPutBack::putBack()
{
    // takeLast removes a statement before it runs, so the destructor repeats nothing after an
    // explicit putBack().
    while (!m_atEnd.isEmpty())
        execSql(m_connection, m_atEnd.takeLast());
}

} // namespace jrx::test

#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <thread>

namespace jrx::db {
class Connection;
}

namespace jrx::test {

// An open connection to one database of the private server, as the deployment
// account: for tests to arrange rows and read back what the code under test wrote.
std::unique_ptr<db::Connection> openTestConnection(const QString& database);

// An open connection to one database through the private transaction pooler,
// its driver told of the pooler or (toldOfThePooler false) not.
std::unique_ptr<db::Connection> openPooledConnection(const QString& database, bool toldOfThePooler = true);

// Has the pooler open every server connection of the database's pool (one
// transaction held open on each at once), so that from then on one client's
// consecutive transactions take turns over all of them.
void openWholePool(const QString& database);

// Runs a statement that returns no rows.
void execSql(db::Connection& connection, const QString& statement);

// The first column of the first row; a null QVariant when there is none.
QVariant scalarSql(db::Connection& connection, const QString& statement);

// The server process behind a connection's session.
int backendPid(db::Connection& connection);

// Ends a session of the private server, as its administrator would, and
// returns once it is gone; fails the test when the server says no.
void terminateBackend(int pid);

// Runs `action` on a thread of its own once the private server shows the
// session `pid` as `condition` says, a condition on its row of
// pg_stat_activity ("wait_event_type = 'Lock'"); the caller joins it.
std::thread onceSessionIs(int pid, const QString& condition, std::function<void()> action);

} // namespace jrx::test

namespace jrx::test {

// The rows a test changes in a shared database, put back when it ends:
// statements given to atEnd run newest first; keepTable saves a whole table
// now and restores it then (and first restores what a killed run left saved).
class RowsPutBack {
public:
    // savePrefix names the copies ("kept_<prefix>_<table>"), one per suite.
    RowsPutBack(db::Connection& connection, const QString& savePrefix);
    ~RowsPutBack(); // putBack()

    RowsPutBack(const RowsPutBack&) = delete;
    RowsPutBack& operator=(const RowsPutBack&) = delete;

    void atEnd(const QString& statement);
    void keepTable(const QString& table);
    void putBack();

private:
    db::Connection& m_connection;
    QString m_savePrefix;
    QStringList m_atEnd;
};

} // namespace jrx::test

#include "services/db/connection_gate.h"

#include "services/base/logging.h"
#include "services/db/connection_private.h"
#include "services/db/db_error.h"
#include "services/db/driver.h"
#include "services/db/statement_kind.h"

namespace jrx::db {
namespace {

// Failures after which the server holds nothing of the call: the session
// was found gone before the call was sent (08003), or the server ended it,
// which rolls back whatever the call had begun. A link that broke while the
// call ran (08S01 through ODBC, no SQLSTATE through libpq) leaves unknown
// whether the server did it.
bool sessionEndedBeforeTakingEffect(const DbError& error)
{
    static const QStringList states{QStringLiteral("08003"), QStringLiteral("57P01"), QStringLiteral("57P02"),
                                    QStringLiteral("57P03")};
    return states.contains(error.sqlState());
}

DbError lostTransactionError(const QString& statement)
{
    return DbError(QStringLiteral("the connection was lost during a transaction; its work is undone"), {}, statement);
}

// A call on a session lost inside a transaction: a Rollback statement ends
// the transaction as Rollback() does; any other raises DbError, a Commit
// statement ending the transaction as Commit() does.
void endLostTransaction(Connection& connection, StatementKind kind, const QString& statement)
{
    if (kind == StatementKind::Rollback) {
        connection.Rollback();
        return;
    }
    if (kind == StatementKind::Commit)
        connection.Commit(); // raises: the work is undone
    throw lostTransactionError(statement);
}

} // namespace

Driver& ConnectionGate::driver()
{
    if (!m_connection.connected()) {
        if (m_connection.InTransaction())
            throw lostTransactionError({});
        m_connection.open(); // a query on a closed connection connects it, as the host suite expects
    }
    return *m_connection.d->driver;
}

void ConnectionGate::run(const std::function<void(Driver&)>& call, StatementKind kind)
{
    if (m_connection.InTransaction() && !m_connection.connected()) {
        endLostTransaction(m_connection, kind, {});
        return;
    }
    try {
        call(driver());
        return;
    } catch (const DbError& error) {
        if (m_connection.InTransaction()) {
            if (m_connection.connected())
                throw;
            // The server undid the transaction with its session: the host is
            // told, and nothing of the transaction runs again outside it.
            qCWarning(lcDb).noquote() << "the session with the server was lost during a transaction:"
                                      << error.message();
            endLostTransaction(m_connection, kind, error.statement());
            return;
        }
        const bool readOnALostSession = kind == StatementKind::Read && !m_connection.connected() &&
            error.sqlState() != QLatin1String(kTimedOutState);
        if (!readOnALostSession && !sessionEndedBeforeTakingEffect(error))
            throw;
        qCWarning(lcDb).noquote() << "the session with the server had ended (" + error.message() +
                "); connecting again to"
                                  << m_connection.settings().database;
    }
    m_connection.close();
    call(driver());
}

} // namespace jrx::db

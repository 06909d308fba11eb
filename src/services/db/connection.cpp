#include "services/db/connection.h"

#include "services/base/logging.h"
#include "services/base/task_group.h"
#include "services/db/db_error.h"
#include "services/db/driver.h"
#include "services/db/statement_kind.h"

#include <mutex>
#include <optional>
#include <vector>

namespace jrx::db {
namespace {

struct SessionMadeAhead {
    ConnectionSettings settings;
    Task<std::unique_ptr<Driver>> driver; // connected on a worker, or by whoever takes it first
};

std::mutex madeAheadLock; // guards madeAhead
std::vector<SessionMadeAhead> madeAhead;
// Destroyed before the sessions, at the process's end: a connect no worker
// has started is dropped, one under way ends first.
TaskGroup connectingAhead;

std::unique_ptr<Driver> openDriver(const ConnectionSettings& settings)
{
    auto driver = makeDriver(settings);
    driver->open(settings);
    return driver;
}

// The session made ahead with these settings, if any; the caller waits for it.
std::optional<Task<std::unique_ptr<Driver>>> takeMadeAhead(const ConnectionSettings& settings)
{
    const std::lock_guard lock(madeAheadLock);
    for (auto it = madeAhead.begin(); it != madeAhead.end(); ++it) {
        if (it->settings == settings) {
            auto driver = std::move(it->driver);
            madeAhead.erase(it);
            return driver;
        }
    }
    return std::nullopt;
}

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

} // namespace

void connectAhead(const ConnectionSettings& settings)
{
    if (settings.loginPrompt || !connectsThroughLibpq(settings))
        return;
    const std::lock_guard lock(madeAheadLock);
    madeAhead.push_back({settings, connectingAhead.run([settings] { return openDriver(settings); })});
}

void dropConnectionsMadeAhead() noexcept
{
    std::vector<SessionMadeAhead> dropped;
    {
        const std::lock_guard lock(madeAheadLock);
        dropped.swap(madeAhead);
    }
    // Nobody asked for these sessions, so their failures concern nobody; a
    // session made goes with its task.
    for (SessionMadeAhead& session : dropped)
        session.driver.drop();
}

Connection::Connection(QObject* owner) : QObject(owner)
{
}

Connection::~Connection() = default;

ConnectionSettings& Connection::settings()
{
    return m_settings;
}

const ConnectionSettings& Connection::settings() const
{
    return m_settings;
}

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
    qCDebug(lcDb).noquote() << "connecting:" << s.providerName << "server" << s.server << "port" << s.port << "database"
                            << s.database << "user" << s.userName;
    m_driver.reset();
    try {
        if (auto madeAhead = takeMadeAhead(s))
            m_driver = madeAhead->get();
        else
            m_driver = openDriver(s);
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

void Connection::StartTransaction()
{
    driver().begin();
}

void Connection::Commit()
{
    if (!m_driver)
        throw DbError(QStringLiteral("no transaction is open"), {}, QStringLiteral("COMMIT"));
    m_driver->commit();
}

void Connection::Rollback()
{
    if (m_driver)
        m_driver->rollback();
}

bool Connection::InTransaction() const
{
    return m_driver && m_driver->inTransaction();
}

Driver& Connection::driver()
{
    if (!connected()) {
        if (InTransaction())
            throw lostTransactionError({});
        open(); // a query on a closed connection connects it, as the host suite expects
    }
    return *m_driver;
}

void Connection::run(const std::function<void(Driver&)>& call, StatementKind kind)
{
    if (InTransaction() && !connected()) {
        endLostTransaction(kind, {});
        return;
    }
    try {
        call(driver());
        return;
    } catch (const DbError& error) {
        if (InTransaction()) {
            if (connected())
                throw;
            // The server undid the transaction with its session: the host is
            // told, and nothing of the transaction runs again outside it.
            qCWarning(lcDb).noquote() << "the session with the server was lost during a transaction:"
                                      << error.message();
            endLostTransaction(kind, error.statement());
            return;
        }
        const bool readOnALostSession =
            kind == StatementKind::Read && !connected() && error.sqlState() != QLatin1String(kTimedOutState);
        if (!readOnALostSession && !sessionEndedBeforeTakingEffect(error))
            throw;
        qCWarning(lcDb).noquote() << "the session with the server had ended (" + error.message() +
                "); connecting again to"
                                  << m_settings.database;
    }
    close();
    call(driver());
}

void Connection::endLostTransaction(StatementKind kind, const QString& statement)
{
    if (kind == StatementKind::Rollback) {
        Rollback();
        return;
    }
    if (kind == StatementKind::Commit)
        Commit(); // raises: the work is undone
    throw lostTransactionError(statement);
}

} // namespace jrx::db

#include "services/db/connection.h"

#include "services/base/logging.h"
#include "services/base/task_group.h"
#include "services/db/connection_gate.h"
#include "services/db/connection_private.h"
#include "services/db/db_error.h"
#include "services/db/driver.h"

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

Connection::Connection(QObject* owner) : QObject(owner), d(std::make_unique<Private>())
{
}

Connection::~Connection() = default;

ConnectionSettings& Connection::settings()
{
    return d->settings;
}

const ConnectionSettings& Connection::settings() const
{
    return d->settings;
}

void Connection::setBeforeConnect(std::function<void(Connection&)> handler)
{
    d->beforeConnect = std::move(handler);
}

void Connection::open()
{
    if (connected())
        return;
    if (d->beforeConnect)
        d->beforeConnect(*this);
    const ConnectionSettings& s = d->settings;
    qCDebug(lcDb).noquote() << "connecting:" << s.providerName << "server" << s.server << "port" << s.port << "database"
                            << s.database << "user" << s.userName;
    d->driver.reset();
    try {
        if (auto madeAhead = takeMadeAhead(s))
            d->driver = madeAhead->get();
        else
            d->driver = openDriver(s);
    } catch (const DbError& error) {
        qCWarning(lcDb).noquote() << error.message();
        throw;
    }
}

void Connection::close()
{
    d->driver.reset(); // the session ends; statements prepared in it go stale
}

bool Connection::connected() const
{
    return d->driver && d->driver->connected();
}

void Connection::StartTransaction()
{
    ConnectionGate(*this).driver().begin();
}

void Connection::Commit()
{
    if (!d->driver)
        throw DbError(QStringLiteral("no transaction is open"), {}, QStringLiteral("COMMIT"));
    d->driver->commit();
}

void Connection::Rollback()
{
    if (d->driver)
        d->driver->rollback();
}

bool Connection::InTransaction() const
{
    return d->driver && d->driver->inTransaction();
}

} // namespace jrx::db

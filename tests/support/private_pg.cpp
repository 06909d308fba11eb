#include "support/private_pg.h"

#include "services/db/db_error.h"
#include "support/test_db.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <chrono>
#include <csignal>
#include <vector>

#include <sys/types.h>

namespace jrx::test {

namespace {

bool runServices(const QString& action, const QString& var)
{
    QProcess services;
    services.setProcessChannelMode(QProcess::ForwardedChannels);
    services.start(sourceDir() + QStringLiteral("/tests/support/services"), {action, var, QStringLiteral("pg")});
    if (!services.waitForFinished(120000) || services.exitStatus() != QProcess::NormalExit ||
        services.exitCode() != 0) {
        ADD_FAILURE() << "services " << action.toStdString() << " pg failed for " << var.toStdString();
        return false;
    }
    return true;
}

// A variable of the file the services script wrote for pg.
QString envValue(const QString& var, const char* name)
{
    QFile file(var + QStringLiteral("/env/pg.env"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray prefix = QByteArray(name) + '=';
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.startsWith(prefix))
            return QString::fromUtf8(line.mid(prefix.size()));
    }
    return {};
}

} // namespace

PrivateServer::PrivateServer() : m_var(scratchDir(QStringLiteral("private-pg")))
{
    if (!runServices(QStringLiteral("start"), m_var))
        return;
    m_socketDir = envValue(m_var, "JRX_PG_SOCKET_DIR");
    m_port = envValue(m_var, "JRX_PG_PORT").toInt();
}

PrivateServer::~PrivateServer()
{
    runServices(QStringLiteral("stop"), m_var);
}

db::ConnectionSettings PrivateServer::settings() const
{
    db::ConnectionSettings s;
    s.providerName = QStringLiteral("PostgreSQL");
    s.server = m_socketDir;
    s.port = m_port;
    s.database = QStringLiteral("postgres");
    s.userName = serviceEnv("JRX_DB_USER");
    s.password = serviceEnv("JRX_DB_PASSWORD");
    return s;
}

void PrivateServer::crash(int pid) const
{
    if (::kill(pid, SIGKILL) != 0) {
        ADD_FAILURE() << "server process " << pid << " could not be killed";
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // Once the postmaster has reaped the process it refuses sessions until
    // it has recovered, so a session taken after that is one of the new
    // server's.
    while (::kill(pid, 0) == 0 && std::chrono::steady_clock::now() < deadline)
        QThread::msleep(5);
    waitUntilItTakesSessions(deadline);
}

namespace {

// The processes whose parent is `pid`.
std::vector<int> childrenOf(int pid)
{
    std::vector<int> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toInt() == pid)
            children.push_back(entry.toInt());
    }
    return children;
}

} // namespace

void PrivateServer::killAndStartAgain() const
{
    db::Connection admin;
    admin.settings() = settings();
    const QString data =
        scalarSql(admin, QStringLiteral("select setting from pg_settings where name = 'data_directory'")).toString();
    admin.close();
    QFile pidFile(data + QStringLiteral("/postmaster.pid"));
    const int postmaster = pidFile.open(QIODevice::ReadOnly) ? pidFile.readLine().trimmed().toInt() : 0;
    if (postmaster <= 0) {
        ADD_FAILURE() << "the server's postmaster.pid cannot be read in " << data.toStdString();
        return;
    }
    std::vector<int> processes = childrenOf(postmaster);
    processes.push_back(postmaster);
    if (::kill(postmaster, SIGKILL) != 0) {
        ADD_FAILURE() << "the postmaster " << postmaster << " could not be killed";
        return;
    }
    // Its sessions see it gone and end; a new server starts only once none
    // of them is left, not even unreaped.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (const int pid : processes)
        while (::kill(pid, 0) == 0 && std::chrono::steady_clock::now() < deadline)
            QThread::msleep(5);
    if (runServices(QStringLiteral("recover"), m_var))
        waitUntilItTakesSessions(deadline);
}

void PrivateServer::waitUntilItTakesSessions(std::chrono::steady_clock::time_point deadline) const
{
    db::Connection probe;
    probe.settings() = settings();
    for (;;) {
        try {
            probe.open();
            return;
        } catch (const db::DbError& e) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the server takes no session after the crash: " << e.message().toStdString();
                return;
            }
        }
        QThread::msleep(20);
    }
}

} // namespace jrx::test

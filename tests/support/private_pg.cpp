#include "support/private_pg.h"

#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QThread>

#include <chrono>
#include <csignal>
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
    db::Connection probe;
    db::ConnectionSettings& s = probe.settings();
    s.providerName = QStringLiteral("PostgreSQL");
    s.server = m_socketDir;
    s.port = m_port;
    s.database = QStringLiteral("postgres");
    s.userName = serviceEnv("JRX_DB_USER");
    s.password = serviceEnv("JRX_DB_PASSWORD");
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

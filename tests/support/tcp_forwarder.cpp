/*
 * Runs a Python helper between a TCP port and a Unix socket, so tests can disturb a connection on
 * purpose. Orders go to the helper's standard input as one word per line, and each waits for a
 * one-line answer before returning. Failures are recorded in the running test rather than thrown.
 */
#include "support/tcp_forwarder.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QProcess>

namespace jrx::test {

namespace {

constexpr int kAnswerMs = 10000;

QByteArray readAnswer(QProcess& process)
{
    // Output may arrive in pieces, so this waits for a whole line. The limit applies to each wait;
    // a timeout or an ended process gives an empty answer, which callers treat as failure.
    while (!process.canReadLine())
        if (!process.waitForReadyRead(kAnswerMs))
            return {};
    return process.readLine().trimmed();
}

} // namespace

TcpForwarder::TcpForwarder(const QString& unixSocketPath, quint16 port) : m_unixSocketPath(unixSocketPath)
{
    start(port);
}

TcpForwarder::~TcpForwarder()
{
    kill();
}

void TcpForwarder::start(quint16 port)
{
    m_process = std::make_unique<QProcess>();
    // Errors go to the test's own error output, leaving only answers to be read.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(QStringLiteral("/usr/bin/python3"),
                     {sourceDir() + QStringLiteral("/tests/support/tcp_forwarder.py"), QStringLiteral("--unix"),
                      m_unixSocketPath, QStringLiteral("--port"), QString::number(port)});
    if (!m_process->waitForStarted(kAnswerMs)) {
        ADD_FAILURE() << "the TCP forwarder did not start";
        return;
    }
    const QByteArray answer = readAnswer(*m_process);
    if (!answer.startsWith("port ")) {
        ADD_FAILURE() << "the TCP forwarder did not listen: " << answer.toStdString();
        return;
    }
    // "port 6543" gives 6543 after its five-character prefix; restart asks for this port again.
    m_port = static_cast<quint16>(answer.mid(5).toUInt());
}

void TcpForwarder::command(const char* word)
{
    if (!m_process || m_process->state() != QProcess::Running) {
        ADD_FAILURE() << "the TCP forwarder is not running for " << word;
        return;
    }
    m_process->write(QByteArray(word) + '\n');
    const QByteArray answer = readAnswer(*m_process);
    if (answer != "ok")
        ADD_FAILURE() << "the TCP forwarder did not do " << word << ": " << answer.toStdString();
}

void TcpForwarder::pause()
{
    command("pause");
}

void TcpForwarder::resume()
{
    command("resume");
}

void TcpForwarder::dropConnections()
{
    command("drop");
}

void TcpForwarder::kill()
{
    if (!m_process)
        return;
    m_process->kill();
    m_process->waitForFinished(kAnswerMs);
    // Lets a later kill, such as the destructor's, return at once.
    m_process.reset();
}

void TcpForwarder::restart()
{
    // The old process must be gone first, as it holds the port.
    kill();
    start(m_port);
}

QString pgSocketFile()
{
    return serviceEnv("JRX_PG_SOCKET_DIR") + QStringLiteral("/.s.PGSQL.") + serviceEnv("JRX_PG_PORT");
}

} // namespace jrx::test

#pragma once

#include <QString>
#include <memory>

class QProcess;

namespace jrx::test {

// A TCP link on 127.0.0.1 in front of a Unix socket (tcp_forwarder.py), run
// by the test that makes it and ended with it: the library connects to
// port() through TCP, and the test stalls or cuts the link under it. Each
// call returns once the forwarder has done it; a failure fails the test.
class TcpForwarder {
public:
    // Listens on `port`, or on a port the system picks when 0.
    explicit TcpForwarder(const QString& unixSocketPath, quint16 port = 0);
    ~TcpForwarder();

    TcpForwarder(const TcpForwarder&) = delete;
    TcpForwarder& operator=(const TcpForwarder&) = delete;

    quint16 port() const { return m_port; }

    void pause(); // no byte moves either way; connections stay open
    void resume();
    void dropConnections(); // every connection so far is closed; new ones are taken
    // The process is killed, every connection with it; restart() listens
    // again on the same port.
    void kill();
    void restart();

private:
    void start(quint16 port);
    void command(const char* word);

    QString m_unixSocketPath;
    quint16 m_port = 0;
    std::unique_ptr<QProcess> m_process;
};

// The private PostgreSQL server's socket file (the pg fixture's).
QString pgSocketFile();

} // namespace jrx::test

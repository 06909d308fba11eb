#pragma once

#include <QByteArray>
#include <atomic>
#include <functional>
#include <thread>

namespace jrx::test {

// A TCP socket listening on 127.0.0.1, on a port the system picks, for a
// peer of the test's own. A connection waits in the system's queue until it
// is taken: one never taken is a server that is up and never answers.
// Failures fail the running test.
class LoopbackListener {
public:
    LoopbackListener();
    ~LoopbackListener(); // closes the socket and every connection still waiting
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    quint16 port() const { return m_port; }

    // Whether a connection is waiting to be taken, after up to timeoutMs for one.
    bool connectionWaiting(int timeoutMs = 0) const;

    // The next connection, -1 when none came within timeoutMs; the caller
    // closes it.
    int take(int timeoutMs) const;

private:
    int m_socket = -1;
    quint16 m_port = 0;
};

// A server of the test's own on a LoopbackListener: a thread of its own
// takes one connection at a time and hands it to `converse`, which returns
// when it is done with it or once `stopping` is set; the connection is then
// closed. The thread ends when the server is destroyed.
class LoopbackServer {
public:
    using Conversation = std::function<void(int connection, const std::atomic<bool>& stopping)>;

    explicit LoopbackServer(Conversation converse);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    quint16 port() const { return m_listener.port(); }

private:
    LoopbackListener m_listener;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

// Appends to `received` what `connection` brings within kLoopbackWaitMs,
// if anything; false once the peer has hung up.
bool receiveMore(int connection, QByteArray& received);

} // namespace jrx::test

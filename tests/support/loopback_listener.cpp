#include "support/loopback_listener.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace jrx::test {

namespace {

// How long a loopback server waits for a client, or for its next bytes,
// before it looks whether it is to stop.
constexpr int kWaitMs = 100;

// Whether `fd` has something to read (or its peer hung up) within timeoutMs.
bool readable(int fd, int timeoutMs)
{
    pollfd entry{fd, POLLIN, 0};
    return poll(&entry, 1, timeoutMs) > 0;
}

} // namespace

LoopbackListener::LoopbackListener()
{
    m_socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_socket < 0 || bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(m_socket, 8) != 0 || getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ADD_FAILURE() << "no port to listen on at 127.0.0.1";
        return;
    }
    m_port = ntohs(address.sin_port);
}

LoopbackListener::~LoopbackListener()
{
    if (m_socket >= 0)
        close(m_socket);
}

bool LoopbackListener::connectionWaiting(int timeoutMs) const
{
    return readable(m_socket, timeoutMs);
}

int LoopbackListener::take(int timeoutMs) const
{
    return connectionWaiting(timeoutMs) ? accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC) : -1;
}

LoopbackServer::LoopbackServer(Conversation converse)
{
    m_thread = std::thread([this, converse = std::move(converse)] {
        while (!m_stopping) {
            const int connection = m_listener.take(kWaitMs);
            if (connection < 0)
                continue;
            converse(connection, m_stopping);
            close(connection);
        }
    });
}

LoopbackServer::~LoopbackServer()
{
    m_stopping = true;
    m_thread.join();
}

bool receiveMore(int connection, QByteArray& received)
{
    if (!readable(connection, kWaitMs))
        return true;
    char buffer[4096];
    const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
    if (n <= 0)
        return false;
    received.append(buffer, qsizetype(n));
    return true;
}

} // namespace jrx::test

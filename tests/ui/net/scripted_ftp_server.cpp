#include "scripted_ftp_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Waits up to a tenth of a second for `fd` to become readable.
bool readable(int fd)
{
    pollfd entry{fd, POLLIN, 0};
    return poll(&entry, 1, 100) > 0;
}

void sendLine(int connection, const QByteArray& line)
{
    const QByteArray data = line + "\r\n";
    (void)!send(connection, data.constData(), size_t(data.size()), MSG_NOSIGNAL);
}

} // namespace

ScriptedFtpServer::ScriptedFtpServer(QMap<QByteArray, QByteArray> replies) : m_replies(std::move(replies))
{
    m_listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(m_listener, reinterpret_cast<sockaddr*>(&address), length);
    listen(m_listener, 4);
    getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
}

ScriptedFtpServer::~ScriptedFtpServer()
{
    m_stop = true;
    m_thread.join();
    close(m_listener);
}

void ScriptedFtpServer::serve()
{
    while (!m_stop) {
        if (!readable(m_listener))
            continue;
        const int connection = accept(m_listener, nullptr, nullptr);
        if (connection < 0)
            continue;
        converse(connection);
        close(connection);
    }
}

void ScriptedFtpServer::converse(int connection)
{
    sendLine(connection, "220 scripted server ready");
    QByteArray received;
    while (!m_stop) {
        if (!readable(connection))
            continue;
        char buffer[512];
        const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0)
            return; // the client hung up
        received.append(buffer, n);
        qsizetype end;
        while ((end = received.indexOf("\r\n")) >= 0) {
            const QByteArray verb = received.left(end).split(' ').first().toUpper();
            received.remove(0, end + 2);
            if (m_replies.contains(verb))
                sendLine(connection, m_replies.value(verb));
        }
    }
}

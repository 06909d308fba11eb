#include "scripted_http_server.h"

#include <sys/socket.h>

ScriptedHttpServer::ScriptedHttpServer(QByteArray reply)
    : m_reply(std::move(reply)),
      m_server([this](int connection, const std::atomic<bool>& stopping) { converse(connection, stopping); })
{
}

QList<QByteArray> ScriptedHttpServer::requests() const
{
    const std::lock_guard lock(m_mutex);
    return m_requests;
}

void ScriptedHttpServer::converse(int connection, const std::atomic<bool>& stopping)
{
    QByteArray received;
    qsizetype headEnd = -1;
    while ((headEnd = received.indexOf("\r\n\r\n")) < 0) {
        if (stopping || !jrx::test::receiveMore(connection, received))
            return; // the client hung up, or the test is over
    }
    {
        const std::lock_guard lock(m_mutex);
        m_requests << received.left(headEnd);
    }
    (void)!send(connection, m_reply.constData(), size_t(m_reply.size()), MSG_NOSIGNAL);
}

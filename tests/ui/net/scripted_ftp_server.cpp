#include "scripted_ftp_server.h"

#include <sys/socket.h>

namespace {

void sendLine(int connection, const QByteArray& line)
{
    const QByteArray data = line + "\r\n";
    (void)!send(connection, data.constData(), size_t(data.size()), MSG_NOSIGNAL);
}

} // namespace

ScriptedFtpServer::ScriptedFtpServer(QMap<QByteArray, QByteArray> replies)
    : m_replies(std::move(replies)),
      m_server([this](int connection, const std::atomic<bool>& stopping) { converse(connection, stopping); })
{
}

void ScriptedFtpServer::converse(int connection, const std::atomic<bool>& stopping) const
{
    sendLine(connection, "220 scripted server ready");
    QByteArray received;
    while (!stopping) {
        if (!jrx::test::receiveMore(connection, received))
            return; // the client hung up
        qsizetype end;
        while ((end = received.indexOf("\r\n")) >= 0) {
            const QByteArray verb = received.left(end).split(' ').first().toUpper();
            received.remove(0, end + 2);
            if (m_replies.contains(verb))
                sendLine(connection, m_replies.value(verb));
        }
    }
}

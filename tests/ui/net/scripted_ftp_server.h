#pragma once

#include "support/loopback_listener.h"

#include <QByteArray>
#include <QMap>

// A stand-in FTP server for what the real one cannot be made to do: answer
// each command from a fixed script, and leave a command it has no line for
// unanswered (a server that hangs). It serves one connection at a time on a
// thread of its own, so a blocking client can talk to it from the test.
class ScriptedFtpServer {
public:
    // replies: command verb ("USER", "AUTH" ...) -> the whole reply line.
    explicit ScriptedFtpServer(QMap<QByteArray, QByteArray> replies);

    int port() const { return m_server.port(); }

private:
    void converse(int connection, const std::atomic<bool>& stopping) const;

    const QMap<QByteArray, QByteArray> m_replies;
    jrx::test::LoopbackServer m_server;
};

#pragma once

#include "support/loopback_listener.h"

#include <QByteArray>
#include <QList>
#include <mutex>

// A stand-in web server for what the test endpoints do not do: it answers
// every request with one fixed reply (a whole response, status line,
// headers and body) and keeps what each request sent, its request line and
// headers as they came. It serves one connection at a time on a thread of
// its own and closes each after its reply.
class ScriptedHttpServer {
public:
    explicit ScriptedHttpServer(QByteArray reply);

    quint16 port() const { return m_server.port(); }

    // The head of each request taken so far ("GET /x HTTP/1.1\r\nHost: ...").
    QList<QByteArray> requests() const;

private:
    void converse(int connection, const std::atomic<bool>& stopping);

    const QByteArray m_reply;
    mutable std::mutex m_mutex; // guards m_requests, filled on the server's thread
    QList<QByteArray> m_requests;
    jrx::test::LoopbackServer m_server;
};

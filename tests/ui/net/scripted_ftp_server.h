#pragma once

#include <QByteArray>
#include <QMap>
#include <atomic>
#include <thread>

// A stand-in FTP server for what the real one cannot be made to do: answer
// each command from a fixed script, and leave a command it has no line for
// unanswered (a server that hangs). It serves one connection at a time on a
// thread of its own, so a blocking client can talk to it from the test.
class ScriptedFtpServer {
public:
    // replies: command verb ("USER", "AUTH" ...) -> the whole reply line.
    explicit ScriptedFtpServer(QMap<QByteArray, QByteArray> replies);
    ~ScriptedFtpServer();
    ScriptedFtpServer(const ScriptedFtpServer&) = delete;
    ScriptedFtpServer& operator=(const ScriptedFtpServer&) = delete;

    int port() const { return m_port; }

private:
    void serve();
    void converse(int connection);

    QMap<QByteArray, QByteArray> m_replies;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

#pragma once

#include "services/db/connection.h"

#include <QString>
#include <chrono>

namespace jrx::test {

// A PostgreSQL server of the test program's own, as the pg fixture runs one
// (the services script, under a scratch folder), for tests that crash it:
// the shared server's sessions belong to the suites running beside them.
// Started on construction and stopped on destruction; a failure fails the
// test. The accounts are the pg fixture's (JRX_DB_USER, JRX_DB_PASSWORD).
class PrivateServer {
public:
    PrivateServer();
    ~PrivateServer();
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    QString socketDir() const { return m_socketDir; }
    int port() const { return m_port; }

    // Kills a session's server process with SIGKILL, as the kernel's OOM
    // killer does, and returns once the server takes new sessions again: the
    // postmaster ends every other session and recovers first. Fails the test
    // when the server is not back within a minute.
    void crash(int pid) const;
    // Kills the server itself (its postmaster) with SIGKILL, as a power cut
    // ends it, waits for its processes to end, and starts it again on its
    // data, which it recovers before it takes sessions; fails the test when
    // that does not work.
    void killAndStartAgain() const;

private:
    db::ConnectionSettings settings() const;
    // Returns once the server takes a session; fails the test past the deadline.
    void waitUntilItTakesSessions(std::chrono::steady_clock::time_point deadline) const;

    QString m_var;
    QString m_socketDir;
    int m_port = 0;
};

} // namespace jrx::test

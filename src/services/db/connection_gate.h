#pragma once

#include <functional>

namespace jrx::db {

class Connection;
class Driver;
enum class StatementKind; // statement_kind.h

// How the library's own layers reach what a Connection keeps from its host:
// its driver, and the running of a call with the connection's reconnect and
// transaction rules. Connection lets only this class in; it is not
// installed, so a host compiles against none of it. Made on the spot
// (ConnectionGate(connection).run(...)), on the connection's thread, and
// kept no longer than the call.
class ConnectionGate {
public:
    explicit ConnectionGate(Connection& connection) : m_connection(connection) { }

    // The connection's driver, opening a closed connection first, as the host
    // suite expects of a query; raises DbError when the session was lost
    // inside a transaction. The driver lives until the connection is closed
    // or opened afresh.
    Driver& driver();

    // Runs `call`, which works on driver(), for a statement of this kind
    // (Other when it runs no statement of the host's). Outside a transaction,
    // when the session was found gone before the call was sent, the server
    // ended it (rolling back what the call had begun), or it broke while a
    // Read ran, the connection is opened afresh and `call` runs once more.
    // Any other failure, a call the server did not answer in time included,
    // is raised as it is. When the session is lost inside a transaction
    // the call raises DbError saying so; a Commit statement then ends the
    // transaction as Connection::Commit() does, a Rollback statement as
    // Connection::Rollback().
    void run(const std::function<void(Driver&)>& call, StatementKind kind);

private:
    Connection& m_connection;
};

} // namespace jrx::db

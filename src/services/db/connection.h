#pragma once

#include "services/base/export.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace jrx::db {

class ConnectionGate; // connection_gate.h

// The settings a connection is opened with. The provider name chooses the
// driver: "PostgreSQL" (libpq) or "SQL Server" (ODBC through FreeTDS).
struct JRX_EXPORT ConnectionSettings {
    QString providerName = QStringLiteral("SQL Server");
    QString server; // host name, address, or (PostgreSQL) a socket directory
    int port = 5432;
    QString database;
    QString userName;
    QString password; // never logged, shown or put in an error message
    bool loginPrompt = false;
    // "Name=value" entries. "ODBC.Driver=NAME" sends the connection through that
    // ODBC driver whatever the provider (e.g. "PostgreSQL Unicode" for
    // PostgreSQL through psqlODBC; SQL Server uses "FreeTDS" unless told);
    // "ODBC.Keyword=value" adds Keyword to the ODBC connection string. Text is
    // always exchanged in Unicode, so "PostgreSQL.UseUnicode=True" changes
    // nothing. The login prompt is never shown: this layer asks nobody.
    QStringList providerOptions;
    // The server is reached through a pooler that hands each transaction the
    // next free server connection: the driver then leaves nothing on a server
    // connection that outlives a transaction (PostgreSQL's driver only).
    bool behindTransactionPooler = false;
    // Bounds on the server, in seconds; 0 leaves one out. Past callTimeoutSec
    // without an answer a statement is cancelled and raises DbError "the
    // database server did not answer within N s"; it also bounds how long
    // sent data may stay unacknowledged on the network. A TCP link idle for
    // keepaliveIdleSec is probed, so a dead one is noticed between calls.
    int callTimeoutSec = 0;
    int keepaliveIdleSec = 0;

    bool operator==(const ConnectionSettings&) const = default;
};

// One connection to one database. Owned by its module (Qt parent); the queries
// and stored procedures that run on it must not outlive it.
class JRX_EXPORT Connection : public QObject {
    Q_OBJECT
public:
    explicit Connection(QObject* owner = nullptr);
    ~Connection() override;

    // Out of line, so a library beside the services (jrx-render's engine)
    // calls the services' own.
    ConnectionSettings& settings();
    const ConnectionSettings& settings() const;

    // Runs at the start of every open(), before the driver is chosen, and may
    // still change settings(). An error it raises ends the open().
    void setBeforeConnect(std::function<void(Connection&)> handler);

    // Opens with the settings as they stand after the before-connect handler
    // (taking over a session connectAhead() made with equal settings).
    // Raises DbError whose message contains "cannot connect to database" and
    // the driver's own reason when the server refuses or cannot be reached.
    void open();
    void close(); // harmless when closed; a transaction still open is undone
    bool connected() const;

    // Transactions for hosts that want several statements to take effect
    // together; without one every statement takes effect when it runs.
    // StartTransaction connects a closed connection first and raises DbError
    // when a transaction is already open. Commit raises DbError when none is
    // open, when the server refuses, or when the session was lost (the work
    // is then undone); the transaction is over either way. Rollback is
    // harmless when none is open, and when the session was lost it only
    // forgets the transaction, the server having undone it.
    // InTransaction is true while the server has a transaction open for this
    // connection, whether StartTransaction or the host's own BEGIN statement
    // opened it, until Commit or Rollback (or a COMMIT or ROLLBACK statement)
    // ends it; it stays true once the session is lost: every call then raises
    // DbError instead of reconnecting, so no statement of the transaction runs
    // outside it, until the host ends the transaction.
    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const;

private:
    // The driver and the running of calls, for the library's own layers.
    friend class ConnectionGate;
    struct Private;
    std::unique_ptr<Private> d;
};

// Connecting waits for the server several times and derives a key from the
// password, which is most of a start-up; a caller that knows a connection's
// settings early has it made on a thread of its own meanwhile. The next
// open() of a Connection whose settings are then equal takes the session
// over, waiting for it if need be, and raises its failure as its own; nothing
// is shown or logged before then. Settings with a login prompt, and those of
// an ODBC driver (which sets the process's locale while it connects), are
// not made ahead: their open() connects on its own thread.
JRX_EXPORT void connectAhead(const ConnectionSettings& settings);
// Closes the sessions made ahead that no open() took, after waiting for any
// still connecting.
JRX_EXPORT void dropConnectionsMadeAhead() noexcept;

} // namespace jrx::db

#pragma once

#include "services/db/connection.h"
#include "services/db/db_error.h"
#include "services/db/result_set.h"
#include "services/db/statement_parser.h"
#include "services/db/stored_proc.h"

#include <QList>
#include <memory>
#include <vector>

namespace jrx::db {

// What running a statement gave: its rows (absent for a statement that
// returns none) and the rows it changed.
struct Outcome {
    std::unique_ptr<ResultSet> rows;
    int64_t rowsAffected = 0;
};

// A statement prepared for the server, run any number of times with one value
// per parameter of its ParsedStatement (NULL for monostate). It belongs to the
// session it was prepared in; once that session has ended it is stale and the
// caller prepares again. A driver may send the preparation with the first
// execute(), so a faulty statement raises there; check() has the server see
// it at once and raises then.
class Statement {
public:
    virtual ~Statement() = default;
    virtual bool stale() const = 0;
    virtual void check() = 0;
    virtual Outcome execute(const std::vector<Value>& values) = 0;
};

// A stored procedure described by the server and ready to call. params() are
// as the server declares them (for a function with a value, a first Result
// parameter named "result"); execute() takes one value per parameter (inputs
// used, others ignored) and gives one cell per parameter (outputs filled).
class ProcCall {
public:
    virtual ~ProcCall() = default;
    virtual bool stale() const = 0;
    virtual const QList<ProcParam>& params() const = 0;
    virtual std::vector<Cell> execute(const std::vector<Value>& values) = 0;
};

// One server kind. All errors are DbError with the server's message.
class Driver {
public:
    virtual ~Driver() = default;

    // Raises DbError "cannot connect to database: REASON" (never the password).
    // The session ends when the driver is destroyed.
    virtual void open(const ConnectionSettings& settings) = 0;
    virtual bool connected() const = 0;

    virtual std::unique_ptr<Statement> prepare(const ParsedStatement& statement) = 0;
    virtual std::unique_ptr<ProcCall> prepareProc(const QString& name) = 0; // raises when there is no such procedure

    // Statements prepared on the server since the driver was made; a reopened
    // shared query does not add to it.
    virtual int preparedCount() const = 0;

    // One transaction at a time. begin() ends autocommit until commit() or
    // rollback(); both raise DbError when the server refuses (commit() also
    // when the session was lost, the work then being undone by the server).
    // rollback() of a lost session only forgets the transaction: the server
    // has already undone it. inTransaction() is true while a transaction is
    // open, whether begin() or a BEGIN statement of the host's opened it,
    // until commit() or rollback() (or a COMMIT or ROLLBACK statement)
    // returns or raises, also after the session was lost, so nothing may
    // silently run outside the transaction meanwhile.
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual bool inTransaction() const = 0;
};

// Whether a parameter of this direction is sent with the call.
bool takesValue(ParamDirection direction);

// A procedure called as a statement whose one row holds its outputs, as
// PostgreSQL runs "select * from f(inputs)": OUT parameters are read from the
// columns of their names, a function's value (the Result parameter) from the
// first column. The statement takes the inputs only, in declared order.
std::unique_ptr<ProcCall> makeRowProcCall(QList<ProcParam> params, std::unique_ptr<Statement> statement);

// The driver a provider name (and the provider option "ODBC.Driver=NAME",
// which sends any provider through that ODBC driver) calls for.
std::unique_ptr<Driver> makeDriver(const ConnectionSettings& settings);
// Whether makeDriver() gives libpq's driver for these settings. Only that
// one may connect on a thread other than the one that opens: an ODBC driver
// sets the process's locale while it connects (psqlODBC calls setlocale),
// which no other thread may see change under it.
bool connectsThroughLibpq(const ConnectionSettings& settings);

// "cannot connect to database: REASON", with the password blanked out of the
// driver's reason should it ever appear there.
DbError connectError(const QString& reason, const ConnectionSettings& settings);

// "the database server did not answer within N s", SQLSTATE kTimedOutState.
DbError callTimeoutError(int seconds, const QString& statement);

// How long a connect may wait: the call timeout when there is one, within 2
// to 15 seconds; 15 without.
int connectTimeoutSec(const ConnectionSettings& settings);

} // namespace jrx::db

#pragma once

#include "services/base/error.h"

namespace jrx::db {

// The SQLSTATE of a call the server did not answer in time (ODBC's "timeout
// expired"), whichever driver raised it.
inline constexpr const char* kTimedOutState = "HYT00";

// An error raised by a database server or driver. message() is what the user
// is shown; sqlState() and statement() are for the log and for callers that
// branch on the kind of failure. Like Error, its destructor is defined in
// libjrxlib.so alone.
class JRX_EXPORT DbError : public Error {
public:
    DbError(const QString& message, const QString& sqlState = {}, const QString& statement = {})
        : Error(message), m_sqlState(sqlState), m_statement(statement)
    {
    }
    ~DbError() override;

    const QString& sqlState() const noexcept { return m_sqlState; }
    const QString& statement() const noexcept { return m_statement; }

private:
    QString m_sqlState;
    QString m_statement;
};

} // namespace jrx::db

#pragma once

#include "platform/base/error.h"

namespace jrx::db {

// An error raised by a database server or driver. message() is what the user
// is shown; sqlState() and statement() are for the log and for callers that
// branch on the kind of failure.
class DbError : public Error {
public:
    DbError(const QString& message, const QString& sqlState = {}, const QString& statement = {})
        : Error(message), m_sqlState(sqlState), m_statement(statement)
    {
    }

    const QString& sqlState() const noexcept { return m_sqlState; }
    const QString& statement() const noexcept { return m_statement; }

private:
    QString m_sqlState;
    QString m_statement;
};

} // namespace jrx::db

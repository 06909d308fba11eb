#pragma once

#include "services/db/driver.h"

#include <memory>

namespace jrx::db {

struct OdbcSession;

// Any server through unixODBC and a named ODBC driver: SQL Server through
// FreeTDS, or PostgreSQL through psqlODBC. Text travels as UTF-16; numbers and
// dates are bound with their own ODBC types, so the server converts them
// where the statement compares them with another type. The host's own
// BEGIN, COMMIT and ROLLBACK statements turn autocommit off and on as
// begin(), commit() and rollback() do, instead of going to the server.
class OdbcDriver : public Driver {
public:
    // How procedures are called and which connection-string keywords apply.
    enum class Dialect { SqlServer, PostgreSql };

    OdbcDriver(QString odbcDriverName, Dialect dialect);
    ~OdbcDriver() override;

    void open(const ConnectionSettings& settings) override;
    bool connected() const override;

    std::unique_ptr<Statement> prepare(const ParsedStatement& statement) override;
    std::unique_ptr<ProcCall> prepareProc(const QString& name) override;
    int preparedCount() const override { return m_preparedCount; }

    void begin() override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override;

private:
    std::unique_ptr<Statement> prepareText(const QString& text, std::vector<int> occurrences, StatementKind kind);

    QString m_odbcDriverName;
    Dialect m_dialect;
    std::shared_ptr<OdbcSession> m_session;
    int m_preparedCount = 0;
};

} // namespace jrx::db

#pragma once

#include "services/db/driver.h"

#include <memory>

namespace jrx::db {

struct PgSession;

// PostgreSQL through libpq. Every statement is a server-side prepared
// statement whose parameters go as text of unknown type, so the server infers
// each one's type from where it stands in the statement; it is prepared in the
// round trip of its first run. Behind a transaction
// pooler (ConnectionSettings::behindTransactionPooler) no statement is kept on
// the server: each one goes with its parameters in one exchange, and only the
// parameter types and procedure descriptions are remembered, on this side. Dates go as
// "yyyy-MM-dd HH:mm:ss.zzz" wall-clock text and come back the same way.
class PgDriver : public Driver {
public:
    PgDriver();
    ~PgDriver() override;

    void open(const ConnectionSettings& settings) override;
    bool connected() const override;

    std::unique_ptr<Statement> prepare(const ParsedStatement& statement) override;
    std::unique_ptr<ProcCall> prepareProc(const QString& name) override;
    int preparedCount() const override;

    void begin() override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override;

private:
    std::unique_ptr<Statement> prepareText(const QString& text, int paramCount);

    std::shared_ptr<PgSession> m_session;
};

} // namespace jrx::db

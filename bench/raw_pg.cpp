/*
 * Wraps libpq so that a caller gets either a usable result or the end of the program. The
 * connection opens in the constructor and closes in the destructor, and each result of exec,
 * prepare and run goes through one status check that also takes ownership of it. Parameters travel
 * as text and columns are read back as text. A named statement must be prepared on the same
 * connection before it is run.
 */
#include "raw_pg.h"

#include "args.h"

#include <cstdlib>

namespace jrx::bench {

namespace {

std::string environment(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value ? value : fallback;
}

// The result borrows the strings' buffers, so params must stay alive and unchanged until libpq
// returns. An empty string is sent as empty text, never as SQL null.
std::vector<const char*> pointers(const std::vector<std::string>& params)
{
    std::vector<const char*> result;
    result.reserve(params.size());
    for (const auto& param : params)
        result.push_back(param.c_str());
    return result;
}

} // namespace

RawConnection::RawConnection(const std::string& server, int port, const std::string& database)
{
    const std::string user = environment("JRX_DB_USER", "jrx");
    const std::string password = environment("JRX_DB_PASSWORD", "");
    const std::string portText = std::to_string(port);
    const char* keywords[] = {"host", "port", "dbname", "user", "password", "client_encoding", nullptr};
    const char* values[] = {server.c_str(),   portText.c_str(), database.c_str(), user.c_str(),
                            password.c_str(), "UTF8",           nullptr};
    // The final 0 turns off expansion of dbname, so the database name is taken literally and never
    // parsed as a connection string.
    m_conn = PQconnectdbParams(keywords, values, 0);
    if (PQstatus(m_conn) != CONNECTION_OK)
        Args::fail("cannot connect to database " + database + ": " + PQerrorMessage(m_conn));
}

RawConnection::~RawConnection()
{
    PQfinish(m_conn);
}

Result RawConnection::exec(const std::string& sql, const std::vector<std::string>& params)
{
    const auto values = pointers(params);
    return checked(
        PQexecParams(m_conn, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0),
        sql);
}

void RawConnection::prepare(const std::string& name, const std::string& sql)
{
    // No parameter types are given, so the server infers them from the statement.
    checked(PQprepare(m_conn, name.c_str(), sql.c_str(), 0, nullptr), sql);
}

Result RawConnection::run(const std::string& name, const std::vector<std::string>& params)
{
    const auto values = pointers(params);
    return checked(
        PQexecPrepared(m_conn, name.c_str(), static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0),
        name);
}

Result RawConnection::checked(PGresult* raw, const std::string& what)
{
    // Ownership comes before the check. A null result has the status of a fatal error, so it ends
    // the program below too.
    Result result(raw);
    const auto status = PQresultStatus(raw);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        Args::fail(what + ": " + PQerrorMessage(m_conn));
    return result;
}

std::string firstValue(const Result& result, const char* column)
{
    const int index = PQfnumber(result.get(), column);
    // An unknown column gives index -1 and reads as empty, as does a null value.
    if (index < 0 || PQntuples(result.get()) == 0)
        return {};
    return PQgetvalue(result.get(), 0, index);
}

} // namespace jrx::bench

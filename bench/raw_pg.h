#pragma once

// A bare libpq connection for the reference programs: the fewest round trips a
// statement can take, so the figures of our own layers have a floor to be
// compared with. Any failure ends the program with the server's message.

#include <libpq-fe.h>

#include <memory>
#include <string>
#include <vector>

namespace jrx::bench {

struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

class RawConnection {
public:
    // server: host name or socket folder; the account comes from JRX_DB_USER
    // (default "jrx") and JRX_DB_PASSWORD, as for the library.
    RawConnection(const std::string& server, int port, const std::string& database);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // One round trip: the statement is parsed, bound and run in one message train.
    Result exec(const std::string& sql, const std::vector<std::string>& params = {});

    // A named server-side statement, parsed once; run() then costs one round trip.
    void prepare(const std::string& name, const std::string& sql);
    Result run(const std::string& name, const std::vector<std::string>& params);

private:
    Result checked(PGresult* result, const std::string& what);
    PGconn* m_conn = nullptr;
};

// The text of a column of the first row, empty when there is no row.
std::string firstValue(const Result& result, const char* column);

} // namespace jrx::bench

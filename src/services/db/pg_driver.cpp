#include "services/db/pg_driver.h"

#include "services/base/logging.h"
#include "services/base/task_group.h"
#include "services/db/cell_value.h"
#include "services/db/db_error.h"

#include <QHash>
#include <libpq-fe.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <functional>
#include <memory>
#include <new>
#include <optional>

namespace jrx::db {

using ResultPtr = std::unique_ptr<PGresult, decltype(&PQclear)>;

struct PgSession {
    PGconn* conn = nullptr; // null once the session was dropped
    int callTimeoutSec = 0; // 0: no bound
    // Behind a transaction pooler each transaction may run on another server
    // connection, so nothing may be left on one for a later statement: every
    // statement then goes with its parameters in one exchange, as the
    // server's unnamed statement, and only this side remembers anything.
    bool unnamedOnly = false;
    int nextStatement = 0;
    // Statements kept by their text, so a query made afresh for each call of
    // a service (and freed after it) skips working out its parameters again
    // and, on a direct connection, runs on the server's prepared statement
    // (name) instead of preparing it again. Beyond the limit a statement is
    // released when its query lets it go.
    struct KeptStatement {
        QByteArray name; // empty: the unnamed statement, sent in full each time
        std::vector<Oid> types;
    };
    static constexpr qsizetype kKeptStatements = 256;
    QHash<QString, KeptStatement> kept;
    // Procedures as the catalog described them, by the name they were asked
    // for: a service calls the same procedures again and again.
    struct ProcDescription {
        QList<ProcParam> params;
        QString call;
        int inputs = 0;
    };
    QHash<QString, ProcDescription> procedures;
    int preparedCount = 0; // statements the server accepted in this session
    // Whether the server had a transaction open when it last answered; once
    // the session is lost, what it was when the lost call was sent.
    bool transactionOpen = false;
    ~PgSession() { drop(); }

    // Sends with `send` and gives the server's answer: its first error, else
    // its last result. Raises DbError when the session ended before anything
    // was sent (SQLSTATE 08003), and the call timeout's error when no answer
    // came in time.
    ResultPtr exchange(const std::function<int(PGconn*)>& send, const QString& statement);
    // The same, also for several commands sent by `send` together and
    // answered in one round trip (pipelined: one sync point for all); with
    // the status of the first result, which is the first command's.
    struct Answers {
        ResultPtr answer{nullptr, &PQclear};
        std::optional<ExecStatusType> firstStatus;
    };
    Answers exchangeAll(const std::function<int(PGconn*)>& send, const QString& statement, bool pipelined);

    // Ends the session without waiting for the server.
    void drop()
    {
        if (conn)
            PQsetnonblocking(conn, 1); // the goodbye must not wait on a stalled link
        PQfinish(conn);
        conn = nullptr;
    }

private:
    bool standing();
    void noteTransactionState();
    void leavePipeline();
};

namespace {

ResultPtr wrap(PGresult* result)
{
    return ResultPtr(result, &PQclear);
}

using Clock = std::chrono::steady_clock;

// Waits until the session's socket has input; false once the deadline passed.
bool waitForInput(PGconn* conn, std::optional<Clock::time_point> deadline)
{
    pollfd socket{PQsocket(conn), POLLIN, 0};
    for (;;) {
        int timeoutMs = -1;
        if (deadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
            if (left <= 0)
                return false;
            timeoutMs = static_cast<int>(std::min<long long>(left, INT_MAX));
        }
        const int ready = poll(&socket, 1, timeoutMs);
        if (ready > 0 || (ready < 0 && errno != EINTR))
            return true; // libpq reads the input, or reports the failure
        if (ready == 0)
            return false;
    }
}

// Reads the answers of the command in progress, or of the pipeline up to its
// sync point, into `answers`; false when the deadline passed first.
bool readAnswers(PGconn* conn, std::optional<Clock::time_point> deadline, bool pipelined, PgSession::Answers& answers)
{
    bool endOfCommand = false;
    for (;;) {
        while (PQisBusy(conn)) {
            if (!waitForInput(conn, deadline))
                return false;
            if (!PQconsumeInput(conn))
                break; // the link failed: PQgetResult tells so
        }
        PGresult* next = PQgetResult(conn);
        if (!next) {
            // In a pipeline each command's answers end so; two ends in a row,
            // or a lost link, mean nothing more comes.
            if (!pipelined || endOfCommand || PQstatus(conn) != CONNECTION_OK)
                return true;
            endOfCommand = true;
            continue;
        }
        endOfCommand = false;
        if (PQresultStatus(next) == PGRES_PIPELINE_SYNC) {
            PQclear(next);
            return true;
        }
        if (!answers.firstStatus)
            answers.firstStatus = PQresultStatus(next);
        // The first error is the answer; the commands a pipeline skipped after it add nothing.
        if (answers.answer && PQresultStatus(answers.answer.get()) == PGRES_FATAL_ERROR)
            PQclear(next);
        else
            answers.answer = wrap(next);
    }
}

// Asks the server to cancel the session's statement. The request goes on a
// link of its own, which may be as stalled as the session's, so nobody waits
// for it; it owns its cancel object.
void cancelInBackground(PGconn* conn)
{
    PGcancel* cancel = PQgetCancel(conn);
    if (!cancel)
        return;
    const std::shared_ptr<PGcancel> owned(cancel, PQfreeCancel);
    runUnwaited([owned] {
        char reason[256];
        PQcancel(owned.get(), reason, sizeof reason);
    });
}

// Type oids of the catalog (pg_type.dat); they are fixed across versions.
FieldKind kindOf(Oid type)
{
    switch (type) {
    case 16:
        return FieldKind::Bool;
    case 17:
        return FieldKind::Binary;
    case 20:
    case 21:
    case 23:
    case 26:
        return FieldKind::Integer;
    case 700:
    case 701:
    case 1700:
        return FieldKind::Float;
    case 1082:
    case 1083:
    case 1114:
    case 1184:
    case 1266:
        return FieldKind::DateTime;
    default:
        return FieldKind::Text;
    }
}

QString connReason(PGconn* conn)
{
    return conn ? QString::fromUtf8(PQerrorMessage(conn)).trimmed() : QString();
}

[[noreturn]] void raise(PGconn* conn, const PGresult* result, const QString& statement)
{
    QString message = result ? QString::fromUtf8(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY)) : QString();
    if (message.isEmpty())
        message = connReason(conn);
    if (message.isEmpty())
        message = QStringLiteral("the server gave no answer");
    const QString sqlState = result ? QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : QString();
    qCDebug(lcDb) << "server error" << sqlState << message << "in" << statement;
    throw DbError(message, sqlState, statement);
}

std::unique_ptr<ResultSet> fetchAll(const PGresult* result)
{
    auto rows = std::make_unique<ResultSet>();
    const int columns = PQnfields(result);
    for (int c = 0; c < columns; ++c)
        rows->addColumn(QString::fromUtf8(PQfname(result, c)), kindOf(PQftype(result, c)));
    const int count = PQntuples(result);
    rows->rows.reserve(count);
    for (int r = 0; r < count; ++r) {
        std::vector<Cell> row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c) {
            if (PQgetisnull(result, r, c)) {
                row.emplace_back();
            } else if (rows->columns[c].kind == FieldKind::Binary) {
                size_t length = 0;
                unsigned char* bytes =
                    PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(result, r, c)), &length);
                row.push_back(
                    Cell::ofBytes(QByteArray(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(length))));
                PQfreemem(bytes);
            } else {
                row.push_back(Cell::ofText(QString::fromUtf8(PQgetvalue(result, r, c), PQgetlength(result, r, c))));
            }
        }
        rows->rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace

// What the server sent while the session was idle is read first, all of
// it: the notice that the server ended the session, or the end of the link,
// shows there, after any warning it sent before it (as it does when it
// recovers from a crash), before anything is sent that could run twice.
bool PgSession::standing()
{
    pollfd socket{PQsocket(conn), POLLIN, 0};
    while (PQstatus(conn) == CONNECTION_OK && poll(&socket, 1, 0) > 0)
        if (!PQconsumeInput(conn))
            break;
    return PQstatus(conn) == CONNECTION_OK;
}

void PgSession::noteTransactionState()
{
    if (!conn || PQstatus(conn) != CONNECTION_OK)
        return;
    const PGTransactionStatusType state = PQtransactionStatus(conn);
    transactionOpen = state == PQTRANS_INTRANS || state == PQTRANS_INERROR;
}

ResultPtr PgSession::exchange(const std::function<int(PGconn*)>& send, const QString& statement)
{
    return std::move(exchangeAll(send, statement, false).answer);
}

PgSession::Answers PgSession::exchangeAll(const std::function<int(PGconn*)>& send, const QString& statement,
                                          bool pipelined)
{
    // However the exchange ends, the transaction state it left is known.
    struct NoteWhenDone {
        PgSession& session;
        ~NoteWhenDone() { session.noteTransactionState(); }
    } noteWhenDone{*this};
    if (!standing()) {
        const QString reason = connReason(conn);
        throw DbError(reason.isEmpty() ? QStringLiteral("the session with the database server has ended") : reason,
                      QStringLiteral("08003"), statement);
    }
    if (pipelined && !PQenterPipelineMode(conn))
        raise(conn, nullptr, statement);
    if (!send(conn) || (pipelined && !PQpipelineSync(conn))) {
        const QString reason = connReason(conn);
        leavePipeline();
        throw DbError(reason.isEmpty() ? QStringLiteral("the server gave no answer") : reason, {}, statement);
    }
    std::optional<Clock::time_point> deadline;
    if (callTimeoutSec > 0)
        deadline = Clock::now() + std::chrono::seconds(callTimeoutSec);
    Answers answers;
    if (readAnswers(conn, deadline, pipelined, answers)) {
        leavePipeline();
        return answers;
    }

    qCWarning(lcDb) << "no answer within" << callTimeoutSec << "s; cancelling" << statement;
    cancelInBackground(conn);
    Answers cancelled;
    const int graceSec = std::min(callTimeoutSec, 5);
    if (readAnswers(conn, Clock::now() + std::chrono::seconds(graceSec), pipelined, cancelled))
        leavePipeline();
    else
        drop(); // the server is out of reach: a later call connects afresh
    throw callTimeoutError(callTimeoutSec, statement);
}

// A session left in pipeline mode with answers outstanding could not run
// another call in order, so it is dropped: a later call connects afresh.
void PgSession::leavePipeline()
{
    if (conn && PQpipelineStatus(conn) != PQ_PIPELINE_OFF && !PQexitPipelineMode(conn))
        drop();
}

namespace {

// The parameter number of "could not determine data type of parameter $N".
int undeterminedParam(const PGresult* result)
{
    if (qstrcmp(PQresultErrorField(result, PG_DIAG_SQLSTATE), "42P18") != 0)
        return 0;
    const QByteArray message = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
    const qsizetype dollar = message.lastIndexOf('$');
    return dollar < 0 ? 0 : message.mid(dollar + 1).toInt();
}

constexpr Oid kTextOid = 25;

// A statement of the session. The server first sees it with its first call:
// a named statement is prepared in the same round trip as its first run, a
// statement behind the pooler goes whole with every run. check() has the
// server look at it before any run.
class PgStatement : public Statement {
public:
    PgStatement(std::weak_ptr<PgSession> session, PgSession::KeptStatement prepared, QString text, bool accepted)
        : m_session(std::move(session)),
          m_prepared(std::move(prepared)),
          m_text(std::move(text)),
          m_utf8(m_text.toUtf8()),
          m_accepted(accepted),
          m_kept(accepted)
    {
    }

    ~PgStatement() override
    {
        // The server keeps a prepared statement until its session ends; one
        // that is not kept for reuse is let go while the session lasts.
        if (m_kept || !m_accepted || m_prepared.name.isEmpty())
            return;
        const auto session = m_session.lock();
        if (!session || PQstatus(session->conn) != CONNECTION_OK)
            return;
        try {
            const QByteArray deallocate = "DEALLOCATE " + m_prepared.name;
            session->exchange([&](PGconn* conn) { return PQsendQuery(conn, deallocate.constData()); },
                              QString::fromLatin1(deallocate));
        } catch (const DbError&) {
            // The session is gone or stalled; the statement goes with it.
        }
    }

    bool stale() const override { return m_session.expired(); }

    void check() override
    {
        if (!m_accepted)
            call(session(), std::nullopt);
    }

    Outcome execute(const std::vector<Value>& values) override
    {
        PgSession& live = session();
        const size_t paramCount = m_prepared.types.size();
        std::vector<QByteArray> texts(paramCount);
        std::vector<const char*> pointers(paramCount, nullptr);
        for (size_t i = 0; i < paramCount; ++i) {
            if (i < values.size() && !std::holds_alternative<std::monostate>(values[i])) {
                texts[i] = valueAsText(values[i]).toUtf8();
                pointers[i] = texts[i].constData();
            }
        }
        const ResultPtr result = call(live, pointers.data());
        Outcome outcome;
        switch (PQresultStatus(result.get())) {
        case PGRES_TUPLES_OK:
            outcome.rows = fetchAll(result.get());
            outcome.rowsAffected = static_cast<int64_t>(outcome.rows->rows.size());
            return outcome;
        case PGRES_COMMAND_OK:
            outcome.rowsAffected = QByteArray(PQcmdTuples(result.get())).toLongLong();
            return outcome;
        default:
            raise(live.conn, result.get(), m_text);
        }
    }

private:
    PgSession& session() const
    {
        const auto session = m_session.lock();
        if (!session)
            throw DbError(QStringLiteral("the connection is closed"), {}, m_text);
        return *session; // the driver holds it while its statements run
    }

    // Runs the statement with these parameter texts (one per parameter), or
    // without any only has the server prepare it, and gives the answer;
    // raises the server's error.
    // Unknown types let the server infer each parameter from its place; one
    // whose place says nothing (":p is null" alone) is sent again as text.
    ResultPtr call(PgSession& session, std::optional<const char* const*> values)
    {
        for (;;) {
            const bool preparing = !m_accepted && !m_prepared.name.isEmpty();
            const bool pipelined = preparing && values.has_value();
            PgSession::Answers answers =
                session.exchangeAll([&](PGconn* conn) { return send(conn, values, preparing); }, m_text, pipelined);
            ResultPtr answer = std::move(answers.answer);
            // The first result is the preparation's where one was sent.
            const bool accepted = preparing ? answers.firstStatus == PGRES_COMMAND_OK
                                            : answer && PQresultStatus(answer.get()) != PGRES_FATAL_ERROR;
            if (accepted) {
                accept(session);
                if (!pipelined || PQresultStatus(answer.get()) != PGRES_FATAL_ERROR)
                    return answer;
            } else if (retypeUndetermined(answer.get())) {
                continue;
            }
            raise(session.conn, answer.get(), m_text);
        }
    }

    int send(PGconn* conn, std::optional<const char* const*> values, bool preparing)
    {
        const int count = static_cast<int>(m_prepared.types.size());
        const char* name = m_prepared.name.constData();
        if (!values)
            return PQsendPrepare(conn, name, m_utf8.constData(), count, m_prepared.types.data());
        if (m_prepared.name.isEmpty())
            return PQsendQueryParams(conn, m_utf8.constData(), count, m_prepared.types.data(), *values, nullptr,
                                     nullptr, 0);
        if (preparing && !PQsendPrepare(conn, name, m_utf8.constData(), count, m_prepared.types.data()))
            return 0;
        return PQsendQueryPrepared(conn, name, count, *values, nullptr, nullptr, 0);
    }

    // After "could not determine data type of parameter $N": true when that
    // parameter may go as text instead.
    bool retypeUndetermined(const PGresult* answer)
    {
        const int undetermined = undeterminedParam(answer);
        if (undetermined < 1 || undetermined > static_cast<int>(m_prepared.types.size()) ||
            m_prepared.types[undetermined - 1] != 0)
            return false;
        m_prepared.types[undetermined - 1] = kTextOid;
        return true;
    }

    // The server took the statement: the session remembers it for the next
    // query of the same text while it has room.
    void accept(PgSession& session)
    {
        if (m_accepted)
            return;
        m_accepted = true;
        ++session.preparedCount;
        if (session.kept.size() < PgSession::kKeptStatements && !session.kept.contains(m_text)) {
            session.kept.insert(m_text, m_prepared);
            m_kept = true;
        }
    }

    std::weak_ptr<PgSession> m_session;
    PgSession::KeptStatement m_prepared;
    QString m_text;
    QByteArray m_utf8;
    bool m_accepted; // the server holds it, or (behind the pooler) its types are settled
    bool m_kept; // the session's: it outlives this statement
};

// Describes a function or procedure from the catalog, one row per argument.
// An unqualified name is looked up on the search path, as the server would.
constexpr const char* kDescribeProc = R"(
select quote_ident(n.nspname) || '.' || quote_ident(p.proname), p.prokind,
       p.prorettype = 'void'::regtype, p.oid, a.ord, format_type(p.prorettype, null),
       coalesce(p.proargnames[a.ord], ''), coalesce(p.proargmodes[a.ord], 'i'), format_type(a.typ, null)
  from pg_proc p
  join pg_namespace n on n.oid = p.pronamespace
  left join lateral unnest(coalesce(p.proallargtypes, p.proargtypes::oid[])) with ordinality as a(typ, ord) on true
 where p.proname = $1
   and (($2::text is null and pg_function_is_visible(p.oid)) or n.nspname = $2::text)
 order by p.oid, a.ord)";

ParamDirection directionOf(char mode)
{
    switch (mode) {
    case 'o':
    case 't':
        return ParamDirection::Output;
    case 'b':
        return ParamDirection::InputOutput;
    default:
        return ParamDirection::Input;
    }
}

// Runs a command without parameters; raises DbError when the server refuses.
ResultPtr runCommand(PgSession& session, const char* command)
{
    const QString statement = QString::fromLatin1(command);
    ResultPtr result = session.exchange([&](PGconn* conn) { return PQsendQuery(conn, command); }, statement);
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK)
        raise(session.conn, result.get(), statement);
    return result;
}

} // namespace

namespace {

// Readies the cryptography libpq's sign-in uses (the random source of its
// nonce, the SHA-256 hash and HMAC of its proof), whose first use otherwise
// costs the sign-in a few milliseconds; cheap once done.
void prepareSignInCryptography()
{
    OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr);
    unsigned char bytes[EVP_MAX_MD_SIZE];
    RAND_bytes(bytes, 32);
    unsigned int length = 0;
    HMAC(EVP_sha256(), bytes, 32, bytes, 32, bytes, &length);
}

// Connects as PQconnectdbParams does, within connectTimeoutSec, but readies
// the sign-in's cryptography while the server sets up the session, once the
// start-up packet is on its way. Null when the time ran out; otherwise the
// caller tells success from failure by PQstatus.
PGconn* connectSession(const char* const* keys, const char* const* values, int timeoutSec)
{
    PGconn* conn = PQconnectStartParams(keys, values, 0);
    if (!conn)
        throw std::bad_alloc();
    if (PQstatus(conn) == CONNECTION_BAD)
        return conn;
    const auto deadline = Clock::now() + std::chrono::seconds(timeoutSec);
    bool prepared = false;
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (state == PGRES_POLLING_READING || state == PGRES_POLLING_WRITING) {
        if (!prepared && PQstatus(conn) == CONNECTION_AWAITING_RESPONSE) {
            prepareSignInCryptography();
            prepared = true;
        }
        const short events = state == PGRES_POLLING_READING ? POLLIN : POLLOUT;
        pollfd socket{PQsocket(conn), events, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const int ready = left > 0 ? poll(&socket, 1, static_cast<int>(std::min<long long>(left, INT_MAX))) : 0;
        if (ready == 0) {
            PQfinish(conn);
            return nullptr;
        }
        if (ready < 0 && errno == EINTR)
            continue;
        state = PQconnectPoll(conn);
    }
    return conn;
}

} // namespace

PgDriver::PgDriver() = default;
PgDriver::~PgDriver() = default;

void PgDriver::open(const ConnectionSettings& settings)
{
    m_session.reset();
    std::vector<QByteArray> keys, values;
    const auto add = [&](const char* key, const QString& value) {
        if (!value.isEmpty()) {
            keys.emplace_back(key);
            values.push_back(value.toUtf8());
        }
    };
    add("host", settings.server);
    add("port", settings.port > 0 ? QString::number(settings.port) : QString());
    add("dbname", settings.database);
    add("user", settings.userName);
    add("password", settings.password);
    add("client_encoding", QStringLiteral("UTF8"));
    add("application_name", QStringLiteral("JRXLib"));
    add("connect_timeout", QString::number(connectTimeoutSec(settings)));
    // On TCP only (a socket directory has neither): probes of an idle link,
    // and a bound on data the network does not acknowledge.
    if (settings.keepaliveIdleSec > 0) {
        add("keepalives", QStringLiteral("1"));
        add("keepalives_idle", QString::number(settings.keepaliveIdleSec));
        add("keepalives_interval", QString::number(std::max(1, settings.keepaliveIdleSec / 3)));
        add("keepalives_count", QStringLiteral("3"));
    }
    if (settings.callTimeoutSec > 0)
        add("tcp_user_timeout", QString::number(settings.callTimeoutSec * 1000));
    std::vector<const char*> keyPointers, valuePointers;
    for (size_t i = 0; i < keys.size(); ++i) {
        keyPointers.push_back(keys[i].constData());
        valuePointers.push_back(values[i].constData());
    }
    keyPointers.push_back(nullptr);
    valuePointers.push_back(nullptr);

    auto session = std::make_shared<PgSession>();
    session->unnamedOnly = settings.behindTransactionPooler;
    session->conn = connectSession(keyPointers.data(), valuePointers.data(), connectTimeoutSec(settings));
    if (!session->conn)
        throw connectError(QStringLiteral("timeout expired"), settings);
    if (PQstatus(session->conn) != CONNECTION_OK)
        throw connectError(connReason(session->conn), settings);
    session->callTimeoutSec = settings.callTimeoutSec;
    m_session = std::move(session);
}

bool PgDriver::connected() const
{
    return m_session && PQstatus(m_session->conn) == CONNECTION_OK;
}

void PgDriver::begin()
{
    if (inTransaction())
        throw DbError(QStringLiteral("a transaction is already open"), {}, QStringLiteral("BEGIN"));
    if (!connected())
        throw DbError(QStringLiteral("the connection is closed"), {}, QStringLiteral("BEGIN"));
    runCommand(*m_session, "BEGIN");
}

void PgDriver::commit()
{
    if (!inTransaction())
        throw DbError(QStringLiteral("no transaction is open"), {}, QStringLiteral("COMMIT"));
    // A commit that fails ends the transaction too: a lost session is
    // forgotten with the transaction it had open.
    if (!connected()) {
        m_session.reset();
        throw DbError(QStringLiteral("the connection was lost; the transaction's work is undone"), {},
                      QStringLiteral("COMMIT"));
    }
    ResultPtr result(nullptr, &PQclear);
    try {
        result = runCommand(*m_session, "COMMIT");
    } catch (const DbError&) {
        if (!connected())
            m_session.reset();
        throw;
    }
    // The server answers the commit of a failed transaction by rolling it back.
    if (qstrcmp(PQcmdStatus(result.get()), "ROLLBACK") == 0)
        throw DbError(QStringLiteral("the transaction had failed; its work is undone"), {}, QStringLiteral("COMMIT"));
}

void PgDriver::rollback()
{
    if (!connected()) {
        m_session.reset(); // the server undid the work when the session ended
        return;
    }
    try {
        const ResultPtr result =
            m_session->exchange([](PGconn* conn) { return PQsendQuery(conn, "ROLLBACK"); }, QStringLiteral("ROLLBACK"));
        if (PQresultStatus(result.get()) != PGRES_COMMAND_OK && connected())
            raise(m_session->conn, result.get(), QStringLiteral("ROLLBACK"));
    } catch (const DbError&) {
        if (connected())
            throw;
        m_session.reset(); // the session ended on the way, and the server undid the work with it
    }
}

// The server's word, whether StartTransaction or a statement of the host's
// began the transaction; of a lost session, what it was when it was lost.
bool PgDriver::inTransaction() const
{
    if (!m_session)
        return false;
    if (!connected())
        return m_session->transactionOpen;
    const PGTransactionStatusType state = PQtransactionStatus(m_session->conn);
    return state != PQTRANS_IDLE && state != PQTRANS_UNKNOWN;
}

std::unique_ptr<Statement> PgDriver::prepareText(const QString& text, int paramCount)
{
    if (!connected())
        throw DbError(QStringLiteral("the connection is closed"), {}, text);
    if (const auto kept = m_session->kept.constFind(text); kept != m_session->kept.cend())
        return std::make_unique<PgStatement>(m_session, *kept, text, true);
    PgSession::KeptStatement prepared;
    if (!m_session->unnamedOnly)
        prepared.name = "jrx_" + QByteArray::number(++m_session->nextStatement);
    prepared.types.assign(paramCount, 0);
    return std::make_unique<PgStatement>(m_session, std::move(prepared), text, false);
}

int PgDriver::preparedCount() const
{
    return m_session ? m_session->preparedCount : 0;
}

std::unique_ptr<Statement> PgDriver::prepare(const ParsedStatement& statement)
{
    const QString text = statement.render([](int param, int) { return u'$' + QString::number(param + 1); });
    return prepareText(text, static_cast<int>(statement.names.size()));
}

std::unique_ptr<ProcCall> PgDriver::prepareProc(const QString& name)
{
    if (!connected())
        throw DbError(QStringLiteral("the connection is closed"));
    if (const auto known = m_session->procedures.constFind(name); known != m_session->procedures.cend())
        return makeRowProcCall(known->params, prepareText(known->call, known->inputs));
    // Unquoted names, as the statements write them, are folded to lower case.
    const qsizetype dot = name.lastIndexOf(u'.');
    const QByteArray schema = dot < 0 ? QByteArray() : name.left(dot).trimmed().toLower().toUtf8();
    const QByteArray proc = name.mid(dot + 1).trimmed().toLower().toUtf8();
    const char* args[2] = {proc.constData(), dot < 0 ? nullptr : schema.constData()};
    const ResultPtr result = m_session->exchange(
        [&](PGconn* conn) { return PQsendQueryParams(conn, kDescribeProc, 2, nullptr, args, nullptr, nullptr, 0); },
        QString::fromLatin1(kDescribeProc));
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK)
        raise(m_session->conn, result.get(), QString::fromLatin1(kDescribeProc));
    const int rows = PQntuples(result.get());
    if (rows == 0)
        throw DbError(QStringLiteral("stored procedure not found: %1").arg(name));
    const auto value = [&](int row, int column) { return QString::fromUtf8(PQgetvalue(result.get(), row, column)); };
    for (int r = 1; r < rows; ++r)
        if (value(r, 3) != value(0, 3))
            throw DbError(
                QStringLiteral("stored procedure %1 has several forms; it cannot be called by name").arg(name));

    const QString qualified = value(0, 0);
    const bool isProcedure = value(0, 1) == u'p';
    const bool returnsVoid = value(0, 2) == u't';
    QList<ProcParam> params;
    QStringList arguments;
    int placeholder = 0; // numbered over the inputs only
    bool hasOutputs = false;
    for (int r = 0; r < rows && !PQgetisnull(result.get(), r, 4); ++r) {
        const ProcParam param{value(r, 6), directionOf(value(r, 7).at(0).toLatin1()), value(r, 8)};
        hasOutputs = hasOutputs || param.direction != ParamDirection::Input;
        if (takesValue(param.direction))
            arguments.append(QStringLiteral("$%1::%2").arg(++placeholder).arg(param.typeName));
        else if (isProcedure)
            arguments.append(QStringLiteral("null::%1").arg(param.typeName));
        params.append(param);
    }
    if (!isProcedure && !hasOutputs && !returnsVoid)
        params.prepend(ProcParam{QStringLiteral("result"), ParamDirection::Result, value(0, 5)});

    const QString call = (isProcedure ? QStringLiteral("call %1(%2)") : QStringLiteral("select * from %1(%2)"))
                             .arg(qualified, arguments.join(QStringLiteral(", ")));
    auto statement = prepareText(call, placeholder);
    m_session->procedures.insert(name, {params, call, placeholder});
    return makeRowProcCall(std::move(params), std::move(statement));
}

} // namespace jrx::db

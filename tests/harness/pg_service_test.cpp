/*
 * Checks the PostgreSQL service through libpq alone: a password login on its socket, the server's
 * major version, no TCP listener, and a refused login.
 */
#include "support/test_env.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

TEST(PgService, AnswersOnItsSocketWithPasswordLogin)
{
    PGconn* conn = PQconnectdb(jrx::test::pgConninfo("postgres").toUtf8().constData());
    ASSERT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
    // Whole-number division leaves the major version: 150004 / 10000 is 15, so minor updates do
    // not matter.
    PGresult* res = PQexec(conn,
                           "select current_user, current_setting('server_version_num')::int / 10000, "
                           "current_setting('listen_addresses')");
    ASSERT_EQ(PQresultStatus(res), PGRES_TUPLES_OK) << PQerrorMessage(conn);
    EXPECT_STREQ(PQgetvalue(res, 0, 0), "jrx");
    EXPECT_STREQ(PQgetvalue(res, 0, 1), "15");
    EXPECT_STREQ(PQgetvalue(res, 0, 2), ""); // no TCP listener
    PQclear(res);
    PQfinish(conn);
}

TEST(PgService, RefusesAWrongPassword)
{
    // A directory path as host makes libpq use the socket file there, and the port is part of that
    // file's name.
    const QString conninfo = QStringLiteral("host=%1 port=5432 user=jrx password=wrong dbname=postgres")
                                 .arg(jrx::test::serviceEnv("JRX_PG_SOCKET_DIR"));
    PGconn* conn = PQconnectdb(conninfo.toUtf8().constData());
    EXPECT_EQ(PQstatus(conn), CONNECTION_BAD);
    EXPECT_NE(std::string(PQerrorMessage(conn)).find("password authentication failed"), std::string::npos);
    // A failed login still leaves a connection object, which holds the message and must be freed.
    PQfinish(conn);
}

// databasetype.dat and Server.Dat decide the configuration connection's
// provider, port and server each time it connects.
#include "services/config/Fr_DmConfig.h"
#include "services/config/config_test_support.h"
#include "services/db/connection.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <functional>

using namespace jrx::test;

namespace {

const QString KindMessageStart = QStringLiteral("ไม่สามรถ Connect Database ");

struct KindCase {
    const char* name;
    std::function<void(WorkingFolder&)> prepare;
    QString databaseType;
    QString provider;
    int port;
    QString database;
    QStringList messages; // the boxes before the connection's own outcome
    bool connects;
};

// Named in test listings by its case name rather than its bytes.
void PrintTo(const KindCase& c, std::ostream* out)
{
    *out << c.name;
}

void kindFile(WorkingFolder& folder, const QByteArray& content)
{
    folder.write(QStringLiteral("databasetype.dat"), content);
}

QString SocketDir()
{
    return serviceEnv("JRX_PG_SOCKET_DIR");
}

std::vector<KindCase> kindCases()
{
    const QString refused = QStringLiteral("SQL Server");
    return {
        {"pgsql_capitals",
         [](WorkingFolder& f) { kindFile(f, "PGSQL\r\nMSSQL\n"); },
         "PGSQL",
         "PostgreSQL",
         5432,
         "jrx_config_mkp",
         {},
         true},
        {"pgsql_cr_line_ends",
         [](WorkingFolder& f) { kindFile(f, "PGSQL\rMSSQL\r"); },
         "PGSQL",
         "PostgreSQL",
         5432,
         "jrx_config_mkp",
         {},
         true},
        {"refused_kind_with_cr_line_ends_has_no_cr_in_its_message",
         [](WorkingFolder& f) { kindFile(f, "oracle\rPGSQL\r"); },
         "oracle",
         refused,
         5432,
         "JRX_Config_MKP",
         {KindMessageStart + "ORACLE ได้ !!"},
         false},
        {"pgsql_lower_case_kept",
         [](WorkingFolder& f) { kindFile(f, "pgsql\n"); },
         "pgsql",
         "PostgreSQL",
         5432,
         "jrx_config_mkp",
         {},
         true},
        {"missing_file_created_as_mssql",
         [](WorkingFolder& f) {
             QFile::remove(f.filePath("databasetype.dat"));
             f.write("Server.Dat", "127.0.0.1\n");
         },
         "MSSQL",
         "SQL Server",
         1433,
         "jrx_config_mkp",
         {},
         false},
        {"trailing_blank_refused",
         [](WorkingFolder& f) { kindFile(f, "PGSQL \n"); },
         "PGSQL ",
         refused,
         5432,
         "JRX_Config_MKP",
         {KindMessageStart + "PGSQL  ได้ !!"},
         false},
        {"oracle_refused",
         [](WorkingFolder& f) { kindFile(f, "oracle\n"); },
         "oracle",
         refused,
         5432,
         "JRX_Config_MKP",
         {KindMessageStart + "ORACLE ได้ !!"},
         false},
        {"empty_line_refused",
         [](WorkingFolder& f) { kindFile(f, "\nPGSQL\n"); },
         "",
         refused,
         5432,
         "JRX_Config_MKP",
         {KindMessageStart + " ได้ !!"},
         false},
        {"unreadable_file_gives_empty_kind",
         [](WorkingFolder& f) {
             QFile::remove(f.filePath("databasetype.dat"));
             QDir(f.path()).mkdir("databasetype.dat");
         },
         "",
         refused,
         5432,
         "JRX_Config_MKP",
         {KindMessageStart + " ได้ !!"},
         false},
        {"read_only_folder",
         [](WorkingFolder& f) {
             QFile::remove(f.filePath("databasetype.dat"));
             f.makeReadOnly();
         },
         "",
         refused,
         5432,
         "JRX_Config_MKP",
         {QStringLiteral("ไม่พบ File databasetype.dat !!"), KindMessageStart + " ได้ !!"},
         false},
    };
}

class KindFiles : public ::testing::TestWithParam<KindCase> { };

TEST_P(KindFiles, ChooseTheConfigurationConnection)
{
    const KindCase& c = GetParam();
    WorkingFolder folder(QStringLiteral("kind"));
    c.prepare(folder);

    BoxRecorder boxes;
    TDmConfig module;

    EXPECT_EQ(module.DatabaseType, c.databaseType);
    const jrx::db::ConnectionSettings& settings = module.PGDmConfig->settings();
    EXPECT_EQ(settings.providerName, c.provider);
    EXPECT_EQ(settings.port, c.port);
    EXPECT_EQ(settings.database, c.database);
    EXPECT_FALSE(settings.loginPrompt);
    EXPECT_EQ(module.PGDmConfig->connected(), c.connects);
    EXPECT_EQ(module.QUser != nullptr, c.connects);

    QStringList expected = c.messages;
    QStringList seen = boxes.texts();
    if (!c.connects) {
        // The connection is still attempted, and its failure is the last box.
        ASSERT_FALSE(seen.isEmpty());
        EXPECT_TRUE(seen.last().contains("cannot connect to database", Qt::CaseInsensitive))
            << seen.last().toStdString();
        EXPECT_FALSE(seen.last().contains(serviceEnv("JRX_DB_PASSWORD")));
        seen.removeLast();
    }
    EXPECT_EQ(seen, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, KindFiles, ::testing::ValuesIn(kindCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KindFilesCreated, MissingKindFileIsWrittenAsMssqlWithALineEnd)
{
    WorkingFolder folder(QStringLiteral("kind-created"));
    QFile::remove(folder.filePath("databasetype.dat"));
    folder.write("Server.Dat", "127.0.0.1\n");
    BoxRecorder boxes;
    TDmConfig module;
    EXPECT_EQ(folder.read("databasetype.dat"), QByteArray("MSSQL\n"));
}

TEST(ServerFile, OnlyTheFirstServerIsUsed)
{
    for (const char* lineEnd : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(QByteArray(lineEnd).toHex().toStdString());
        WorkingFolder folder(QStringLiteral("two-servers"));
        folder.write("Server.Dat", SocketDir().toLocal8Bit() + lineEnd + "second-server.example" + lineEnd);
        BoxRecorder boxes;
        TDmConfig module;
        EXPECT_EQ(module.PGDmConfig->settings().server, SocketDir());
        EXPECT_TRUE(module.PGDmConfig->connected());
        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(" | ").toStdString();
    }
}

// The private server's socket, linked into a folder of the test's own under
// another port's name: only a connection on that port finds the server there.
TEST(PortSetting, TakesThePlaceOfTheKindsPort)
{
    const struct {
        const char* kind;
        const char* portSetting; // JRX_DB_PORT; null: not set
        const char* provider;
        int port;
        bool connects;
    } cases[] = {{"PGSQL\n", nullptr, "PostgreSQL", 5432, false},
                 {"PGSQL\n", "6543", "PostgreSQL", 6543, true},
                 {"PGSQL\n", "not-a-port", "PostgreSQL", 5432, false},
                 {"MSSQL\n", "6543", "SQL Server", 6543, false}};
    QTemporaryDir relay(QDir::tempPath() + QStringLiteral("/jrx-port-XXXXXX"));
    ASSERT_TRUE(relay.isValid());
    ASSERT_TRUE(QFile::link(SocketDir() + QStringLiteral("/.s.PGSQL.5432"), relay.filePath(".s.PGSQL.6543")));
    const auto unsetPort = qScopeGuard([] { qunsetenv("JRX_DB_PORT"); });
    for (const auto& c : cases) {
        if (c.portSetting)
            qputenv("JRX_DB_PORT", c.portSetting);
        else
            qunsetenv("JRX_DB_PORT");
        WorkingFolder folder(QStringLiteral("port-setting"));
        kindFile(folder, c.kind);
        folder.write("Server.Dat", relay.path().toLocal8Bit() + "\n");
        BoxRecorder boxes;
        TDmConfig module;
        const jrx::db::ConnectionSettings& settings = module.PGDmConfig->settings();
        const std::string name = std::string(c.kind) + " port " + (c.portSetting ? c.portSetting : "unset");
        EXPECT_EQ(settings.providerName, c.provider) << name;
        EXPECT_EQ(settings.port, c.port) << name;
        EXPECT_EQ(module.PGDmConfig->connected(), c.connects) << name;
    }
}

TEST(ProgramPath, IsTheWorkingDirectoryWithOneTrailingSeparator)
{
    WorkingFolder folder(QStringLiteral("program-path"));
    TDmConfig module;
    EXPECT_EQ(module.ProgramPath, folder.path() + "/");
    EXPECT_EQ(module.BKColor, 16311512);
}

} // namespace

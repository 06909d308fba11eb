// Where the deployment's settings come from: variable, jrxlib.ini, default.
#include "services/core/deployment_settings.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using jrx::core::DbPooler;
using jrx::core::DeploymentSettings;
using jrx::core::FtpTlsMode;
using jrx::core::reloadDeploymentSettings;

namespace {

const char* const Variables[] = {"JRX_DB_USER",
                                 "JRX_DB_PASSWORD",
                                 "JRX_DB_SERVER",
                                 "JRX_DB_POOLER",
                                 "JRX_DB_PORT",
                                 "JRX_DB_CALL_TIMEOUT",
                                 "JRX_DB_KEEPALIVE_IDLE",
                                 "JRX_APPROVAL_DIR",
                                 "JRX_FTP_TLS",
                                 "JRX_FTP_CONNECT_TIMEOUT",
                                 "JRX_FTP_TRANSFER_TIMEOUT",
                                 "JRX_FTP_CA_FILE",
                                 "JRX_MAIL_TIMEOUT",
                                 "JRX_LOG_FILE"};

class Settings : public ::testing::Test {
protected:
    void SetUp() override { clearVariables(); }

    static void clearVariables()
    {
        for (const char* name : Variables)
            qunsetenv(name);
    }

    void writeIni(const QByteArray& content)
    {
        QFile ini(QDir(folder).filePath("jrxlib.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(content);
    }

    QString folder = jrx::test::scratchDir("settings");
};

TEST_F(Settings, DefaultsWithoutVariablesOrIni)
{
    const DeploymentSettings& s = reloadDeploymentSettings(folder);
    EXPECT_EQ(s.dbUser, "jrx");
    EXPECT_EQ(s.dbPassword, QString());
    EXPECT_EQ(s.dbServer, "localhost");
    EXPECT_EQ(s.dbPooler, DbPooler::None);
    EXPECT_EQ(s.dbPort, 0) << "the port of the database kind";
    EXPECT_EQ(s.dbCallTimeoutSec, 30);
    EXPECT_EQ(s.dbKeepaliveIdleSec, 10);
    EXPECT_EQ(s.approvalDir, folder + "/FTP2010/");
    EXPECT_EQ(s.ftpTls, FtpTlsMode::Auto);
    EXPECT_EQ(s.ftpConnectTimeoutSec, 15);
    EXPECT_EQ(s.ftpTransferTimeoutSec, 60);
    EXPECT_EQ(s.mailTimeoutSec, 30);
    EXPECT_EQ(s.ftpCaFile, QString());
    EXPECT_EQ(s.logFile, QString());
}

TEST_F(Settings, IniFillsInAndVariablesWin)
{
    writeIni(
        "[database]\nuser=shopuser\npassword=from-ini\nserver=db.internal\npooler=Transaction\nport=6432\n"
        "call_timeout=45\nkeepalive_idle=20\n"
        "[approval]\nfolder=/srv/approval\n"
        "[ftp]\ntls=required\nconnect_timeout=5\ntransfer_timeout=abc\nca_file=/etc/jrx/ftp-ca.pem\n"
        "[mail]\ntimeout=4\n"
        "[log]\nfile=/var/log/jrxlib.log\n");
    qputenv("JRX_DB_PASSWORD", "from-variable");
    qputenv("JRX_FTP_TLS", "off");
    qputenv("JRX_DB_KEEPALIVE_IDLE", "5");
    const DeploymentSettings& s = reloadDeploymentSettings(folder);
    EXPECT_EQ(s.dbUser, "shopuser");
    EXPECT_EQ(s.dbPassword, "from-variable");
    EXPECT_EQ(s.dbServer, "db.internal");
    EXPECT_EQ(s.dbPooler, DbPooler::Transaction);
    EXPECT_EQ(s.dbPort, 6432);
    EXPECT_EQ(s.dbCallTimeoutSec, 45);
    EXPECT_EQ(s.dbKeepaliveIdleSec, 5);
    EXPECT_EQ(s.approvalDir, "/srv/approval/");
    EXPECT_EQ(s.ftpTls, FtpTlsMode::Off);
    EXPECT_EQ(s.ftpConnectTimeoutSec, 5);
    EXPECT_EQ(s.ftpTransferTimeoutSec, 60) << "an unreadable value keeps the default";
    EXPECT_EQ(s.mailTimeoutSec, 4);
    EXPECT_EQ(s.ftpCaFile, "/etc/jrx/ftp-ca.pem");
    EXPECT_EQ(s.logFile, "/var/log/jrxlib.log");
}

TEST_F(Settings, ThePoolerModeIsNoneOrTransactionInAnyLetterCase)
{
    const struct {
        const char* value;
        DbPooler pooler;
    } cases[] = {{"transaction", DbPooler::Transaction},
                 {" TRANSACTION ", DbPooler::Transaction},
                 {"none", DbPooler::None},
                 {"session", DbPooler::None},
                 {"", DbPooler::None}};
    for (const auto& c : cases) {
        qputenv("JRX_DB_POOLER", c.value);
        EXPECT_EQ(reloadDeploymentSettings(folder).dbPooler, c.pooler) << '"' << c.value << '"';
    }
    // The variable wins over the file, also when it says none.
    writeIni("[database]\npooler=transaction\n");
    qputenv("JRX_DB_POOLER", "none");
    EXPECT_EQ(reloadDeploymentSettings(folder).dbPooler, DbPooler::None);
    qunsetenv("JRX_DB_POOLER");
    EXPECT_EQ(reloadDeploymentSettings(folder).dbPooler, DbPooler::Transaction);
}

TEST_F(Settings, UnknownTlsModeAndBadTimeoutsKeepTheDefaults)
{
    const struct {
        const char* variable;
        const char* value;
    } cases[] = {{"JRX_FTP_TLS", "sometimes"},      {"JRX_FTP_CONNECT_TIMEOUT", "0"},
                 {"JRX_FTP_CONNECT_TIMEOUT", "-4"}, {"JRX_FTP_TRANSFER_TIMEOUT", "2.5"},
                 {"JRX_DB_CALL_TIMEOUT", "0"},      {"JRX_DB_CALL_TIMEOUT", "forever"},
                 {"JRX_DB_KEEPALIVE_IDLE", "-10"}};
    for (const auto& c : cases) {
        clearVariables();
        qputenv(c.variable, c.value);
        const DeploymentSettings& s = reloadDeploymentSettings(folder);
        EXPECT_EQ(s.ftpTls, FtpTlsMode::Auto) << c.variable << "=" << c.value;
        EXPECT_EQ(s.ftpConnectTimeoutSec, 15) << c.variable << "=" << c.value;
        EXPECT_EQ(s.ftpTransferTimeoutSec, 60) << c.variable << "=" << c.value;
        EXPECT_EQ(s.dbCallTimeoutSec, 30) << c.variable << "=" << c.value;
        EXPECT_EQ(s.dbKeepaliveIdleSec, 10) << c.variable << "=" << c.value;
    }
}

TEST_F(Settings, PortOutsideTheRangeKeepsTheKindsPort)
{
    const struct {
        const char* value;
        int port;
    } cases[] = {{"1433", 1433}, {" 6432 ", 6432}, {"65535", 65535}, {"0", 0},    {"65536", 0},
                 {"-5432", 0},   {"5432x", 0},     {"", 0},          {"54.32", 0}};
    for (const auto& c : cases) {
        qputenv("JRX_DB_PORT", c.value);
        EXPECT_EQ(reloadDeploymentSettings(folder).dbPort, c.port) << "JRX_DB_PORT=" << c.value;
    }
}

// jrxlib.ini is read as written: only blanks around a value go, and quotes
// around the whole value keep them.
TEST_F(Settings, IniValuesAreReadAsWritten)
{
    const struct {
        const char* line;
        QString password;
    } cases[] = {
        {"password=semi;colon", "semi;colon"},
        {"password=a,b,c", "a,b,c"},
        {"password=back\\slash\\n", "back\\slash\\n"},
        {"password=quo\"te", "quo\"te"},
        {"password=#hash ;x", "#hash ;x"},
        {"password==equals=", "=equals="},
        {"password=  blanks around  ", "blanks around"},
        {"password=\"  kept blanks \"", "  kept blanks "},
        {"password=\"\"quoted\"\"", "\"quoted\""},
        {"password=\"", "\""},
        {"PassWord=letter case of the key", "letter case of the key"},
        {"password=รหัส ผ่าน", "รหัส ผ่าน"},
        {"password=crlf\r", "crlf"},
        {"password=", ""},
    };
    for (const auto& c : cases) {
        writeIni(QByteArray("; shipped settings\n[Database]\nuser=shop\n") + c.line + "\n");
        const DeploymentSettings& s = reloadDeploymentSettings(folder);
        EXPECT_EQ(s.dbPassword, c.password) << c.line;
        EXPECT_EQ(s.dbUser, "shop") << c.line;
        EXPECT_TRUE(s.warnings.isEmpty()) << c.line << ": " << s.warnings.join(" | ").toStdString();
    }
}

TEST_F(Settings, AnIniLineThatCannotBeReadIsNamedByItsNumberOnly)
{
    writeIni("[database]\nuser=shop\nsecret-without-equals\n=no key\npassword=ok\n[log\n");
    const DeploymentSettings& s = reloadDeploymentSettings(folder);
    EXPECT_EQ(s.dbUser, "shop");
    EXPECT_EQ(s.dbPassword, "ok");
    const QString ini = QDir(folder).filePath("jrxlib.ini");
    EXPECT_EQ(s.warnings,
              (QStringList{ini + " line 3 cannot be read (neither [section] nor key=value); it is ignored",
                           ini + " line 4 cannot be read (neither [section] nor key=value); it is ignored",
                           ini + " line 6 cannot be read (neither [section] nor key=value); it is ignored"}));
    EXPECT_FALSE(s.warnings.join(' ').contains("secret")) << "a line's text may be a password";
}

} // namespace

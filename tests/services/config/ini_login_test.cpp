// Passwords kept in jrxlib.ini log in to the private server exactly as the
// same passwords do through the environment.
#include "services/config/Fr_DmConfig.h"
#include "services/config/config_test_support.h"
#include "services/core/deployment_settings.h"
#include "services/db/connection.h"
#include "support/test_db.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QScopeGuard>

using namespace jrx::test;

namespace {

const QString Role = QStringLiteral("jrx_ini_login");

QString sqlLiteral(QString text)
{
    return u'\'' + text.replace(u'\'', QStringLiteral("''")) + u'\'';
}

// A login role of the test's own, dropped when the test ends.
class IniLogin : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_admin = openTestConnection(QStringLiteral("jrx_config_mkp"));
        admin(QStringLiteral("drop role if exists %1").arg(Role));
        admin(QStringLiteral("create role %1 login").arg(Role));
    }
    void TearDown() override
    {
        admin(QStringLiteral("drop role if exists %1").arg(Role));
        m_admin.reset();
    }

    // On a connection of the test's own, made while the test account is set.
    void admin(const QString& sql) { execSql(*m_admin, sql); }

    // Connects the configuration module with the account jrxlib.ini names.
    bool logsInWith(WorkingFolder& folder, const QByteArray& passwordLine, QStringList& boxesSeen)
    {
        folder.write("jrxlib.ini", "[database]\nuser=" + Role.toUtf8() + "\n" + passwordLine + "\n");
        jrx::core::reloadDeploymentSettings();
        BoxRecorder boxes;
        TDmConfig module;
        boxesSeen = boxes.texts();
        return module.PGDmConfig->connected();
    }

private:
    std::unique_ptr<jrx::db::Connection> m_admin;
};

TEST_F(IniLogin, AwkwardPasswordsLogInAsWritten)
{
    const struct {
        QString password; // the role's password on the server
        QByteArray line; // how jrxlib.ini keeps it
    } cases[] = {
        {"semi;colon", "password=semi;colon"},         {"a,b,c", "password=a,b,c"},
        {"back\\slash\\t", "password=back\\slash\\t"}, {"quo\"te'", "password=quo\"te'"},
        {"#hash =equals", "password=#hash =equals"},   {"  blanks kept ", "password=\"  blanks kept \""},
        {"\"wrapped\"", "password=\"\"wrapped\"\""},   {"รหัส;ผ่าน", "password=รหัส;ผ่าน"},
    };
    WorkingFolder folder(QStringLiteral("ini-login"));
    const ScopedEnv noUser("JRX_DB_USER", QByteArray());
    const ScopedEnv noPassword("JRX_DB_PASSWORD", QByteArray());
    const auto settingsBack = qScopeGuard([] { jrx::core::reloadDeploymentSettings(); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        admin(QStringLiteral("alter role %1 password %2").arg(Role, sqlLiteral(c.password)));
        QStringList boxes;
        EXPECT_TRUE(logsInWith(folder, c.line, boxes));
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
        // The same line with one character less must not log in: the server
        // really checks what the file gave.
        QByteArray wrong = c.line;
        wrong.chop(1);
        EXPECT_FALSE(logsInWith(folder, wrong, boxes));
    }
}

} // namespace

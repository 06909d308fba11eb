/*
 * Gives tests their surroundings: service variables, source and build folders, scratch folders and
 * temporary changes to the environment. A missing variable is a non-fatal failure, so the caller
 * carries on with an empty string.
 */
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace jrx::test {

QString serviceEnv(const char* name)
{
    const QByteArray value = qgetenv(name);
    if (value.isEmpty())
        ADD_FAILURE() << name << " is not set: the suite must require the fixture that provides it";
    return QString::fromUtf8(value);
}

QString sourceDir()
{
    return QStringLiteral(JRX_SOURCE_DIR);
}
QString binaryDir()
{
    return QStringLiteral(JRX_BINARY_DIR);
}

QString scratchDir(const QString& name)
{
    // Each QTemporaryDir deletes its folder when destroyed, so the static list keeps them until
    // exit.
    static std::vector<std::unique_ptr<QTemporaryDir>> dirs;
    dirs.push_back(std::make_unique<QTemporaryDir>(QDir::tempPath() + "/jrx-" + name + "-XXXXXX"));
    return dirs.back()->path();
}

QString pgConninfo(const QString& database)
{
    return QStringLiteral("host=%1 port=%2 user=%3 password=%4 dbname=%5")
        .arg(serviceEnv("JRX_PG_SOCKET_DIR"), serviceEnv("JRX_PG_PORT"), serviceEnv("JRX_DB_USER"),
             serviceEnv("JRX_DB_PASSWORD"), database);
}

// m_wasSet tells an empty variable from an unset one, which m_before cannot. The name is kept as a
// pointer and must outlive the object.
ScopedEnv::ScopedEnv(const char* name, const QByteArray& value)
    : m_name(name), m_before(qgetenv(name)), m_wasSet(qEnvironmentVariableIsSet(name))
{
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}

ScopedEnv::~ScopedEnv()
{
    if (m_wasSet)
        qputenv(m_name, m_before);
    else
        qunsetenv(m_name);
}

} // namespace jrx::test

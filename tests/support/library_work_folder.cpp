#include "support/library_work_folder.h"

#include "services/core/deployment_settings.h"
#include "support/test_db.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace jrx::test {

namespace {

// The last value still means the pooler, but its pools are not opened again.
enum class Route { Direct, Pooler, PoolerOpenedWhole };
Route route = Route::Direct;

} // namespace

void LibraryWorkFolder::routeThroughPooler()
{
    route = Route::Pooler;
}

LibraryWorkFolder::LibraryWorkFolder(const QString& name) : m_path(scratchDir(name)), m_previous(QDir::currentPath())
{
    write(QStringLiteral("databasetype.dat"), "PGSQL\r\n");
    if (route == Route::Direct) {
        write(QStringLiteral("Server.Dat"), serviceEnv("JRX_PG_SOCKET_DIR").toUtf8() + "\r\n");
    } else {
        write(QStringLiteral("Server.Dat"), serviceEnv("JRX_PGBOUNCER_SOCKET_DIR").toUtf8() + "\r\n");
        qputenv("JRX_DB_POOLER", "transaction");
        if (route == Route::Pooler) {
            openWholePool(QStringLiteral("jrx_config_mkp"));
            openWholePool(QStringLiteral("shop01"));
            route = Route::PoolerOpenedWhole;
        }
    }
    // The files must be complete by now, because the reload reads them.
    QDir::setCurrent(m_path);
    core::reloadDeploymentSettings(m_path);
}

LibraryWorkFolder::~LibraryWorkFolder()
{
    QDir::setCurrent(m_previous);
}

void LibraryWorkFolder::write(const QString& fileName, const QByteArray& content) const
{
    QFile file(m_path + QLatin1Char('/') + fileName);
    // A short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        ADD_FAILURE() << "cannot write " << file.fileName().toStdString();
}

} // namespace jrx::test

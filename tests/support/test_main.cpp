// The main of every test program: it loads the variables the service fixtures
// wrote, makes the QApplication the widgets need, and runs the tests.
#include "support/modal_driver.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <cstdlib>

namespace {

void loadEnvFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return; // stopped meanwhile; tests that need it report it themselves
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        const int eq = line.indexOf('=');
        if (eq > 0 && !line.startsWith('#'))
            ::setenv(line.left(eq).constData(), line.mid(eq + 1).constData(), 1);
    }
}

// One file per running service; each is replaced whole, so reading them while
// another service starts or stops is safe.
void loadServicesEnv()
{
    const QDir dir(QStringLiteral(JRX_SERVICES_ENV_DIR));
    for (const QString& name : dir.entryList({QStringLiteral("*.env")}, QDir::Files))
        loadEnvFile(dir.filePath(name));
}

// Every test leaves the process as it found it, so any choice of cases runs
// in one process as well as one case per process.
class PendingModalActionsDropped : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { jrx::test::cancelPendingModalActions(); }
};

} // namespace

int main(int argc, char** argv)
{
    loadServicesEnv();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The tests answer the library's boxes themselves, though nobody sees
    // them; a test of the unattended answer clears it for itself.
    ::setenv("JRX_UNATTENDED", "no", 0);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new PendingModalActionsDropped);
    return RUN_ALL_TESTS();
}

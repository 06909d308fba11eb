// The main of every test program: it loads the variables the service fixtures
// wrote, makes the application object, and runs the tests. Built twice: with
// JRX_TEST_WIDGETS 1 it makes the QApplication the widgets need and drops the
// modal actions a case left pending; with 0 a QGuiApplication, for programs
// that must show they need no widgets.
#if JRX_TEST_WIDGETS
#include "support/modal_driver.h"

#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif

#include <gtest/gtest.h>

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

#if JRX_TEST_WIDGETS
// Every test leaves the process as it found it, so any choice of cases runs
// in one process as well as one case per process.
class PendingModalActionsDropped : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { jrx::test::cancelPendingModalActions(); }
};
#endif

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
    TestApplication app(argc, argv);
#if JRX_TEST_WIDGETS
    ::testing::UnitTest::GetInstance()->listeners().Append(new PendingModalActionsDropped);
#endif
    return RUN_ALL_TESTS();
}

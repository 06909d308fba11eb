// The main of every test program: it loads the variables the service fixtures
// wrote, makes the QApplication the widgets need, and runs the tests.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <cstdlib>

namespace {

void loadServicesEnv()
{
    QFile file(QStringLiteral(JRX_SERVICES_ENV));
    if (!file.open(QIODevice::ReadOnly))
        return; // no fixture ran; tests that need a service report it themselves
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        const int eq = line.indexOf('=');
        if (eq > 0 && !line.startsWith('#'))
            ::setenv(line.left(eq).constData(), line.mid(eq + 1).constData(), 1);
    }
}

} // namespace

int main(int argc, char** argv)
{
    loadServicesEnv();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

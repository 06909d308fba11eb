// A host program with a function of its own under the name of one of the
// library's internal ones, linked against the real libjrxlib.so: the library
// must still call its own.
#include "services/config/config_test_support.h"
#include "services/utility/U_Utility.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QUuid>

using namespace jrx::test;

namespace {

TEST(Interposition, TheHostsOwnAddressFunctionDoesNotReplaceTheLibrarys)
{
    WorkingFolder folder(QStringLiteral("interposing-host"));
    const QString remark = QStringLiteral("interposition ") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("JRX_START_ON_LOAD"));
    env.insert(QStringLiteral("JRX_LOG_FILE"), folder.filePath(QStringLiteral("jrx.log")));
    host.setProcessEnvironment(env);
    host.setWorkingDirectory(folder.path());
    host.start(QStringLiteral(JRX_INTERPOSING_HOST), {"12", "7", "shop01", "X", remark});
    ASSERT_TRUE(host.waitForFinished(120000)) << "the host did not finish";
    const std::string output = host.readAllStandardOutput().trimmed().toStdString();
    ASSERT_EQ(host.exitCode(), 0) << output << host.readAllStandardError().toStdString()
                                  << folder.read(QStringLiteral("jrx.log")).toStdString();

    // The host answers 203.0.113.66; the library's own answer is this machine's.
    const std::string libraryAnswer = GetLocalIP().toStdString();
    ASSERT_NE(libraryAnswer, "203.0.113.66");
    EXPECT_EQ(output, "recorded " + libraryAnswer);
}

} // namespace

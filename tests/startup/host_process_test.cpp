// The real libjrxlib.so loaded with dlopen by jrxhost, and by a program built
// against the installed package, each in a process of its own.
#include "config/config_test_support.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

using namespace jrx::test;

namespace {

struct ProcessRun {
    // Stays -1 for a program that did not exit normally, so a crash cannot pass for an exit code
    // of 0.
    int exitCode = -1;
    // Standard output and standard error together, in the order they were read.
    QString output;
    QString log;
};

// Runs a program in the working folder with the deployment's settings, its
// log going to jrx.log there, on a machine without a display: the library
// must choose the offscreen platform itself. A program that hangs (a box
// nobody answers) is killed and fails the test.
ProcessRun runIn(const WorkingFolder& folder, const QString& program, const QStringList& args,
                 const QProcessEnvironment& extra = {}, int timeoutMs = 120000)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("JRX_LOG_FILE", folder.filePath("jrx.log"));
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "JRX_UNATTENDED"})
        env.remove(name);
    env.insert(extra);
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(folder.path());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    ProcessRun run;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << program.toStdString() << " did not finish";
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = QString::fromUtf8(process.readAll());
    run.log = QString::fromUtf8(folder.read("jrx.log"));
    return run;
}

// Only the one variable: runIn lays it over the system environment.
QProcessEnvironment libraryAt(const QString& path)
{
    QProcessEnvironment env;
    env.insert("JRXHOST_LIBRARY", path);
    return env;
}

TEST(JrxHost, StartsAgainstTheDemoDatabasesAndClosesConfigurationFirst)
{
    WorkingFolder folder(QStringLiteral("jrxhost"));
    const ProcessRun run = runIn(folder, JRX_HOST_PROGRAM, {"12", "7", "shop01", "X"}, libraryAt(JRX_LIBRARY_FILE));
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.log.contains("no display found: windows are drawn offscreen")) << run.log.toStdString();
    EXPECT_TRUE(run.log.contains("started: menu 12 user 7 database shop01")) << run.log.toStdString();
    EXPECT_FALSE(run.log.contains(serviceEnv("JRX_DB_PASSWORD")));

    const qsizetype configClosed = run.log.indexOf("closed the connection to jrx_config_mkp");
    const qsizetype companyClosed = run.log.indexOf("closed the connection to shop01");
    ASSERT_GE(configClosed, 0) << run.log.toStdString();
    ASSERT_GE(companyClosed, 0) << run.log.toStdString();
    EXPECT_LT(configClosed, companyClosed);
}

// Nobody can answer a box without a display: each start-up that ends in a box
// must come back, its box answered, with the box's text in the log.
TEST(JrxHost, StartUpBoxesWithoutADisplayAreLoggedAndAnswered)
{
    const QString noServer = scratchDir("jrxhost-no-server");
    const struct {
        const char* how;
        QStringList args;
        QString serverDat; // empty: the private server
        QString boxText;
    } cases[] = {
        {"bad argument", {"abc", "7", "shop01", "X"}, {}, "'abc' is not a valid integer value"},
        {"unlisted database", {"12", "7", "shop09", "X"}, {}, "Not Found Database : SHOP09"},
        {"no server", {"12", "7", "shop01", "X"}, noServer, noServer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        WorkingFolder folder(QStringLiteral("jrxhost-unattended"));
        if (!c.serverDat.isEmpty())
            folder.write("Server.Dat", c.serverDat.toLocal8Bit() + "\n");
        const QString snapshots = folder.filePath("snapshots");
        QProcessEnvironment env = libraryAt(JRX_LIBRARY_FILE);
        env.insert("JRX_UNATTENDED_SNAPSHOTS", snapshots);
        const ProcessRun run = runIn(folder, JRX_HOST_PROGRAM, c.args, env, 60000);
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        const QRegularExpression box("message box [^\n]*" + QRegularExpression::escape(c.boxText));
        EXPECT_TRUE(run.log.contains(box)) << run.log.toStdString();
        EXPECT_TRUE(run.log.contains("unattended run: answered")) << run.log.toStdString();
        EXPECT_FALSE(run.log.contains("started: menu")) << run.log.toStdString();
        EXPECT_TRUE(QFile::exists(snapshots + "/box-1.png")) << run.log.toStdString();
    }
}

TEST(JrxHost, SaysSoWhenTheLibraryCannotBeLoaded)
{
    WorkingFolder folder(QStringLiteral("jrxhost-nolib"));
    const QString missing = folder.filePath("nowhere/libjrxlib.so");
    const ProcessRun run = runIn(folder, JRX_HOST_PROGRAM, {"12", "7", "shop01", "X"}, libraryAt(missing));
    // The host's exit code for a library it could not load, distinct from the 0 it gives when a
    // loaded library merely fails to start.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.output.contains("jrxhost: cannot load " + missing)) << run.output.toStdString();
}

// Every step of installing and building outside the tree must succeed.
void mustRun(const QString& program, const QStringList& args)
{
    // The output is merged so that a failed command's report carries the compiler's and CMake's
    // messages from both channels.
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    const bool finished = process.waitForFinished(300000);
    // A fatal assertion leaves only this function: the failure is recorded, but the caller goes on
    // with its next step.
    ASSERT_TRUE(finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        << program.toStdString() << " " << args.join(' ').toStdString() << ":\n"
        << process.readAll().toStdString();
}

TEST(InstalledPackage, AnOutsideProgramBuildsAndUsesTheModules)
{
    const QString work = scratchDir("package");
    const QString prefix = work + "/prefix";
    mustRun("cmake", {"--install", binaryDir(), "--prefix", prefix});

    // The installed headers speak Qt and the library's own types only.
    const QRegularExpression foreign(R"(#\s*include\s*[<"](libpq|sql|sqlext|curl/|cairo|pango))");
    QDirIterator headers(prefix + "/include/jrxlib", {"*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (headers.hasNext()) {
        QFile header(headers.next());
        ASSERT_TRUE(header.open(QIODevice::ReadOnly));
        EXPECT_FALSE(foreign.match(QString::fromUtf8(header.readAll())).hasMatch()) << header.fileName().toStdString();
    }

    // The project is copied out: the test tree takes every CMakeLists.txt in it for its own.
    const QString consumer = sourceDir() + "/tests/startup/consumer/";
    QDir().mkpath(work + "/src");
    ASSERT_TRUE(QFile::copy(consumer + "CMakeLists.txt.in", work + "/src/CMakeLists.txt"));
    ASSERT_TRUE(QFile::copy(consumer + "main.cpp", work + "/src/main.cpp"));
    mustRun("cmake",
            {"-S", work + "/src", "-B", work + "/build", "-G", "Ninja", "-DCMAKE_PREFIX_PATH=" + prefix,
             "-DCMAKE_CXX_FLAGS=" JRX_CONSUMER_CXX_FLAGS});
    mustRun("cmake", {"--build", work + "/build"});

    WorkingFolder folder(QStringLiteral("consumer"));
    const ProcessRun run = runIn(folder, work + "/build/jrx_consumer", {"12", "7", "Shop01", "X"});
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains("shop01|บริษัท สยามมินิมาร์ท จำกัด|Siam Minimart Co., Ltd.")) << run.output.toStdString();
}

} // namespace

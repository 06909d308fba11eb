// The real libjrxlib.so loaded with dlopen by jrxhost, and by a program built
// against the installed package, each in a process of its own.
#include "report_readers.h"
#include "services/config/config_test_support.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>

using namespace jrx::test;

namespace {

struct ProcessRun {
    int exitCode = -1;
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
    for (const char* name :
         {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "JRX_UNATTENDED", "JRXHOST_LIBRARY", "JRX_START_ON_LOAD"})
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
    EXPECT_TRUE(run.log.contains("started: menu 12 user 7 database shop01")) << run.log.toStdString();
    // Nothing was shown, so nothing of the user interface was loaded.
    EXPECT_FALSE(run.log.contains("loaded the user interface")) << run.log.toStdString();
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
        EXPECT_TRUE(run.log.contains("no display found: windows are drawn offscreen")) << run.log.toStdString();
        EXPECT_TRUE(run.log.contains("unattended run: answered")) << run.log.toStdString();
        EXPECT_FALSE(run.log.contains("started: menu")) << run.log.toStdString();
        EXPECT_TRUE(QFile::exists(snapshots + "/box-1.png")) << run.log.toStdString();
    }
}

// Without a display the print dialog closes itself once shown, and the box
// of its failed upload (the demo's FTP server is not running) answers itself.
TEST(JrxHost, ThePrintDialogWithoutADisplayClosesItself)
{
    WorkingFolder folder(QStringLiteral("jrxhost-print-unattended"));
    const ProcessRun run = runIn(folder, JRX_HOST_PROGRAM, {"12", "7", "shop01", "X", "SO01", "SO6900001", "Y", ""},
                                 libraryAt(JRX_LIBRARY_FILE), 60000);
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.log.contains("no display found: windows are drawn offscreen")) << run.log.toStdString();
    EXPECT_TRUE(run.log.contains("unattended run: answered")) << run.log.toStdString();
    EXPECT_TRUE(run.log.contains("unattended run: closing the print dialog with ไม่พิมพ์")) << run.log.toStdString();
    EXPECT_TRUE(run.log.contains("closed the connection to shop01")) << run.log.toStdString();
}

// A host of the services alone (consumer/services_host.cpp) maps nothing of
// the user interface until its first box, which loads libjrxlib-ui.so from
// beside libjrxlib.so and is logged and answered as any box.
void expectTheUserInterfaceLoadedByTheFirstBox(const ProcessRun& run, const QString& libraryFolder)
{
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains("services: GetTaxRate 7 | GetDocumentNoLength 9 | PeriodCanModify 1"))
        << run.output.toStdString();
    EXPECT_TRUE(run.output.contains("mapped after the services: none\n")) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains("PeriodCanModify of a locked period 0")) << run.output.toStdString();
    const QString after = QRegularExpression("mapped after the box: ([^\n]*)").match(run.output).captured(1);
    for (const char* library : {"libjrxlib-ui.so", "libQt6Widgets", "libpango", "libcairo", "libcups"})
        EXPECT_TRUE(after.split(' ').contains(library)) << library << ": " << after.toStdString();
    // The user interface's network is libcurl alone: Qt's never comes in.
    EXPECT_FALSE(after.split(' ').contains("libQt6Network")) << after.toStdString();
    EXPECT_TRUE(run.log.contains("message box jrx_services_host : รอบบัญชีนี้ถูกผ่านรายการบัญชีไปแล้ว ไม่สามารถเพิ่มเติมหรือแก้ไขได้"))
        << run.log.toStdString();
    EXPECT_TRUE(run.log.contains("unattended run: answered")) << run.log.toStdString();
    EXPECT_TRUE(run.log.contains("loaded the user interface " + libraryFolder + "/libjrxlib-ui.so.0"))
        << run.log.toStdString();
    EXPECT_TRUE(run.log.contains("closed the connection to shop01")) << run.log.toStdString();
}

TEST(JrxServicesHost, LoadsTheUserInterfaceOnlyForItsFirstBox)
{
    WorkingFolder folder(QStringLiteral("services-host"));
    expectTheUserInterfaceLoadedByTheFirstBox(runIn(folder, JRX_SERVICES_HOST, {"12", "7", "shop01", "X"}),
                                              QFileInfo(JRX_LIBRARY_FILE).absolutePath());
}

// Where the user interface is not beside the services, the box cannot be
// shown: the service raises the loader's reason to its caller.
TEST(JrxServicesHost, SaysWhyWhenTheUserInterfaceCannotBeLoaded)
{
    WorkingFolder folder(QStringLiteral("services-host-alone"));
    const QString lonely = folder.filePath("lib");
    QDir().mkpath(lonely);
    const QString library = QFileInfo(JRX_LIBRARY_FILE).canonicalFilePath();
    ASSERT_TRUE(QFile::copy(library, lonely + "/libjrxlib.so.0"));
    QProcessEnvironment env;
    env.insert("LD_LIBRARY_PATH", lonely);
    const ProcessRun run = runIn(folder, JRX_SERVICES_HOST, {"12", "7", "shop01", "X"}, env);
    EXPECT_TRUE(run.output.contains("mapped after the services: none\n")) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains("PeriodCanModify of a locked period failed: The user interface cannot be loaded: " +
                                    lonely + "/libjrxlib-ui.so.0: cannot open shared object file"))
        << run.output.toStdString();
}

TEST(JrxHost, SaysSoWhenTheLibraryCannotBeLoaded)
{
    WorkingFolder folder(QStringLiteral("jrxhost-nolib"));
    const QString missing = folder.filePath("nowhere/libjrxlib.so");
    const ProcessRun run = runIn(folder, JRX_HOST_PROGRAM, {"12", "7", "shop01", "X"}, libraryAt(missing));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.output.contains("jrxhost: cannot load " + missing)) << run.output.toStdString();
}

// Every step of installing and building outside the tree must succeed.
void mustRun(const QString& program, const QStringList& args)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    const bool finished = process.waitForFinished(300000);
    ASSERT_TRUE(finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        << program.toStdString() << " " << args.join(' ').toStdString() << ":\n"
        << process.readAll().toStdString();
}

QString output(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Under the sanitizers LeakSanitizer's tracer sometimes crashes at the exit of
// a tool that ran the library ("Tracer caught signal 11"); the same code is
// leak-checked in process by the print dialog's tests.
QProcessEnvironment withoutChildLeakCheck()
{
    QProcessEnvironment env;
    const QString asan = qEnvironmentVariable("ASAN_OPTIONS");
    if (!asan.isEmpty())
        env.insert("ASAN_OPTIONS", asan + ":detect_leaks=0");
    return env;
}

// The package installed once into a prefix of its own; every case uses that
// prefix and nothing of the build tree.
class InstalledPackage : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        work() = scratchDir(QStringLiteral("package"));
        mustRun("cmake", {"--install", binaryDir(), "--prefix", prefix()});
    }

    static QString& work()
    {
        static QString folder;
        return folder;
    }
    static QString prefix() { return work() + "/prefix"; }
    static QString installed(const QString& path) { return prefix() + "/" + path; }

    // Configures and builds a project of the given files against the
    // installed package; returns its build folder.
    static QString buildOutside(const QString& name, const QMap<QString, QByteArray>& files)
    {
        const QString source = work() + "/" + name;
        QDir().mkpath(source);
        for (auto file = files.begin(); file != files.end(); ++file) {
            QFile out(source + "/" + file.key());
            EXPECT_TRUE(out.open(QIODevice::WriteOnly)) << file.key().toStdString();
            out.write(file.value());
        }
        mustRun("cmake",
                {"-S", source, "-B", source + "/build", "-G", "Ninja", "-DCMAKE_PREFIX_PATH=" + prefix(),
                 "-DCMAKE_CXX_FLAGS=" JRX_CONSUMER_CXX_FLAGS});
        mustRun("cmake", {"--build", source + "/build"});
        return source + "/build";
    }
};

TEST_F(InstalledPackage, BinariesAreStrippedWithTheirDebugInformationBeside)
{
    const QString binaries[] = {QStringLiteral(JRX_INSTALL_LIBDIR "/libjrxlib.so"),
                                QStringLiteral(JRX_INSTALL_LIBDIR "/libjrxlib-ui.so"),
                                QStringLiteral("bin/jrxhost"),
                                QStringLiteral("bin/jrx-render"),
                                QStringLiteral(JRX_INSTALL_LIBDIR "/jrxlib/jrx-render-engine.so"),
                                QStringLiteral("bin/jrx-preview")};
    for (const QString& path : binaries) {
        const QFileInfo binary(QFileInfo(installed(path)).canonicalFilePath());
        ASSERT_TRUE(binary.exists()) << path.toStdString();
        const QString sections = output("readelf", {"--wide", "--sections", binary.filePath()});
        EXPECT_FALSE(sections.contains(".debug_info")) << path.toStdString();
        EXPECT_TRUE(sections.contains(".gnu_debuglink")) << path.toStdString();
        const QString debugFile = binary.path() + "/.debug/" + binary.fileName() + ".debug";
        EXPECT_TRUE(output("readelf", {"--wide", "--sections", debugFile}).contains(".debug_info"))
            << debugFile.toStdString();
    }
}

TEST_F(InstalledPackage, JrxRenderRendersTheShippedTemplate)
{
    for (const char* shipped : {"share/jrxlib/docs/templates.md", "share/jrxlib/README.md"})
        EXPECT_TRUE(QFile::exists(installed(shipped))) << shipped;

    WorkingFolder folder(QStringLiteral("installed-render"));
    const ProcessRun run = runIn(folder, installed("bin/jrx-render"),
                                 {installed("share/jrxlib/templates/sales_order.xml"), "--library", "12 7 shop01 X",
                                  "--docno", "SO6900002", "--pdf", folder.filePath("so.pdf")},
                                 withoutChildLeakCheck());
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_EQ(jrx::test::pdfInfo(folder.filePath("so.pdf"), "Pages"), "3");
    const QString text = jrx::test::pdfText(folder.filePath("so.pdf"));
    EXPECT_TRUE(text.contains("SO6900002"));
    EXPECT_TRUE(text.contains("บริษัท สยามมินิมาร์ท จำกัด"));
    EXPECT_TRUE(text.contains("140,808.27")) << "the order's total";
}

TEST_F(InstalledPackage, JrxHostFindsTheInstalledLibraryWithoutAWord)
{
    WorkingFolder folder(QStringLiteral("installed-host"));
    const ProcessRun run = runIn(folder, installed("bin/jrxhost"), {"12", "7", "shop01", "X"});
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_FALSE(run.output.contains("cannot load")) << run.output.toStdString();
    EXPECT_TRUE(run.log.contains("started: menu 12 user 7 database shop01")) << run.log.toStdString();
}

// The fenced blocks of the README's section on using the library, each named
// by its first line ("# CMakeLists.txt", "// hello_jrx.cpp: ..."), and what
// the README says the program prints.
struct ReadmeExample {
    QMap<QString, QByteArray> files;
    QString program;
    QString prints;
};

ReadmeExample readmeExample()
{
    QFile readme(sourceDir() + "/README.md");
    EXPECT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString all = QString::fromUtf8(readme.readAll());
    const qsizetype begin = all.indexOf("\n## Use it from your program\n");
    const QString section = all.mid(begin, all.indexOf("\n## ", begin + 1) - begin);
    ReadmeExample example;
    const QRegularExpression block(R"(```(?:cmake|cpp)\n((?:#|//) ([\w.]+)[^\n]*\n.*?)```)",
                                   QRegularExpression::DotMatchesEverythingOption);
    for (auto match = block.globalMatch(section); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        example.files.insert(m.captured(2), m.captured(1).toUtf8());
    }
    example.program = QRegularExpression(R"(add_executable\((\w+))")
                          .match(QString::fromUtf8(example.files.value("CMakeLists.txt")))
                          .captured(1);
    example.prints = QRegularExpression("prints `([^`]+)`").match(section).captured(1);
    return example;
}

TEST_F(InstalledPackage, TheReadmeExampleBuildsAndPrintsWhatTheReadmeSays)
{
    const ReadmeExample example = readmeExample();
    ASSERT_EQ(example.files.size(), 2) << "a CMakeLists.txt and one source file";
    ASSERT_FALSE(example.program.isEmpty());
    ASSERT_FALSE(example.prints.isEmpty());
    const QString build = buildOutside("readme", example.files);

    WorkingFolder folder(QStringLiteral("readme-example"));
    const ProcessRun run = runIn(folder, build + "/" + example.program, {"12", "7", "shop01", "X"});
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(example.prints)) << run.output.toStdString();
}

TEST_F(InstalledPackage, AnOutsideProgramStartsTheLibraryAtLoadOrItself)
{
    // The headers speak Qt and the library's own types only.
    const QRegularExpression foreign(R"(#\s*include\s*[<"](libpq|sql|sqlext|curl/|cairo|pango))");
    QDirIterator headers(installed("include/jrxlib"), {"*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (headers.hasNext()) {
        QFile header(headers.next());
        ASSERT_TRUE(header.open(QIODevice::ReadOnly));
        EXPECT_FALSE(foreign.match(QString::fromUtf8(header.readAll())).hasMatch()) << header.fileName().toStdString();
    }

    const QString consumer = sourceDir() + "/tests/services/startup/consumer/";
    QMap<QString, QByteArray> files;
    for (const auto& [from, to] : {std::pair{"CMakeLists.txt.in", "CMakeLists.txt"}, std::pair{"main.cpp", "main.cpp"},
                                   std::pair{"services_host.cpp", "services_host.cpp"}}) {
        QFile file(consumer + from);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        files.insert(to, file.readAll());
    }
    const QString build = buildOutside("consumer", files);
    const QString program = build + "/jrx_consumer";
    // The dialogs' global is in the second library, which JRXLib::ui links.
    EXPECT_TRUE(output("readelf", {"--dynamic", program}).contains("[libjrxlib-ui.so.0]"));

    WorkingFolder servicesFolder(QStringLiteral("consumer-services"));
    expectTheUserInterfaceLoadedByTheFirstBox(
        runIn(servicesFolder, build + "/jrx_services_host", {"12", "7", "shop01", "X"}, withoutChildLeakCheck()),
        installed(JRX_INSTALL_LIBDIR));

    struct Case {
        const char* name;
        QStringList args;
        QProcessEnvironment env;
    };
    QProcessEnvironment startsItself;
    startsItself.insert("JRX_START_ON_LOAD", "0");
    const Case cases[] = {{"at load, from its command line", {"12", "7", "Shop01", "X"}, {}},
                          {"itself, after JRX_START_ON_LOAD=0", {}, startsItself}};
    for (const Case& c : cases) {
        WorkingFolder folder(QStringLiteral("consumer"));
        const ProcessRun run = runIn(folder, program, c.args, c.env);
        EXPECT_EQ(run.exitCode, 0) << c.name << ": " << run.output.toStdString();
        EXPECT_TRUE(run.output.contains("shop01|บริษัท สยามมินิมาร์ท จำกัด|Siam Minimart Co., Ltd."))
            << c.name << ": " << run.output.toStdString();
        EXPECT_FALSE(run.output.contains("is not a valid integer value")) << c.name;
        EXPECT_EQ(run.log.count("started: menu 12 user 7 database shop01"), 1)
            << c.name << ": " << run.log.toStdString();
    }
}

} // namespace

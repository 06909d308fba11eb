#include "ui/net/ftp_client.h"

#include "scripted_ftp_server.h"
#include "services/base/error.h"
#include "support/loopback_listener.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <QUuid>
#include <cstdio>
#include <functional>
#include <unistd.h>

using jrx::net::FtpClient;
using jrx::net::FtpSettings;
using jrx::net::TlsMode;
using jrx::test::LoopbackListener;
using jrx::test::serviceEnv;

namespace {

QString ftpRoot()
{
    return serviceEnv("JRX_FTP_ROOT");
}

// The fixture writes its certificate beside the server's root folder.
QString fixtureCertificate()
{
    return QDir(ftpRoot() + "/../ftp-cert").absoluteFilePath("server.pem");
}

FtpSettings settingsWith(TlsMode tls, const QString& caFile = {})
{
    FtpSettings settings;
    settings.tls = tls;
    settings.caFile = caFile;
    return settings;
}

void connectToFixture(FtpClient& client, const QString& password = serviceEnv("JRX_FTP_PASSWORD"))
{
    client.connect(serviceEnv("JRX_FTP_HOST"), serviceEnv("JRX_FTP_PORT").toInt(), serviceEnv("JRX_FTP_USER"),
                   password);
}

QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

QString writeLocal(const QString& name, const QByteArray& bytes)
{
    const QString path = jrx::test::scratchDir("ftp") + "/" + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

QByteArray remoteFile(const QString& path)
{
    QFile file(ftpRoot() + "/" + path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A name of its own for each test, so parallel runs do not meet.
QString uniqueName(const QString& extension)
{
    return QUuid::createUuid().toString(QUuid::Id128).toUpper().left(12) + extension;
}

// The client address ("127.0.0.1:port") the server logged for the upload of `name`.
QString sessionOfUpload(const QString& name)
{
    QFile log(ftpRoot() + "/../log/ftp.log");
    if (!log.open(QIODevice::ReadOnly))
        return {};
    for (const QString& line : QString::fromUtf8(log.readAll()).split('\n'))
        if (line.contains("STOR ") && line.contains("/" + name + " "))
            return line.section("] ", 1).section("-[", 0, 0);
    return {};
}

// What the process writes to its standard output while it lives: a library
// inside a host has no business there.
class StandardOutput {
public:
    StandardOutput() : m_saved(dup(STDOUT_FILENO))
    {
        EXPECT_TRUE(m_file.open());
        std::fflush(stdout);
        dup2(m_file.handle(), STDOUT_FILENO);
    }
    ~StandardOutput() { restore(); }
    QByteArray written()
    {
        restore();
        m_file.seek(0);
        return m_file.readAll();
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stdout);
        dup2(m_saved, STDOUT_FILENO);
        close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    int m_saved;
};

QString messageOf(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const jrx::Error& error) {
        return error.message();
    }
    ADD_FAILURE() << "no error";
    return {};
}

} // namespace

TEST(FtpClient, UploadsSeveralFilesOverOneSessionByteIdentical)
{
    const QByteArray pdf = randomBytes(300000);
    const QByteArray page = randomBytes(4096);
    const QString pdfName = uniqueName(".PDF");
    const QString pageName = uniqueName("_1.JPG");

    FtpClient client(settingsWith(TlsMode::Never));
    connectToFixture(client);
    EXPECT_TRUE(client.connected());
    client.changeDir("SO");
    client.put(writeLocal("a.pdf", pdf), pdfName);
    client.put(writeLocal("a.1.jpg", page), pageName);

    EXPECT_EQ(remoteFile("SO/" + pdfName), pdf);
    EXPECT_EQ(remoteFile("SO/" + pageName), page);
    client.disconnect();
    EXPECT_FALSE(client.connected());
    const QString session = sessionOfUpload(pdfName);
    EXPECT_FALSE(session.isEmpty());
    EXPECT_EQ(sessionOfUpload(pageName), session) << "both uploads on one control connection";
}

TEST(FtpClient, ReplacesARemoteFileOfTheSameName)
{
    const QString name = uniqueName(".PDF");
    FtpClient client(settingsWith(TlsMode::Never));
    connectToFixture(client);
    client.changeDir("PO");
    client.put(writeLocal("first.pdf", randomBytes(50000)), name);
    const QByteArray second = randomBytes(1000);
    client.put(writeLocal("second.pdf", second), name);
    EXPECT_EQ(remoteFile("PO/" + name), second);
}

TEST(FtpClient, LogsInOverVerifiedTlsWhenRequired)
{
    FtpClient client(settingsWith(TlsMode::Require, fixtureCertificate()));
    connectToFixture(client);
    client.changeDir("PREIS");
    EXPECT_TRUE(client.connected());
}

TEST(FtpClient, RefusesAServerWhoseCertificateIsNotTrusted)
{
    FtpClient client(settingsWith(TlsMode::Require));
    const QString message = messageOf([&] { connectToFixture(client); });
    EXPECT_TRUE(message.contains("not trusted")) << message.toStdString();
    EXPECT_FALSE(client.connected());
}

TEST(FtpClient, ARefusedLoginNamesTheServerAndNeverThePassword)
{
    const QString password = "Secret-Passw0rd-4711";
    FtpClient client(settingsWith(TlsMode::Never));
    const QString message = messageOf([&] { connectToFixture(client, password); });
    EXPECT_TRUE(message.contains(serviceEnv("JRX_FTP_HOST"))) << message.toStdString();
    EXPECT_TRUE(message.contains(serviceEnv("JRX_FTP_PORT"))) << message.toStdString();
    EXPECT_TRUE(message.contains("login")) << message.toStdString();
    EXPECT_FALSE(message.contains(password)) << message.toStdString();
    EXPECT_FALSE(client.connected());
}

TEST(FtpClient, AMissingFolderOrLocalFileIsAnError)
{
    FtpClient client(settingsWith(TlsMode::Never));
    connectToFixture(client);
    EXPECT_TRUE(messageOf([&] { client.changeDir("NOSUCHFOLDER"); }).contains("NOSUCHFOLDER"));
    client.changeDir("SO");
    EXPECT_TRUE(messageOf([&] { client.put("/no/such/file.pdf", "X.PDF"); }).contains("/no/such/file.pdf"));
}

TEST(FtpClient, NamesThatReachOutsideTheFolderAreRefused)
{
    FtpClient client(settingsWith(TlsMode::Never));
    connectToFixture(client);
    const QString local = writeLocal("x.pdf", "x");
    for (const QString& name :
         {QString("../X.PDF"), QString(".."), QString("A/B.PDF"), QString("X\r\nDELE Y"), QString()})
        EXPECT_THROW(client.put(local, name), jrx::Error) << name.toStdString();
    for (const QString& dir : {QString(".."), QString("SO/../.."), QString("S\nO")})
        EXPECT_THROW(client.changeDir(dir), jrx::Error) << dir.toStdString();
}

TEST(FtpClient, AServerThatNeverAnswersFailsWithinTheTimeout)
{
    // Listening but silent: the system accepts the connection, nobody greets.
    LoopbackListener silent;
    FtpSettings settings; // the transfer timeout keeps its default of a minute
    settings.connectTimeout = std::chrono::seconds(1);
    FtpClient client(settings);
    QElapsedTimer elapsed;
    elapsed.start();
    const QString message = messageOf([&] { client.connect("127.0.0.1", silent.port(), "u", "p"); });
    EXPECT_LT(elapsed.elapsed(), 30000) << "the timeout did not end the wait";
    EXPECT_TRUE(message.contains("did not answer in time")) << message.toStdString();
    EXPECT_TRUE(message.contains(QString::number(silent.port()))) << message.toStdString();
}

TEST(FtpClient, AServerThatIsNotSetIsAClearError)
{
    FtpClient client;
    EXPECT_TRUE(messageOf([&] { client.connect("", 0, "", ""); }).contains("No FTP server is set"));
    EXPECT_TRUE(messageOf([&] { client.connect("127.0.0.1", 0, "u", "p"); }).contains("port"));
    EXPECT_TRUE(messageOf([&] { client.connect("no such host", 21, "u", "p"); }).contains("no such host"));
    EXPECT_FALSE(client.connected());
    EXPECT_THROW(client.put("/etc/hostname", "X"), jrx::Error);
}

namespace {

// A server that offers no TLS, takes any login and knows every folder, but
// leaves the request for a data connection unanswered.
QMap<QByteArray, QByteArray> plainServerThatHangsOnTransfers()
{
    return {{"AUTH", "500 AUTH not understood"},
            {"USER", "331 Password required"},
            {"PASS", "230 Logged in"},
            {"PWD", "257 \"/\" is the current directory"},
            {"CWD", "250 Folder changed"},
            {"TYPE", "200 Type set"},
            {"QUIT", "221 Goodbye"}};
}

} // namespace

TEST(FtpClient, TlsModesDecideWhatHappensWithAServerWithoutTls)
{
    ScriptedFtpServer server(plainServerThatHangsOnTransfers());

    FtpClient automatic(settingsWith(TlsMode::Auto));
    automatic.connect("127.0.0.1", server.port(), "user", "password");
    automatic.changeDir("SO");
    EXPECT_TRUE(automatic.connected());
    automatic.disconnect();

    FtpClient required(settingsWith(TlsMode::Require));
    const QString message = messageOf([&] { required.connect("127.0.0.1", server.port(), "user", "password"); });
    EXPECT_TRUE(message.contains("does not offer TLS")) << message.toStdString();
    EXPECT_FALSE(required.connected());
}

// The warnings of the network log while it lives.
class NetWarnings {
public:
    NetWarnings() : m_previous(qInstallMessageHandler(capture)) { seen().clear(); }
    ~NetWarnings() { qInstallMessageHandler(m_previous); }
    QStringList lines() const { return seen(); }

private:
    static QStringList& seen()
    {
        static QStringList lines;
        return lines;
    }
    static void capture(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (type == QtWarningMsg && context.category && qstrcmp(context.category, "jrx.net") == 0)
            seen() << message;
    }
    QtMessageHandler m_previous;
};

TEST(FtpClient, EveryLoginWithoutTlsIsLoggedAsCredentialsSentInClear)
{
    ScriptedFtpServer plain(plainServerThatHangsOnTransfers());
    const QString fixturePort = serviceEnv("JRX_FTP_PORT");
    const struct {
        const char* how;
        TlsMode tls;
        int port;
        QString user;
        QString password;
        QString reason; // empty: TLS was used, nothing to warn about
    } cases[] = {
        {"auto, server without TLS", TlsMode::Auto, plain.port(), "user", "s3cret-pw", "the server does not offer TLS"},
        {"off, server with TLS", TlsMode::Never, fixturePort.toInt(), serviceEnv("JRX_FTP_USER"),
         serviceEnv("JRX_FTP_PASSWORD"), "TLS is off in the settings"},
        {"auto, server with TLS",
         TlsMode::Auto,
         fixturePort.toInt(),
         serviceEnv("JRX_FTP_USER"),
         serviceEnv("JRX_FTP_PASSWORD"),
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        const NetWarnings warnings;
        FtpClient client(settingsWith(c.tls, fixtureCertificate()));
        for (int login = 0; login < 2; ++login)
            client.connect("127.0.0.1", c.port, c.user, c.password);
        const QStringList lines = warnings.lines();
        if (c.reason.isEmpty()) {
            EXPECT_TRUE(lines.isEmpty()) << lines.join(" | ").toStdString();
            continue;
        }
        const QString expected = QStringLiteral(
                                     "FTP server 127.0.0.1 port %1: the user name and password of %2 were "
                                     "sent unencrypted (%3)")
                                     .arg(c.port)
                                     .arg(c.user, c.reason);
        EXPECT_EQ(lines, (QStringList{expected, expected}));
        EXPECT_FALSE(lines.join(' ').contains(c.password));
    }
}

TEST(FtpClient, ATransferTheServerLeavesUnansweredFailsWithinTheTimeout)
{
    ScriptedFtpServer server(plainServerThatHangsOnTransfers());
    FtpSettings settings = settingsWith(TlsMode::Never);
    settings.transferTimeout = std::chrono::seconds(1);
    FtpClient client(settings);
    client.connect("127.0.0.1", server.port(), "user", "password");
    QElapsedTimer elapsed;
    elapsed.start();
    const QString message = messageOf([&] { client.put(writeLocal("hang.pdf", "%PDF"), "HANG.PDF"); });
    EXPECT_LT(elapsed.elapsed(), 30000) << "the timeout did not end the wait";
    EXPECT_TRUE(message.contains("upload of HANG.PDF")) << message.toStdString();
    EXPECT_TRUE(message.contains("did not answer in time")) << message.toStdString();
}

// The test server stores names holding "TRUNCATE" cut to half while still
// answering 226, and answers SIZE for names holding "SIZE-nnn" with reply nnn.
TEST(FtpClient, AnUploadIsDoneOnlyOnceTheServerHoldsTheWholeFile)
{
    const QByteArray bytes = randomBytes(300000);
    const QString local = writeLocal("whole.pdf", bytes);
    const struct {
        const char* how;
        const char* marker;
        bool done;
        const char* toldOrLogged; // in the error when not done, in the warning when done; empty: no warning
    } cases[] = {
        {"stored whole", "", true, ""},
        {"stored cut short", ".TRUNCATE", false, "the server holds 150000 of the 300000 bytes sent"},
        {"no SIZE command (502)", ".SIZE-502", true, "has no SIZE command (502 SIZE refused for this file.)"},
        {"no SIZE command (500)", ".SIZE-500", true, "has no SIZE command (500 SIZE refused for this file.)"},
        {"SIZE refused for the file", ".SIZE-451", false,
         "the server did not tell the size of the file it stored (451 SIZE refused for this file.)"},
    };
    for (const TlsMode tls : {TlsMode::Never, TlsMode::Require}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.how) + (tls == TlsMode::Require ? ", TLS" : ", plain"));
            const QString name = uniqueName(QString::fromLatin1(c.marker) + ".PDF");
            const NetWarnings warnings;
            FtpClient client(settingsWith(tls, fixtureCertificate()));
            connectToFixture(client);
            client.changeDir("SO");
            QString told;
            StandardOutput output;
            try {
                client.put(local, name);
            } catch (const jrx::Error& error) {
                told = error.message();
            }
            EXPECT_EQ(QString::fromUtf8(output.written()), QString());
            QStringList logged;
            for (const QString& line : warnings.lines())
                if (line.contains(name))
                    logged << line;
            const QString expected = QString::fromUtf8(c.toldOrLogged);
            if (c.done) {
                EXPECT_TRUE(told.isEmpty()) << told.toStdString();
                EXPECT_EQ(remoteFile("SO/" + name), bytes);
                if (expected.isEmpty()) {
                    EXPECT_TRUE(logged.isEmpty()) << logged.join(" | ").toStdString();
                } else {
                    EXPECT_TRUE(logged.size() == 1 && logged[0].contains(expected) && logged[0].contains("300000"))
                        << logged.join(" | ").toStdString();
                }
                continue;
            }
            EXPECT_TRUE(told.contains("upload of " + name + " failed: " + expected)) << told.toStdString();
            if (QString(c.marker) == ".TRUNCATE") {
                EXPECT_EQ(remoteFile("SO/" + name), bytes.left(150000)) << "the server really cut it";
            }
            EXPECT_TRUE(client.connected()) << "the session stays usable for the next upload";
            const QString next = uniqueName(".PDF");
            client.put(local, next);
            EXPECT_EQ(remoteFile("SO/" + next), bytes);
        }
    }
}

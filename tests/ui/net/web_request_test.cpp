#include "ui/net/web_request.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>

using jrx::net::WebRequest;
using jrx::test::serviceEnv;

namespace {

QString recorderAddress()
{
    return "http://" + serviceEnv("JRX_HTTP_HOST") + ":" + serviceEnv("JRX_HTTP_PORT");
}

QStringList recordedTargets()
{
    QFile log(serviceEnv("JRX_HTTP_LOG"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(log.readAll()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

TEST(WebRequest, SendsTheEncodedQueryExactlyAsGiven)
{
    const QByteArray remark = QUrl::toPercentEncoding("ทดสอบ a&b=c +100% ~x");
    const QString docNo = "SO-" + QString::number(QDateTime::currentMSecsSinceEpoch());
    const QString target = "/sendmail/send_email.php?type=so&docno=" + docNo +
        "&mailfrom=sales%40example.co.th&dbname=SHOP01&totalpages=2&remark=" + QString::fromLatin1(remark);
    WebRequest request;
    QSignalSpy complete(&request, &WebRequest::navigateComplete);
    QSignalSpy status(&request, &WebRequest::statusTextChange);
    QSignalSpy failed(&request, &WebRequest::navigateError);

    request.navigate(recorderAddress() + target, true);
    EXPECT_TRUE(request.busy());
    ASSERT_TRUE(complete.wait(20000));
    EXPECT_FALSE(request.busy());
    EXPECT_EQ(complete.first().first().toString(), recorderAddress() + target);
    EXPECT_TRUE(failed.isEmpty());
    ASSERT_FALSE(status.isEmpty());
    EXPECT_EQ(status.last().first().toString(), "Done");

    QStringList mine;
    for (const QString& line : recordedTargets())
        if (line.contains(docNo))
            mine << line;
    ASSERT_EQ(mine.size(), 1);
    EXPECT_EQ(mine.first(), target);
    EXPECT_EQ(QByteArray::fromPercentEncoding(mine.first().section("remark=", 1).toLatin1()),
              QByteArray("ทดสอบ a&b=c +100% ~x"));
}

TEST(WebRequest, StopAbandonsARequestStillLoading)
{
    // A server that takes the request and never answers.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket*> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] { held << silent.nextPendingConnection(); });

    WebRequest request;
    QSignalSpy complete(&request, &WebRequest::navigateComplete);
    QSignalSpy failed(&request, &WebRequest::navigateError);
    request.navigate(QString("http://127.0.0.1:%1/slow?x=1").arg(silent.serverPort()), true);
    QSignalSpy connected(&silent, &QTcpServer::newConnection);
    ASSERT_TRUE(connected.wait(20000));
    EXPECT_TRUE(request.busy());

    request.stop();
    EXPECT_FALSE(request.busy());
    QTest::qWait(300);
    EXPECT_TRUE(complete.isEmpty());
    EXPECT_TRUE(failed.isEmpty());
}

TEST(WebRequest, FailuresArriveAsNavigateErrorLater)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 unusedPort = closed.serverPort();
    closed.close();

    const QString addresses[] = {
        QString("http://127.0.0.1:%1/sendmail/send_email.php?type=so").arg(unusedPort), // nobody listens
        "http:///sendmail/send_email.php?type=so", // no mail host configured
    };
    for (const QString& address : addresses) {
        WebRequest request;
        QSignalSpy failed(&request, &WebRequest::navigateError);
        QSignalSpy complete(&request, &WebRequest::navigateComplete);
        request.navigate(address, true);
        EXPECT_TRUE(failed.isEmpty()) << "reported inside navigate: " << address.toStdString();
        ASSERT_TRUE(failed.wait(20000)) << address.toStdString();
        EXPECT_EQ(failed.first().at(0).toString(), address);
        EXPECT_EQ(failed.first().at(1).toInt(), 0);
        EXPECT_TRUE(complete.isEmpty());
        EXPECT_FALSE(request.busy());
    }
}

TEST(WebRequest, AnErrorStatusIsReportedWithItsCode)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            socket->readAll();
            socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
        });
    });

    WebRequest request;
    QSignalSpy failed(&request, &WebRequest::navigateError);
    QSignalSpy complete(&request, &WebRequest::navigateComplete);
    const QString address = QString("http://127.0.0.1:%1/sendmail/send_email.php").arg(server.serverPort());
    request.navigate(address, false);
    ASSERT_TRUE(failed.wait(20000));
    EXPECT_EQ(failed.first().at(0).toString(), address);
    EXPECT_EQ(failed.first().at(1).toInt(), 404);
    EXPECT_TRUE(complete.isEmpty());
}

#include "ui/net/web_request.h"

#include "scripted_http_server.h"
#include "support/loopback_listener.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

using jrx::net::WebRequest;
using jrx::test::LoopbackListener;
using jrx::test::ScopedEnv;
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

// The recorded targets that hold `mark`.
QStringList recordedTargetsWith(const QString& mark)
{
    QStringList found;
    for (const QString& line : recordedTargets())
        if (line.contains(mark))
            found << line;
    return found;
}

// A mark of its own for each request, so the recorder's log tells it apart.
QString uniqueDocNo()
{
    static int count = 0;
    return "SO-" + QString::number(QDateTime::currentMSecsSinceEpoch()) + "-" + QString::number(++count);
}

} // namespace

TEST(WebRequest, SendsTheEncodedQueryExactlyAsGiven)
{
    const QByteArray remark = QUrl::toPercentEncoding("ทดสอบ a&b=c +100% ~x");
    const QString docNo = uniqueDocNo();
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

    const QStringList mine = recordedTargetsWith(docNo);
    ASSERT_EQ(mine.size(), 1);
    EXPECT_EQ(mine.first(), target);
    EXPECT_EQ(QByteArray::fromPercentEncoding(mine.first().section("remark=", 1).toLatin1()),
              QByteArray("ทดสอบ a&b=c +100% ~x"));
}

TEST(WebRequest, StopAbandonsARequestStillLoading)
{
    // A server that takes the request and never answers.
    LoopbackListener silent;

    WebRequest request;
    QSignalSpy complete(&request, &WebRequest::navigateComplete);
    QSignalSpy failed(&request, &WebRequest::navigateError);
    request.navigate(QString("http://127.0.0.1:%1/slow?x=1").arg(silent.port()), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return silent.connectionWaiting(); }, 20000));
    EXPECT_TRUE(request.busy());

    request.stop();
    EXPECT_FALSE(request.busy());
    QTest::qWait(300);
    EXPECT_TRUE(complete.isEmpty());
    EXPECT_TRUE(failed.isEmpty());
}

TEST(WebRequest, FailuresArriveAsNavigateErrorLater)
{
    const quint16 unusedPort = LoopbackListener().port(); // closed again at once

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

TEST(WebRequest, AnErrorStatusIsReportedWithItsCodeAndReason)
{
    ScriptedHttpServer server("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");

    WebRequest request;
    QSignalSpy failed(&request, &WebRequest::navigateError);
    QSignalSpy complete(&request, &WebRequest::navigateComplete);
    const QString address = QString("http://127.0.0.1:%1/sendmail/send_email.php").arg(server.port());
    request.navigate(address, false);
    ASSERT_TRUE(failed.wait(20000));
    EXPECT_EQ(failed.first().at(0).toString(), address);
    EXPECT_EQ(failed.first().at(1).toInt(), 404);
    EXPECT_EQ(failed.first().at(2).toString(), "the server answered 404 Not Found");
    EXPECT_TRUE(complete.isEmpty());
}

// With noCache the request says so to every cache on the way; the request
// line is the address's path and query as given, either way.
TEST(WebRequest, NoCacheAsksEveryCacheOnTheWayForAFreshAnswer)
{
    ScriptedHttpServer server("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nOK");
    const QString target = "/sendmail/send_email.php?type=so&docno=SO%2F1&remark=a%26b";
    for (const bool noCache : {true, false}) {
        SCOPED_TRACE(noCache ? "noCache" : "cache allowed");
        WebRequest request;
        QSignalSpy complete(&request, &WebRequest::navigateComplete);
        request.navigate(QString("http://127.0.0.1:%1").arg(server.port()) + target, noCache);
        ASSERT_TRUE(complete.wait(20000));
        const QStringList lines = QString::fromLatin1(server.requests().last()).split("\r\n");
        EXPECT_EQ(lines.first(), "GET " + target + " HTTP/1.1");
        EXPECT_EQ(lines.contains("Cache-Control: no-cache"), noCache);
        EXPECT_EQ(lines.contains("Pragma: no-cache"), noCache);
    }
}

TEST(WebRequest, FollowsARedirectAndCompletesWithTheAddressAsGiven)
{
    const QString docNo = uniqueDocNo();
    const QByteArray moved = "/sendmail/send_email.php?type=so&docno=" + docNo.toLatin1();
    ScriptedHttpServer server("HTTP/1.1 302 Found\r\nLocation: " + recorderAddress().toLatin1() + moved +
                              "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");

    WebRequest request;
    QSignalSpy complete(&request, &WebRequest::navigateComplete);
    QSignalSpy failed(&request, &WebRequest::navigateError);
    const QString address = QString("http://127.0.0.1:%1/old/send_email.php?docno=%2").arg(server.port()).arg(docNo);
    request.navigate(address, true);
    ASSERT_TRUE(complete.wait(20000));
    EXPECT_EQ(complete.first().first().toString(), address);
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_EQ(recordedTargetsWith(docNo), QStringList{QString::fromLatin1(moved)});
}

// A proxy the environment names carries requests to other machines; one to
// this machine goes straight to it.
TEST(WebRequest, UsesTheEnvironmentsProxyForAnyServerButThisMachine)
{
    ScriptedHttpServer proxy("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nOK");
    const ScopedEnv proxyVariable("http_proxy", "http://127.0.0.1:" + QByteArray::number(proxy.port()));
    const ScopedEnv noProxy("no_proxy", QByteArray());
    const ScopedEnv noProxyUpper("NO_PROXY", QByteArray());

    const QString elsewhere = "http://mail.example.invalid/sendmail/send_email.php?type=so&docno=" + uniqueDocNo();
    const QString docNo = uniqueDocNo();
    const QString here = recorderAddress() + "/sendmail/send_email.php?type=so&docno=" + docNo;
    for (const QString& address : {elsewhere, here}) {
        WebRequest request;
        QSignalSpy complete(&request, &WebRequest::navigateComplete);
        request.navigate(address, true);
        ASSERT_TRUE(complete.wait(20000)) << address.toStdString();
    }
    const QList<QByteArray> carried = proxy.requests();
    ASSERT_EQ(carried.size(), 1);
    EXPECT_TRUE(carried.first().startsWith("GET " + elsewhere.toLatin1() + " HTTP/1.1\r\n"))
        << carried.first().toStdString();
    EXPECT_EQ(recordedTargetsWith(docNo).size(), 1);
}

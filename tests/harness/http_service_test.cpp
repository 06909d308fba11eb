/*
 * Sends one GET through libcurl and reads the recorder's log file to see that the target arrived
 * exactly as sent, still percent-encoded.
 */
#include "support/test_env.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <QFile>

namespace {
// Claims every byte, so curl neither prints the body to standard output nor aborts.
size_t discard(char*, size_t size, size_t count, void*)
{
    return size * count;
}

// One target per line, the latest at the end. A log that cannot be opened gives an empty list,
// which the caller must check before taking last().
QStringList recordedTargets()
{
    QFile log(jrx::test::serviceEnv("JRX_HTTP_LOG"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(log.readAll()).split('\n', Qt::SkipEmptyParts);
}
} // namespace

TEST(HttpRecorder, RecordsTheExactTargetOfAGet)
{
    // Thai text, "&" and "=" percent-encoded inside one value, as a client must send them.
    const QByteArray target =
        "/sendmail/send_email.php?type=SO&remark=" + QByteArray("ทดสอบ a&b=c").toPercentEncoding() + "&docno=SO6401001";
    const QByteArray url = "http://" + jrx::test::serviceEnv("JRX_HTTP_HOST").toUtf8() + ":" +
        jrx::test::serviceEnv("JRX_HTTP_PORT").toUtf8() + target;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
    ASSERT_EQ(curl_easy_perform(curl), CURLE_OK);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    EXPECT_EQ(status, 200);

    const QStringList targets = recordedTargets();
    ASSERT_FALSE(targets.isEmpty());
    EXPECT_EQ(targets.last(), QString::fromLatin1(target));
    // The value's own "&" travels as %26, so cutting at the next plain "&" stops before docno and
    // not inside "a&b=c".
    EXPECT_EQ(QByteArray::fromPercentEncoding(targets.last().section("remark=", 1).section('&', 0, 0).toLatin1()),
              QByteArray("ทดสอบ a&b=c"));
}

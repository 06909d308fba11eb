/*
 * Checks the FTP service through libcurl alone. A file of random bytes goes up from memory, comes
 * back into memory, and is then compared with the copy in the server's own folder; a second test
 * expects a wrong password to be refused. Address and account come from the service environment,
 * so the service must be running first.
 */
#include "support/test_env.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>

namespace {

// Only points at the data, so the array must outlive the transfer; offset counts the bytes already
// handed over.
struct Upload {
    const QByteArray* data;
    qsizetype offset = 0;
};

// Hands over what fits or what is left, whichever is less. With a 65536-byte buffer, 200000 bytes
// go as three full chunks and one of 3392; the next call returns 0, which curl takes as the end.
size_t readChunk(char* buffer, size_t size, size_t count, void* user)
{
    auto* up = static_cast<Upload*>(user);
    const qsizetype n = qMin<qsizetype>(qsizetype(size * count), up->data->size() - up->offset);
    memcpy(buffer, up->data->constData() + up->offset, size_t(n));
    up->offset += n;
    return size_t(n);
}

size_t writeChunk(char* buffer, size_t size, size_t count, void* user)
{
    // Appends, since curl delivers a file in several pieces. Returning less than was offered would
    // make curl abort the transfer.
    static_cast<QByteArray*>(user)->append(buffer, qsizetype(size * count));
    return size * count;
}

QByteArray ftpUrl(const char* remote)
{
    return QStringLiteral("ftp://%1:%2/SO/%3")
        .arg(jrx::test::serviceEnv("JRX_FTP_HOST"), jrx::test::serviceEnv("JRX_FTP_PORT"), remote)
        .toUtf8();
}

void login(CURL* curl)
{
    // curl copies string options, so the temporary byte arrays may go as soon as each call
    // returns.
    curl_easy_setopt(curl, CURLOPT_USERNAME, jrx::test::serviceEnv("JRX_FTP_USER").toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, jrx::test::serviceEnv("JRX_FTP_PASSWORD").toUtf8().constData());
}

} // namespace

TEST(FtpService, StoresAFileAndGivesItBackByteIdentical)
{
    QByteArray payload(200000, Qt::Uninitialized);
    // Random bytes bring in zeros and line-end characters, which a text-mode transfer or string
    // handling would alter.
    for (auto& byte : payload)
        byte = char(QRandomGenerator::global()->bounded(256));

    CURL* curl = curl_easy_init();
    Upload up{&payload};
    login(curl);
    curl_easy_setopt(curl, CURLOPT_URL, ftpUrl("HARNESS.BIN").constData());
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readChunk);
    curl_easy_setopt(curl, CURLOPT_READDATA, &up);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(payload.size()));
    ASSERT_EQ(curl_easy_perform(curl), CURLE_OK);

    QByteArray back;
    // Clears the upload mode and the pointer to up, but the account too, hence the second login.
    curl_easy_reset(curl);
    login(curl);
    curl_easy_setopt(curl, CURLOPT_URL, ftpUrl("HARNESS.BIN").constData());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeChunk);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &back);
    ASSERT_EQ(curl_easy_perform(curl), CURLE_OK);
    curl_easy_cleanup(curl);
    EXPECT_EQ(back, payload);

    // Looks past the protocol: a change made on upload and undone on download would escape the
    // comparison above.
    QFile onDisk(jrx::test::serviceEnv("JRX_FTP_ROOT") + "/SO/HARNESS.BIN");
    ASSERT_TRUE(onDisk.open(QIODevice::ReadOnly));
    EXPECT_EQ(onDisk.readAll(), payload);
}

TEST(FtpService, RefusesAWrongPassword)
{
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, ftpUrl("").constData());
    curl_easy_setopt(curl, CURLOPT_USERNAME, "jrxftp");
    curl_easy_setopt(curl, CURLOPT_PASSWORD, "wrong");
    curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, 1L);
    EXPECT_EQ(curl_easy_perform(curl), CURLE_LOGIN_DENIED);
    curl_easy_cleanup(curl);
}

#include "ui/net/ftp_client.h"

#include "services/base/error.h"
#include "services/base/logging.h"
#include "ui/net/curl_transfer.h"

#include <QFile>
#include <QUrl>
#include <utility>

namespace jrx::net {

namespace {

long curlTlsLevel(TlsMode mode)
{
    switch (mode) {
    case TlsMode::Auto:
        return CURLUSESSL_TRY;
    case TlsMode::Require:
        return CURLUSESSL_ALL;
    case TlsMode::Never:
        return CURLUSESSL_NONE;
    }
    return CURLUSESSL_TRY;
}

// A name the server is to take as one folder or file name, nothing more.
void requirePlainName(const QString& name, const QString& kind)
{
    const bool special = name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..");
    bool control = false;
    for (QChar c : name)
        control = control || c.unicode() < 0x20 || c.unicode() == 0x7f;
    if (special || control || name.contains('/'))
        throw Error(QStringLiteral("\"%1\" cannot be used as an FTP %2 name").arg(name, kind));
}

// The words for what went wrong that libcurl's own texts would not say as
// well to the user; empty for the others.
QString reasonOf(CURLcode code)
{
    switch (code) {
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("the server refused the user name or password");
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("the server did not answer in time");
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("the server cannot be reached");
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("the server's name is not known");
    case CURLE_USE_SSL_FAILED:
        return QStringLiteral("the server does not offer TLS, which the settings require");
    case CURLE_PEER_FAILED_VERIFICATION:
        return QStringLiteral("the server's TLS certificate is not trusted");
    case CURLE_REMOTE_ACCESS_DENIED:
        return QStringLiteral("the server refused it");
    case CURLE_UPLOAD_FAILED:
        return QStringLiteral("the server did not take the file");
    case CURLE_REMOTE_FILE_NOT_FOUND:
        return QStringLiteral("the server does not hold the file");
    default:
        return {};
    }
}

// What the server's replies tell that libcurl keeps to itself: whether it
// took AUTH TLS ("234 ..."), from when on the control connection, and so the
// login, is encrypted; and its reply to SIZE when that gave no size. Of the
// lines sent only the command's verb is looked at, never the rest (the
// password is one of them).
struct ReplyWatch {
    bool tlsAccepted = false;
    bool sizeSent = false;
    QByteArray sizeReply;
};

int watchReplies(CURL*, curl_infotype type, char* data, size_t size, void* replies)
{
    ReplyWatch& watch = *static_cast<ReplyWatch*>(replies);
    const QByteArrayView line(data, qsizetype(size));
    if (type == CURLINFO_HEADER_OUT) {
        watch.sizeSent = line.startsWith("SIZE ");
    } else if (type == CURLINFO_HEADER_IN) {
        if (line.startsWith("234 "))
            watch.tlsAccepted = true;
        if (std::exchange(watch.sizeSent, false))
            watch.sizeReply = line.trimmed().toByteArray();
    }
    return 0;
}

// Replies that say the server has no SIZE command at all, rather than that
// it could not tell this file's size.
bool knowsNoSizeCommand(const QByteArray& reply)
{
    return reply.startsWith("500") || reply.startsWith("502");
}

size_t readFromFile(char* buffer, size_t size, size_t count, void* file)
{
    const qint64 read = static_cast<QFile*>(file)->read(buffer, qint64(size * count));
    return read < 0 ? CURL_READFUNC_ABORT : size_t(read);
}

} // namespace

// The transfer keeps the connection between operations, and so the login.
struct FtpClient::Session {
    CurlTransfer transfer;
    ReplyWatch replies;
};

FtpClient::FtpClient(FtpSettings settings) : m_settings(std::move(settings))
{
}

FtpClient::~FtpClient() = default;

bool FtpClient::connected() const
{
    return m_session != nullptr;
}

void FtpClient::disconnect()
{
    if (m_session)
        qCInfo(lcNet).noquote() << "FTP session with" << m_host << "ended";
    m_session.reset();
    m_dir.clear();
}

void FtpClient::connect(const QString& host, int port, const QString& user, const QString& password)
{
    disconnect();
    m_host = host.trimmed();
    m_port = port;
    if (m_host.isEmpty())
        throw Error(QStringLiteral("No FTP server is set"));
    if (port < 1 || port > 65535)
        throw Error(QStringLiteral("FTP server %1: %2 is no port number").arg(m_host).arg(port));

    const QByteArray loginFolder = urlOf({}, {});

    auto session = std::make_unique<Session>();
    TransferRules rules;
    rules.connectTimeout = m_settings.connectTimeout;
    rules.stallTimeout = m_settings.transferTimeout;
    rules.caFile = m_settings.caFile;
    session->transfer.apply(rules, m_host);
    CURL* curl = session->transfer.handle();
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(curl, CURLOPT_IPRESOLVE, long(CURL_IPRESOLVE_V4));
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_USE_SSL, curlTlsLevel(m_settings.tls));
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, watchReplies);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &session->replies);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L); // only to reach watchReplies; nothing is printed
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(m_settings.transferTimeout.count()));
    m_session = std::move(session);

    // Logging in without a transfer: the session then stays open for the
    // folder change and the uploads that follow.
    curl_easy_setopt(curl, CURLOPT_URL, loginFolder.constData());
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    try {
        run(QStringLiteral("login as %1").arg(user));
    } catch (...) {
        m_session.reset();
        throw;
    }
    qCInfo(lcNet).noquote() << "FTP session with" << m_host << "port" << m_port << "as" << user;
    if (!m_session->replies.tlsAccepted)
        qCWarning(lcNet).noquote() << QStringLiteral(
                                          "FTP server %1 port %2: the user name and password of %3 were sent "
                                          "unencrypted (%4)")
                                          .arg(m_host)
                                          .arg(m_port)
                                          .arg(user,
                                               m_settings.tls == TlsMode::Never
                                                   ? QStringLiteral("TLS is off in the settings")
                                                   : QStringLiteral("the server does not offer TLS"));
}

void FtpClient::changeDir(const QString& dir)
{
    if (!m_session)
        throw Error(QStringLiteral("Not connected to an FTP server"));
    QStringList target = m_dir;
    for (const QString& name : dir.split('/', Qt::SkipEmptyParts)) {
        requirePlainName(name, QStringLiteral("folder"));
        target << name;
    }
    CURL* curl = m_session->transfer.handle();
    curl_easy_setopt(curl, CURLOPT_URL, urlOf(target, {}).constData());
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    run(QStringLiteral("change to folder %1").arg(target.join('/')));
    m_dir = target;
}

void FtpClient::put(const QString& localPath, const QString& remoteName)
{
    if (!m_session)
        throw Error(QStringLiteral("Not connected to an FTP server"));
    requirePlainName(remoteName, QStringLiteral("file"));
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read %1 for the upload: %2").arg(localPath, file.errorString()));

    CURL* curl = m_session->transfer.handle();
    curl_easy_setopt(curl, CURLOPT_URL, urlOf(m_dir, remoteName).constData());
    curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readFromFile);
    curl_easy_setopt(curl, CURLOPT_READDATA, &file);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
    const QString action = QStringLiteral("upload of %1").arg(remoteName);
    try {
        run(action);
    } catch (...) {
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 0L);
        throw;
    }
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 0L);
    requireStoredWhole(remoteName, file.size());
    qCInfo(lcNet).noquote() << "FTP upload of" << localPath << "as" << (m_dir + QStringList{remoteName}).join('/')
                            << file.size() << "bytes";
}

// A server may answer 226 for a file it did not store whole (one that lost
// the data connection's tail still says "complete"), so the stored size is
// asked for on the same connection before the upload counts as done.
void FtpClient::requireStoredWhole(const QString& remoteName, qint64 sent)
{
    CURL* curl = m_session->transfer.handle();
    const QString action = QStringLiteral("upload of %1").arg(remoteName);
    curl_easy_setopt(curl, CURLOPT_URL, urlOf(m_dir, remoteName).constData());
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L); // SIZE, no transfer
    m_session->replies.sizeReply.clear();
    run(action);
    curl_off_t stored = -1;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &stored);
    if (stored == sent)
        return;
    if (stored >= 0)
        fail(action, QStringLiteral("the server holds %1 of the %2 bytes sent").arg(stored).arg(sent));
    const QString reply = QString::fromUtf8(m_session->replies.sizeReply);
    if (!knowsNoSizeCommand(m_session->replies.sizeReply))
        fail(action,
             QStringLiteral("the server did not tell the size of the file it stored (%1)")
                 .arg(reply.isEmpty() ? QStringLiteral("no reply to SIZE") : reply));
    qCWarning(lcNet).noquote() << QStringLiteral(
                                      "FTP server %1 port %2 has no SIZE command (%3): the upload of %4, %5 bytes, "
                                      "is taken as stored whole on its word")
                                      .arg(m_host)
                                      .arg(m_port)
                                      .arg(reply, remoteName)
                                      .arg(sent);
}

QByteArray FtpClient::urlOf(const QStringList& dir, const QString& fileName) const
{
    QByteArray path = "/";
    for (const QString& name : dir)
        path += QUrl::toPercentEncoding(name) + '/';
    path += QUrl::toPercentEncoding(fileName);
    QUrl url;
    url.setScheme(QStringLiteral("ftp"));
    url.setHost(m_host);
    url.setPort(m_port);
    if (!url.isValid())
        throw Error(QStringLiteral("FTP server %1: the name is no valid host name").arg(m_host));
    return url.toEncoded() + path;
}

void FtpClient::run(const QString& action)
{
    const CURLcode code = m_session->transfer.perform();
    if (code != CURLE_OK)
        fail(action, m_session->transfer.failureText(code, reasonOf(code)));
}

void FtpClient::fail(const QString& action, const QString& reason) const
{
    const QString message =
        QStringLiteral("FTP server %1 port %2: %3 failed: %4").arg(m_host).arg(m_port).arg(action, reason);
    qCWarning(lcNet).noquote() << message;
    throw Error(message);
}

} // namespace jrx::net

#include "ui/net/web_request.h"

#include "services/base/error.h"
#include "services/base/logging.h"
#include "ui/net/curl_transfer.h"

#include <QByteArrayView>
#include <QMetaObject>
#include <QUrl>
#include <cerrno>

namespace jrx::net {

namespace {

constexpr long kMostRedirects = 50;

// Keeps the status line of the last answer ("HTTP/1.1 404 Not Found"): a
// redirect followed brings one answer per address.
size_t keepStatusLine(char* data, size_t size, size_t count, void* statusLine)
{
    const QByteArrayView line(data, qsizetype(size * count));
    if (line.startsWith("HTTP/"))
        *static_cast<QByteArray*>(statusLine) = line.trimmed().toByteArray();
    return size * count;
}

struct HeaderListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

} // namespace

// The request's libcurl transfer, and what it learns of the answer. The
// transfer goes first, before the headers and the status line it points to.
struct WebRequest::Transfer {
    std::unique_ptr<curl_slist, HeaderListFree> noCacheHeaders;
    QByteArray statusLine;
    CurlTransfer curl;

    Transfer();

    void prepare(const QUrl& address, bool noCache, std::chrono::milliseconds timeout);
    int statusCode() const;
    QString failureOf(CURLcode code, const QUrl& address, std::chrono::milliseconds timeout) const;
};

WebRequest::Transfer::Transfer()
{
    curl_slist* headers = nullptr;
    for (const char* header : {"Cache-Control: no-cache", "Pragma: no-cache"}) {
        curl_slist* longer = curl_slist_append(headers, header);
        if (!longer) {
            curl_slist_free_all(headers);
            throw Error(QStringLiteral("No web request could be made (out of memory)"));
        }
        headers = longer;
    }
    noCacheHeaders.reset(headers);
    CURL* handle = curl.handle();
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMostRedirects);
    // Servers in front of a mail endpoint may refuse a request that names no agent.
    curl_easy_setopt(handle, CURLOPT_USERAGENT, "Mozilla/5.0");
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, keepStatusLine);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &statusLine);
}

void WebRequest::Transfer::prepare(const QUrl& address, bool noCache, std::chrono::milliseconds timeout)
{
    TransferRules rules;
    rules.connectTimeout = timeout;
    rules.stallTimeout = timeout;
    rules.proxyFromEnvironment = true;
    curl.apply(rules, address.host());
    CURL* handle = curl.handle();
    curl_easy_setopt(handle, CURLOPT_URL, address.toEncoded().constData());
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR,
                     address.scheme() == QLatin1String("https") ? "https" : "http,https");
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, noCache ? noCacheHeaders.get() : nullptr);
    statusLine.clear();
}

int WebRequest::Transfer::statusCode() const
{
    long status = 0;
    curl_easy_getinfo(curl.handle(), CURLINFO_RESPONSE_CODE, &status);
    return int(status);
}

// Empty when the server answered with success or a redirect it was left at.
QString WebRequest::Transfer::failureOf(CURLcode code, const QUrl& address, std::chrono::milliseconds timeout) const
{
    long osError = 0;
    switch (code) {
    case CURLE_OK:
        if (statusCode() < 400)
            return {};
        return QStringLiteral("the server answered %1 %2")
            .arg(statusCode())
            .arg(QString::fromLatin1(statusLine.split(' ').mid(2).join(' ')))
            .trimmed();
    case CURLE_OPERATION_TIMEDOUT:
        if (timeout.count() > 0)
            return QStringLiteral("no answer within %1 s").arg(double(timeout.count()) / 1000.0);
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("Host %1 not found").arg(address.host());
    case CURLE_COULDNT_CONNECT:
        curl_easy_getinfo(curl.handle(), CURLINFO_OS_ERRNO, &osError);
        if (osError == ECONNREFUSED)
            return QStringLiteral("Connection refused");
        break;
    case CURLE_GOT_NOTHING: // closed without an answer
    case CURLE_RECV_ERROR: // reset
        return QStringLiteral("Connection closed");
    case CURLE_TOO_MANY_REDIRECTS:
        return QStringLiteral("Too many redirects");
    default:
        break;
    }
    return curl.failureText(code);
}

WebRequest::WebRequest(QObject* parent) : QObject(parent)
{
}

WebRequest::~WebRequest()
{
    stop();
}

bool WebRequest::busy() const
{
    return m_transfer && m_transfer->curl.running();
}

void WebRequest::setTimeout(std::chrono::milliseconds timeout)
{
    m_timeout = timeout;
}

void WebRequest::stop()
{
    ++m_navigation;
    if (!busy())
        return;
    m_transfer->curl.abandon();
    qCInfo(lcNet) << "web request abandoned";
}

void WebRequest::navigate(const QString& url, bool noCache)
{
    stop();
    // Strict parsing of the encoded form keeps every escape as the caller
    // wrote it, so a value holding "&", "=" or Thai reaches the server whole.
    const QUrl address = QUrl::fromEncoded(url.toUtf8(), QUrl::StrictMode);
    if (!address.isValid() || address.host().isEmpty()) {
        qCWarning(lcNet).noquote() << "web request to an address that cannot be read:" << url;
        failLater(url, QStringLiteral("The address cannot be read"));
        return;
    }
    try {
        if (!m_transfer)
            m_transfer = std::make_unique<Transfer>();
    } catch (const Error& error) {
        qCWarning(lcNet).noquote() << "web request not made:" << error.message();
        failLater(url, error.message());
        return;
    }

    m_transfer->prepare(address, noCache, m_timeout);
    qCInfo(lcNet).noquote() << "web request" << url;
    m_transfer->curl.start([this, url, address, timeout = m_timeout](CURLcode code) {
        finished(url, address.toEncoded().size(), m_transfer->statusCode(),
                 m_transfer->failureOf(code, address, timeout));
    });
    emit statusTextChange(QStringLiteral("Opening ") + url);
}

void WebRequest::failLater(const QString& url, const QString& reason)
{
    QMetaObject::invokeMethod(
        this,
        [this, url, reason, navigation = m_navigation] {
            if (navigation == m_navigation)
                emit navigateError(url, 0, reason);
        },
        Qt::QueuedConnection);
}

void WebRequest::finished(const QString& url, qsizetype requestLength, int statusCode, const QString& reason)
{
    if (!reason.isEmpty()) {
        // A long request may be more than the server takes in one line.
        qCWarning(lcNet).noquote() << "web request failed:" << reason << "(the request is" << requestLength
                                   << "bytes long):" << url;
        emit navigateError(url, statusCode >= 400 ? statusCode : 0, reason);
        return;
    }
    emit statusTextChange(QStringLiteral("Done"));
    emit navigateComplete(url);
}

} // namespace jrx::net

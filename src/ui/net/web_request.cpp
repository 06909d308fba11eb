#include "ui/net/web_request.h"

#include "services/base/logging.h"

#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace jrx::net {

WebRequest::WebRequest(QObject* parent) : QObject(parent), m_manager(new QNetworkAccessManager(this))
{
}

WebRequest::~WebRequest()
{
    stop();
}

bool WebRequest::busy() const
{
    return m_reply != nullptr;
}

void WebRequest::setTimeout(std::chrono::milliseconds timeout)
{
    m_timeout = timeout;
}

void WebRequest::stop()
{
    ++m_navigation;
    if (!m_reply)
        return;
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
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
        QMetaObject::invokeMethod(
            this,
            [this, url, navigation = m_navigation] {
                if (navigation == m_navigation)
                    emit navigateError(url, 0, QStringLiteral("The address cannot be read"));
            },
            Qt::QueuedConnection);
        return;
    }

    QNetworkRequest request(address);
    if (noCache)
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(int(m_timeout.count()));
    qCInfo(lcNet).noquote() << "web request" << url;
    m_reply = m_manager->get(request);
    connect(m_reply, &QNetworkReply::finished, this, [this, reply = m_reply.data(), url] { finished(reply, url); });
    emit statusTextChange(QStringLiteral("Opening ") + url);
}

QString WebRequest::failureReason(const QNetworkReply& reply, int status) const
{
    if (status >= 400) {
        const QString phrase = reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        return QStringLiteral("the server answered %1 %2").arg(status).arg(phrase).trimmed();
    }
    // Only the transfer timeout cancels a request: stop() disconnects first.
    if (reply.error() == QNetworkReply::OperationCanceledError)
        return QStringLiteral("no answer within %1 s").arg(double(m_timeout.count()) / 1000.0);
    return reply.errorString();
}

void WebRequest::finished(QNetworkReply* reply, const QString& url)
{
    if (reply != m_reply)
        return;
    m_reply = nullptr;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError) {
        const QString reason = failureReason(*reply, status);
        // A long request may be more than the server takes in one line.
        qCWarning(lcNet).noquote() << "web request failed:" << reason << "(the request is"
                                   << reply->request().url().toEncoded().size() << "bytes long):" << url;
        emit navigateError(url, status >= 400 ? status : 0, reason);
        return;
    }
    emit statusTextChange(QStringLiteral("Done"));
    emit navigateComplete(url);
}

} // namespace jrx::net

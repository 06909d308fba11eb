#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>

class QNetworkAccessManager;
class QNetworkReply;

namespace jrx::net {

// A page request that runs in the background: navigate() returns at once and
// the outcome arrives later as signals on the thread that owns the object
// (the user-interface thread). The page's content is not kept.
class WebRequest : public QObject {
    Q_OBJECT

public:
    explicit WebRequest(QObject* parent = nullptr);
    ~WebRequest() override; // abandons a request still loading

    // Requests `url`, an address whose query is already percent-encoded; it is
    // sent exactly as given, nothing re-encoded. With `noCache` the answer is
    // never taken from a cache. A request still loading is abandoned first.
    // An address that cannot be read ends in navigateError, also later.
    void navigate(const QString& url, bool noCache);

    // Abandons the request still loading, if any: no signal of it follows.
    void stop();

    // Whether a request is loading.
    bool busy() const;

    // The longest a later request may go without the server answering (or
    // sending more of its answer) before it fails with navigateError. Zero,
    // the default, sets no bound.
    void setTimeout(std::chrono::milliseconds timeout);

signals:
    // The page was loaded (the server answered with a success or redirect status).
    void navigateComplete(const QString& url);
    // What the request is doing, for a status line ("Opening <url>" from
    // within navigate(), "Done" before navigateComplete).
    void statusTextChange(const QString& text);
    // The request failed: statusCode is the HTTP status when the server
    // answered with an error (404, 500 ...), else 0; text says in a few words
    // what failed ("the server answered 500 Internal Server Error", "no
    // answer within 30 s", "Connection refused"), without the address. The
    // log has it too, with the length of the request.
    void navigateError(const QString& url, int statusCode, const QString& text);

private:
    void finished(QNetworkReply* reply, const QString& url);
    QString failureReason(const QNetworkReply& reply, int status) const;

    QNetworkAccessManager* m_manager; // owned as a child
    QPointer<QNetworkReply> m_reply;
    std::chrono::milliseconds m_timeout{0};
    quint64 m_navigation = 0; // counts navigations and stops, so a late signal of an abandoned one is dropped
};

} // namespace jrx::net

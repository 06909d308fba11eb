#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <memory>

namespace jrx::net {

// A page request that runs in the background: navigate() returns at once and
// the outcome arrives later as signals on the thread that owns the object
// (the user-interface thread), whose event loop drives the request
// meanwhile. The page's content is not kept.
//
// A redirect is followed (at most 50 in a row), but never from https to
// http. A server's TLS certificate and name are checked against the
// system's trusted authorities. A proxy the environment names (http_proxy,
// https_proxy, no_proxy) carries a request to another machine, never one to
// this machine.
class WebRequest : public QObject {
    Q_OBJECT

public:
    explicit WebRequest(QObject* parent = nullptr);
    ~WebRequest() override; // abandons a request still loading

    // Requests `url`, an address whose query is already percent-encoded; it is
    // sent exactly as given, nothing re-encoded. With `noCache` the request
    // asks every cache on the way for a fresh answer ("Cache-Control:
    // no-cache"). A request still loading is abandoned first. An address that
    // cannot be read ends in navigateError, also later.
    void navigate(const QString& url, bool noCache);

    // Abandons the request still loading, if any: no signal of it follows.
    void stop();

    // Whether a request is loading.
    bool busy() const;

    // The longest a later request may take to reach the server, and then go
    // without the server answering (or sending more of its answer), before it
    // fails with navigateError; the latter is counted in whole seconds. Zero,
    // the default, sets no bound but the 300 s of reaching the server.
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
    struct Transfer;

    void failLater(const QString& url, const QString& reason);
    // `reason` empty: the request succeeded.
    void finished(const QString& url, qsizetype requestLength, int statusCode, const QString& reason);

    std::unique_ptr<Transfer> m_transfer; // made by the first navigate()
    std::chrono::milliseconds m_timeout{0};
    quint64 m_navigation = 0; // counts navigations and stops, so a late signal of an abandoned one is dropped
};

} // namespace jrx::net

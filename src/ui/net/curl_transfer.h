#pragma once

#include <QString>
#include <chrono>
#include <curl/curl.h>
#include <functional>
#include <memory>

namespace jrx::net {

// What every transfer of the library asks of libcurl alike, the FTP upload
// and the web request: how long it may take to reach its server and to go
// on without a byte moving, which certificates TLS trusts, and whether a
// proxy carries it. A server's TLS certificate and name are always checked,
// and nothing older than TLS 1.2 is spoken.
struct TransferRules {
    // Reaching the server: its name looked up, connected, TLS agreed. Zero:
    // libcurl's own bound of 300 s.
    std::chrono::milliseconds connectTimeout{0};
    // The longest the transfer may go on without a byte moving either way
    // before it fails with CURLE_OPERATION_TIMEDOUT, counted in whole
    // seconds (a part of one counts as one). Zero: no bound.
    std::chrono::milliseconds stallTimeout{0};
    // Certificates trusted for TLS besides the system's (a PEM file), for a
    // server whose certificate no public authority signed; empty: none.
    QString caFile;
    // Whether the proxy the environment names (http_proxy, https_proxy,
    // all_proxy, except the hosts of no_proxy) carries a transfer to another
    // machine; a transfer to this machine, and every one when false, goes
    // straight to its server.
    bool proxyFromEnvironment = false;
};

// One libcurl transfer at a time, on an easy handle of its own in a multi
// handle of its own, which keeps the connection for the next transfer to the
// same server. Its easy handle is set up by the owner between transfers
// (handle(), apply()), then run either way: perform() waits for the end,
// start() lets the thread's event loop drive it.
//
// Made, run and destroyed on one thread. libcurl is started for the process
// by the first one made; that, or a handle that cannot be had, throws
// jrx::Error.
class CurlTransfer {
public:
    CurlTransfer();
    ~CurlTransfer(); // abandons a transfer still running, then ends the connection kept
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    CURL* handle() const { return m_easy; }

    // Sets the options of `rules` for transfers to `host`, and those every
    // transfer has: no signals taken from the host, libcurl's account of a
    // failure kept for failureText(), what the server sends back dropped
    // (the owner may set a sink of its own after this).
    void apply(const TransferRules& rules, const QString& host);

    // Runs the transfer to its end on the calling thread, whose event loop
    // does not run meanwhile, and returns its result.
    CURLcode perform();

    // Starts the transfer and returns at once. The calling thread's event
    // loop drives it from then on, and calls `done` with its result once it
    // has ended, from the loop, never from within start(); abandon() before
    // that and `done` is never called. A transfer still running is abandoned
    // first. The thread must run a Qt event loop.
    void start(std::function<void(CURLcode)> done);

    // From start() until `done` is called, or the transfer abandoned.
    bool running() const { return m_running; }

    // Stops the started transfer, closing its connection; nothing happens
    // when none is running.
    void abandon();

    // The last transfer's failure in words: `reason` (libcurl's text for
    // `code` when empty), then libcurl's own account of this failure in
    // parentheses when it gave one.
    QString failureText(CURLcode code, const QString& reason = {}) const;

private:
    struct Events;

    bool takeResult(CURLcode& result);
    void act(curl_socket_t socket, int events);
    void watch(curl_socket_t socket, int what);
    void timeAfter(long milliseconds);
    void complete(CURLcode result);
    void detach();

    // libcurl's calls of the multi handle while start() drives it: which
    // sockets to watch for what, and when to look again without news on one.
    static int onSocket(CURL*, curl_socket_t socket, int what, void* transfer, void*);
    static int onTimer(CURLM*, long milliseconds, void* transfer);

    CURL* m_easy = nullptr;
    CURLM* m_multi = nullptr;
    char m_errorText[CURL_ERROR_SIZE] = {};
    QByteArray m_systemCaFile; // libcurl's own, trusted when the rules name none
    bool m_running = false;
    std::unique_ptr<Events> m_events; // made by the first start()
};

} // namespace jrx::net

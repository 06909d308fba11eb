#include "ui/net/curl_transfer.h"

#include "services/base/error.h"

#include <QFile>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <arpa/inet.h>
#include <climits>
#include <map>
#include <sys/select.h>
#include <utility>

namespace jrx::net {

namespace {

void initialiseCurlOnce()
{
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (initialised != CURLE_OK)
        throw Error(QStringLiteral("The network library could not be started: %1")
                        .arg(QString::fromUtf8(curl_easy_strerror(initialised))));
}

// No transfer of the library keeps what the server sends back: without a
// sink of its own, libcurl would write it (a page, or "Content-Length: ..."
// on an FTP size check) to the host's standard output.
size_t discard(char*, size_t size, size_t count, void*)
{
    return size * count;
}

// This machine by name or address, which no proxy is to stand before.
bool isThisMachine(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QByteArray address = host.toLatin1();
    in_addr v4{};
    if (inet_pton(AF_INET, address.constData(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return inet_pton(AF_INET6, address.constData(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

long wholeSecondsAtLeast(std::chrono::milliseconds duration)
{
    return long(std::chrono::ceil<std::chrono::seconds>(duration).count());
}

CURLcode resultOf(CURLMcode status)
{
    return status == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_FAILED_INIT;
}

// The socket notifiers of one socket, each watching it for one of the two
// things libcurl waits for; null where it waits for neither.
struct Watch {
    QSocketNotifier* reading = nullptr;
    QSocketNotifier* writing = nullptr;
};

// A notifier that is done with may be the one whose activation runs right
// now: it is silenced at once and deleted once the event loop is back.
void retire(QSocketNotifier* notifier)
{
    if (!notifier)
        return;
    notifier->setEnabled(false);
    notifier->deleteLater();
}

} // namespace

// What start() drives the transfer with, all of it on the starting thread.
struct CurlTransfer::Events {
    QObject context; // parent of the timer and the notifiers; completions are queued to it
    QTimer* timer = new QTimer(&context);
    std::map<curl_socket_t, Watch> watched;
    std::function<void(CURLcode)> done;
    quint64 starts = 0; // so that a completion queued for an abandoned transfer is dropped
};

CurlTransfer::CurlTransfer()
{
    initialiseCurlOnce();
    m_easy = curl_easy_init();
    m_multi = curl_multi_init();
    if (!m_easy || !m_multi) {
        curl_multi_cleanup(m_multi);
        curl_easy_cleanup(m_easy);
        throw Error(QStringLiteral("No network transfer could be made (out of memory)"));
    }
    const char* systemCaFile = nullptr;
    curl_easy_getinfo(m_easy, CURLINFO_CAINFO, &systemCaFile);
    m_systemCaFile = systemCaFile;
}

CurlTransfer::~CurlTransfer()
{
    abandon();
    m_events.reset();
    curl_multi_cleanup(m_multi); // ends the connection it keeps (an FTP session with QUIT)
    curl_easy_cleanup(m_easy);
}

void CurlTransfer::apply(const TransferRules& rules, const QString& host)
{
    curl_easy_setopt(m_easy, CURLOPT_ERRORBUFFER, m_errorText);
    curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L); // a library must not take the host's signals
    curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, discard);
    curl_easy_setopt(m_easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(m_easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(m_easy, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    const QByteArray caFile = rules.caFile.isEmpty() ? m_systemCaFile : QFile::encodeName(rules.caFile);
    curl_easy_setopt(m_easy, CURLOPT_CAINFO, caFile.isEmpty() ? static_cast<const char*>(nullptr) : caFile.constData());
    curl_easy_setopt(m_easy, CURLOPT_CONNECTTIMEOUT_MS, long(rules.connectTimeout.count()));
    curl_easy_setopt(m_easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(m_easy, CURLOPT_LOW_SPEED_TIME, wholeSecondsAtLeast(rules.stallTimeout));
    // Without a proxy or no-proxy list of its own, libcurl reads the
    // environment's for each transfer.
    curl_easy_setopt(m_easy, CURLOPT_PROXY, static_cast<const char*>(nullptr));
    curl_easy_setopt(m_easy, CURLOPT_NOPROXY,
                     rules.proxyFromEnvironment && !isThisMachine(host) ? static_cast<const char*>(nullptr) : "*");
}

bool CurlTransfer::takeResult(CURLcode& result)
{
    bool ended = false;
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi, &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == m_easy) {
            result = message->data.result;
            ended = true;
        }
    }
    return ended;
}

// What curl_easy_perform() does, without its one flaw here: libcurl 7.88
// takes the server's answer to EPSV (or PASV) and then, when that answer had
// come in before it looked for one, gives neither a socket nor a timer to
// wait for before it connects the data channel, and so waits out its longest
// pause, a whole second, before every upload. How often depends on how fast
// the server answers against how fast this process runs: on a loaded machine
// nearly every time, a hundred page images taking well over a minute. When
// libcurl has nothing to be watched, it is run again a millisecond later (as
// it is when its socket is numbered beyond what an fd_set holds, which a
// host with over a thousand files open may see: its transfers are then
// looked at every millisecond, costing some processor time, never a wait).
CURLcode CurlTransfer::perform()
{
    constexpr int kLongestWaitMs = 1000;
    constexpr int kWaitWithNothingWatchedMs = 1;
    m_errorText[0] = '\0';
    if (curl_multi_add_handle(m_multi, m_easy) != CURLM_OK)
        return CURLE_OUT_OF_MEMORY;
    int running = 1;
    CURLMcode status = CURLM_OK;
    while (status == CURLM_OK) {
        status = curl_multi_perform(m_multi, &running);
        if (status != CURLM_OK || running == 0)
            break;
        fd_set reading, writing, failing;
        FD_ZERO(&reading);
        FD_ZERO(&writing);
        FD_ZERO(&failing);
        int highestWatched = -1;
        long timerMs = -1;
        curl_multi_fdset(m_multi, &reading, &writing, &failing, &highestWatched);
        curl_multi_timeout(m_multi, &timerMs);
        const int waitMs = highestWatched < 0 ? kWaitWithNothingWatchedMs
            : timerMs < 0                     ? kLongestWaitMs
                                              : int(std::min<long>(timerMs, kLongestWaitMs));
        status = curl_multi_poll(m_multi, nullptr, 0, waitMs, nullptr);
    }
    CURLcode result = resultOf(status);
    takeResult(result);
    curl_multi_remove_handle(m_multi, m_easy);
    return result;
}

// The event loop tells libcurl of each socket that became ready and of each
// time it asked to be called back (onSocket(), onTimer()); libcurl does
// what it can without waiting and says what to watch next.
void CurlTransfer::start(std::function<void(CURLcode)> done)
{
    abandon();
    if (!m_events) {
        m_events = std::make_unique<Events>();
        m_events->timer->setSingleShot(true);
        QObject::connect(m_events->timer, &QTimer::timeout, &m_events->context,
                         [this] { act(CURL_SOCKET_TIMEOUT, 0); });
    }
    m_errorText[0] = '\0';
    m_events->done = std::move(done);
    m_running = true;
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, onSocket);
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, onTimer);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
    // Adding the handle asks for a call back at once, which the event loop
    // makes once start() has returned.
    const CURLMcode status = curl_multi_add_handle(m_multi, m_easy);
    if (status != CURLM_OK)
        complete(resultOf(status));
}

void CurlTransfer::abandon()
{
    if (!m_running)
        return;
    m_running = false;
    ++m_events->starts;
    m_events->done = nullptr;
    detach();
}

int CurlTransfer::onSocket(CURL*, curl_socket_t socket, int what, void* transfer, void*)
{
    static_cast<CurlTransfer*>(transfer)->watch(socket, what);
    return 0;
}

int CurlTransfer::onTimer(CURLM*, long milliseconds, void* transfer)
{
    static_cast<CurlTransfer*>(transfer)->timeAfter(milliseconds);
    return 0;
}

void CurlTransfer::watch(curl_socket_t socket, int what)
{
    const auto found = m_events->watched.find(socket);
    if (found != m_events->watched.end()) {
        retire(found->second.reading);
        retire(found->second.writing);
        m_events->watched.erase(found);
    }
    if (what == CURL_POLL_REMOVE)
        return;
    const auto notifier = [&](QSocketNotifier::Type type, int ready) {
        auto* made = new QSocketNotifier(socket, type, &m_events->context);
        QObject::connect(made, &QSocketNotifier::activated, &m_events->context,
                         [this, socket, ready] { act(socket, ready); });
        return made;
    };
    Watch& watched = m_events->watched[socket];
    if (what & CURL_POLL_IN)
        watched.reading = notifier(QSocketNotifier::Read, CURL_CSELECT_IN);
    if (what & CURL_POLL_OUT)
        watched.writing = notifier(QSocketNotifier::Write, CURL_CSELECT_OUT);
}

void CurlTransfer::timeAfter(long milliseconds)
{
    if (milliseconds < 0)
        m_events->timer->stop();
    else
        m_events->timer->start(int(std::min<long>(milliseconds, INT_MAX)));
}

void CurlTransfer::act(curl_socket_t socket, int events)
{
    int running = 0;
    const CURLMcode status = curl_multi_socket_action(m_multi, socket, events, &running);
    CURLcode result = resultOf(status);
    if (takeResult(result) || status != CURLM_OK)
        complete(result);
}

// `done` is called from the event loop rather than from here, within a
// notifier's or the timer's activation, so that it may start another
// transfer or destroy this one.
void CurlTransfer::complete(CURLcode result)
{
    detach();
    QMetaObject::invokeMethod(
        &m_events->context,
        [this, result, starts = m_events->starts] {
            if (starts != m_events->starts)
                return;
            m_running = false;
            const std::function<void(CURLcode)> done = std::exchange(m_events->done, nullptr);
            done(result);
        },
        Qt::QueuedConnection);
}

// The easy handle leaves the multi handle, which keeps its connection when
// the transfer ended whole and closes it otherwise; libcurl stops calling
// onSocket() and onTimer(), so that perform() may run the next transfer.
void CurlTransfer::detach()
{
    curl_multi_remove_handle(m_multi, m_easy);
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, static_cast<curl_socket_callback>(nullptr));
    curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, static_cast<curl_multi_timer_callback>(nullptr));
    m_events->timer->stop();
    for (const auto& [socket, watched] : m_events->watched) {
        retire(watched.reading);
        retire(watched.writing);
    }
    m_events->watched.clear();
}

QString CurlTransfer::failureText(CURLcode code, const QString& reason) const
{
    QString text = reason.isEmpty() ? QString::fromUtf8(curl_easy_strerror(code)) : reason;
    const QString detail = QString::fromUtf8(m_errorText).trimmed();
    if (!detail.isEmpty())
        text += QStringLiteral(" (%1)").arg(detail);
    return text;
}

} // namespace jrx::net

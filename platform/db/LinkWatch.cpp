#include "LinkWatch.h"

#include "Tis620.h"

#include <mysql.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <list>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

namespace {

// A silent link is asked about this often (a share of the limit): several questions fit into
// the limit, so one slow answer does not end a statement that the server is executing.
qint64 probeInterval(qint64 limitMs) { return std::clamp<qint64>(limitMs / 4, 250, 20000); }
constexpr auto kTick = std::chrono::milliseconds(100);

// A control connection's steps (its statements are instant) are bounded by the silence limit and
// by ten seconds: a server that takes longer for them is as good as gone, and the program's exit
// waits for them.
unsigned boundedSeconds(const ConnectionSettings &s, int seconds)
{
    return unsigned(std::max(1, std::min({seconds, s.silenceSeconds, 10})));
}

// True when the session's row says the server is working on a statement: not idle, not gone,
// and not stuck reading from or writing to the network.
bool executing(const char *command, const char *state)
{
    if (!command)
        return false;
    const QByteArray c(command);
    if (c == "Sleep" || c == "Killed" || c == "Quit")
        return false;
    const QByteArray s(state ? state : "");
    return s != "Writing to net" && s != "Reading from net" && s != "Sending to client"
        && s != "Waiting for net";
}

struct Watchdog {
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::weak_ptr<LinkState>> links;
    // Set by wake() under the mutex: a statement began since the last scan. Read under the same
    // mutex before sleeping, so a statement that starts during a scan is never missed.
    bool woken = false;
    bool stopping = false;
    std::thread thread;

    Watchdog() : thread([this] { loop(); }) {}
    ~Watchdog() { stop(); }

    void stop()
    {
        {
            std::lock_guard g(mutex);
            stopping = true;
        }
        cv.notify_all();
        if (thread.joinable())
            thread.join();
    }

    void loop()
    {
        std::unique_lock lock(mutex);
        while (!stopping) {
            woken = false;
            std::vector<std::shared_ptr<LinkState>> waiting;
            std::erase_if(links, [&](const std::weak_ptr<LinkState> &w) {
                const std::shared_ptr<LinkState> l = w.lock();
                if (l && l->busy > 0)
                    waiting.push_back(l);
                return !l;
            });
            if (waiting.empty()) {
                cv.wait(lock, [this] { return woken || stopping; });
                continue;
            }
            lock.unlock();
            for (const std::shared_ptr<LinkState> &l : waiting)
                check(l);
            waiting.clear();
            lock.lock();
            cv.wait_for(lock, kTick, [this] { return stopping; });
        }
    }

    static void check(const std::shared_ptr<LinkState> &l)
    {
        if (l->tripped)
            return;
        const qint64 now = LinkWatch::nowMs();
#ifdef __linux__
        {
            // Bytes that reached the socket are a sign of life even before the client reads them.
            std::lock_guard g(l->mutex);
            tcp_info info{};
            socklen_t size = sizeof info;
            if (l->fd >= 0 && getsockopt(int(l->fd), IPPROTO_TCP, TCP_INFO, &info, &size) == 0)
                l->noteHeard(now - qint64(info.tcpi_last_data_recv));
        }
#endif
        const qint64 quiet = now - l->heard;
        if (quiet >= l->limitMs) {
            trip(l);
            return;
        }
        const qint64 every = probeInterval(l->limitMs);
        if (quiet >= every && now - l->lastProbe >= every && !l->probing.exchange(true)) {
            l->lastProbe = now;
            LinkWatch::background([l] { probe(l); });
        }
    }

    static void probe(const std::shared_ptr<LinkState> &l)
    {
        const qint64 asked = LinkWatch::nowMs();
        MYSQL *h = LinkWatch::openHandle(l->settings, l->host, l->port, boundedSeconds(l->settings, l->settings.connectTimeout),
                                         boundedSeconds(l->settings, l->settings.silenceSeconds), nullptr, nullptr);
        if (h) {
            const QByteArray q = "SELECT COMMAND, STATE FROM information_schema.PROCESSLIST WHERE ID = "
                + QByteArray::number(l->threadId);
            if (mysql_real_query(h, q.constData(), static_cast<unsigned long>(q.size())) == 0) {
                if (MYSQL_RES *r = mysql_store_result(h)) {
                    const MYSQL_ROW row = mysql_fetch_row(r);
                    if (row && executing(row[0], row[1]))
                        l->noteHeard(asked);
                    mysql_free_result(r);
                }
            }
            mysql_close(h);
        }
        l->probing = false;
    }

    static void trip(const std::shared_ptr<LinkState> &l)
    {
        if (l->tripped.exchange(true))
            return;
        if (!l->shutDown())
            return;
        // The old session may still hold a transaction and its locks: end it when the server can
        // be reached (it is gone already when the server restarted).
        LinkWatch::background([l] {
            LinkWatch::runControl(l->settings, l->host, l->port, "KILL CONNECTION " + QByteArray::number(l->threadId));
        });
    }
};

Watchdog &watchdog()
{
    static Watchdog w;
    return w;
}

// The threads of background jobs. Each is joined: when it has ended (as later jobs start), or
// at exit, after the links they wait on were shut down.
struct Jobs {
    std::mutex mutex;
    std::condition_variable ended;
    std::list<std::thread> running;
    std::vector<std::thread::id> done;
    bool stopping = false;

    ~Jobs() { stop(std::chrono::milliseconds(0)); }

    void reapLocked()
    {
        for (auto it = running.begin(); it != running.end();) {
            if (std::find(done.begin(), done.end(), it->get_id()) != done.end()) {
                it->join();
                it = running.erase(it);
            } else {
                ++it;
            }
        }
        done.clear();
    }

    // Joins every job that ends within `wait`; those that do not are left to the process's end.
    bool stop(std::chrono::milliseconds wait)
    {
        std::unique_lock lock(mutex);
        stopping = true;
        ended.wait_for(lock, wait, [this] { return done.size() == running.size(); });
        const bool all = done.size() == running.size();
        reapLocked();
        for (std::thread &t : running)
            t.detach();
        running.clear();
        return all;
    }
};

Jobs &jobs()
{
    static Jobs j;
    return j;
}

} // namespace

void LinkState::noteHeard(qint64 at)
{
    qint64 seen = heard.load();
    while (at > seen && !heard.compare_exchange_weak(seen, at)) {
    }
}

bool LinkState::shutDown()
{
    std::lock_guard g(mutex);
    if (fd < 0)
        return false;
#ifdef _WIN32
    ::shutdown(SOCKET(fd), SD_BOTH);
#else
    ::shutdown(int(fd), SHUT_RDWR);
#endif
    return true;
}

namespace LinkWatch {

qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void watch(const std::shared_ptr<LinkState> &link)
{
    Watchdog &w = watchdog();
    std::lock_guard g(w.mutex);
    w.links.push_back(link);
}

void wake()
{
    Watchdog &w = watchdog();
    {
        std::lock_guard g(w.mutex);
        w.woken = true;
    }
    w.cv.notify_one();
}

st_mysql *openHandle(const ConnectionSettings &settings, const QByteArray &host, int port, unsigned connectTimeout,
                     unsigned ioTimeout, unsigned *errorCode, QString *errorText)
{
    MYSQL *h = mysql_init(nullptr);
    if (!h) {
        if (errorText)
            *errorText = QStringLiteral("Out of memory while creating the connection");
        return nullptr;
    }
    const unsigned protocol = MYSQL_PROTOCOL_TCP;
    mysql_options(h, MYSQL_SET_CHARSET_NAME, "tis620");
    mysql_options(h, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
    mysql_options(h, MYSQL_OPT_PROTOCOL, &protocol);
    if (ioTimeout > 0) {
        mysql_options(h, MYSQL_OPT_READ_TIMEOUT, &ioTimeout);
        mysql_options(h, MYSQL_OPT_WRITE_TIMEOUT, &ioTimeout);
    }
    try {
        Tls::apply(h, settings.tlsMode, settings.tlsCa);
    } catch (const DbError &e) {
        if (errorCode)
            *errorCode = e.code();
        if (errorText)
            *errorText = e.text();
        mysql_close(h);
        return nullptr;
    }
    const QByteArray user = settings.username.toUtf8();
    const QByteArray pass = settings.password.toUtf8();
    const QByteArray db = Tis620::encode(settings.database);
    // FOUND_ROWS: an update reports the rows it matched, so "no row matched" can be told apart
    // from "nothing changed".
    if (!mysql_real_connect(h, host.constData(), user.constData(), pass.constData(),
                            db.isEmpty() ? nullptr : db.constData(), unsigned(port), nullptr, CLIENT_FOUND_ROWS)) {
        const DbError e = Tls::connectError(h, settings.tlsMode, settings.tlsCa, QString::fromUtf8(host));
        if (errorCode)
            *errorCode = e.code() ? e.code() : mysql_errno(h);
        if (errorText)
            *errorText = e.text();
        mysql_close(h);
        return nullptr;
    }
    try {
        Tls::check(h, settings.tlsMode, QString::fromUtf8(host));
    } catch (const DbError &e) {
        if (errorCode)
            *errorCode = e.code();
        if (errorText)
            *errorText = e.text();
        mysql_close(h);
        return nullptr;
    }
    return h;
}

void setKeepAlive(qint64 fd, int limitSeconds)
{
#ifdef _WIN32
    const SOCKET s = SOCKET(fd);
    const char on = 1;
    setsockopt(s, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
#else
    const int s = int(fd);
    const int on = 1;
    setsockopt(s, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
#endif
    // The first probe after a third of the limit, three probes in the next third: a vanished
    // peer ends the link well within the limit, a live one answers at once.
    const int idle = std::clamp(limitSeconds / 3, 1, 30);
    const int interval = std::clamp(limitSeconds / 9, 1, 10);
    const int count = 3;
#if defined(TCP_KEEPIDLE) && defined(TCP_KEEPINTVL) && defined(TCP_KEEPCNT)
    setsockopt(s, IPPROTO_TCP, TCP_KEEPIDLE, reinterpret_cast<const char *>(&idle), sizeof idle);
    setsockopt(s, IPPROTO_TCP, TCP_KEEPINTVL, reinterpret_cast<const char *>(&interval), sizeof interval);
    setsockopt(s, IPPROTO_TCP, TCP_KEEPCNT, reinterpret_cast<const char *>(&count), sizeof count);
#else
    Q_UNUSED(idle);
    Q_UNUSED(interval);
    Q_UNUSED(count);
#endif
#ifdef TCP_USER_TIMEOUT
    // Data sent but never acknowledged for the limit ends the link too.
    const unsigned ms = unsigned(std::max(1, limitSeconds)) * 1000u;
    setsockopt(s, IPPROTO_TCP, TCP_USER_TIMEOUT, &ms, sizeof ms);
#endif
}

bool runControl(const ConnectionSettings &settings, const QByteArray &host, int port, const QByteArray &statement)
{
    MYSQL *h = openHandle(settings, host, port, boundedSeconds(settings, settings.connectTimeout),
                          boundedSeconds(settings, settings.silenceSeconds), nullptr, nullptr);
    if (!h)
        return false;
    const bool ok = mysql_real_query(h, statement.constData(), static_cast<unsigned long>(statement.size())) == 0;
    mysql_close(h);
    return ok;
}

void background(std::function<void()> job)
{
    Jobs &j = jobs();
    std::lock_guard g(j.mutex);
    if (j.stopping)
        return; // the program is ending: no new work
    j.reapLocked();
    j.running.emplace_back([job = std::move(job)] {
        job();
        Jobs &j = jobs();
        std::lock_guard g(j.mutex);
        j.done.push_back(std::this_thread::get_id());
        j.ended.notify_all();
    });
}

bool stopAll(int waitMs)
{
    Watchdog &w = watchdog();
    std::vector<std::shared_ptr<LinkState>> open;
    {
        std::lock_guard g(w.mutex);
        for (const std::weak_ptr<LinkState> &l : w.links)
            if (std::shared_ptr<LinkState> link = l.lock())
                open.push_back(std::move(link));
    }
    w.stop();
    // A job waiting on a link (a reader, a settle) returns once its socket is shut down.
    for (const std::shared_ptr<LinkState> &l : open)
        if (l->busy > 0)
            l->shutDown();
    return jobs().stop(std::chrono::milliseconds(waitMs));
}

} // namespace LinkWatch

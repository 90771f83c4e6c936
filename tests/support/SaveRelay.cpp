/*
 * Forwards bytes between clients and one server from a single thread, and breaks a connection when
 * an armed fault matches. The public methods only store the fault under m_mutex or set an atomic
 * flag; loop() acts on it, sets it back to None and counts it in m_fired. One fault is armed at a
 * time, so arming another replaces it. Sockets that must stay open but silent move to m_heldFds,
 * which the destructor closes once the thread has ended.
 */
#include "SaveRelay.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace {
void resetAndClose(int fd)
{
    if (fd < 0)
        return;
    linger l{1, 0}; // close with RST, as a dropped link is seen
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    ::close(fd);
}

// send() may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer into an
// error return instead of a SIGPIPE that would end the test process.
bool sendAll(int fd, const char *data, ssize_t n)
{
    while (n > 0) {
        const ssize_t w = ::send(fd, data, size_t(n), MSG_NOSIGNAL);
        if (w <= 0)
            return false;
        data += w;
        n -= w;
    }
    return true;
}
// The size of the last TLS record in what one read gave (several writes may arrive together),
// header included; the whole read when it is not a run of whole records.
qint64 lastRecordSize(const char *data, ssize_t n)
{
    ssize_t at = 0, last = n;
    while (at + 5 <= n) {
        // A TLS record has a 5-byte header whose last two bytes are the length, high byte first: 1
        // and 2 mean 258, so 263 in all. Records of 105 and 45 bytes read together give 45; if
        // only 140 of those 150 bytes arrive, the result is 140.
        const ssize_t size = 5 + ((uchar(data[at + 3]) << 8) | uchar(data[at + 4]));
        if (at + size > n)
            return n;
        last = size;
        at += size;
    }
    return at == n ? last : n;
}
} // namespace

SaveRelay::SaveRelay(const QString &host, int port) : m_host(host), m_targetPort(port)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(m_listen, 64) != 0)
        throw std::runtime_error("relay: cannot listen");
    // The address was bound with port 0, so the system chose a free port; this reads it back.
    socklen_t len = sizeof a;
    getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len);
    m_port = ntohs(a.sin_port);
    if (::pipe(m_wake) != 0)
        throw std::runtime_error("relay: no pipe");
    // Started last, because loop() uses the listening socket and the pipe at once.
    m_thread = std::thread([this] { loop(); });
}

SaveRelay::~SaveRelay()
{
    // The flag is set before the byte is written, so the woken loop sees it. The join must come
    // before the closing, as loop() uses m_pairs and m_heldFds without a lock.
    m_stop = true;
    const char c = 0;
    [[maybe_unused]] ssize_t w = ::write(m_wake[1], &c, 1);
    m_thread.join();
    for (Pair &p : m_pairs)
        closePair(p, false);
    for (int fd : m_heldFds)
        ::close(fd);
    ::close(m_listen);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

void SaveRelay::loseRequest(const QByteArray &pattern)
{
    std::lock_guard lock(m_mutex);
    // Zero makes loop() match by pattern; a size left from loseReplyOfSize() would take
    // precedence.
    m_size = 0;
    m_fault = Fault::LoseRequest;
    m_pattern = pattern;
}

void SaveRelay::loseReply(const QByteArray &pattern)
{
    std::lock_guard lock(m_mutex);
    m_size = 0;
    m_fault = Fault::LoseReply;
    m_pattern = pattern;
}

void SaveRelay::loseReplyOfSize(qint64 bytes)
{
    std::lock_guard lock(m_mutex);
    m_fault = Fault::LoseReply;
    m_pattern.clear();
    m_size = bytes;
}

qint64 SaveRelay::lastClientSize()
{
    // This is the size of the last record in the latest client read, the same measure that
    // loseReplyOfSize() is compared with.
    std::lock_guard lock(m_mutex);
    return m_lastClientSize;
}

void SaveRelay::holdRequest(const QByteArray &pattern)
{
    std::lock_guard lock(m_mutex);
    m_size = 0;
    m_fault = Fault::Hold;
    m_pattern = pattern;
}

void SaveRelay::release()
{
    // Flag first, then the byte that wakes poll(). The loop clears the flag even when no request
    // is held, so a release that comes too early does not carry over to a later hold.
    m_release = true;
    const char c = 0;
    [[maybe_unused]] ssize_t w = ::write(m_wake[1], &c, 1);
}

void SaveRelay::stallAfter(qint64 bytes)
{
    std::lock_guard lock(m_mutex);
    m_fault = Fault::Stall;
    // The budget is shared by both directions and all connections. With 100 bytes, a client read
    // of 60 passes whole, then a server read of 60 passes 40 and the fault fires.
    m_budget = bytes;
}

void SaveRelay::resetAfter(qint64 bytes)
{
    std::lock_guard lock(m_mutex);
    m_fault = Fault::Reset;
    m_budget = bytes;
}

void SaveRelay::closePair(Pair &p, bool resetClient)
{
    if (resetClient)
        resetAndClose(p.client);
    else if (p.client >= 0)
        ::close(p.client);
    if (p.server >= 0)
        ::close(p.server);
    p.client = p.server = -1;
}

void SaveRelay::loop()
{
    char buf[65536];
    while (!m_stop) {
        std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}, {m_listen, POLLIN, 0}};
        std::vector<std::pair<size_t, bool>> who; // pair index, from client
        // Pairs are never removed from m_pairs, so the indexes in who stay valid. Held and closed
        // pairs are left out of the poll; what a held client sends meanwhile waits in its socket.
        for (size_t i = 0; i < m_pairs.size(); ++i) {
            if (m_pairs[i].held || m_pairs[i].client < 0)
                continue;
            fds.push_back({m_pairs[i].client, POLLIN, 0});
            who.emplace_back(i, true);
            fds.push_back({m_pairs[i].server, POLLIN, 0});
            who.emplace_back(i, false);
        }
        if (::poll(fds.data(), nfds_t(fds.size()), 500) <= 0)
            continue;
        if (fds[0].revents & POLLIN) {
            char drain[64];
            [[maybe_unused]] ssize_t r = ::read(m_wake[0], drain, sizeof drain);
        }
        if (m_release.exchange(false)) {
            for (Pair &p : m_pairs) {
                // Only a pair stopped by Hold has waiting bytes; pairs held by other faults stay
                // silent.
                if (p.held && !p.waiting.isEmpty() && p.client >= 0) {
                    sendAll(p.server, p.waiting.constData(), p.waiting.size());
                    p.waiting.clear();
                    p.held = false;
                }
            }
        }
        if (fds[1].revents & POLLIN) {
            const int c = ::accept(m_listen, nullptr, nullptr);
            if (c >= 0 && m_refuse) {
                resetAndClose(c);
            } else if (c >= 0) {
                addrinfo hints{}, *res = nullptr;
                hints.ai_socktype = SOCK_STREAM;
                const int s = ::socket(AF_INET, SOCK_STREAM, 0);
                if (getaddrinfo(m_host.toUtf8().constData(), QByteArray::number(m_targetPort).constData(), &hints, &res) == 0
                    && ::connect(s, res->ai_addr, res->ai_addrlen) == 0) {
                    const int one = 1;
                    setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    // This may move the vector's contents, so no Pair reference may be kept across
                    // it. The new pair is first polled in the next round.
                    m_pairs.push_back({c, s});
                } else {
                    ::close(s);
                    resetAndClose(c);
                }
                if (res)
                    freeaddrinfo(res);
            }
        }
        // Entries 0 and 1 are the pipe and the listening socket, so fds[k] belongs to who[k - 2].
        for (size_t k = 2; k < fds.size(); ++k) {
            if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            Pair &p = m_pairs[who[k - 2].first];
            const bool fromClient = who[k - 2].second;
            // An earlier entry of this same round, such as the pair's client side, may have closed
            // or held it.
            if (p.held || p.client < 0)
                continue;
            const ssize_t n = ::recv(fds[k].fd, buf, sizeof buf, 0);
            if (n <= 0) {
                closePair(p, false);
                continue;
            }
            // Held until this packet is dealt with, so a fault armed meanwhile counts from the
            // next packet.
            std::lock_guard lock(m_mutex);
            // Over TLS a packet is known by the size of the record that carries it.
            const qint64 record = lastRecordSize(buf, n);
            // The pattern has to lie within one read. fromRawData makes no copy, which is fine
            // while buf is unchanged.
            const bool matches = m_size > 0 ? record == m_size : QByteArray::fromRawData(buf, n).contains(m_pattern);
            if (fromClient)
                m_lastClientSize = record;
            if (!fromClient && p.swallowReply) {
                // The answer is lost; the server's side stays open and silent.
                resetAndClose(p.client);
                p.client = -1;
                m_heldFds.push_back(p.server);
                p.server = -1;
                p.held = true;
                continue;
            }
            if (fromClient && m_fault == Fault::Hold && matches) {
                m_fault = Fault::None;
                ++m_fired;
                // A real copy, since buf is reused by the next read.
                p.waiting = QByteArray(buf, n);
                p.held = true;
                continue;
            }
            if (fromClient && (m_fault == Fault::LoseRequest || m_fault == Fault::LoseReply) && matches) {
                const Fault f = m_fault;
                m_fault = Fault::None;
                ++m_fired;
                if (f == Fault::LoseRequest) {
                    resetAndClose(p.client);
                    p.client = -1;
                    m_heldFds.push_back(p.server);
                    p.server = -1;
                    p.held = true;
                    continue;
                }
                // No continue here: the request still goes on to the server, and the first bytes
                // of its answer trigger the cut above. fired() has therefore already risen before
                // the answer is lost.
                p.swallowReply = true;
            }
            ssize_t pass = n;
            if (m_fault == Fault::Stall || m_fault == Fault::Reset) {
                // Cuts the packet at the budget; the part beyond it is dropped.
                pass = qMin<qint64>(n, m_budget);
                m_budget -= pass;
            }
            sendAll(fromClient ? p.server : p.client, buf, pass);
            if ((m_fault == Fault::Stall || m_fault == Fault::Reset) && m_budget <= 0) {
                const Fault f = m_fault;
                m_fault = Fault::None;
                ++m_fired;
                if (f == Fault::Reset) {
                    resetAndClose(p.server);
                    p.server = -1;
                    resetAndClose(p.client);
                    p.client = -1;
                } else {
                    m_heldFds.push_back(p.client);
                    m_heldFds.push_back(p.server);
                    p.client = p.server = -1;
                }
                p.held = true;
            }
        }
    }
}

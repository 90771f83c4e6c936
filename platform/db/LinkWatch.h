#pragma once
// Internal to platform/db: the watchdog that tells a silent link from a server at work.
//
// A connection that waits on the server counts as alive while bytes or rows arrive. When it has
// heard nothing for a while, the watchdog asks the same server over a second connection whether
// the session is still executing (information_schema.PROCESSLIST: a user sees its own sessions);
// a yes counts as a sign of life. When nothing, neither bytes nor a yes, has come for the
// silence limit, it shuts the socket down, so that the blocked call returns, and kills the old
// session when the server can be reached. TCP keepalive covers a peer that vanished.

#include "Connection.h"

#include <QByteArray>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

struct st_mysql;

// The watched side of one open connection, shared by its owner and the watchdog.
struct LinkState {
    std::mutex mutex;           // held while the socket is used from another thread
    qint64 fd = -1;             // the socket; -1 once the owner closed it
    quint64 threadId = 0;       // the server's session id
    ConnectionSettings settings;
    QByteArray host;            // the node actually reached
    int port = 0;
    std::atomic<qint64> limitMs{90000};
    std::atomic<int> busy{0};          // calls waiting on the server
    std::atomic<qint64> heard{0};      // steady ms: the last sign of life
    std::atomic<bool> tripped{false};  // the watchdog ended the link
    std::atomic<bool> probing{false};
    qint64 lastProbe = 0;              // watchdog thread only

    void noteHeard(qint64 at);
    // Shuts the socket down (the owner's blocked call returns); false when already closed.
    bool shutDown();
};

namespace LinkWatch {
qint64 nowMs();
// Watches the link from now on; it is dropped once its owner lets go of it.
void watch(const std::shared_ptr<LinkState> &link);
void wake();

// A connection of the control side: bounded by the limit in every step (its statements are
// instant, so a fixed read time-out is right here). Null on failure, with the reason.
st_mysql *openHandle(const ConnectionSettings &settings, const QByteArray &host, int port,
                     unsigned connectTimeout, unsigned ioTimeout, unsigned *errorCode, QString *errorText);
// Sets SO_KEEPALIVE with short probes, so that a vanished peer ends the link within the limit.
void setKeepAlive(qint64 fd, int limitSeconds);
// Runs `statement` (no result) over a fresh control connection to the link's node; false when
// the server could not be reached or refused.
bool runControl(const ConnectionSettings &settings, const QByteArray &host, int port, const QByteArray &statement);
// Runs `job` on a thread of its own (none once stopAll() was called).
void background(std::function<void()> job);
// At exit: stops the watchdog, shuts down the links that jobs wait on, and joins every job that
// ends within `waitMs`. False when some job is still running then (one stuck connecting to a
// server that does not answer): the process must end without running its static destructors.
bool stopAll(int waitMs);
} // namespace LinkWatch

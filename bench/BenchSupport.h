#pragma once
// What the benchmarks share: their command line and the connection it names, how late the event
// loop answers, waiting on the event loop for a condition or a list, the peak memory, the
// message that ends a run.

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/ui/Messages.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QObject>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <functional>

namespace Bench {

// Runs a benchmark's body; a failure (a server that refuses, a link gone silent) ends the run
// with its message and exit status 1, never as an uncaught exception.
inline int reported(const std::function<int()> &body)
{
    try {
        return body();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
}

// False, with the usage line printed, when the command line has fewer than `count` words (the
// program's name counted).
inline bool enoughArguments(const QStringList &args, int count, const char *usage)
{
    if (args.size() >= count)
        return true;
    std::fprintf(stderr, "usage: %s %s\n", qPrintable(args.value(0)), usage);
    return false;
}

// Points a connection at the server that five arguments name, HOST PORT USER PASSWORD DATABASE,
// from args[first] on; not opened yet.
inline void point(Connection &c, const QStringList &args, int first = 1)
{
    c.setServer(args.at(first));
    c.setPort(args.at(first + 1).toInt());
    c.setUsername(args.at(first + 2));
    c.setPassword(args.at(first + 3));
    c.setDatabase(args.at(first + 4));
}

// The same, opened (throws DbError when the server refuses).
inline void connect(Connection &c, const QStringList &args, int first = 1)
{
    point(c, args, first);
    c.open();
}

// A timer that measures its own lateness: it asks to be called every few milliseconds and keeps
// the longest time beyond that it had to wait, i.e. the longest the event loop did not answer.
// CPU time of the calling thread: its own work, whatever else the machine runs.
inline double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

class LoopLateness : public QObject {
public:
    explicit LoopLateness(int intervalMs = 5) : m_interval(intervalMs)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(intervalMs);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const qint64 late = now - m_last - qint64(m_interval) * 1000000;
            if (late > m_worst) {
                m_worst = late;
                m_worstAt = now;
            }
            m_last = now;
            const double cpu = threadCpuMs();
            if (cpu - m_lastCpu > m_worstCpu)
                m_worstCpuAt = now;
            m_worstCpu = qMax(m_worstCpu, cpu - m_lastCpu);
            m_lastCpu = cpu;
        });
    }
    void start()
    {
        m_worst = 0;
        m_worstAt = 0;
        m_worstCpu = 0;
        m_worstCpuAt = 0;
        m_lastCpu = threadCpuMs();
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    // Also counts the wait that is still going on.
    double worstMs() const
    {
        const qint64 pending = m_clock.isValid() ? m_clock.nsecsElapsed() - m_last - qint64(m_interval) * 1000000 : 0;
        return double(qMax(m_worst, pending)) / 1e6;
    }
    // The most CPU the thread used between two ticks: its own longest stretch of work, without
    // the time it waited for a core (on a machine that also runs the server and the reader).
    double worstCpuMs() const { return m_worstCpu; }
    // When the worst wait ended, in ms from start() (where to look for its cause).
    double worstAtMs() const { return double(m_worstAt) / 1e6; }
    double worstCpuAtMs() const { return double(m_worstCpuAt) / 1e6; }
    void stop() { m_timer.stop(); }
    // Goes on after a pause that is not the program's own (a screenshot), without counting it.
    void resume()
    {
        m_last = m_clock.nsecsElapsed();
        m_lastCpu = threadCpuMs();
        m_timer.start();
    }

private:
    int m_interval;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_worst = 0;
    qint64 m_worstAt = 0;
    qint64 m_worstCpuAt = 0;
    double m_lastCpu = 0;
    double m_worstCpu = 0;
};

// Runs the event loop (without spinning) until done() holds; false after timeoutMs.
inline bool waitFor(const std::function<bool()> &done, int timeoutMs = 600000)
{
    if (done())
        return true;
    QDeadlineTimer deadline(timeoutMs);
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(2);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    poll.start();
    loop.exec();
    return done();
}

// Waits until a list has been read to its end (calling `poll` on each look), then lets the grid
// lay out and paint it.
inline void waitForList(const Query &list, const std::function<void()> &poll = {})
{
    waitFor([&] {
        if (poll)
            poll();
        return !list.isReading();
    });
    QCoreApplication::processEvents();
}

// Reads a statement through the query; the milliseconds it took.
inline double openTimed(Query &q, const QString &sql)
{
    q.setSql(sql);
    QElapsedTimer t;
    t.start();
    q.open();
    return t.nsecsElapsed() / 1e6;
}

// A message box the run would have shown (a denial, an error) ends it: true, with the message
// printed.
inline bool stoppedByMessage(const MessageRecorder &messages)
{
    if (messages.entries.isEmpty())
        return false;
    std::fprintf(stderr, "message: %s\n", messages.last().toUtf8().constData());
    return true;
}

// Peak resident memory of this process so far, in MiB.
inline double peakMiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QString s = QString::fromLatin1(f.readAll());
    const auto m = QRegularExpression(QStringLiteral("VmHWM:\\s+(\\d+) kB")).match(s);
    return m.hasMatch() ? m.captured(1).toDouble() / 1024 : 0;
}

} // namespace Bench

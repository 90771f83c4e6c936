#include "ReadTask.h"

#include "DbError.h"
#include "LinkWatch.h"
#include "SqlParams.h"
#include "Statement.h"

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>
#include <exception>
#include <functional>
#include <mutex>

namespace {
// After a first chunk as soon as rows arrive, rows are handed over about this often: often
// enough to look live, rarely enough that the window's thread is not kept busy by them.
constexpr qint64 kChunkMs = 100;
// A chunk holds no more rows than the window's thread appends in ten milliseconds or so; the
// reader waits for it to take the last one rather than gather more.
constexpr int kChunkRows = 4096;
// A cancel that the server has not answered by then ends the link from this side.
constexpr int kAbortAfterMs = 600;
// The window hears of a cancel by then at the latest.
constexpr int kCancelledByMs = 900;

enum class Ending { Finished, Failed, Cancelled };

QString readFailureText(const QString &text)
{
    // The connection's own texts for a lost or silent link are Thai already; a bare server or
    // client text gets a Thai first line.
    for (const QChar c : text.left(40))
        if (c.unicode() >= 0x0E00 && c.unicode() <= 0x0E7F)
            return text;
    return QStringLiteral("อ่านข้อมูลจากเซิร์ฟเวอร์ฐานข้อมูลไม่สำเร็จ\n\n") + text;
}

void registerExitWait()
{
    static std::once_flag once;
    std::call_once(once, [] {
        qRegisterMetaType<std::shared_ptr<const ResultStore>>();
        qRegisterMetaType<std::vector<ResultStore::Kind>>();
        qRegisterMetaType<QList<FieldInfo>>();
        // Workers that are still ending (a cancelled read, a probe) end with the application.
        qAddPostRoutine([] { Connection::stopBackgroundWork(10000); });
    });
}

struct Cancelled {};
} // namespace

struct ReadTask::Shared {
    ConnectionSettings settings;
    QString sql;
    QVariantMap params;
    bool haveStatement = true;

    std::mutex mutex;
    std::condition_variable statementGiven; // or a cancel
    ReadTask *owner = nullptr; // cleared when the task goes away
    std::shared_ptr<LinkState> link;
    std::atomic<bool> cancel{false};

    // Runs `f` on the owner's thread, if the owner still exists then.
    bool post(std::function<void(ReadTask &)> f)
    {
        std::lock_guard g(mutex);
        if (!owner)
            return false;
        ReadTask *o = owner;
        QMetaObject::invokeMethod(o, [o, f = std::move(f)] { f(*o); }, Qt::QueuedConnection);
        return true;
    }

    void requestCancel()
    {
        std::shared_ptr<LinkState> l;
        {
            std::lock_guard g(mutex);
            cancel = true;
            // A connection still waiting for its statement has nothing running to end.
            if (haveStatement)
                l = link;
        }
        statementGiven.notify_all();
        if (l)
            LinkWatch::background([l] {
                LinkWatch::runControl(l->settings, l->host, l->port, "KILL QUERY " + QByteArray::number(l->threadId));
            });
    }

    void abortLink()
    {
        std::shared_ptr<LinkState> l;
        {
            std::lock_guard g(mutex);
            l = link;
        }
        if (l)
            l->shutDown();
    }

    void run();
};

void ReadTask::Shared::run()
{
    Connection connection;
    std::unique_ptr<Statement> stmt;
    Ending ending = Ending::Finished;
    QString message;
    int total = 0;
    try {
        connection.setSettings(settings);
        connection.open();
        {
            std::unique_lock g(mutex);
            link = connection.link();
            statementGiven.wait(g, [this] { return haveStatement || cancel; });
            if (cancel)
                throw Cancelled{};
        }
        const ParsedSql parsed = parseSqlParams(sql);
        QVariantList values;
        for (const QString &n : parsed.names)
            values << params.value(n);
        stmt = std::make_unique<Statement>(connection, parsed.text);
        stmt->execute(values);
        const std::vector<ResultStore::Kind> kinds = stmt->kinds();
        post([fields = stmt->fields(), kinds](ReadTask &t) {
            if (!t.m_cancelling)
                emit t.columns(fields, kinds);
        });
        auto chunk = std::make_shared<ResultStore>();
        chunk->reset(kinds);
        qint64 sentAt = 0;
        // One chunk at a time: while the window's thread has not taken the last one, rows gather
        // here, so that it never meets several chunks in one turn of its event loop.
        auto inFlight = std::make_shared<std::atomic<bool>>(false);
        auto send = [&] {
            chunk->squeeze();
            inFlight->store(true);
            if (!post([c = std::shared_ptr<const ResultStore>(std::move(chunk)), inFlight](ReadTask &t) {
                    if (!t.m_cancelling)
                        emit t.rows(c);
                    inFlight->store(false);
                }))
                inFlight->store(false);
            chunk = std::make_shared<ResultStore>();
            chunk->reset(kinds);
            sentAt = LinkWatch::nowMs();
        };
        while (stmt->fetchRow(*chunk)) {
            ++total;
            if (cancel)
                throw Cancelled{};
            if (chunk->rowCount() >= kChunkRows) {
                // Waiting for the window, not for the server: a server held up by this wait (its
                // result unread) is no sign of a silent link.
                const std::shared_ptr<LinkState> l = connection.link();
                while (inFlight->load() && !cancel) {
                    if (l)
                        l->noteHeard(LinkWatch::nowMs());
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
                if (cancel)
                    throw Cancelled{};
                send();
            } else if (total == 1 || (LinkWatch::nowMs() - sentAt >= kChunkMs && !inFlight->load())) {
                send();
            }
        }
        if (chunk->rowCount() > 0)
            send();
        if (cancel)
            throw Cancelled{};
    } catch (const Cancelled &) {
        ending = Ending::Cancelled;
    } catch (const DbError &e) {
        ending = cancel ? Ending::Cancelled : Ending::Failed;
        message = readFailureText(e.text());
    } catch (const std::exception &e) {
        ending = cancel ? Ending::Cancelled : Ending::Failed;
        message = readFailureText(QString::fromUtf8(e.what()));
    }
    {
        std::lock_guard g(mutex);
        link.reset();
    }
    // A result no one reads to its end is dropped, not drained.
    if (ending != Ending::Finished)
        connection.abandon();
    stmt.reset();
    connection.close();
    post([ending, message, total](ReadTask &t) {
        if (t.m_ended)
            return;
        t.end();
        if (t.m_cancelling || ending == Ending::Cancelled)
            emit t.cancelled();
        else if (ending == Ending::Failed)
            emit t.failed(message);
        else
            emit t.finished(total);
    });
}

ReadTask::ReadTask(const ConnectionSettings &settings, const QString &sql, const QVariantMap &params, QObject *parent)
    : QObject(parent), m_shared(std::make_shared<Shared>())
{
    registerExitWait();
    m_shared->settings = settings;
    m_shared->sql = sql;
    m_shared->params = params;
    m_shared->owner = this;
}

ReadTask::ReadTask(const ConnectionSettings &settings, QObject *parent)
    : ReadTask(settings, QString(), QVariantMap(), parent)
{
    m_shared->haveStatement = false;
}

void ReadTask::setStatement(const QString &sql, const QVariantMap &params)
{
    {
        std::lock_guard g(m_shared->mutex);
        m_shared->sql = sql;
        m_shared->params = params;
        m_shared->haveStatement = true;
    }
    m_shared->statementGiven.notify_all();
}

ReadTask::~ReadTask()
{
    {
        std::lock_guard g(m_shared->mutex);
        m_shared->owner = nullptr;
    }
    if (isRunning())
        m_shared->requestCancel();
}

void ReadTask::start()
{
    if (m_started)
        return;
    m_started = true;
    LinkWatch::background([s = m_shared] { s->run(); });
}

void ReadTask::cancel()
{
    if (!isRunning() || m_cancelling)
        return;
    m_cancelling = true;
    m_shared->requestCancel();
    QTimer::singleShot(kAbortAfterMs, this, [this] {
        if (!m_ended)
            m_shared->abortLink();
    });
    QTimer::singleShot(kCancelledByMs, this, [this] {
        if (m_ended)
            return;
        end();
        emit cancelled();
    });
}

void ReadTask::end() { m_ended = true; }

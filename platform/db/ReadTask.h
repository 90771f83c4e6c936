#pragma once
// One statement read off the window's thread: a worker opens a connection of its own, runs the
// statement (named parameters bound as Query does) and hands the rows to the thread the task
// lives on in chunks, the first as soon as rows arrive, then about every 100 ms.
//
// Exactly one of finished(), failed() and cancelled() ends a started task; nothing comes after
// it. cancel() ends the statement on the server (KILL QUERY over another connection) and
// cancelled() follows within a second, also when the server cannot be reached. A task deleted
// while it runs is cancelled the same way, silently.

#include "Connection.h"
#include "Query.h"
#include "ResultStore.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <condition_variable>
#include <memory>
#include <vector>

class ReadTask : public QObject {
    Q_OBJECT
public:
    ReadTask(const ConnectionSettings &settings, const QString &sql, const QVariantMap &params,
             QObject *parent = nullptr);
    // A task whose statement is not known yet: start() opens its connection at once, and the
    // statement runs when setStatement() gives it, without waiting for a handshake then.
    explicit ReadTask(const ConnectionSettings &settings, QObject *parent = nullptr);
    ~ReadTask() override;

    void setStatement(const QString &sql, const QVariantMap &params);

    void start();
    void cancel();
    bool isRunning() const { return m_started && !m_ended; }

signals:
    void columns(const QList<FieldInfo> &fields, const std::vector<ResultStore::Kind> &kinds);
    void rows(std::shared_ptr<const ResultStore> chunk);
    void finished(int rowCount);
    void failed(const QString &message);
    void cancelled();

private:
    struct Shared;
    void end();

    std::shared_ptr<Shared> m_shared;
    bool m_started = false;
    bool m_ended = false;
    bool m_cancelling = false;
};

Q_DECLARE_METATYPE(std::shared_ptr<const ResultStore>)

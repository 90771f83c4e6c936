#pragma once
// The one connection to the MariaDB/MySQL server. Text travels in TIS-620; an attempt to connect
// gives up after the connect time-out. Setters follow one rule: a changed server, user, password
// or port closes an open connection (the next open() uses the new values); a changed database is
// selected on the open connection; an equal value changes nothing. TLS mode and CA count as
// the server does (see Tls.h).
//
// The server may name several nodes of a cluster, comma-separated, each optionally with its own
// port ("10.0.0.5,10.0.0.6:3307"). A node is used only when it is up and synced (a Galera node
// that is joining, donating or outside the primary component is skipped); when the node is lost
// the connection reopens on the next one that is. A session lost on the way is ended on its
// server (KILL CONNECTION) before the new one is used, so that nothing it held stays behind.

#include "Tls.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>

struct st_mysql;
struct LinkState;

// Everything needed to reach the server; a worker opens a connection of its own from a copy.
struct ConnectionSettings {
    QString server; // a host name or address (several nodes separated by commas: failover)
    int port = 3306;
    QString database;
    QString username;
    QString password;
    int connectTimeout = 60; // seconds for each step of opening
    // How long the link may stay silent while the server is not working on our statement
    // (a statement the server is still executing is never cut off).
    int silenceSeconds = 90;
    TlsMode tlsMode = TlsMode::Preferred;
    QString tlsCa; // CA file for TlsMode::Verify (the system's CAs when empty)

    bool operator==(const ConnectionSettings &) const = default;
};

class Connection : public QObject {
    Q_OBJECT
public:
    explicit Connection(QObject *parent = nullptr);
    ~Connection() override;

    struct Node {
        QString host;
        int port = 0; // 0: the connection's port
    };
    // The nodes the server setting names, in order.
    static QList<Node> parseServers(const QString &server);

    const ConnectionSettings &settings() const { return m_settings; }
    // Applies each value by the setters' rules.
    void setSettings(const ConnectionSettings &settings);

    QString server() const { return m_settings.server; }
    int port() const { return m_settings.port; }
    QString database() const { return m_settings.database; }
    QString username() const { return m_settings.username; }
    QString password() const { return m_settings.password; }
    int connectTimeout() const { return m_settings.connectTimeout; }
    int silenceSeconds() const { return m_settings.silenceSeconds; }

    void setServer(const QString &server);
    void setPort(int port);
    void setDatabase(const QString &database);
    void setUsername(const QString &username);
    void setPassword(const QString &password);
    void setConnectTimeout(int seconds) { m_settings.connectTimeout = seconds; }
    void setSilenceSeconds(int seconds);
    TlsMode tlsMode() const { return m_settings.tlsMode; }
    QString tlsCa() const { return m_settings.tlsCa; }
    void setTlsMode(TlsMode mode);
    void setTlsCa(const QString &caFile);
    // The open link's TLS cipher, empty when it is plain text (or closed).
    QString tlsCipher() const { return m_tlsCipher; }

    // Opening an open connection does nothing. Throws DbError with the client's text.
    void open();
    void close();
    bool isOpen() const { return m_handle != nullptr; }
    // Index of the node in use (or last used), and the server's id of the open session (after
    // a loss, of the lost one).
    int currentNode() const { return m_node; }
    QString currentNodeName() const;
    quint64 sessionId() const { return m_threadId; }

    // Runs one statement without parameters and without result (transaction control).
    void execute(const char *sql);
    // Whether the session is inside a transaction (a Galera node may have rolled it back).
    bool inTransaction();
    // Ends a session lost earlier on its own server (KILL CONNECTION) and waits until it is gone.
    // False while its node cannot be reached but may still commit for it.
    bool endLostSession();
    // Whether the server is a Galera node (known after the first open).
    bool isCluster() const { return m_cluster; }
    // Drops an open connection at once without reading what the server still sends (a result
    // no one wants any more); the server side ends when it notices or is killed.
    void abandon();

    // For the query layer: the open handle, or a DbError when closed. A connection that was lost
    // (not closed on purpose) is opened again first.
    st_mysql *handle();
    // Turns the handle's last error into a DbError; a lost server closes the connection first,
    // so that the next open() reconnects.
    [[noreturn]] void raiseError();
    [[noreturn]] void raiseError(unsigned code, const QString &text);

    // For the query layer: brackets a call that waits on the server, so that the watchdog can
    // end it when the link stays silent; progress() tells it that rows are arriving.
    class Wait {
    public:
        explicit Wait(Connection &connection);
        ~Wait();
        Wait(const Wait &) = delete;
        Wait &operator=(const Wait &) = delete;
        void progress();

    private:
        std::shared_ptr<LinkState> m_link;
    };

    // For the query layer, while another thread works on this connection and the owner's thread
    // waits for it: the signals wait too, and come on the owner's thread when released.
    void holdSignals();
    void releaseSignals();

    // For the query layer: the watched side of the open link (null when closed); a worker's owner
    // uses it to end the worker's statement.
    std::shared_ptr<LinkState> link() const { return m_link; }

    // At exit: ends the data layer's threads (the watchdog, readers, probes, the freeing of large
    // results), waiting up to waitMs for those blocked on the network. False when one could not
    // be ended then: the process must end without running its static destructors.
    static bool stopBackgroundWork(int waitMs);

    // The text shown when the link stayed silent beyond the limit.
    static QString silenceText(int seconds);

signals:
    void opened();
    void closed();
    // The connection was opened on another node than the first one named (the nodes before it
    // did not answer), or lost and opened again on another node: one line for the user.
    void nodeChanged(const QString &line);

private:
    enum class Signal { Opened, Closed, NodeChanged };
    void announce(Signal which, const QString &line = {});
    void closeIfOpen();
    // The setters' rule for a value the link was opened with.
    template <class T>
    void changeClosing(T &setting, const T &value);
    void dropLostLink();
    // Connects to the first usable node, starting at `from` and going round the list.
    void connectFrom(int from);
    st_mysql *connectNode(const Node &node, unsigned timeoutSeconds, QString *why, unsigned *code,
                          bool checkState) const;
    QString nodeName(int i) const;
    void watchLink(const Node &node);
    // What the officer reads when the server cannot be reached: entries kept, try again.
    static QString lostText(const QString &serverText);

    st_mysql *m_handle = nullptr;
    ConnectionSettings m_settings;
    std::shared_ptr<LinkState> m_link; // shared with the watchdog while open
    quint64 m_threadId = 0;
    QString m_tlsCipher;
    bool m_lost = false;
    int m_node = 0;
    bool m_cluster = false;
    int m_lostNode = -1;
    quint64 m_lostSession = 0;
    qint64 m_boot = 0;
    qint64 m_lostBoot = 0;
    bool m_holding = false;
    QList<QPair<Signal, QString>> m_held;
};

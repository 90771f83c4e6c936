#pragma once
// The one connection to the MariaDB/MySQL server. Text travels in TIS-620; an attempt to connect
// gives up after the connect time-out. Setters follow one rule: a changed server, user, password
// or port closes an open connection (the next open() uses the new values); a changed database is
// selected on the open connection; an equal value changes nothing.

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
};

class Connection : public QObject {
    Q_OBJECT
public:
    explicit Connection(QObject *parent = nullptr);
    ~Connection() override;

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

    // Opening an open connection does nothing. Throws DbError with the client's text.
    void open();
    void close();
    bool isOpen() const { return m_handle != nullptr; }
    // The server's id of this session (KILL, PROCESSLIST); after a loss, the id of the lost one.
    quint64 serverThreadId() const { return m_threadId; }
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

    // For the query layer: the watched side of the open link (null when closed); a worker's owner
    // uses it to end the worker's statement.
    std::shared_ptr<LinkState> link() const { return m_link; }

    // The text shown when the link stayed silent beyond the limit.
    static QString silenceText(int seconds);

signals:
    void opened();
    void closed();

private:
    void closeIfOpen();
    // What the officer reads when the server cannot be reached: entries kept, try again.
    static QString lostText(const QString &serverText);

    st_mysql *m_handle = nullptr;
    ConnectionSettings m_settings;
    std::shared_ptr<LinkState> m_link; // shared with the watchdog while open
    quint64 m_threadId = 0;
    bool m_lost = false;
};

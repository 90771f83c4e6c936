#pragma once
// The one connection to the MariaDB/MySQL server. Text travels in TIS-620; an attempt to connect
// gives up after the connect time-out. Setters follow one rule: a changed server, user, password
// or port closes an open connection (the next open() uses the new values); a changed database is
// selected on the open connection; an equal value changes nothing. TLS mode and CA count as
// the server does (see Tls.h).

#include "Tls.h"

#include <QObject>
#include <QString>
#include <QVariant>

struct st_mysql;

class Connection : public QObject {
    Q_OBJECT
public:
    explicit Connection(QObject *parent = nullptr);
    ~Connection() override;

    QString server() const { return m_server; }
    int port() const { return m_port; }
    QString database() const { return m_database; }
    QString username() const { return m_username; }
    QString password() const { return m_password; }
    int connectTimeout() const { return m_connectTimeout; }

    void setServer(const QString &server);
    void setPort(int port);
    void setDatabase(const QString &database);
    void setUsername(const QString &username);
    void setPassword(const QString &password);
    void setConnectTimeout(int seconds) { m_connectTimeout = seconds; }
    TlsMode tlsMode() const { return m_tlsMode; }
    QString tlsCa() const { return m_tlsCa; }
    void setTlsMode(TlsMode mode);
    void setTlsCa(const QString &caFile);
    // The open link's TLS cipher, empty when it is plain text (or closed).
    QString tlsCipher() const { return m_tlsCipher; }

    // Opening an open connection does nothing. Throws DbError with the client's text.
    void open();
    void close();
    bool isOpen() const { return m_handle != nullptr; }

    // For the query layer: the open handle, or a DbError when closed. A connection that was lost
    // (not closed on purpose) is opened again first.
    st_mysql *handle();
    // Turns the handle's last error into a DbError; a lost server closes the connection first,
    // so that the next open() reconnects.
    [[noreturn]] void raiseError();
    [[noreturn]] void raiseError(unsigned code, const QString &text);

signals:
    void opened();
    void closed();

private:
    void closeIfOpen();
    // What the officer reads when the server cannot be reached: entries kept, try again.
    static QString lostText(const QString &serverText);

    st_mysql *m_handle = nullptr;
    QString m_server;
    int m_port = 3306;
    QString m_database;
    QString m_username;
    QString m_password;
    int m_connectTimeout = 60;
    TlsMode m_tlsMode = TlsMode::Preferred;
    QString m_tlsCa;
    QString m_tlsCipher;
    bool m_lost = false;
};

#pragma once
// A TCP relay (tests/support/relay.py) between the program and the test server that passes,
// delays, stalls or resets connections on command.

#include <QProcess>
#include <QString>

class Relay {
public:
    // Starts relaying to host:port; throws std::runtime_error when it cannot start.
    Relay(const QString &host, int port);
    ~Relay();
    Relay(const Relay &) = delete;
    Relay &operator=(const Relay &) = delete;

    int port() const { return m_port; }

    // For connections opened from now on.
    void pass() { command(QStringLiteral("mode pass")); }
    void delay(int ms) { command(QStringLiteral("mode delay %1").arg(ms)); }
    void stallAfter(qint64 bytes) { command(QStringLiteral("mode stall %1").arg(bytes)); }
    void resetAfter(qint64 bytes) { command(QStringLiteral("mode reset %1").arg(bytes)); }
    // New connections that ask for TLS meet this certificate instead of the server's.
    void intercept(const QString &certFile, const QString &keyFile)
    {
        command(QStringLiteral("mode intercept %1 %2").arg(certFile, keyFile));
    }
    // For the connections open now.
    void stallNow() { command(QStringLiteral("stall")); }
    void resetNow() { command(QStringLiteral("reset")); }
    int accepted();
    // Intercepted connections whose client accepted the relay's certificate, and those that refused it.
    struct TlsCounts {
        int accepted = 0;
        int refused = 0;
    };
    TlsCounts tlsCounts();

private:
    QString command(const QString &line);

    QProcess m_process;
    int m_port = 0;
};

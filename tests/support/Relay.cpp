/*
 * Drives a Python child process over its standard streams, with one line out and one line back for
 * each command. The constructor takes the port from the child's first line. Later requests go
 * through command(), which blocks until the answer arrives and throws unless it starts with ok.
 */
#include "Relay.h"

#include "TestDb.h"

#include <stdexcept>

Relay::Relay(const QString &host, int port)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("/usr/bin/python3"),
                    {TestDb::sourceDir() + QStringLiteral("/tests/support/relay.py"), host, QString::number(port)});
    if (!m_process.waitForStarted() || !m_process.waitForReadyRead(10000))
        throw std::runtime_error("the relay did not start");
    // The first bytes may be only part of the line, so this waits on until the newline is there.
    while (!m_process.canReadLine() && m_process.waitForReadyRead(10000)) {
    }
    m_port = m_process.readLine().trimmed().toInt();
    if (m_port <= 0)
        throw std::runtime_error("the relay gave no port");
}

Relay::~Relay()
{
    m_process.write("quit\n");
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(3000))
        m_process.kill();
    m_process.waitForFinished(3000);
}

QString Relay::command(const QString &line)
{
    m_process.write(line.toUtf8() + '\n');
    while (!m_process.canReadLine())
        if (!m_process.waitForReadyRead(10000))
            throw std::runtime_error("the relay did not answer " + line.toStdString());
    const QString answer = QString::fromUtf8(m_process.readLine()).trimmed();
    if (!answer.startsWith(QLatin1String("ok")))
        throw std::runtime_error("relay: " + answer.toStdString());
    // The rest after ok is the value: "ok 3" gives "3", a bare "ok" an empty string.
    return answer.mid(2).trimmed();
}

int Relay::accepted() { return command(QStringLiteral("count")).toInt(); }

Relay::TlsCounts Relay::tlsCounts()
{
    const QStringList n = command(QStringLiteral("tls")).split(u' ');
    return {n.value(0).toInt(), n.value(1).toInt()};
}

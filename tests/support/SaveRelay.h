#pragma once
// A TCP relay that misbehaves at a chosen packet of the program (Relay, beside it, misbehaves after
// a number of bytes): it passes bytes through until a fault is armed, then fires it once.
//
// - loseRequest(p): the next packet from the client that contains p never reaches the server;
//   the client's side is reset, the server's side is kept open and silent (the server's session
//   lives on, holding whatever it held: a link that went quiet, seen from the server).
// - loseReply(p) / loseReplyOfSize(n): that packet reaches the server, the server's answer is swallowed, then the
//   client's side is reset and the server's kept open (the work was done; the answer was lost).
// - stallAfter(n) / resetAfter(n): after n more bytes (either way), stop forwarding with both
//   sides kept open, or reset both sides.
// - holdRequest(p): the next client packet containing p waits in the relay until release().
// New connections after a fault pass normally.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

class SaveRelay {
public:
    SaveRelay(const QString &host, int port);
    ~SaveRelay();
    SaveRelay(const SaveRelay &) = delete;
    SaveRelay &operator=(const SaveRelay &) = delete;

    int port() const { return m_port; } // on 127.0.0.1

    void loseRequest(const QByteArray &pattern);
    void loseReply(const QByteArray &pattern);
    // As loseReply, for the next client write of exactly `bytes` bytes (a TLS record, whose
    // contents the relay cannot read).
    void loseReplyOfSize(qint64 bytes);
    // The size of the last write the client sent through.
    qint64 lastClientSize();
    void holdRequest(const QByteArray &pattern);
    void release();
    void stallAfter(qint64 bytes);
    void resetAfter(qint64 bytes);
    // New connections are reset at once while on (a server out of reach); open ones go on.
    void refuseNew(bool on) { m_refuse = on; }
    // How many faults fired since the relay started.
    int fired() const { return m_fired.load(); }

private:
    enum class Fault { None, LoseRequest, LoseReply, Hold, Stall, Reset };
    struct Pair {
        int client = -1;
        int server = -1;
        bool held = false;      // faulted: nothing more is forwarded
        bool swallowReply = false;
        QByteArray waiting; // a held request
    };
    void loop();
    void closePair(Pair &p, bool resetClient);

    int m_listen = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    QString m_host;
    int m_targetPort = 0;
    std::mutex m_mutex;
    Fault m_fault = Fault::None;
    QByteArray m_pattern;
    qint64 m_size = 0; // match by size instead of by pattern
    qint64 m_lastClientSize = 0;
    qint64 m_budget = 0;
    std::atomic<int> m_fired{0};
    std::vector<Pair> m_pairs;
    std::vector<int> m_heldFds;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_release{false};
    std::atomic<bool> m_refuse{false};
};

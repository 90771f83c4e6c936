#pragma once
// The one way windows talk to the user in a message box. Production shows a QMessageBox with
// one OK button; tests install a MessageRecorder and read what would have been shown.

#include <QString>
#include <QStringList>

class QWidget;

class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void information(QWidget *parent, const QString &text) = 0;
    virtual void error(QWidget *parent, const QString &text) = 0;
};

namespace Messages {
void information(QWidget *parent, const QString &text);
void error(QWidget *parent, const QString &text);
// nullptr restores the message boxes.
void setSink(MessageSink *sink);
MessageSink *sink();
} // namespace Messages

// Records every message instead of showing it, for as long as it lives.
class MessageRecorder : public MessageSink {
public:
    struct Entry {
        bool isError;
        QString text;
    };
    MessageRecorder();
    ~MessageRecorder() override;
    MessageRecorder(const MessageRecorder &) = delete;
    MessageRecorder &operator=(const MessageRecorder &) = delete;

    void information(QWidget *parent, const QString &text) override;
    void error(QWidget *parent, const QString &text) override;

    QList<Entry> entries;
    QStringList texts() const;
    QString last() const;
    void clear() { entries.clear(); }

private:
    MessageSink *m_previous;
};

#pragma once
// What a window shows while a list is read off its thread: the rows received so far, a moving
// bar and "ยกเลิก" (Esc does the same). The busy cursor stands over the grid that waits only,
// so the rest of the window is plainly usable. Hidden while nothing is read.

#include <QPointer>
#include <QWidget>

class Query;
class QLabel;
class QProgressBar;
class QPushButton;

class ReadStatus : public QWidget {
    Q_OBJECT
public:
    explicit ReadStatus(QWidget *parent = nullptr);
    // One at the start of a window's bottom bar (a widget with a box layout).
    static ReadStatus *inBar(QWidget *bar);

    // Follows the reads of query: its cancel ends the read, the read's end hides this, a failed
    // read shows its message.
    void follow(Query *query);
    // Shows, while a save of query whose answer was lost is looked up on the server, that the
    // window waits for it (busy cursor, no cancel: the save's outcome must be known).
    void followSaves(Query *query);
    // Starts reading query off the window's thread (Query::openAsync), shown meanwhile. A
    // statement given replaces the query's own; after a cancel or a failure the old one is back.
    void read(Query *query, QWidget *waitingView, const QString &sql = {});
    // A press that reads several statements drives these itself.

    void begin(QWidget *waitingView);
    void setRows(qint64 rows);
    void end();
    bool isActive() const { return m_active; }
    // After a read that ended badly: when the previous list was too long to hold while it read
    // (Query::previousRowsLetGo), says why the list is now empty; stays until the next read.
    void tellLetGo(int rows);

    static QString rowsText(qint64 rows);

protected:
    // Esc reaching the window while a read runs stops the read instead of closing the window.
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // "ยกเลิก" or Esc while active.
    void cancelRequested();
    // A read began or ended: windows disable the buttons that would start another one.
    void activeChanged(bool active);

private:
    QLabel *m_label;
    QProgressBar *m_bar;
    QPushButton *m_cancel;
    QPointer<QWidget> m_window; // whose Esc is watched while reading
    QPointer<QWidget> m_view;
    bool m_active = false;
};

/*
 * Shows the progress of a Query's read and carries the user's wish to stop back to it. follow()
 * connects the query's signals, and has to come before read() for the counts and the end to arrive
 * here. read() calls begin(), which puts the line up; the finished, failed or cancelled signal
 * then leads to end(), which takes it down. Both share the active flag, the view with the busy
 * cursor and the window whose keys are filtered.
 */
#include "ReadStatus.h"

#include "platform/db/Query.h"
#include "platform/ui/Messages.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QKeyEvent>

ReadStatus::ReadStatus(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("readStatus"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("readRows"));
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("readProgress"));
    m_bar->setRange(0, 0); // the total is not known before the read ends
    m_bar->setTextVisible(false);
    m_bar->setMaximumWidth(160);
    m_cancel = new QPushButton(QStringLiteral("ยกเลิก"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancelRead"));
    m_cancel->setToolTip(QStringLiteral("หยุดการอ่านข้อมูล (Esc)"));
    // A cursor set on the button itself wins over one inherited from a parent.
    m_cancel->setCursor(Qt::ArrowCursor);
    layout->addWidget(m_label);
    layout->addWidget(m_bar);
    layout->addWidget(m_cancel);
    connect(m_cancel, &QPushButton::clicked, this, &ReadStatus::cancelRequested);
    hide();
}

ReadStatus *ReadStatus::inBar(QWidget *bar)
{
    auto *status = new ReadStatus(bar);
    qobject_cast<QBoxLayout *>(bar->layout())->insertWidget(0, status);
    return status;
}

QString ReadStatus::rowsText(qint64 rows)
{
    return QStringLiteral("กำลังอ่านข้อมูล ได้รับแล้ว %1 รายการ").arg(QLocale().toString(rows));
}

void ReadStatus::follow(Query *query)
{
    connect(query, &Query::readProgress, this, &ReadStatus::setRows);
    connect(query, &Query::readFinished, this, &ReadStatus::end);
    connect(query, &Query::readFailed, this, [this, query](const QString &message) {
        // end() goes first: it takes the busy cursor off before the message shows, and tellLetGo()
        // would do nothing while the read still counts as active.
        end();
        Messages::error(window(), message); // the standard error report; the previous list is back
        tellLetGo(query->previousRowsLetGo());
    });
    connect(query, &Query::readCancelled, this, [this, query] {
        end();
        tellLetGo(query->previousRowsLetGo());
    });
    connect(this, &ReadStatus::cancelRequested, query, &Query::cancelRead);
}

void ReadStatus::followSaves(Query *query)
{
    connect(query, &Query::settling, this, [this](bool on) {
        if (on) {
            m_label->setText(QStringLiteral("การเชื่อมต่อขาดหายระหว่างบันทึก กำลังตรวจสอบกับเซิร์ฟเวอร์ว่าบันทึกไว้แล้วหรือยัง..."));
            m_cancel->hide();
            show();
            // Override cursors stack, so each settling(true) needs its settling(false) to take one
            // off again.
            QApplication::setOverrideCursor(Qt::BusyCursor);
        } else {
            QApplication::restoreOverrideCursor();
            m_cancel->show();
            // A read still running keeps the line on show.
            if (!m_active)
                hide();
        }
    });
}

void ReadStatus::read(Query *query, QWidget *waitingView, const QString &sql)
{
    // The line goes up before the query starts, so a signal sent during the call would find it
    // ready. If openAsync() throws, the line comes down again and the caller gets the exception.
    begin(waitingView);
    try {
        if (sql.isEmpty())
            query->openAsync();
        else
            query->openAsync(sql);
    } catch (...) {
        end();
        throw;
    }
}

void ReadStatus::begin(QWidget *waitingView)
{
    // begin() may follow begin() with no end() between, so the previous view gives up its cursor
    // first.
    if (m_view)
        m_view->unsetCursor();
    m_view = waitingView;
    // A scroll area shows its content in its viewport, so the cursor is set on that child.
    if (auto *area = qobject_cast<QAbstractScrollArea *>(waitingView))
        m_view = area->viewport();
    if (m_view)
        m_view->setCursor(Qt::BusyCursor);
    setRows(0);
    m_bar->show();
    m_cancel->show();
    show();
    // Esc stops the read and does not close the window meanwhile; otherwise it keeps its meaning.
    if (m_window)
        m_window->removeEventFilter(this);
    // Looked up for each read, since the widget may have been moved to another window in between.
    m_window = window();
    m_window->installEventFilter(this);
    // Signals only a real change: a chain of begin() calls emits activeChanged(true) once.
    if (!m_active) {
        m_active = true;
        emit activeChanged(true);
    }
}

void ReadStatus::setRows(qint64 rows) { m_label->setText(rowsText(rows)); }

void ReadStatus::tellLetGo(int rows)
{
    // Zero means that no rows were let go; while another read is active, the label belongs to that
    // read.
    if (rows <= 0 || m_active)
        return;
    m_label->setText(QStringLiteral("หยุดอ่านแล้ว รายการเดิม %1 รายการมีมากจึงไม่ได้เก็บไว้ระหว่างอ่าน "
                                    "กดปุ่มอ่านอีกครั้งเพื่อแสดงรายการ")
                         .arg(QLocale().toString(rows)));
    // Only the text stays; the next begin() shows the bar and the button again.
    m_bar->hide();
    m_cancel->hide();
    show();
}

void ReadStatus::end()
{
    // Both are QPointers, so a view or window destroyed during the read is null by now and is
    // skipped.
    if (m_view)
        m_view->unsetCursor();
    m_view = nullptr;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = nullptr;
    hide();
    if (m_active) {
        m_active = false;
        emit activeChanged(false);
    }
}

bool ReadStatus::eventFilter(QObject *watched, QEvent *event)
{
    // An Esc that no child took reaches the window last, where a dialog would close.
    if (m_active && watched == m_window && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        emit cancelRequested();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

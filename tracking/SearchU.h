#pragma once
// The tracking window: every complaint of a date range with all its stages side by side, a
// search over code and title, the five summary charts and the export of the list to Excel.
// It only reads; no statement runs until the user presses a button.

#include <QDialog>
#include <QString>
#include <QUrl>
#include <functional>

#include "platform/db/Query.h"
#include "ui_SearchU.h"

class Connection;
class NullableDateEdit;
class ReadStatus;
class TrackingCharts;

class TSearchFrm : public QDialog {
    Q_OBJECT
public:
    // The program's window: the data module's connection.
    explicit TSearchFrm(QWidget *parent);
    explicit TSearchFrm(Connection *connection, QWidget *parent = nullptr);
    ~TSearchFrm() override;

    // What opens the written workbook; the desktop's handler by default. Tests record instead.
    void setOpener(std::function<void(const QUrl &)> opener) { m_opener = std::move(opener); }
    TrackingCharts *charts() const { return m_charts; }
    // The overdue limit (days, from the settings file) of the list's age column.
    int overdueDays() const { return m_overdueDays; }
    // A press is still reading (the list, or the charts of "ประมวลผลข้อมูล").
    bool isBusy() const;

    Query ListQr;

public slots:
    void cxButton1Click(); // process the date range: list, then charts
    void cxButton2Click(); // search the date range
    void cxButton3Click(); // export to Excel and open it
    void showHistory();    // the current row's history, in a dialog
    // "ยกเลิก" or Esc while a press reads: the statements end on the server and the list and
    // the charts are left as they were before the press.
    void cancelPress();

signals:
    // A press has ended: done, failed or cancelled.
    void pressEnded();

private:
    void setupList();
    // Checks both dates (a missing one closes the list and throws with a message naming its
    // field before any statement runs) and starts reading the list with the given statement.
    void readList(const QString &sql, QDate &from, QDate &to);
    void listEnded();
    void finishProcess();
    void endPress();
    QDate dateOf(const NullableDateEdit *edit, const QLabel *caption) const;

    Ui::TSearchFrm ui;
    TrackingCharts *m_charts = nullptr;
    int m_overdueDays;
    ReadStatus *m_status = nullptr;
    enum class Press { None, Search, Process };
    Press m_press = Press::None;
    bool m_listDone = false;
    std::function<void(const QUrl &)> m_opener;
};

// Set while the window exists.
extern TSearchFrm *SearchFrm;

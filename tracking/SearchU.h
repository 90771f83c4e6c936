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

    Query ListQr;

public slots:
    void cxButton1Click(); // process the date range: list, then charts
    void cxButton2Click(); // search the date range
    void cxButton3Click(); // export to Excel and open it
    void showHistory();    // the current row's history, in a dialog

private:
    void setupList();
    // Closes the list, checks both dates and reads the list with the given statement; a missing
    // date throws with a message naming its field before any statement runs.
    void readList(const QString &sql, QDate &from, QDate &to);
    QDate dateOf(const NullableDateEdit *edit, const QLabel *caption) const;

    Ui::TSearchFrm ui;
    TrackingCharts *m_charts = nullptr;
    int m_overdueDays;
    std::function<void(const QUrl &)> m_opener;
};

// Set while the window exists.
extern TSearchFrm *SearchFrm;

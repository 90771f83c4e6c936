#pragma once
// The processing window: the complaints assigned to the signed-in officer, a search over them,
// the complaint (tab 1), what intake recorded (tab 2, read only) and the four processing steps
// with the end status (tab 3), and the printed complaint form of the complaint clicked last.
// Only members of rights level 1 or 3 may work here; the check is repeated at every opening and
// search.

#include <QDialog>
#include <QString>
#include <QVariantMap>

#include "platform/db/Query.h"
#include "ui_StaffU.h"

class AddressCascade;
class ComplaintHistoryView;
class EarlierComplaints;
class ReadStatus;
class Connection;
class DataBinder;

class TStaffFrm : public QDialog {
    Q_OBJECT
public:
    // Builds the window and reads its lookup lists; the complaint list is read when it is shown.
    // The program's window: the data module's connection, the signed-in member taken from the
    // owner's status bar, the form template beside the program.
    explicit TStaffFrm(QWidget *parent);
    explicit TStaffFrm(Connection *connection, QWidget *parent = nullptr);
    ~TStaffFrm() override;

    // The signed-in member, copied into txtCID2 and txtAdmin each time the window is shown.
    void setSignedInUser(const QString &cid, const QString &fullName);
    // The folder whose Report/Report_001.rtm is the form's layout (the program's folder).
    void setProgramFolder(const QString &folder) { m_programFolder = folder; }
    QString programFolder() const { return m_programFolder; }

    // The row the form prints: ReportQr's, as read at the last click; empty when there is none.
    QVariantMap formRow() const;

    AddressCascade *cascade() const { return m_cascade; }
    // The history tab, the complainant's earlier complaints on tab 1, and the overdue limit
    // (days, from the settings file) of the list's age column.
    ComplaintHistoryView *history() const { return m_history; }
    EarlierComplaints *earlier() const { return m_earlier; }
    int overdueDays() const { return m_overdueDays; }

    Query ListQr;
    Query DataQr;
    Query DataChkQr;
    Query ChkAdminQr;
    Query T_TypeQr;
    Query P_TypeQr;
    Query ActionQr;
    Query PersonQr;
    Query StatusQr;
    Query ReportQr;

public slots:
    void FormShow();
    void cxButton1Click();               // search
    void cxGrid1DBTableView1CellClick(); // click on the list
    void cxButton2Click();               // continue from part 1
    void cxButton3Click();               // continue from part 2
    void cxButton5Click() { saveStep(1); }
    void cxButton6Click() { saveStep(2); }
    void cxButton7Click() { saveStep(3); }
    void cxButton8Click() { saveStep(4); }
    void cxButton4Click();               // exit
    void cxButton9Click();               // print the form

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ListQrAfterOpen(Query &query);
    bool hasRight();
    void readList(const QString &sql, const QString &pattern);
    void saveStep(int step);
    void setupList();
    void setupBindings();
    void setupHistory(Connection *connection);
    void takeUserFromStatusBar();

    Ui::TStaffFrm ui;
    DataBinder *m_listBinder = nullptr;
    DataBinder *m_dataBinder = nullptr;
    AddressCascade *m_cascade = nullptr;
    ComplaintHistoryView *m_history = nullptr;
    EarlierComplaints *m_earlier = nullptr;
    QLabel *m_overdue = nullptr;
    int m_overdueDays;
    ReadStatus *m_readStatus = nullptr; // the list's read and its cancel
    QString m_userCid;
    QString m_userName;
    QString m_programFolder;
    bool m_userFromStatusBar = false;
};

// Set while the window exists.
extern TStaffFrm *StaffFrm;

#pragma once
// The intake window: the complaints waiting to be received, a search over them, the complaint
// under review (tab 1) and its handling record being received (tab 2). Only members of rights
// level 1 or 2 may work here; the check is repeated at every opening and search.

#include <QDateTime>
#include <QDialog>
#include <QString>
#include <functional>

#include "platform/db/Query.h"
#include "ui_ComeInU.h"

class AddressCascade;
class ReadStatus;
class Connection;
class DataBinder;
class EarlierComplaints;

class TComeInFrm : public QDialog {
    Q_OBJECT
public:
    // Builds the window and reads its lists (the complaint list with its default statement).
    // The program's window: the data module's connection and the signed-in member.
    explicit TComeInFrm(QWidget *parent);
    explicit TComeInFrm(Connection *connection, QWidget *parent = nullptr);
    ~TComeInFrm() override;

    // The signed-in member, copied into txtCID2 and txtAdmin each time the window is shown.
    void setSignedInUser(const QString &cid, const QString &fullName);

    AddressCascade *cascade() const { return m_cascade; }
    // The complainant's earlier complaints, on tab 1.
    EarlierComplaints *earlier() const { return m_earlier; }
    // Where the intake stamp reads the date and time; tests put their own clock here.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

    Query ListQr;
    Query DataQr;
    Query DataChkQr;
    Query ChkAdminQr;
    Query T_TypeQr;
    Query P_TypeQr;
    Query ActionQr;
    Query PersonQr;
    Query StatusQr;

public slots:
    void FormShow();
    void cxButton1Click();               // search
    void cxGrid1DBTableView1CellClick(); // click on the list
    void cxButton2Click();               // continue with the selected complaint
    void cxButton3Click();               // save / receive
    void cxButton4Click();               // exit

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ListQrAfterOpen(Query &query);
    void showCount(qint64 rows);
    void countList();
    bool hasRight();
    void readList(const QString &sql = {});
    void setupList();
    void setupBindings();

    Ui::TComeInFrm ui;
    DataBinder *m_listBinder = nullptr;
    DataBinder *m_dataBinder = nullptr;
    AddressCascade *m_cascade = nullptr;
    EarlierComplaints *m_earlier = nullptr;
    ReadStatus *m_readStatus = nullptr; // the list's read and its cancel
    Query *m_count = nullptr;           // the number of the list as built, read on its own
    bool m_listAsked = false;           // a read of the list began: it reports its own failure
    QString m_userCid;
    QString m_userName;
    std::function<QDateTime()> m_now;
};

// Set while the window exists.
extern TComeInFrm *ComeInFrm;

#pragma once
// The sign-in window: connects through the settings window, checks the member's user name and
// password, records the signed-in member (SignedInUser) and tells the owner the ribbon rights
// through signedIn(). It cannot be closed except by signing in or by "ปิดโปรแกรม".

#include "ui_LoginU.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "signin/RibbonRights.h"

#include <QDialog>

class Connection;

class TLoginFrm : public QDialog {
    Q_OBJECT
public:
    TLoginFrm(QWidget *owner, Connection *connection);
    ~TLoginFrm() override;

    // True once a member has signed in; false when the window ended through "ปิดโปรแกรม".
    bool isSignedIn() const { return m_signedIn; }

    // The refusal shown for wrong credentials.
    static QString refusalText();
    // Centred on the screen, not over the owner.
    void setVisible(bool visible) override;

signals:
    void signedIn(const RibbonRights &rights);

public slots:
    void cxButton1Click();  // connection button: the settings window, modal
    void cxButton2Click();  // "ปิดโปรแกรม"
    void cxButton3Click();  // "เข้าใช้งาน"
    void cxButton4Click();  // "AutoConn"

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    // The automatic connect; its errors reach the caller.
    void autoConnect();
    void signIn();
    bool txtUsernameKeyDown(int key);
    bool txtPasswordKeyDown(int key);
    void setConnectionCaption(const QString &caption);

    Ui::TLoginFrm ui;
    Connection *m_connection;
    Query MyQuery;
    bool m_signedIn = false;
    bool m_closing = false;
};

extern TLoginFrm *LoginFrm;

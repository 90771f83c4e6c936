#pragma once
// The member registry: who may sign in, where they work, their role word and rights level,
// their sign-in name and password, and a photo. Nothing is deleted here.

#include <QDialog>

#include "RegistryWindow.h"

#include "platform/db/Query.h"
#include "ui_RegistU.h"

class Connection;
class DataBinder;
class ReadStatus;

class TRegistFrm;
extern TRegistFrm *RegistFrm;

class TRegistFrm : public QDialog {
    Q_OBJECT
public:
    // The program's window, on the data module's connection.
    explicit TRegistFrm(QWidget *parent);
    explicit TRegistFrm(Connection *connection, QWidget *parent = nullptr);

    Query UserQr;
    Query OrgQr;
    Query SubQr;
    Query TypeQr;
    Query MnQr;

private slots:
    void FormShow();
    void cxButton1Click();
    void cxDBLookupComboBox1PropertiesChange();
    void btnAddClick();
    void btnEditClick();
    void btnSaveClick();

private:
    void passwordTyped(const QString &text);
    void showPassword(const QVariant &stored);
    void hashTypedPassword(Query &query);

    Ui::TRegistFrm ui;
    InstancePointer<TRegistFrm> m_instance{RegistFrm, this};
    RegistryEditing *m_editing = nullptr;
    ReadStatus *m_readStatus = nullptr;
    DataBinder *UserDS = nullptr;
    QString m_subListFor;       // the organisation name SubQr was read for
    bool m_passwordTyped = false;  // the password field holds typed text, not the stored value
    bool m_passwordPending = false; // that text is in the row and not yet hashed
    QVariant m_storedPassword;  // the row's value before anything was typed
};


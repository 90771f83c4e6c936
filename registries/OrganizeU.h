#pragma once
// The organisation registry: the list of organisations with their full and short names, which
// the user can add to and rename. Nothing is deleted here.

#include <QDialog>

#include "RegistryWindow.h"

#include "platform/db/Query.h"
#include "ui_OrganizeU.h"

class Connection;
class DataBinder;
class ReadStatus;

class TOrganizeFrm;
extern TOrganizeFrm *OrganizeFrm;

class TOrganizeFrm : public QDialog {
    Q_OBJECT
public:
    // The program's window, on the data module's connection.
    explicit TOrganizeFrm(QWidget *parent);
    explicit TOrganizeFrm(Connection *connection, QWidget *parent = nullptr);

    Query DataQr;

private slots:
    void FormShow();
    void btnAddClick();
    void btnEditClick();
    void btnSaveClick();
    void cxGrid1DBTableView1CellClick(int row);

private:
    Ui::TOrganizeFrm ui;
    InstancePointer<TOrganizeFrm> m_instance{OrganizeFrm, this};
    RegistryEditing *m_editing = nullptr;
    ReadStatus *m_readStatus = nullptr;
    DataBinder *DataDS = nullptr;
};


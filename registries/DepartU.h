#pragma once
// The work-group registry: pick an organisation on the left, see, add and rename its work
// groups on the right. Nothing is deleted here.

#include <QDialog>

#include "RegistryWindow.h"

#include "platform/db/Query.h"
#include "ui_DepartU.h"

class Connection;
class DataBinder;
class ReadStatus;

class TDepartFrm;
extern TDepartFrm *DepartFrm;

class TDepartFrm : public QDialog {
    Q_OBJECT
public:
    // The program's window, on the data module's connection.
    explicit TDepartFrm(QWidget *parent);
    explicit TDepartFrm(Connection *connection, QWidget *parent = nullptr);

    Query OrgQr;
    Query SubQr;

private slots:
    void FormShow();
    void cxGrid1DBTableView1CellClick(int row);
    void btnAddClick();
    void btnEditClick();
    void btnSaveClick();

private:
    Ui::TDepartFrm ui;
    InstancePointer<TDepartFrm> m_instance{DepartFrm, this};
    RegistryEditing *m_editing = nullptr;
    ReadStatus *m_readStatus = nullptr;
    DataBinder *SubDS = nullptr;
};


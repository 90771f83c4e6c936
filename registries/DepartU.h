#pragma once
// The work-group registry: pick an organisation on the left, see, add and rename its work
// groups on the right. Nothing is deleted here.

#include <QDialog>

#include "platform/db/Query.h"
#include "ui_DepartU.h"

class Connection;
class DataBinder;

class TDepartFrm : public QDialog {
    Q_OBJECT
public:
    // The program's window, on the data module's connection.
    explicit TDepartFrm(QWidget *parent);
    explicit TDepartFrm(Connection *connection, QWidget *parent = nullptr);
    ~TDepartFrm() override;

    Query OrgQr;
    Query SubQr;

public slots:
    void done(int result) override;

private slots:
    void FormShow();
    void cxGrid1DBTableView1CellClick(int row);
    void btnAddClick();
    void btnEditClick();
    void btnSaveClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    Ui::TDepartFrm ui;
    DataBinder *SubDS = nullptr;
};

extern TDepartFrm *DepartFrm;

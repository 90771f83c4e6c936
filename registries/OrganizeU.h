#pragma once
// The organisation registry: the list of organisations with their full and short names, which
// the user can add to and rename. Nothing is deleted here.

#include <QDialog>

#include "platform/db/Query.h"
#include "ui_OrganizeU.h"

class Connection;
class DataBinder;

class TOrganizeFrm : public QDialog {
    Q_OBJECT
public:
    // The program's window, on the data module's connection.
    explicit TOrganizeFrm(QWidget *parent);
    explicit TOrganizeFrm(Connection *connection, QWidget *parent = nullptr);
    ~TOrganizeFrm() override;

    Query DataQr;

public slots:
    void done(int result) override;

private slots:
    void FormShow();
    void btnAddClick();
    void btnEditClick();
    void btnSaveClick();
    void cxGrid1DBTableView1CellClick(int row);

protected:
    void showEvent(QShowEvent *event) override;

private:
    Ui::TOrganizeFrm ui;
    DataBinder *DataDS = nullptr;
};

extern TOrganizeFrm *OrganizeFrm;

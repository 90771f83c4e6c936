#include "OrganizeU.h"

#include "data/MyMDU.h"

#include "platform/ui/ErrorGuard.h"
#include "platform/widgets/DataBinder.h"

#include <QShowEvent>

TOrganizeFrm *OrganizeFrm = nullptr;

TOrganizeFrm::TOrganizeFrm(QWidget *parent) : TOrganizeFrm(DataModule1->slip, parent) {}

TOrganizeFrm::TOrganizeFrm(Connection *connection, QWidget *parent) : QDialog(parent), DataQr(connection)
{
    ui.setupUi(this);
    OrganizeFrm = this;
    DataQr.setSql(QStringLiteral("select * from organize_list"));
    ui.cxGrid1DBTableView1->setDataSet(&DataQr, {GridColumn::text(QStringLiteral("org_id"), QStringLiteral("#")),
                                                 GridColumn::text(QStringLiteral("org_full_name"), QStringLiteral("ชื่อองค์กร")),
                                                 GridColumn::text(QStringLiteral("org_sort_name"), QStringLiteral("ชื่อย่อ"))});
    ui.cxGrid1DBTableView1->setColumnWidth(0, 60);
    ui.cxGrid1DBTableView1->setColumnWidth(1, 340);
    DataDS = new DataBinder(&DataQr, this);
    DataDS->bind(ui.cxDBTextEdit1, QStringLiteral("org_full_name"));
    DataDS->bind(ui.cxDBTextEdit2, QStringLiteral("org_sort_name"));
    ui.detailLayout->setColumnStretch(1, 3);
    ui.detailLayout->setColumnStretch(3, 1);

    connect(ui.btnAdd, &QPushButton::clicked, this, &TOrganizeFrm::btnAddClick);
    connect(ui.btnEdit, &QPushButton::clicked, this, &TOrganizeFrm::btnEditClick);
    connect(ui.btnSave, &QPushButton::clicked, this, &TOrganizeFrm::btnSaveClick);
    connect(ui.cxGrid1DBTableView1, &DataGrid::cellClicked, this, &TOrganizeFrm::cxGrid1DBTableView1CellClick);
}

TOrganizeFrm::~TOrganizeFrm()
{
    if (OrganizeFrm == this)
        OrganizeFrm = nullptr;
}

void TOrganizeFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TOrganizeFrm::FormShow()
{
    guarded(this, [this] { DataQr.reopen(); });
}

void TOrganizeFrm::btnAddClick()
{
    guarded(this, [this] {
        ui.cxGroupBox1->setEnabled(true);
        DataQr.append();
        ui.cxDBTextEdit1->setFocus();
    });
}

void TOrganizeFrm::btnEditClick()
{
    ui.cxGroupBox1->setEnabled(true);
    ui.cxDBTextEdit1->setFocus();
}

void TOrganizeFrm::btnSaveClick()
{
    // A refused write leaves the row in editing with what was typed, and the group open.
    guarded(this, [this] {
        if (DataQr.currentRow() >= 0) {
            if (!DataQr.isEditing())
                DataQr.edit();
            DataQr.post();
        }
        ui.cxGroupBox1->setEnabled(false);
    });
}

void TOrganizeFrm::cxGrid1DBTableView1CellClick(int row)
{
    guarded(this, [&] {
        // When the move to the clicked row could not write the edited row, that error has been
        // shown and editing goes on.
        if (DataQr.currentRow() != row)
            return;
        DataQr.checkBrowseMode();
        ui.cxGroupBox1->setEnabled(false);
    });
}

void TOrganizeFrm::done(int result)
{
    DataQr.cancel(); // closing drops a row that has not been written
    QDialog::done(result);
}

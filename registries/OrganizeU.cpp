/*
 * Shows the organisations in one grid and edits the current one through two bound text fields.
 * Grid, fields and editing all share DataQr, so the fields show whichever row is current. Adding,
 * editing and saving are handed to RegistryEditing, which also receives FormShow as its way to
 * read the list.
 */
#include "OrganizeU.h"
#include "RegistryStatements.h"

#include "data/MyMDU.h"

#include "platform/ui/ErrorGuard.h"
#include "platform/widgets/DataBinder.h"
#include "platform/widgets/ReadStatus.h"


TOrganizeFrm *OrganizeFrm = nullptr;

TOrganizeFrm::TOrganizeFrm(QWidget *parent) : TOrganizeFrm(DataModule1->slip, parent) {}

TOrganizeFrm::TOrganizeFrm(Connection *connection, QWidget *parent) : QDialog(parent), DataQr(connection)
{
    ui.setupUi(this);
    DataQr.setSql(RegistryStatements::organisations());
    ui.cxGrid1DBTableView1->setDataSet(&DataQr, {GridColumn::text(QStringLiteral("org_id"), QStringLiteral("#")),
                                                 GridColumn::text(QStringLiteral("org_full_name"), QStringLiteral("ชื่อองค์กร")),
                                                 GridColumn::text(QStringLiteral("org_sort_name"), QStringLiteral("ชื่อย่อ"))});
    ui.cxGrid1DBTableView1->setColumnWidth(0, 60);
    ui.cxGrid1DBTableView1->setColumnWidth(1, 340);
    DataDS = new DataBinder(&DataQr, this);
    DataDS->bind(ui.cxDBTextEdit1, QStringLiteral("org_full_name"));
    DataDS->bind(ui.cxDBTextEdit2, QStringLiteral("org_sort_name"));
    // Columns 1 and 3 share spare width 3 to 1: of 400 spare pixels, about 300 and 100.
    ui.detailLayout->setColumnStretch(1, 3);
    ui.detailLayout->setColumnStretch(3, 1);

    m_editing = new RegistryEditing({this, &DataQr, ui.cxGroupBox1, ui.cxDBTextEdit1, ui.cxDBTextEdit1, [this] { FormShow(); }});
    m_readStatus = addReadStatus(this, &DataQr, ui.cxGroupBox1, {ui.btnAdd, ui.btnEdit, ui.btnSave});
    connect(ui.btnAdd, &QPushButton::clicked, this, &TOrganizeFrm::btnAddClick);
    connect(ui.btnEdit, &QPushButton::clicked, this, &TOrganizeFrm::btnEditClick);
    connect(ui.btnSave, &QPushButton::clicked, this, &TOrganizeFrm::btnSaveClick);
    connect(ui.cxGrid1DBTableView1, &DataGrid::cellClicked, this, &TOrganizeFrm::cxGrid1DBTableView1CellClick);
}

void TOrganizeFrm::FormShow()
{
    guarded(this, [this] { m_readStatus->read(&DataQr, ui.cxGrid1DBTableView1); });
}

void TOrganizeFrm::btnAddClick() { m_editing->add(); }

void TOrganizeFrm::btnEditClick() { m_editing->edit(); }

void TOrganizeFrm::btnSaveClick() { m_editing->save(); }

void TOrganizeFrm::cxGrid1DBTableView1CellClick(int row)
{
    guarded(this, [&] {
        // When the move to the clicked row could not write the edited row, that error has been
        // shown and editing goes on.
        if (DataQr.currentRow() != row)
            return;
        // A click on the row that is already current causes no move, so an edit still open there
        // is settled here. If that throws, the next line is skipped and the entry box stays
        // enabled.
        DataQr.checkBrowseMode();
        ui.cxGroupBox1->setEnabled(false);
    });
}

#include "DepartU.h"
#include "RegistryStatements.h"

#include "data/MyMDU.h"

#include "platform/ui/ErrorGuard.h"
#include "platform/widgets/DataBinder.h"
#include "platform/widgets/ReadStatus.h"

TDepartFrm *DepartFrm = nullptr;

TDepartFrm::TDepartFrm(QWidget *parent) : TDepartFrm(DataModule1->slip, parent) {}

TDepartFrm::TDepartFrm(Connection *connection, QWidget *parent)
    : QDialog(parent), OrgQr(connection), SubQr(connection)
{
    ui.setupUi(this);
    for (QLabel *label : {ui.txtText1, ui.txtText2})
        label->setStyleSheet(QStringLiteral("color: red;"));

    OrgQr.setSql(RegistryStatements::organisations());
    // The work groups of the current organisation; a new one takes its org_id.
    SubQr.setSql(RegistryStatements::workGroups());
    SubQr.setMaster(&OrgQr, {{QStringLiteral("org_id"), QStringLiteral("org_id")}});

    ui.cxGrid1DBTableView1->setDataSet(&OrgQr, {GridColumn::text(QStringLiteral("org_sort_name"), QStringLiteral("ชื่อย่อ")),
                                                GridColumn::text(QStringLiteral("org_full_name"), QStringLiteral("ชื่อองค์กร"))});
    ui.cxGrid1DBTableView1->setColumnWidth(0, 90);
    ui.cxGrid2DBTableView1->setDataSet(&SubQr, {GridColumn::text(QStringLiteral("org_sub_id"), QStringLiteral("รหัส")),
                                                GridColumn::text(QStringLiteral("org_sub_sort_name"), QStringLiteral("ชื่อย่อ")),
                                                GridColumn::text(QStringLiteral("org_sub_full_name"), QStringLiteral("ชื่อกลุ่มงาน"))});
    ui.cxGrid2DBTableView1->setColumnWidth(0, 60);
    ui.cxGrid2DBTableView1->setColumnWidth(1, 110);
    ui.dataLayout->setColumnStretch(1, 1);
    ui.dataLayout->setColumnStretch(2, 2);

    SubDS = new DataBinder(&SubQr, this);
    SubDS->bind(ui.cxDBTextEdit3, QStringLiteral("org_sub_sort_name"));
    SubDS->bind(ui.cxDBTextEdit4, QStringLiteral("org_sub_full_name"));

    connect(ui.cxGrid1DBTableView1, &DataGrid::cellClicked, this, &TDepartFrm::cxGrid1DBTableView1CellClick);
    m_editing = new RegistryEditing({this, &SubQr, ui.cxGroupBox3, ui.cxDBTextEdit3, ui.cxDBTextEdit4, [this] { FormShow(); }});
    m_readStatus = addReadStatus(this, &OrgQr, ui.cxGroupBox3, {ui.btnAdd, ui.btnEdit, ui.btnSave});
    connect(ui.btnAdd, &QPushButton::clicked, this, &TDepartFrm::btnAddClick);
    connect(ui.btnEdit, &QPushButton::clicked, this, &TDepartFrm::btnEditClick);
    connect(ui.btnSave, &QPushButton::clicked, this, &TDepartFrm::btnSaveClick);
}

void TDepartFrm::FormShow()
{
    // The work groups follow the organisation that is current once the list is read.
    guarded(this, [this] { m_readStatus->read(&OrgQr, ui.cxGrid1DBTableView1); });
}

void TDepartFrm::cxGrid1DBTableView1CellClick(int row)
{
    guarded(this, [&] {
        // The move to the clicked organisation has written the edited work group; when it could
        // not, that error has been shown and editing goes on.
        if (OrgQr.currentRow() != row)
            return;
        // While the list is read the first organisation becomes current at its end: nothing is
        // chosen before that.
        if (OrgQr.isReading())
            return;
        SubQr.checkBrowseMode();
        ui.txtText1->setText(OrgQr.value(QStringLiteral("org_sort_name")).toString());
        ui.txtText2->setText(OrgQr.value(QStringLiteral("org_full_name")).toString());
        ui.cxGroupBox3->setEnabled(false);
        ui.bottomBar->setEnabled(true);
    });
}

void TDepartFrm::btnAddClick() { m_editing->add(); }

void TDepartFrm::btnEditClick() { m_editing->edit(); }

void TDepartFrm::btnSaveClick() { m_editing->save(); }

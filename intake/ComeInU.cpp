#include "ComeInU.h"
#include "IntakeStatements.h"

#include "complaint/AddressCascade.h"
#include "complaint/ComplaintFields.h"
#include "complaint/ComplaintStatements.h"
#include "data/MyMDU.h"
#include "data/SignedInUser.h"
#include "complaint/EarlierComplaints.h"
#include "complaint/HistoryStamp.h"
#include "complaint/HistoryStatements.h"

#include "platform/db/DbError.h"
#include "platform/ui/WindowPlacement.h"
#include "platform/widgets/ReadStatus.h"
#include "platform/ui/ErrorGuard.h"
#include "platform/ui/Messages.h"
#include "platform/widgets/DataBinder.h"

#include <QDateTime>
#include <QHeaderView>
#include <QIcon>
#include <QShowEvent>
#include <QTime>
#include <stdexcept>

TComeInFrm *ComeInFrm = nullptr;

namespace {
[[noreturn]] void refuse(const QString &text) { throw std::runtime_error(text.toStdString()); }
} // namespace

TComeInFrm::TComeInFrm(QWidget *parent) : TComeInFrm(DataModule1->slip, parent)
{
    setSignedInUser(SignedInUser::current().cid, SignedInUser::current().fullName);
}

TComeInFrm::TComeInFrm(Connection *connection, QWidget *parent)
    : QDialog(parent), ListQr(connection), DataQr(connection), DataChkQr(connection), ChkAdminQr(connection),
      T_TypeQr(connection), P_TypeQr(connection), ActionQr(connection), PersonQr(connection), StatusQr(connection)
{
    ComeInFrm = this;
    ui.setupUi(this);
    setUpListWindow(this, ui.bottomBar);
    setUpComplaintEditors(ui);

    ListQr.setSql(IntakeStatements::waitingList());
    ListQr.setAfterOpen([this](Query &q) { ListQrAfterOpen(q); });
    DataQr.setSql(IntakeStatements::handlingRecord());
    T_TypeQr.setSql(ComplaintStatements::typeList());
    P_TypeQr.setSql(ComplaintStatements::problemList());
    ActionQr.setSql(ComplaintStatements::actionList());
    PersonQr.setSql(ComplaintStatements::officerList());
    StatusQr.setSql(IntakeStatements::statusList());

    setupList();
    m_earlier = new EarlierComplaints(connection, ui.cxTabSheet1);
    ui.tab1Buttons->insertWidget(0, m_earlier);
    m_earlier->follow(&ListQr);
    setupBindings();

    ui.cxPageControl1->setCurrentIndex(0);
    ui.cxPageControl1->setTabEnabled(1, false);

    // The list is read off the window's thread; meanwhile its progress and "ยกเลิก" show.
    m_readStatus = ReadStatus::inBar(ui.bottomBar);
    m_readStatus->follow(&ListQr);
    m_readStatus->followSaves(&DataQr);
    connect(m_readStatus, &ReadStatus::activeChanged, ui.cxButton1, &QWidget::setDisabled);
    connect(ui.cxButton1, &QPushButton::clicked, this, &TComeInFrm::cxButton1Click);
    connect(ui.cxButton2, &QPushButton::clicked, this, &TComeInFrm::cxButton2Click);
    connect(ui.cxButton3, &QPushButton::clicked, this, &TComeInFrm::cxButton3Click);
    connect(ui.cxButton4, &QPushButton::clicked, this, &TComeInFrm::cxButton4Click);
    connect(ui.cxGrid1DBTableView1, &DataGrid::cellClicked, this, &TComeInFrm::cxGrid1DBTableView1CellClick);

    guarded(this, [this] {
        countList();
        T_TypeQr.open();
        P_TypeQr.open();
        m_cascade->openLists();
        ActionQr.open();
        PersonQr.open();
        StatusQr.open();
        DataQr.open(); // no complaint number yet: no row
    });
}

TComeInFrm::~TComeInFrm()
{
    if (ComeInFrm == this)
        ComeInFrm = nullptr;
}

void TComeInFrm::setupList()
{
    const QIcon received(QStringLiteral(":/intake/icons/received.png"));
    const QIcon waiting(QStringLiteral(":/intake/icons/waiting.png"));
    DataGrid *grid = ui.cxGrid1DBTableView1;
    grid->setDataSet(&ListQr, {GridColumn::number(), GridColumn::text(QStringLiteral("memo_name"), QStringLiteral("เรื่องร้องเรียน")),
                               GridColumn::text(QStringLiteral("date_key"), QStringLiteral("วันที่ส่งเรื่อง")),
                               GridColumn::icon(QStringLiteral("a_status"), QString(),
                                                {{QStringLiteral("1"), received}, {QStringLiteral("0"), waiting}})});
    // Fixed widths: sizing to contents would measure every row of a long list.
    QHeaderView *h = grid->horizontalHeader();
    const QFontMetrics fm(grid->font());
    h->setStretchLastSection(false);
    h->setSectionResizeMode(QHeaderView::Interactive);
    h->resizeSection(0, fm.horizontalAdvance(QStringLiteral("000,000")) + 16);
    h->setSectionResizeMode(1, QHeaderView::Stretch);
    h->resizeSection(2, qMax(fm.horizontalAdvance(QStringLiteral("0000-00-00")),
                             fm.horizontalAdvance(QStringLiteral("วันที่ส่งเรื่อง"))) + 24);
    h->resizeSection(3, 30);
}

void TComeInFrm::setupBindings()
{
    m_listBinder = bindComplaintFields(&ListQr, ui, this);

    ui.txtTtype->setListSource(&T_TypeQr, QStringLiteral("type_org_id"), QStringLiteral("type_org_name"));
    ui.txtPtype->setListSource(&P_TypeQr, QStringLiteral("call_status_id"), QStringLiteral("call_status_name"));
    ui.txtAction->setListSource(&ActionQr, QStringLiteral("in_action_id"), QStringLiteral("in_action_name"));
    ui.cxDBLookupComboBox1->setListSource(&StatusQr, QStringLiteral("complaint_status_id"),
                                          QStringLiteral("complaint_status_name"));
    ui.txtA_User->setListSource(&PersonQr, QStringLiteral("user_cid"), QStringLiteral("user_fullname"));

    m_dataBinder = bindRecordFields(&DataQr, ui, this);
    m_cascade = new AddressCascade(ListQr.connection(), m_dataBinder, ui.txtCHW, ui.txtAMP, ui.txtTMB, this);
    m_dataBinder->bind(ui.txtAction, QStringLiteral("in_action_id"));
    m_dataBinder->bind(ui.cxDBLookupComboBox1, QStringLiteral("complaint_status_id"));
    m_dataBinder->bind(ui.txtA_User, QStringLiteral("a_user"));
}

void TComeInFrm::setSignedInUser(const QString &cid, const QString &fullName)
{
    m_userCid = cid;
    m_userName = fullName;
}

void TComeInFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        guarded(this, [this] { FormShow(); });
}

void TComeInFrm::ListQrAfterOpen(Query &query)
{
    if (m_count)
        m_count->close(); // a count still on its way is older than this list
    showCount(query.recordCount());
}

void TComeInFrm::showCount(qint64 rows)
{
    ui.txtCount->setText(QStringLiteral("รอลงรับ : ") + QString::number(rows) + QStringLiteral(" เรื่อง"));
}

// The rows of the list as built are never seen: with the right the opening reads the list again,
// without it the opening empties it. Only their number shows, so building counts them, which
// spares a long list being read twice before it can be used. The count runs off the window's
// thread too and shows when it comes.
void TComeInFrm::countList()
{
    m_count = new Query(ListQr.connection(), this);
    m_count->setSql(IntakeStatements::countOf(ListQr.sql()));
    connect(m_count, &Query::readFinished, this, [this] {
        if (m_count->recordCount() > 0)
            showCount(m_count->value(0, 0).toLongLong());
    });
    // Once the list is read, it gives the count itself or tells why it could not: the same
    // failure is not told twice.
    connect(m_count, &Query::readFailed, this, [this](const QString &message) {
        if (!m_listAsked)
            Messages::error(this, message);
    });
    m_count->openAsync();
}

// A new statement is handed to the read, so a cancel or a failure brings back the rows shown before.
void TComeInFrm::readList(const QString &sql)
{
    m_listAsked = true;
    m_readStatus->read(&ListQr, ui.cxGrid1DBTableView1, sql);
}

bool TComeInFrm::hasRight()
{
    ChkAdminQr.setSql(IntakeStatements::receivingRight());
    ChkAdminQr.setParam(QStringLiteral("cid"), ui.txtCID2->text());
    ChkAdminQr.open();
    return ChkAdminQr.recordCount() > 0;
}

void TComeInFrm::FormShow()
{
    ui.cxPageControl1->setCurrentIndex(0);
    ui.txtAdmin->setText(m_userName);
    ui.txtCID2->setText(m_userCid);
    if (!hasRight()) {
        Messages::information(this, QStringLiteral("ไม่มีสิทธิในการลงรับเรื่องเรียน!!!"));
        ListQr.close();
        ui.cxPageControl1->hide();
        return;
    }
    ui.cxButton2->setEnabled(true);
    readList();
    T_TypeQr.reopen();
    P_TypeQr.reopen();
}

void TComeInFrm::cxButton1Click()
{
    guarded(this, [this] {
        if (!hasRight()) {
            ListQr.close();
            Messages::information(this, QStringLiteral("ไม่มีสิทธิเข้าใช้งาน!!!"));
            return;
        }
        const QString text = ui.txtSearch->text(); // as typed: spaces are a search too
        const QString sql = IntakeStatements::searchList(ui.cxCheckBox1->isChecked(), !text.isEmpty());
        ListQr.setParam(QStringLiteral("pattern"), IntakeStatements::searchPattern(text));
        readList(sql);
    });
}

void TComeInFrm::cxGrid1DBTableView1CellClick()
{
    ui.cxPageControl1->setCurrentIndex(0);
    ui.cxPageControl1->setTabEnabled(1, false);
}

void TComeInFrm::cxButton2Click()
{
    guarded(this, [this] {
        // Without a selected complaint there is nothing to receive: never a record without a number.
        const QVariant id = ListQr.isActive() && ListQr.currentRow() >= 0 ? ListQr.value(QStringLiteral("id")) : QVariant();
        if (id.isNull()) {
            Messages::information(this, QStringLiteral("กรุณาเลือกเรื่องร้องเรียนจากรายการก่อน"));
            return;
        }
        ui.cxPageControl1->setTabEnabled(1, true);
        ui.cxPageControl1->setCurrentIndex(1);

        m_cascade->openLists();
        ActionQr.reopen();
        PersonQr.reopen();
        StatusQr.reopen();

        DataChkQr.setSql(IntakeStatements::handlingRecord());
        DataChkQr.setParam(QStringLiteral("id"), id);
        DataChkQr.open();

        DataQr.close(); // unsaved entries of an earlier continue are dropped
        DataQr.setParam(QStringLiteral("id"), id);
        DataQr.open();
        if (DataChkQr.recordCount() > 0 && DataQr.recordCount() > 0) {
            DataQr.edit(); // the stored stamps stay as they are
        } else {
            const QDateTime stamp = m_now ? m_now() : QDateTime::currentDateTime();
            const QTime now = stamp.time();
            DataQr.append();
            DataQr.setValue(QStringLiteral("id"), id);
            DataQr.setValue(QStringLiteral("chkdate"), stamp.date());
            DataQr.setValue(QStringLiteral("chktime"), QTime(now.hour(), now.minute(), now.second()));
            DataQr.setValue(QStringLiteral("chk_admin"), ui.txtCID2->text());
        }
    });
}

void TComeInFrm::cxButton3Click()
{
    guarded(this, [this] {
        // Both groupings are required; name the one that is missing.
        const auto requireWholeNumber = [](const LookupCombo *combo, const QString &caption) {
            bool ok = false;
            const QVariant v = combo->value();
            if (!v.isNull())
                v.toString().toInt(&ok);
            if (!ok)
                refuse(QStringLiteral("กรุณาเลือก \"%1\" ก่อนบันทึก").arg(caption));
        };
        requireWholeNumber(ui.txtTtype, QStringLiteral("จัดกลุ่มตามประเภท"));
        requireWholeNumber(ui.txtPtype, QStringLiteral("จัดกลุ่มตามปัญหา"));
        if (!DataQr.isEditing())
            throw DbError(QStringLiteral("The handling record is not in edit or insert mode: nothing to save."));

        const bool inserting = DataQr.state() == Query::Insert;
        try {
            // The database writes the history line in the same statement, naming the member.
            HistoryStamp stamp(ListQr.connection(), ui.txtCID2->text(), QLatin1String(HistoryStatements::kActionIntake));
            DataQr.post();
        } catch (const DbError &e) {
            // The complaint has a handling record already: this desk's own (an earlier save of
            // it, say in another window) or another officer's. The entries stay on screen.
            if (inserting && IntakeStatements::takenMeanwhile(e.code())) {
                const auto *conflict = dynamic_cast<const SaveConflict *>(&e);
                const QVariant by = conflict ? conflict->storedValue(QStringLiteral("chk_admin")) : QVariant();
                if (!by.isNull() && by.toString() == ui.txtCID2->text())
                    throw DbError(IntakeStatements::receivedByYou(conflict->storedValue(QStringLiteral("chkdate")),
                                                                  conflict->storedValue(QStringLiteral("chktime"))),
                                  e.code());
                throw DbError(IntakeStatements::takenByAnother(), e.code());
            }
            throw;
        }
        readList();
        // The list's first row is current again: tab 2 would name that complaint beside the
        // saved record, so the window goes back to the list as a click on it does.
        cxGrid1DBTableView1CellClick();
    });
}

void TComeInFrm::cxButton4Click() { reject(); }

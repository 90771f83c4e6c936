/*
 * Lets an officer pick a complaint from a list and record the work done on it in four steps.
 * Showing the window fills in the officer's number, checks the right and starts the list read; the
 * continue buttons then unlock the later tabs one after the other. ListQr feeds the list, the
 * first tab and the history views, while DataQr holds the handling record that cxButton2Click
 * opens or begins and saveStep stores. txtCID2 is shared state: the rights check, the list read
 * and the history stamp take the officer's number from it, so FormShow must fill it first.
 */
#include "StaffU.h"

#include "ComplaintForm.h"
#include "ProcessingStatements.h"

#include "complaint/AddressCascade.h"
#include "complaint/ComplaintFields.h"
#include "complaint/ComplaintStatements.h"
#include "data/MyMDU.h"
#include "complaint/Aging.h"
#include "complaint/ComplaintHistoryView.h"
#include "complaint/EarlierComplaints.h"
#include "complaint/HistoryStamp.h"
#include "complaint/HistoryStatements.h"
#include "data/SignedInUser.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/ui/WindowPlacement.h"
#include "platform/widgets/ReadStatus.h"
#include "platform/ui/ErrorGuard.h"
#include "platform/ui/Messages.h"
#include "platform/widgets/DataBinder.h"

#include <QCoreApplication>
#include <QDate>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QShowEvent>
#include <QTime>
#include <stdexcept>

namespace S = ProcessingStatements;

TStaffFrm *StaffFrm = nullptr;

namespace {
// The exception skips the rest of the step, up to the surrounding guarded() call. toStdString()
// gives UTF-8, so Thai text is kept whole.
[[noreturn]] void refuse(const QString &text) { throw std::runtime_error(text.toStdString()); }

const QString kCid = QStringLiteral("cid");
const QString kId = QStringLiteral("id");
constexpr int kAgeColumn = 5; // after the two icon columns
} // namespace

TStaffFrm::TStaffFrm(QWidget *parent) : TStaffFrm(DataModule1->slip, parent)
{
    m_userFromStatusBar = true;
    m_programFolder = QCoreApplication::applicationDirPath();
}

TStaffFrm::TStaffFrm(Connection *connection, QWidget *parent)
    : QDialog(parent), ListQr(connection), DataQr(connection), DataChkQr(connection), ChkAdminQr(connection),
      T_TypeQr(connection), P_TypeQr(connection), ActionQr(connection), PersonQr(connection), StatusQr(connection),
      ReportQr(connection), m_overdueDays(Aging::overdueDays()), m_programFolder(QCoreApplication::applicationDirPath())
{
    StaffFrm = this;
    ui.setupUi(this);
    setUpListWindow(this, ui.bottomBar);
    setUpComplaintEditors(ui);

    ListQr.setSql(S::pendingList());
    // The callback writes to m_overdue, which setupHistory() creates further down; that works
    // because the first list read waits for FormShow.
    ListQr.setAfterOpen([this](Query &q) { ListQrAfterOpen(q); });
    DataChkQr.setSql(S::handlingRecordCheck());
    DataQr.setSql(S::handlingRecord());
    T_TypeQr.setSql(ComplaintStatements::typeList());
    P_TypeQr.setSql(ComplaintStatements::problemList());
    ActionQr.setSql(ComplaintStatements::actionList());
    PersonQr.setSql(ComplaintStatements::officerList());
    StatusQr.setSql(S::endStatusList());
    ReportQr.setSql(S::formRow());
    ReportQr.setParam(kId, QVariant()); // no complaint clicked yet: no row

    setupList();
    setupBindings();
    setupHistory(connection);

    // Indexes 1 and 2 stay locked until cxButton2Click and cxButton3Click open them in turn; the
    // history tab, appended after them, is left enabled.
    ui.cxPageControl1->setCurrentIndex(0);
    ui.cxPageControl1->setTabEnabled(1, false);
    ui.cxPageControl1->setTabEnabled(2, false);
    ui.cxPageControl2->setCurrentIndex(0);

    // The list is read off the window's thread; meanwhile its progress and "ยกเลิก" show.
    m_readStatus = ReadStatus::inBar(ui.bottomBar);
    m_readStatus->follow(&ListQr);
    m_readStatus->followSaves(&DataQr);
    connect(m_readStatus, &ReadStatus::activeChanged, ui.cxButton1, &QWidget::setDisabled);
    connect(ui.cxButton1, &QPushButton::clicked, this, &TStaffFrm::cxButton1Click);
    connect(ui.cxButton2, &QPushButton::clicked, this, &TStaffFrm::cxButton2Click);
    connect(ui.cxButton3, &QPushButton::clicked, this, &TStaffFrm::cxButton3Click);
    connect(ui.cxButton4, &QPushButton::clicked, this, &TStaffFrm::cxButton4Click);
    connect(ui.cxButton5, &QPushButton::clicked, this, &TStaffFrm::cxButton5Click);
    connect(ui.cxButton6, &QPushButton::clicked, this, &TStaffFrm::cxButton6Click);
    connect(ui.cxButton7, &QPushButton::clicked, this, &TStaffFrm::cxButton7Click);
    connect(ui.cxButton8, &QPushButton::clicked, this, &TStaffFrm::cxButton8Click);
    connect(ui.cxButton9, &QPushButton::clicked, this, &TStaffFrm::cxButton9Click);
    connect(ui.cxGrid1DBTableView1, &DataGrid::cellClicked, this, &TStaffFrm::cxGrid1DBTableView1CellClick);

    guarded(this, [this] {
        T_TypeQr.open();
        P_TypeQr.open();
        m_cascade->openLists();
        ActionQr.open();
        PersonQr.open();
        StatusQr.open();
        ReportQr.open();
    });
}

TStaffFrm::~TStaffFrm()
{
    // With two windows alive the pointer holds the one built last. Destroying the earlier window
    // must not clear it, hence the test.
    if (StaffFrm == this)
        StaffFrm = nullptr;
}

void TStaffFrm::setupList()
{
    const QIcon tick(QStringLiteral(":/processing/icons/tick.png"));
    const QIcon cross(QStringLiteral(":/processing/icons/cross.png"));
    const QIcon excluded(QStringLiteral(":/processing/icons/excluded.png"));
    const QIcon open(QStringLiteral(":/processing/icons/open.png"));
    const auto code = [](int value) { return QString::number(value); };
    DataGrid *grid = ui.cxGrid1DBTableView1;
    // The order here fixes the column indexes used below: 0 number, 1 date, 2 officer, 3 and 4
    // status icons, 5 age. Inserting a column before the age means changing kAgeColumn and the
    // resize calls too.
    grid->setDataSet(&ListQr,
                     {GridColumn::number(), GridColumn::text(QStringLiteral("date_key"), QStringLiteral("วันที่ส่งเรื่อง")),
                      GridColumn::text(QStringLiteral("admin2"), QStringLiteral("ผู้รับผิดชอบ")),
                      GridColumn::icon(QStringLiteral("complaint_status_id"), QStringLiteral("#1"),
                                       {{code(S::kIntakeStatusAccepted), tick},
                                        {code(S::kIntakeStatusExcluded), excluded},
                                        {code(S::kIntakeStatusRefused), cross}}),
                      GridColumn::icon(QStringLiteral("end_status"), QStringLiteral("#2"),
                                       {{code(S::kEndStatusOpen), open},
                                        {code(S::kEndStatusClosedA), tick},
                                        {code(S::kEndStatusClosedB), tick}}),
                      Aging::column(m_overdueDays)});
    Aging::markOverdue(grid, kAgeColumn);
    // Fixed widths: sizing to contents would measure every row of a long list.
    QHeaderView *h = grid->horizontalHeader();
    const QFontMetrics fm(grid->font());
    // Column 2 alone takes the spare width, so the last column must not stretch and keeps the size
    // set for it.
    h->setStretchLastSection(false);
    h->setSectionResizeMode(QHeaderView::Interactive);
    h->resizeSection(0, fm.horizontalAdvance(QStringLiteral("000,000")) + 16);
    h->resizeSection(1, qMax(fm.horizontalAdvance(QStringLiteral("0000-00-00")),
                             fm.horizontalAdvance(QStringLiteral("วันที่ส่งเรื่อง"))) + 24);
    h->setSectionResizeMode(2, QHeaderView::Stretch);
    h->resizeSection(3, fm.horizontalAdvance(QStringLiteral("#1")) + 24);
    h->resizeSection(4, fm.horizontalAdvance(QStringLiteral("#2")) + 24);
    h->resizeSection(kAgeColumn, fm.horizontalAdvance(QStringLiteral("000 ") + HistoryStatements::overdueMark()) + 24);
}

void TStaffFrm::setupHistory(Connection *connection)
{
    m_history = new ComplaintHistoryView(connection, ui.cxPageControl1);
    ui.cxPageControl1->addTab(m_history, QStringLiteral("ประวัติการดำเนินการ"));
    m_history->follow(&ListQr);
    m_earlier = new EarlierComplaints(connection, ui.cxTabSheet1);
    ui.tab1Buttons->insertWidget(0, m_earlier);
    m_earlier->follow(&ListQr);
    m_overdue = new QLabel(ui.bottomBar);
    m_overdue->setObjectName(QStringLiteral("txtOverdue"));
    ui.bottomLayout->insertWidget(ui.bottomLayout->indexOf(ui.txtCount) + 1, m_overdue);
}

// Two binders keep the sources apart: m_listBinder shows ListQr's row, m_dataBinder edits DataQr's
// handling record. The cascade takes m_dataBinder, so that one has to be created first.
void TStaffFrm::setupBindings()
{
    // Tab 1 and the two list fields of tab 2 show the list's row; they are read only, since
    // nothing typed there would ever be stored.
    m_listBinder = bindComplaintFields(&ListQr, ui, this);

    ui.txtTtype->setListSource(&T_TypeQr, QStringLiteral("type_org_id"), QStringLiteral("type_org_name"));
    ui.txtPtype->setListSource(&P_TypeQr, QStringLiteral("call_status_id"), QStringLiteral("call_status_name"));
    ui.txtAction->setListSource(&ActionQr, QStringLiteral("in_action_id"), QStringLiteral("in_action_name"));
    ui.txtA_User->setListSource(&PersonQr, QStringLiteral("user_cid"), QStringLiteral("user_fullname"));
    ui.txtEnd_Status->setListSource(&StatusQr, QStringLiteral("end_status_id"), QStringLiteral("end_status_name"));

    m_dataBinder = bindRecordFields(&DataQr, ui, this);
    // The intake window's cascade, shown and never chosen: only the record's values refilter it.
    m_cascade = new AddressCascade(ListQr.connection(), m_dataBinder, ui.txtCHW, ui.txtAMP, ui.txtTMB, this);
    m_cascade->setChoosable(false);
    m_dataBinder->bind(ui.txtAction, QStringLiteral("in_action_id"));
    m_dataBinder->bind(ui.txtA_User, QStringLiteral("a_user"));
    m_dataBinder->bind(ui.cxDBDateEdit1, QStringLiteral("chkdate"));

    m_dataBinder->bind(ui.txtA_Date, QStringLiteral("a_date"));
    m_dataBinder->bind(ui.txtA_Memo, QStringLiteral("a_memo"));
    m_dataBinder->bind(ui.txtB_Date, QStringLiteral("b_date"));
    m_dataBinder->bind(ui.txtB_Memo, QStringLiteral("b_memo"));
    m_dataBinder->bind(ui.txtC_Date, QStringLiteral("c_date"));
    m_dataBinder->bind(ui.txtC_Memo, QStringLiteral("c_memo"));
    m_dataBinder->bind(ui.txtD_Date, QStringLiteral("d_date"));
    m_dataBinder->bind(ui.txtD_Memo, QStringLiteral("d_memo"));
    m_dataBinder->bind(ui.txtEnd_Status, QStringLiteral("end_status"));

    // Step dates keep room for the whole date beside their clear and calendar buttons, and the
    // end status for its longest name.
    const int dateWidth = QFontMetrics(ui.txtA_Date->font()).horizontalAdvance(QStringLiteral("00/00/00000")) + 64;
    for (NullableDateEdit *date : {ui.txtA_Date, ui.txtB_Date, ui.txtC_Date, ui.txtD_Date})
        date->setMinimumWidth(dateWidth);
    ui.txtEnd_Status->setSizeAdjustPolicy(QComboBox::AdjustToContents);
}

// Clears the flag so that FormShow keeps these values instead of reading the status bar over them.
// The fields on screen change at the next FormShow, not here.
void TStaffFrm::setSignedInUser(const QString &cid, const QString &fullName)
{
    m_userCid = cid;
    m_userName = fullName;
    m_userFromStatusBar = false;
}

// The owner's status bar holds the signed-in member in panels 2 (number) and 3 (name).
void TStaffFrm::takeUserFromStatusBar()
{
    // Gives null without a parent or without a label of that name. Number and name fall back
    // separately: with panel 2 present and panel 3 absent, the number comes from the label and the
    // name from SignedInUser. A label that exists but is blank is taken as it is.
    const auto panel = [this](int index) -> const QLabel * {
        return parentWidget() ? parentWidget()->findChild<QLabel *>(QStringLiteral("dxRibbonStatusBar1Panel%1").arg(index))
                              : nullptr;
    };
    const QLabel *cid = panel(2);
    const QLabel *name = panel(3);
    m_userCid = cid ? cid->text() : SignedInUser::current().cid;
    m_userName = name ? name->text() : SignedInUser::current().fullName;
}

QVariantMap TStaffFrm::formRow() const
{
    QVariantMap row;
    if (!ReportQr.isActive() || ReportQr.recordCount() == 0)
        return row;
    for (int c = 0; c < ReportQr.fieldCount(); ++c)
        row.insert(ReportQr.fields().at(c).name, ReportQr.value(0, c));
    return row;
}

// Spontaneous show events come from the window system, for instance when a minimised window is
// restored. Skipping them keeps the tab, the entries and the list as the officer left them.
void TStaffFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        guarded(this, [this] { FormShow(); });
}

// Counts overdue rows against the same m_overdueDays that the age column was built with. The style
// is set after every read: 3 overdue rows turn the label red and bold, and a later list with none
// clears it.
void TStaffFrm::ListQrAfterOpen(Query &query)
{
    ui.txtCount->setText(S::countText(query.recordCount()));
    const qint64 overdue = Aging::overdueCount(query, m_overdueDays);
    m_overdue->setText(HistoryStatements::overdueCountText(overdue));
    m_overdue->setStyleSheet(overdue > 0 ? QStringLiteral("color: #b00020; font-weight: bold;") : QString());
}

// A connection the server dropped is opened again before the next action uses it, so that the
// officer's entries can be stored once the server is back.
bool TStaffFrm::hasRight()
{
    ChkAdminQr.setSql(S::rightsCheck());
    // Reads the field rather than m_userCid, so FormShow must have filled txtCID2. One row or more
    // grants the right.
    ChkAdminQr.setParam(kCid, ui.txtCID2->text());
    ChkAdminQr.open();
    return ChkAdminQr.recordCount() > 0;
}

void TStaffFrm::readList(const QString &sql, const QString &pattern)
{
    ListQr.setParam(kCid, ui.txtCID2->text());
    ListQr.setParam(QStringLiteral("pattern"), pattern);
    // The rows shown stay until the new ones come, and come back after a cancel.
    m_readStatus->read(&ListQr, ui.cxGrid1DBTableView1, sql);
}

void TStaffFrm::FormShow()
{
    ui.cxPageControl1->setCurrentIndex(0);
    if (m_userFromStatusBar)
        takeUserFromStatusBar();
    ui.txtAdmin->setText(m_userName);
    // Must come before hasRight() and readList(), which both take the officer's number from this
    // field.
    ui.txtCID2->setText(m_userCid);
    if (!hasRight()) {
        Messages::information(this, S::deniedAtOpening());
        ui.cxPageControl1->hide();
        return;
    }
    ui.cxButton2->setEnabled(true);
    readList(S::pendingList(), QString());
    T_TypeQr.reopen();
    P_TypeQr.reopen();
}

void TStaffFrm::cxButton1Click()
{
    guarded(this, [this] {
        if (!hasRight()) {
            ListQr.close();
            Messages::information(this, S::deniedAtSearch());
            return;
        }
        const QString text = ui.txtSearch->text(); // as typed: spaces are a search too
        readList(S::searchList(ui.cxCheckBox1->isChecked(), text.isEmpty()), S::searchPattern(text));
    });
}

void TStaffFrm::cxGrid1DBTableView1CellClick()
{
    guarded(this, [this] {
        // DataQr can still hold the previous complaint's record at this point. Locking both tabs
        // keeps it from being worked on beside the new selection until cxButton2Click opens the
        // record that belongs to it.
        ui.cxPageControl1->setCurrentIndex(0);
        ui.cxPageControl1->setTabEnabled(1, false);
        ui.cxPageControl1->setTabEnabled(2, false);
        // The form follows mouse clicks only: it shows the complaint as it stood at this click.
        const QVariant id = ListQr.currentRow() >= 0 ? ListQr.value(kId) : QVariant();
        ReportQr.close();
        // The number goes in as text: 1042 becomes "1042". With no current row the parameter is
        // null, as in the constructor, and the form gets no row.
        ReportQr.setParam(kId, id.isNull() ? QVariant() : QVariant(id.toString()));
        ReportQr.open();
    });
}

void TStaffFrm::cxButton2Click()
{
    guarded(this, [this] {
        // Without a selected complaint there is nothing to work on: never a record without a number.
        const QVariant id = ListQr.isActive() && ListQr.currentRow() >= 0 ? ListQr.value(kId) : QVariant();
        if (id.isNull()) {
            Messages::information(this, S::noComplaintSelected());
            return;
        }
        ui.cxPageControl1->setTabEnabled(1, true);
        ui.cxPageControl1->setCurrentIndex(1);

        m_cascade->openLists();
        ActionQr.reopen();
        PersonQr.reopen();

        DataChkQr.close();
        DataChkQr.setParam(kId, id);
        DataChkQr.open();

        DataQr.close(); // unsaved entries of an earlier continue are dropped
        DataQr.setParam(kId, id);
        DataQr.open();
        // Editing needs a row from both queries; if either is empty, a new record is begun. An
        // existing record keeps its chkdate, chktime and chk_admin here, as only the other branch
        // sets them.
        if (DataChkQr.recordCount() > 0 && DataQr.recordCount() > 0) {
            DataQr.edit();
        } else {
            // One clock reading supplies all three parts, so they cannot straddle a second.
            // Rebuilding the time drops the milliseconds: 14:05:09.731 becomes 14:05:09.
            const QTime now = QTime::currentTime();
            // Nothing is posted here. The new record is stored by the first successful saveStep(),
            // so opening a complaint just to look at it leaves no record.
            DataQr.append();
            DataQr.setValue(kId, id);
            DataQr.setValue(QStringLiteral("chkdate"), QDate::currentDate());
            DataQr.setValue(QStringLiteral("chktime"), QTime(now.hour(), now.minute(), now.second()));
            DataQr.setValue(QStringLiteral("chk_admin"), ui.txtCID2->text());
        }
    });
}

void TStaffFrm::cxButton3Click()
{
    guarded(this, [this] {
        ui.cxPageControl1->setTabEnabled(2, true);
        ui.cxPageControl1->setCurrentIndex(2);
        StatusQr.reopen();
    });
}

// Serves all four step buttons. The step number only picks the history action and the message; it
// does not limit what is written. With a_memo and b_memo both changed, cxButton6 stores both and
// the history names step 2.
void TStaffFrm::saveStep(int step)
{
    guarded(this, [this, step] {
        if (!DataQr.isActive() || DataQr.currentRow() < 0)
            refuse(S::noHandlingRecord());
        // cxButton2Click starts the edit once, but several steps may be stored one after another,
        // so each save asks for the edit state again.
        DataQr.edit();
        // A complaint withdrawn by its filing channel meanwhile gets nothing written for it.
        const QVariant id = DataQr.value(kId);
        // The check runs just before the write and uses DataQr's number, since the list may have
        // moved to another row after the record was opened.
        Query complaint(ListQr.connection());
        complaint.setSql(S::complaintCheck());
        complaint.setParam(kId, id);
        complaint.open();
        if (complaint.isEmpty())
            refuse(S::complaintWithdrawn(id.toString()));
        // Writes only the fields changed since the record was opened or last stored, so another
        // officer's changes to other fields of the same record survive. The database writes the
        // history line in the same statement, naming the member and the step.
        try {
            // Must be built before post() and live through it, because the history line is written
            // by that same statement and takes member and step from the stamp. On a conflict the
            // stamp is gone before the catch block runs; the new error keeps the original code and
            // changes the text.
            HistoryStamp stamp(ListQr.connection(), ui.txtCID2->text(), HistoryStatements::stepAction(step));
            DataQr.post();
        } catch (const SaveConflict &e) {
            // Another desk saved this complaint first and changed what this save changes.
            throw DbError(S::savedFirstByAnother(e.stored()), e.code());
        }
        // Reached only after a successful post; a refusal or conflict leaves by exception, with no
        // refresh and no success message.
        m_history->refresh();
        Messages::information(this, S::stepSaved(step));
    });
}

void TStaffFrm::cxButton4Click() { reject(); }

void TStaffFrm::cxButton9Click()
{
    guarded(this, [this] {
        // Prints the complaint clicked last, even if a new search has replaced the list since,
        // because readList() leaves ReportQr alone.
        const QVariantMap row = formRow();
        if (row.isEmpty()) {
            Messages::information(this, S::noFormRow());
            return;
        }
        ComplaintForm::preview(this, m_programFolder, row);
    });
}

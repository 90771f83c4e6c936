/*
 * Drives the tracking window, where one asynchronous read fills the list and, for a process press,
 * also feeds the charts batch by batch. A press sets m_press, readList() starts the read, and the
 * query's signals carry it on to endPress(), which allows the next press. A process press needs
 * both the complete list and the finished charts before finishProcess() shows them, while a search
 * press ends with the list. Export and history work on the rows already loaded.
 */
#include "SearchU.h"

#include "TrackingCharts.h"
#include "TrackingExport.h"
#include "TrackingIcons.h"
#include "TrackingStatements.h"

#include "data/MyMDU.h"
#include "complaint/Aging.h"
#include "complaint/ComplaintHistoryView.h"

#include "platform/ui/WindowPlacement.h"
#include "platform/ui/BusyCursor.h"
#include "platform/widgets/ReadStatus.h"
#include "platform/ui/ErrorGuard.h"
#include "platform/ui/Messages.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QHeaderView>
#include <stdexcept>

// Points to the window constructed last; the destructor clears it only if it still refers to that
// same window.
TSearchFrm *SearchFrm = nullptr;

namespace {
// Shows the progress bar for the life of an export and hides it afterwards, also after an error.
class ProgressShown {
public:
    // The bar is borrowed, not owned, and must outlive this object.
    explicit ProgressShown(QProgressBar *bar) : m_bar(bar)
    {
        m_bar->show();
        m_bar->setRange(0, 0); // moving until the first rows are written
        m_bar->reset();
    }
    ~ProgressShown() { m_bar->hide(); }
    ProgressShown(const ProgressShown &) = delete;
    ProgressShown &operator=(const ProgressShown &) = delete;

private:
    QProgressBar *m_bar;
};
} // namespace

// DataModule1 must exist before this constructor is used, because its connection is read straight
// away.
TSearchFrm::TSearchFrm(QWidget *parent) : TSearchFrm(DataModule1->slip, parent) {}

TSearchFrm::TSearchFrm(Connection *connection, QWidget *parent)
    : QDialog(parent), ListQr(connection), m_overdueDays(Aging::overdueDays())
{
    SearchFrm = this;
    ui.setupUi(this);
    setUpListWindow(this, ui.bottomBar);
    ui.lblDate1->setBuddy(ui.txtDate1);
    ui.lblDate2->setBuddy(ui.txtDate2);
    ui.txtSearch->setAccessibleName(QStringLiteral("ค้นหา"));
    ui.cxGrid1DBTableView1->setAccessibleName(ui.cxPageControl1->tabText(0));
    ui.exportProgress->hide();

    // Kept as a replaceable function so that a test can record the URL instead of opening the
    // exported file.
    m_opener = [](const QUrl &url) { QDesktopServices::openUrl(url); }; // its result is not looked at
    setupList();
    m_charts = new TrackingCharts(connection, {ui.cxTabSheet2, ui.cxTabSheet3, ui.cxTabSheet4, ui.cxTabSheet5,
                                               ui.cxTabSheet6},
                                  this);
    ui.cxPageControl1->setCurrentIndex(0);

    m_status = ReadStatus::inBar(ui.bottomBar);
    connect(m_status, &ReadStatus::cancelRequested, this, &TSearchFrm::cancelPress);
    connect(m_status, &ReadStatus::activeChanged, this, [this](bool reading) {
        // One press at a time; the export waits for a complete list.
        for (QPushButton *b : {ui.cxButton1, ui.cxButton2, ui.cxButton3})
            b->setEnabled(!reading);
    });
    connect(&ListQr, &Query::readProgress, m_status, &ReadStatus::setRows);
    connect(&ListQr, &Query::readFinished, this, &TSearchFrm::listEnded);
    // The press is cleared only after the error has been shown, so isBusy() still refuses a new
    // press until then.
    connect(&ListQr, &Query::readFailed, this, [this](const QString &message) {
        m_charts->cancel();
        m_status->end();
        Messages::error(this, message); // the list's error comes first; the charts stay as they were
        endPress();
        m_status->tellLetGo(ListQr.previousRowsLetGo());
    });
    connect(&ListQr, &Query::readCancelled, this, [this] {
        m_charts->cancel();
        endPress();
        m_status->tellLetGo(ListQr.previousRowsLetGo());
    });
    // A search press inserts rows too, but must leave the chart counts alone, hence the test of
    // m_press.
    connect(&ListQr, &Query::rowsInserted, this, [this](int first, int last) {
        if (m_press == Press::Process)
            m_charts->tally(ListQr, first, last);
    });
    connect(m_charts, &TrackingCharts::finished, this, [this] {
        if (m_press == Press::Process && m_listDone)
            finishProcess();
    });

    connect(ui.cxButton1, &QPushButton::clicked, this, &TSearchFrm::cxButton1Click);
    connect(ui.cxButton2, &QPushButton::clicked, this, &TSearchFrm::cxButton2Click);
    connect(ui.cxButton3, &QPushButton::clicked, this, &TSearchFrm::cxButton3Click);

    // The history of the current row, on demand.
    auto *history = new QPushButton(QStringLiteral("ประวัติการดำเนินการ"), ui.bottomBar);
    history->setObjectName(QStringLiteral("historyButton"));
    // Push buttons in a QDialog are auto-default, so without this Enter in a field could open the
    // history.
    history->setAutoDefault(false);
    ui.bottomLayout->insertWidget(0, history);
    connect(history, &QPushButton::clicked, this, &TSearchFrm::showHistory);
}

// Reading is stopped while the members still exist, because the readCancelled() handler uses
// ListQr, m_charts and m_status.
TSearchFrm::~TSearchFrm()
{
    m_charts->cancel();
    if (ListQr.isReading())
        ListQr.cancelRead();
    if (SearchFrm == this)
        SearchFrm = nullptr;
}

// Each entry of Tracking::columns() adds exactly one grid column, in the same order. The width
// loop at the end relies on that when it uses one index for both.
void TSearchFrm::setupList()
{
    using Tracking::ColumnKind;
    QList<GridColumn> grid;
    for (const Tracking::Column &c : Tracking::columns()) {
        switch (c.kind) {
        case ColumnKind::RowNumber: {
            GridColumn n = GridColumn::number();
            n.caption = c.caption;
            grid << n;
            break;
        }
        case ColumnKind::StepIcon:
        case ColumnKind::EndIcon: {
            QHash<QString, QIcon> icons;
            for (const auto &[value, name] : Tracking::iconValues(c.kind))
                icons.insert(value, TrackingIcons::icon(name));
            grid << GridColumn::icon(c.field, c.caption, icons);
            break;
        }
        case ColumnKind::Age:
            grid << Aging::column(m_overdueDays);
            break;
        default:
            grid << GridColumn::text(c.field, c.caption);
        }
    }
    DataGrid *view = ui.cxGrid1DBTableView1;
    view->setDataSet(&ListQr, grid);
    view->setGroupingEnabled(true);
    view->setColumnFiltersEnabled(true);
    view->setRowAutoHeight(true); // the details column runs over several lines
    Aging::markOverdue(view, Tracking::columnIndex(QStringLiteral("age_days")));
    QHeaderView *h = view->horizontalHeader();
    // A stretched last section would ignore the width set for it below.
    h->setStretchLastSection(false);
    h->setSectionResizeMode(QHeaderView::Interactive);
    h->setSectionsMovable(true);
    const QFontMetrics fm(view->font());
    for (int i = 0; i < Tracking::columns().size(); ++i) {
        // With a set width of 80 and a caption measuring 70, the column gets 94, since 70 + 24 is
        // the larger.
        const Tracking::Column &c = Tracking::columns().at(i);
        // Never narrower than the caption, whatever the font.
        h->resizeSection(i, qMax(c.width, fm.horizontalAdvance(c.caption) + 24));
    }
}

// Throws when the field is empty, with a message naming the field by its label; the guarded() call
// in the click handler catches it.
QDate TSearchFrm::dateOf(const NullableDateEdit *edit, const QLabel *caption) const
{
    const QVariant v = edit->value();
    if (v.isNull())
        throw std::runtime_error(Tracking::emptyDateMessage(caption->text()).toStdString());
    return v.toDate();
}

void TSearchFrm::readList(const QString &sql, QDate &from, QDate &to)
{
    const QVariant d1 = ui.txtDate1->value();
    const QVariant d2 = ui.txtDate2->value();
    if (d1.isNull() || d2.isNull())
        ListQr.close(); // an empty date stops the run here: the list is closed, nothing else has run
    // The start date is checked first, so with both fields empty the message names only that one.
    // The exception leaves before m_status->begin(), with no read started.
    from = dateOf(ui.txtDate1, ui.lblDate1);
    to = dateOf(ui.txtDate2, ui.lblDate2);
    ListQr.setParam(QStringLiteral("date1"), Tracking::dateKey(from));
    ListQr.setParam(QStringLiteral("date2"), Tracking::dateKey(to));
    ListQr.setParam(QStringLiteral("pattern"), Tracking::likePattern(ui.txtSearch->text()));
    // Cleared before the read starts; otherwise the value left by the previous run could let
    // finished() complete this press too early.
    m_listDone = false;
    m_status->begin(ui.cxGrid1DBTableView1);
    ListQr.openAsync(sql); // the rows shown come back after a cancel, whichever statement read them
}

// Wider than ListQr.isReading(): it stays true while the charts are still being completed after
// the last row.
bool TSearchFrm::isBusy() const { return m_press != Press::None; }

void TSearchFrm::cxButton1Click()
{
    if (isBusy())
        return;
    // Set before readList(), because the rowsInserted() handler looks at it to decide whether to
    // count the rows.
    m_press = Press::Process;
    const bool started = guarded(this, [this] {
        QDate from, to;
        readList(Tracking::processSql(), from, to);
        // The charts are counted from the list as it arrives.
        m_charts->start(ListQr.connection()->settings());
    });
    // The failure may be an empty date, with nothing started, or come from m_charts->start() when
    // the list is already being read, so the read is cancelled only if there is one.
    if (!started) {
        if (ListQr.isReading())
            ListQr.cancelRead();
        m_charts->cancel();
        endPress();
    }
}

// Differs from a process press in its statement and in leaving the charts untouched; listEnded()
// finishes it.
void TSearchFrm::cxButton2Click()
{
    if (isBusy())
        return;
    m_press = Press::Search;
    if (!guarded(this, [this] {
            QDate from, to;
            readList(Tracking::searchSql(), from, to);
        }))
        endPress();
}

void TSearchFrm::listEnded()
{
    // Set before m_charts->listEnded(), since the finished() handler tests it and ignores the
    // signal while it is false.
    m_listDone = true;
    if (m_press != Press::Process)
        endPress();
    else
        m_charts->listEnded(); // its finished() ends the press
}

// Success is announced only if apply() did not throw, but the press ends either way.
void TSearchFrm::finishProcess()
{
    m_status->end();
    // In the order of the pages; the first failed chart is blank and reported, the later ones
    // keep what they showed.
    if (guarded(this, [this] { m_charts->apply(); }))
        Messages::information(this, Tracking::successMessage());
    endPress();
}

// Once the list is complete only chart work remains and no readCancelled() will follow, so the
// press is ended directly and the new list stays.
void TSearchFrm::cancelPress()
{
    if (!isBusy())
        return;
    m_charts->cancel();
    if (ListQr.isReading())
        ListQr.cancelRead(); // readCancelled() ends the press with the previous list back
    else
        endPress();
}

// Common end of success, failure and cancel. Some callers have already called m_status->end(), so
// that call has to tolerate repetition. m_press is cleared before pressEnded() goes out, so a
// receiver already finds the window idle.
void TSearchFrm::endPress()
{
    m_press = Press::None;
    m_status->end();
    emit pressEnded();
}

void TSearchFrm::showHistory()
{
    guarded(this, [this] {
        // An open list can still have no current row, so both conditions are checked before the id
        // is read.
        if (!ListQr.isActive() || ListQr.currentRow() < 0) {
            Messages::information(this, QStringLiteral("กรุณาเลือกเรื่องร้องเรียนจากรายการก่อน"));
            return;
        }
        const QVariant id = ListQr.value(QStringLiteral("id"));
        ComplaintHistoryView::showDialog(ListQr.connection(), id,
                                         QStringLiteral("ประวัติการดำเนินการ เรื่องเลขที่ %1").arg(id.toString()), this);
    });
}

void TSearchFrm::cxButton3Click()
{
    guarded(this, [this] {
        const QString path = QDir::current().absoluteFilePath(Tracking::exportFileName());
        {
            // The inner block restores the cursor and hides the bar before the file is opened. If
            // write() throws, both are still undone and nothing is opened.
            BusyCursor busy;
            ProgressShown shown(ui.exportProgress);
            QProgressBar *bar = ui.exportProgress;
            TrackingExport::write(ui.cxGrid1DBTableView1, path, [bar](qint64 done, qint64 total) {
                bar->setRange(0, 1000);
                // Progress is scaled to thousandths: 30 of 120 rows gives 250. A total of zero
                // shows a full bar instead of dividing by zero.
                bar->setValue(total > 0 ? int(done * 1000 / total) : 1000);
            });
        }
        m_opener(QUrl::fromLocalFile(path));
    });
}

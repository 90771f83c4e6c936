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
#include "platform/ui/ErrorGuard.h"
#include "platform/ui/Messages.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QHeaderView>
#include <stdexcept>

TSearchFrm *SearchFrm = nullptr;

namespace {
// Shows the progress bar for the life of an export and hides it afterwards, also after an error.
class ProgressShown {
public:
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

    m_opener = [](const QUrl &url) { QDesktopServices::openUrl(url); }; // its result is not looked at
    setupList();
    m_charts = new TrackingCharts(connection, {ui.cxTabSheet2, ui.cxTabSheet3, ui.cxTabSheet4, ui.cxTabSheet5,
                                               ui.cxTabSheet6},
                                  this);
    ui.cxPageControl1->setCurrentIndex(0);

    connect(ui.cxButton1, &QPushButton::clicked, this, &TSearchFrm::cxButton1Click);
    connect(ui.cxButton2, &QPushButton::clicked, this, &TSearchFrm::cxButton2Click);
    connect(ui.cxButton3, &QPushButton::clicked, this, &TSearchFrm::cxButton3Click);

    // The history of the current row, on demand.
    auto *history = new QPushButton(QStringLiteral("ประวัติการดำเนินการ"), ui.bottomBar);
    history->setObjectName(QStringLiteral("historyButton"));
    history->setAutoDefault(false);
    ui.bottomLayout->insertWidget(0, history);
    connect(history, &QPushButton::clicked, this, &TSearchFrm::showHistory);
}

TSearchFrm::~TSearchFrm()
{
    if (SearchFrm == this)
        SearchFrm = nullptr;
}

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
    h->setStretchLastSection(false);
    h->setSectionResizeMode(QHeaderView::Interactive);
    h->setSectionsMovable(true);
    const QFontMetrics fm(view->font());
    for (int i = 0; i < Tracking::columns().size(); ++i) {
        const Tracking::Column &c = Tracking::columns().at(i);
        // Never narrower than the caption, whatever the font.
        h->resizeSection(i, qMax(c.width, fm.horizontalAdvance(c.caption) + 24));
    }
}

QDate TSearchFrm::dateOf(const NullableDateEdit *edit, const QLabel *caption) const
{
    const QVariant v = edit->value();
    if (v.isNull())
        throw std::runtime_error(Tracking::emptyDateMessage(caption->text()).toStdString());
    return v.toDate();
}

void TSearchFrm::readList(const QString &sql, QDate &from, QDate &to)
{
    ListQr.close();
    // An empty date stops the run here: the list is closed, nothing else has run.
    from = dateOf(ui.txtDate1, ui.lblDate1);
    to = dateOf(ui.txtDate2, ui.lblDate2);
    ListQr.setSql(sql);
    ListQr.setParam(QStringLiteral("date1"), Tracking::dateKey(from));
    ListQr.setParam(QStringLiteral("date2"), Tracking::dateKey(to));
    ListQr.setParam(QStringLiteral("pattern"), Tracking::likePattern(ui.txtSearch->text()));
    BusyCursor busy;
    ListQr.open();
}

void TSearchFrm::cxButton1Click()
{
    guarded(this, [this] {
        QDate from, to;
        readList(Tracking::processSql(), from, to);
        {
            BusyCursor busy;
            m_charts->process(from, to, ui.txtSearch->text()); // as typed, not trimmed
        }
        Messages::information(this, Tracking::successMessage());
    });
}

void TSearchFrm::cxButton2Click()
{
    guarded(this, [this] {
        QDate from, to;
        readList(Tracking::searchSql(), from, to);
    });
}

void TSearchFrm::showHistory()
{
    guarded(this, [this] {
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
            BusyCursor busy;
            ProgressShown shown(ui.exportProgress);
            QProgressBar *bar = ui.exportProgress;
            TrackingExport::write(ui.cxGrid1DBTableView1, path, [bar](qint64 done, qint64 total) {
                bar->setRange(0, 1000);
                bar->setValue(total > 0 ? int(done * 1000 / total) : 1000);
                // The window repaints and the progress moves; the user cannot change the grid meanwhile.
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            });
        }
        m_opener(QUrl::fromLocalFile(path));
    });
}

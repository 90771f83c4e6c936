#include "TrackingCharts.h"

#include "ChartStatements.h"
#include "platform/charts/ChartView.h"
#include "platform/db/Connection.h"
#include "platform/db/ReadTask.h"

#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>
#include <stdexcept>

namespace {

ChartOptions optionsFor(int chart)
{
    ChartOptions s;
    s.kind = chart == 1 || chart == 5 ? ChartOptions::Pie : ChartOptions::Bars;
    s.view3D = chart != 5;
    s.title = QStringList{ChartStatements::title(chart)};
    if (chart <= 3)
        s.title << QString(); // an empty second title line
    s.reverseLegend = chart >= 2;
    s.legendSpacing = chart >= 2 ? 5 : 0;
    return s;
}

} // namespace

TrackingCharts::TrackingCharts(Connection *connection, QList<QWidget *> pages, QObject *parent)
    : QObject(parent), Report1Qr(connection), Report2Qr(connection), Report3Qr(connection), Report4Qr(connection),
      Report5Qr(connection)
{
    if (pages.size() != ChartStatements::kCharts)
        throw std::invalid_argument("TrackingCharts needs five pages");
    for (int n = 1; n <= ChartStatements::kCharts; ++n) {
        QWidget *page = pages[n - 1];
        auto *view = new ChartView(page);
        view->setObjectName(QStringLiteral("DBChart%1").arg(n));
        view->setOptions(optionsFor(n));
        QLayout *layout = page->layout();
        if (!layout) {
            layout = new QVBoxLayout(page);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        layout->addWidget(view);
        m_charts << view;
        query(n).setObjectName(QStringLiteral("Report%1Qr").arg(n));
        bind(n);
    }
}

Query &TrackingCharts::query(int chart)
{
    Query *queries[] = {&Report1Qr, &Report2Qr, &Report3Qr, &Report4Qr, &Report5Qr};
    if (chart < 1 || chart > ChartStatements::kCharts)
        throw std::out_of_range("chart number out of range");
    return *queries[chart - 1];
}

ChartView *TrackingCharts::chart(int chart)
{
    return m_charts.value(chart - 1);
}

void TrackingCharts::bind(int n)
{
    Query &q = query(n);
    ChartView *view = m_charts[n - 1];
    const QString labelColumn = ChartStatements::labelColumn(n);
    connect(&q, &Query::opened, view, [&q, view, labelColumn] {
        const int label = q.fieldIndex(labelColumn);
        const int total = q.fieldIndex(QStringLiteral("total"));
        QList<ChartRow> rows;
        rows.reserve(q.recordCount());
        for (int r = 0; r < q.recordCount(); ++r)
            rows << ChartRow{label < 0 ? QString() : q.value(r, label).toString(),
                             total < 0 ? 0 : q.value(r, total).toLongLong()};
        view->setRows(rows);
    });
    connect(&q, &Query::closed, view, &ChartView::clear);
}

void TrackingCharts::process(const QDate &from, const QDate &to, const QString &searchText)
{
    if (!from.isValid() || !to.isValid())
        throw std::invalid_argument("วันที่ไม่ถูกต้อง");
    const QString date1 = ChartStatements::dateText(from);
    const QString date2 = ChartStatements::dateText(to);
    for (int n = 1; n <= ChartStatements::kCharts; ++n) {
        Query &q = query(n);
        q.close();
        m_charts[n - 1]->clear(); // also when the query was not open: a failed chart stays blank
        q.setSql(ChartStatements::statement(n));
        q.setParam(QStringLiteral("date1"), date1);
        q.setParam(QStringLiteral("date2"), date2);
        if (n == 4)
            q.setParam(QStringLiteral("pattern"), ChartStatements::searchPattern(searchText));
        q.open();
    }
}

TrackingCharts::~TrackingCharts() { cancel(); }

void TrackingCharts::start(const ConnectionSettings &settings, const QDate &from, const QDate &to,
                           const QString &searchText)
{
    if (!from.isValid() || !to.isValid())
        throw std::invalid_argument("วันที่ไม่ถูกต้อง");
    cancel();
    for (int n = 1; n <= ChartStatements::kCharts; ++n) {
        if (countedFromList(n)) {
            m_held[n - 1].done = true; // complete once the list is
            continue;
        }
        QVariantMap params{{QStringLiteral("date1"), ChartStatements::dateText(from)},
                           {QStringLiteral("date2"), ChartStatements::dateText(to)}};
        if (n == 4)
            params.insert(QStringLiteral("pattern"), ChartStatements::searchPattern(searchText));
        Held &h = m_held[n - 1];
        h = Held();
        auto *task = new ReadTask(settings, ChartStatements::statement(n), params, this);
        h.task = task;
        connect(task, &ReadTask::columns, this,
                [&h](const QList<FieldInfo> &fields, const std::vector<ResultStore::Kind> &kinds) {
                    h.fields = fields;
                    h.kinds = kinds;
                });
        connect(task, &ReadTask::rows, this, [&h](std::shared_ptr<const ResultStore> chunk) { h.chunks << chunk; });
        auto end = [this, &h, task](const QString &error) {
            if (h.task != task)
                return; // a cancelled run's late word
            h.done = true;
            h.error = error;
            h.task = nullptr;
            task->deleteLater();
            if (!isRunning())
                emit finished();
        };
        connect(task, &ReadTask::finished, this, [end](int) { end(QString()); });
        connect(task, &ReadTask::failed, this, [end](const QString &message) {
            end(message.isEmpty() ? QStringLiteral("Unknown error") : message);
        });
        task->start();
    }
}

bool TrackingCharts::isRunning() const
{
    for (const Held &h : m_held)
        if (h.task)
            return true;
    return false;
}

void TrackingCharts::cancel()
{
    for (Held &h : m_held) {
        if (ReadTask *task = h.task) {
            disconnect(task, nullptr, this, nullptr);
            task->cancel(); // ends the statement on the server; a deleted task stays silent
            task->deleteLater();
        }
        h = Held();
    }
}

void TrackingCharts::tally(const Query &list, int first, int last)
{
    static const char *const keys[] = {"type_org_id", "call_status_id", nullptr, nullptr, "complaint_status_id"};
    const int province = list.fieldIndex(QStringLiteral("chw_code"));
    for (int n : {1, 2, 5}) {
        const int key = list.fieldIndex(QString::fromLatin1(keys[n - 1]));
        const int label = list.fieldIndex(ChartStatements::labelColumn(n));
        auto &counts = m_held[n - 1].counts;
        for (int r = first; r <= last; ++r) {
            // Chart 5 counts the home province only (compared as the server does: trailing spaces
            // do not count).
            if (n == 5) {
                QString code = list.value(r, province).toString();
                while (code.endsWith(u' '))
                    code.chop(1);
                if (code != QLatin1String(ChartStatements::kHomeProvince))
                    continue;
            }
            const QVariant k = list.value(r, key);
            auto [it, added] = counts.try_emplace({!k.isNull(), k.toLongLong()});
            if (added)
                it->second.label = list.value(r, label).toString();
            ++it->second.count;
        }
    }
}

void TrackingCharts::apply()
{
    Held held[ChartStatements::kCharts];
    for (int i = 0; i < ChartStatements::kCharts; ++i) {
        held[i] = std::move(m_held[i]);
        m_held[i] = Held();
    }
    for (int n = 1; n <= ChartStatements::kCharts; ++n) {
        const Held &h = held[n - 1];
        Query &q = query(n);
        q.close();
        m_charts[n - 1]->clear();
        if (!h.done)
            throw std::logic_error("chart statement not finished");
        if (!h.error.isEmpty())
            throw std::runtime_error(h.error.toStdString());
        if (countedFromList(n)) {
            QList<ChartRow> rows;
            for (const auto &[code, row] : h.counts)
                rows << row;
            m_charts[n - 1]->setRows(rows);
            continue;
        }
        q.beginStream(h.fields, h.kinds);
        for (const auto &chunk : h.chunks)
            q.appendStream(*chunk);
        q.endStream(); // draws the chart
    }
}

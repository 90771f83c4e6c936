#include "TrackingCharts.h"

#include "ChartStatements.h"
#include "platform/charts/ChartView.h"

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

/*
 * Fills the five charts in one of two ways. process() runs a statement for each chart, and the
 * query's opened signal draws the rows. The other way counts the rows of a list being read
 * elsewhere: start(), tally() for the rows as they come, listEnded(), then apply() once finished()
 * is out. Until apply(), counts, errors and ranking tasks wait in m_held, one slot per chart, and
 * the pages keep what they show. Charts 3 and 4 also need a statement that ranks their text codes,
 * because the server decides which codes are equal.
 */
#include "TrackingCharts.h"

#include "ChartStatements.h"
#include "platform/charts/ChartView.h"
#include "platform/db/Connection.h"
#include "platform/db/ReadTask.h"

#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>
#include <stdexcept>
#include <utility>

namespace {

// Chart 1 comes out as a 3D pie, charts 2 to 4 as 3D bars and chart 5 as a flat pie.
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
    // The loop below indexes pages by chart number without a further check, so the count has to
    // match first.
    if (pages.size() != ChartStatements::kCharts)
        throw std::invalid_argument("TrackingCharts needs five pages");
    for (int n = 1; n <= ChartStatements::kCharts; ++n) {
        QWidget *page = pages[n - 1];
        auto *view = new ChartView(page);
        view->setObjectName(QStringLiteral("DBChart%1").arg(n));
        view->setOptions(optionsFor(n));
        QLayout *layout = page->layout();
        // A page that brings its own layout keeps it and the chart is appended; otherwise a layout
        // without margins lets the chart fill the page.
        if (!layout) {
            layout = new QVBoxLayout(page);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        layout->addWidget(view);
        // Appending in chart order keeps chart n at m_charts[n - 1]. bind(n) reads that entry, so
        // it has to come after this line.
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

// Unlike query(), which throws, a number out of range gives a null pointer here.
ChartView *TrackingCharts::chart(int chart)
{
    return m_charts.value(chart - 1);
}

void TrackingCharts::bind(int n)
{
    Query &q = query(n);
    ChartView *view = m_charts[n - 1];
    const QString labelColumn = ChartStatements::labelColumn(n);
    // Column positions are looked up at each opening. A missing label column gives empty labels
    // and a missing total gives zeros, instead of an error.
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
        // Opening emits opened, and the handler from bind() draws the chart; nothing else here
        // passes rows to the view.
        q.open();
    }
}

// The tasks are children of this object and their handlers hold references into m_held. They are
// ended here because the base class would delete them only after m_held is gone.
TrackingCharts::~TrackingCharts() { cancel(); }

void TrackingCharts::start(const ConnectionSettings &settings)
{
    cancel();
    // A copy is kept because rank() may have to open a new connection long after this call has
    // returned.
    m_settings = std::make_unique<ConnectionSettings>(settings);
    // The ranking statements' connections open while the list is read: after the list they
    // only run their statement.
    for (int n : {3, 4})
        m_held[n - 1].ready = rankTask(n);
}

// Charts 1, 2 and 5 are complete with the last row counted; only 3 and 4 may still need the
// server.
void TrackingCharts::listEnded()
{
    for (int n = 1; n <= ChartStatements::kCharts; ++n) {
        if (n == 3 || n == 4)
            rank(n);
        else
            m_held[n - 1].done = true;
    }
    // With no text codes to rank, as after an empty list, no task is left to report the end, so
    // finished() is emitted within this call.
    if (!isRunning())
        emit finished();
}

ReadTask *TrackingCharts::rankTask(int chart)
{
    Held &h = m_held[chart - 1];
    auto *task = new ReadTask(*m_settings, this);
    // Each result row pairs a group's position in textGroups with its rank; textRows() looks the
    // ranks up by that position.
    connect(task, &ReadTask::rows, this, [&h](std::shared_ptr<const ResultStore> chunk) {
        for (int r = 0; r < chunk->rowCount(); ++r)
            h.ranks.insert(chunk->value(r, 0).toLongLong(), chunk->value(r, 1).toLongLong());
    });
    // Which pointer still holds the task tells its state: ready means no statement yet, task means
    // the chart's ranking is running, neither means it was dropped.
    auto end = [this, &h, task](const QString &error) {
        if (h.ready == task) { // its connection failed before it had a statement: rank() opens anew
            h.ready = nullptr;
            task->deleteLater();
            return;
        }
        if (h.task != task)
            return; // a cancelled run's late word
        h.done = true;
        h.error = error;
        // Cleared before isRunning() is asked, so of two ranking tasks only the one that ends last
        // emits finished().
        h.task = nullptr;
        task->deleteLater();
        if (!isRunning())
            emit finished();
    };
    connect(task, &ReadTask::finished, this, [end](int) { end(QString()); });
    // An empty message is replaced because apply() recognises a failure by a non-empty error text.
    connect(task, &ReadTask::failed, this, [end](const QString &message) {
        end(message.isEmpty() ? QStringLiteral("Unknown error") : message);
    });
    task->start();
    return task;
}

void TrackingCharts::rank(int chart)
{
    Held &h = m_held[chart - 1];
    // Once out of ready, the task's end counts as the end of the ranking and no longer as a
    // connection lost early.
    ReadTask *task = std::exchange(h.ready, nullptr);
    if (h.textGroups.isEmpty() || !m_settings) {
        delete task; // ends its connection quietly
        h.done = true;
        return;
    }
    // Groups of one chart have equally many parts, one for chart 3 and two for chart 4, so the
    // first group speaks for all. Three groups of chart 4 bind six parameters.
    const int parts = int(h.textGroups.first().code.size());
    QVariantMap params;
    for (qsizetype g = 0; g < h.textGroups.size(); ++g)
        for (int p = 0; p < parts; ++p)
            params.insert(ChartStatements::rankParam(int(g), p), h.textGroups[g].code.value(p));
    if (!task)
        task = rankTask(chart);
    // Set before the statement is handed over, since end() ignores a task that is not the slot's
    // current one.
    h.task = task;
    task->setStatement(ChartStatements::collationRanks(int(h.textGroups.size()), parts), params);
}

// A connection waiting in ready does not count as running.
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
            // Disconnected first, so that no late rows or end reach the emptied slot; cancelling
            // therefore emits no finished().
            disconnect(task, nullptr, this, nullptr);
            task->cancel(); // ends the statement on the server; a deleted task stays silent
            task->deleteLater();
        }
        delete h.ready; // a connection that waits for its statement ends quietly
        h = Held();
    }
}

// Both ends are included. Batches have to come in list order and without overlap, because a group
// takes its label from its first row and each call adds to the earlier counts.
void TrackingCharts::tally(const Query &list, int first, int last)
{
    const auto field = [&list](const char *name) { return list.fieldIndex(QString::fromLatin1(name)); };
    // Indexed by chart number less one; the null entries belong to charts 3 and 4, which are
    // counted by text further down.
    static const char *const keys[] = {"type_org_id", "call_status_id", nullptr, nullptr, "complaint_status_id"};
    const int province = field("chw_code");
    for (int n : {1, 2, 5}) {
        const int key = field(keys[n - 1]);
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
            // The key's first half is false for NULL, so NULL sorts before every number and stays
            // apart from a real 0: {false, 0} against {true, 0}.
            auto [it, added] = counts.try_emplace({!k.isNull(), k.toLongLong()});
            if (added)
                it->second.label = list.value(r, label).toString();
            ++it->second.count;
        }
    }

    // Charts 3 and 4 by their codes exactly as they came; the server's collation merges them later.
    const auto countText = [&list](Held &h, int r, const QVariantList &code, int label) {
        // Each part carries its length, so parts cannot run together: "1","23" gives "+1:1+2:23"
        // while "12","3" gives "+2:12+1:3". NULL gives "-" and an empty text "+0:", which keeps
        // those two apart as well.
        QString key;
        for (const QVariant &part : code) {
            const QString text = part.toString();
            key += part.isNull() ? QStringLiteral("-") : QStringLiteral("+%1:").arg(text.size()) + text;
        }
        auto it = h.textIndex.constFind(key);
        if (it == h.textIndex.cend()) {
            // The size before the append is the position the new group is about to take.
            it = h.textIndex.insert(key, h.textGroups.size());
            h.textGroups.append(TextGroup{code, list.value(r, label).toString(), 0});
        }
        ++h.textGroups[*it].count;
    };
    const int occupation = field("occupation");
    const int occupationName = list.fieldIndex(ChartStatements::labelColumn(3));
    const int amphoe = field("amp_code");
    const int amphoeName = list.fieldIndex(ChartStatements::labelColumn(4));
    const int match = field("search_match");
    for (int r = first; r <= last; ++r) {
        countText(m_held[2], r, {list.value(r, occupation)}, occupationName);
        if (list.value(r, match).toLongLong() != 0) // NULL (no code to match) counts as no match
            countText(m_held[3], r, {list.value(r, province), list.value(r, amphoe)}, amphoeName);
    }
}

QList<ChartRow> TrackingCharts::textRows(int chart, const Held &h) const
{
    // Codes of one rank are one group, named by its first row. Chart 3 orders its groups by code,
    // that is by rank; chart 4 by the id of the group's first row, which is the order they came in.
    std::map<qint64, qsizetype> byRank; // rank -> position in rows
    QList<ChartRow> rows;
    for (qsizetype g = 0; g < h.textGroups.size(); ++g) {
        const TextGroup &group = h.textGroups[g];
        const qint64 r = h.ranks.value(g, -1);
        if (r < 0)
            throw std::runtime_error("chart code not ranked");
        // Ranks 2, 1, 2 with counts 5, 3, 4 give two rows, 9 and 3. Chart 4 shows them in that
        // order; chart 3 shows 3 and then 9, by ascending rank.
        auto [it, added] = byRank.try_emplace(r, rows.size());
        if (added)
            rows << ChartRow{group.label, 0};
        rows[it->second].count += group.count;
    }
    if (chart == 3) {
        QList<ChartRow> ordered;
        for (const auto &[r, at] : byRank)
            ordered << rows[at];
        return ordered;
    }
    return rows;
}

void TrackingCharts::apply()
{
    // All slots are emptied before the first chart is drawn, so a throw halfway leaves no old
    // results for a later call.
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
        QList<ChartRow> rows;
        if (n == 3 || n == 4) {
            rows = textRows(n, h);
        } else {
            for (const auto &[code, row] : h.counts)
                rows << row;
        }
        m_charts[n - 1]->setRows(rows);
    }
}

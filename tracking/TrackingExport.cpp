#include "TrackingExport.h"

#include "TrackingStatements.h"

#include "platform/db/Query.h"
#include "platform/widgets/DataGrid.h"
#include "platform/xls/XlsError.h"
#include "platform/xls/XlsWriter.h"

#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <exception>
#include <memory>
#include <thread>

namespace TrackingExport {

namespace {
constexpr int kProgressMs = 100; // how often the window's bar moves

// What the worker reads for each exported column.
struct ExportColumn {
    Tracking::ColumnKind kind;
    int modelColumn;
    int field; // query column of a typed value, -1 when the grid's text is written
};

// Writes the rows and puts the workbook together. Runs on a worker: it only reads the query and
// the model, which nothing changes meanwhile (the window holds user input until it is done).
void writeAside(const DataSetModel *model, const Query *query, const QVector<int> &rows,
                const QList<ExportColumn> &columns, XlsWriter &out, std::atomic<qint64> &done)
{
    using Tracking::ColumnKind;
    QVariantList values;
    values.reserve(columns.size());
    for (const int row : rows) {
        values.clear();
        for (const ExportColumn &c : columns) {
            if (c.kind == ColumnKind::StepIcon || c.kind == ColumnKind::EndIcon)
                values << QVariant(); // they show no text
            else if (c.field >= 0)
                values << query->value(row, c.field);
            else
                values << model->data(model->index(row, c.modelColumn), Qt::DisplayRole);
        }
        out.addRow(values);
        done.fetch_add(1, std::memory_order_relaxed);
    }
    out.finish();
}

void writeRows(const DataGrid *grid, const QString &path, const Progress &progress)
{
    using Tracking::ColumnKind;
    const QList<Tracking::Column> &table = Tracking::columns();
    const Query *query = grid->query();
    const QVector<int> rows = query && query->isActive() ? grid->visibleSourceRows() : QVector<int>();

    QStringList captions;
    QList<XlsWriter::Kind> kinds;
    QList<ExportColumn> columns;
    for (int c : grid->visibleColumns()) {
        const Tracking::Column &col = table.at(c);
        captions << col.caption;
        const bool typed = col.kind == ColumnKind::Date || col.kind == ColumnKind::Time;
        kinds << (col.kind == ColumnKind::Date ? XlsWriter::Kind::Date
                  : col.kind == ColumnKind::Time ? XlsWriter::Kind::Time
                                                  : XlsWriter::Kind::Text);
        columns << ExportColumn{col.kind, c, typed && query ? query->fieldIndex(col.field) : -1};
    }

    auto out = std::make_unique<XlsWriter>(path, Tracking::exportSheetName());
    out->setHeader(captions, kinds);
    const qint64 total = rows.size();
    std::atomic<qint64> done{0};
    std::exception_ptr failed;
    QEventLoop loop;
    QTimer tick;
    if (progress) {
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] { progress(done.load(std::memory_order_relaxed), total); });
        tick.start(kProgressMs);
    }
    // A long list takes seconds: the window keeps painting and its bar moves meanwhile.
    std::thread worker([&] {
        try {
            writeAside(grid->dataModel(), query, rows, columns, *out, done);
            // Closing drops the writer's scratch file, whose gigabyte of cached pages takes the
            // system a tenth of a second to let go: here, not on the window's thread.
            out.reset();
        } catch (...) {
            failed = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    tick.stop();
    if (failed)
        std::rethrow_exception(failed);
    if (progress)
        progress(total, total);
}
} // namespace

void write(const DataGrid *grid, const QString &path, const Progress &progress)
{
    try {
        writeRows(grid, path, progress);
    } catch (const XlsError &e) {
        // The writer's own text names the file and the cause; the officer reads Thai first.
        throw XlsError(QStringLiteral("บันทึกไฟล์ Excel ไม่สำเร็จ\n") + e.text());
    }
}

} // namespace TrackingExport

#include "TrackingExport.h"

#include "TrackingStatements.h"

#include "platform/db/Query.h"
#include "platform/widgets/DataGrid.h"
#include "platform/xls/XlsError.h"
#include "platform/xls/XlsWriter.h"

#include <QEventLoop>
#include <exception>
#include <thread>

namespace TrackingExport {

namespace {
constexpr int kProgressStep = 1000; // rows between two repaints of the window

// Putting the workbook together takes seconds on a long list: it runs on a worker while the
// window keeps painting (user input stays held, as during the rows).
void finishAside(XlsWriter &out)
{
    std::exception_ptr failed;
    QEventLoop loop;
    std::thread worker([&] {
        try {
            out.finish();
        } catch (...) {
            failed = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    if (failed)
        std::rethrow_exception(failed);
}

void writeRows(const DataGrid *grid, const QString &path, const Progress &progress)
{
    using Tracking::ColumnKind;
    const QList<Tracking::Column> &table = Tracking::columns();
    const DataSetModel *model = grid->dataModel();
    const Query *query = grid->query();
    const QList<int> cols = grid->visibleColumns();
    const QVector<int> rows = query && query->isActive() ? grid->visibleSourceRows() : QVector<int>();

    QStringList captions;
    QList<XlsWriter::Kind> kinds;
    QList<int> fieldOf; // query column of each exported column, -1 when the grid's text is used
    QList<ColumnKind> kindOf;
    for (int c : cols) {
        const Tracking::Column &col = table.at(c);
        captions << col.caption;
        kindOf << col.kind;
        const bool typed = col.kind == ColumnKind::Date || col.kind == ColumnKind::Time;
        kinds << (col.kind == ColumnKind::Date ? XlsWriter::Kind::Date
                  : col.kind == ColumnKind::Time ? XlsWriter::Kind::Time
                                                  : XlsWriter::Kind::Text);
        fieldOf << (typed && query ? query->fieldIndex(col.field) : -1);
    }

    XlsWriter out(path, Tracking::exportSheetName());
    out.setHeader(captions, kinds);
    const qint64 total = rows.size();
    QVariantList values;
    values.reserve(cols.size());
    for (qint64 i = 0; i < total; ++i) {
        const int row = rows.at(i);
        values.clear();
        for (int k = 0; k < cols.size(); ++k) {
            const ColumnKind kind = kindOf.at(k);
            if (kind == ColumnKind::StepIcon || kind == ColumnKind::EndIcon)
                values << QVariant(); // they show no text
            else if (fieldOf.at(k) >= 0)
                values << query->value(row, fieldOf.at(k));
            else
                values << model->data(model->index(row, cols.at(k)), Qt::DisplayRole);
        }
        out.addRow(values);
        if (progress && (i + 1) % kProgressStep == 0)
            progress(i + 1, total);
    }
    finishAside(out);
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

#pragma once
// Writes the tracking list as the grid shows it into an Excel 97-2003 workbook: the visible
// columns in their current order under their captions, the visible rows in their current order
// (every group open), dates and times as typed cells, the other columns as the grid's text, icon
// columns empty. The workbook replaces an earlier file only once it is complete.

#include <QString>
#include <functional>

class DataGrid;

namespace TrackingExport {
// Called on the window's thread while the rows are written (a few times a second) and at the
// end, with the rows written and the rows to write.
using Progress = std::function<void(qint64 done, qint64 total)>;

// Throws XlsError (naming the file) when it cannot be written; the earlier file stays. The work
// runs on a worker while the window's event loop runs, user input held.
void write(const DataGrid *grid, const QString &path, const Progress &progress = {});
} // namespace TrackingExport

#pragma once
// A paint device that writes a PDF file through cairo, with every text run set by Pango: the
// text layer says what the page shows (Thai marks and stacked marks included), which Qt's own
// PDF writer does not with the TLWG fonts. Everything else that QPainter draws (paths, lines,
// rectangles, pictures, clips, transforms) lands where it lands on any other device.

#include <QPaintDevice>
#include <QSizeF>
#include <QString>

#include <memory>

class PdfPaintEngine;

class PdfDevice : public QPaintDevice {
public:
    // Pages of `pageSizeMm`; painter coordinates are pixels of `dpi` dots per inch.
    PdfDevice(const QString &path, const QSizeF &pageSizeMm, int dpi = 1200);
    ~PdfDevice() override;

    void setTitle(const QString &title);
    void setCreator(const QString &creator);

    // Ends the current page and starts another of the same size.
    bool newPage();

    // Ends the document and writes the file; on failure the file is left as it was before,
    // and errorString() says why. Call after the painter has ended.
    bool finish();
    QString errorString() const { return m_error; }

    QPaintEngine *paintEngine() const override;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    struct File;
    std::unique_ptr<File> m_file;
    std::unique_ptr<PdfPaintEngine> m_engine;
    QSizeF m_pageMm;
    int m_dpi;
    QString m_error;
};

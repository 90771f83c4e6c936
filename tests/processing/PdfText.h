#pragma once
// Reads a PDF back with an independent reader, poppler's `pdftotext -bbox`: the pages and every
// word with its box, in millimetres from the page's top-left corner.

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

struct PdfWord {
    int page = 0;
    QString text;
    QRectF box; // mm
};

struct PdfText {
    QList<QSizeF> pages; // mm
    QList<PdfWord> words;

    static PdfText read(const QString &pdfPath); // fails the test on error

    // Every place where `text` is printed on the line whose top lies within 0.5 mm of `top`:
    // left and right edge, top of the line. Thai is compared by its base letters, since the
    // reader drops or splits the marks above and below them.
    QList<QRectF> find(const QString &text, double top, int page = 0) const;

    // The words whose top lies within [top, bottom) mm, in reading order.
    QList<PdfWord> wordsBetween(double top, double bottom, int page = 0) const;
};

// The letters the reader keeps of a Thai text: no marks, no blanks.
QString baseLetters(const QString &text);

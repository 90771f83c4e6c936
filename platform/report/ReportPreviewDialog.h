#pragma once
// The modal print preview of a report: the pages listed in an outline at the left, the pages
// themselves at the right with zoom and paging, a text search, and printing through the print
// dialog (printer, copies, pages). It offers no output to a file.

#include <QDialog>
#include <QList>
#include <QStringList>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPrintPreviewWidget;
class QPrinter;

class ReportPreviewDialog : public QDialog {
    Q_OBJECT
public:
    // `paint` draws every page on the printer it is given (the preview's or the real one's)
    // and fills in the texts of each page.
    using PaintFunction = std::function<void(QPrinter *printer, QList<QStringList> *pageTexts)>;

    ReportPreviewDialog(QPrinter *printer, PaintFunction paint, QWidget *parent = nullptr);

    int pageCount() const;
    QPrinter *printer() const { return m_printer; }

private:
    void paintRequested(QPrinter *printer);
    void pagesChanged();
    void print();
    void search();

    QPrinter *m_printer;
    PaintFunction m_paint;
    QList<QStringList> m_pageTexts;
    QPrintPreviewWidget *m_preview;
    QListWidget *m_outline;
    QLineEdit *m_search;
    QLabel *m_pageLabel;
    QLabel *m_searchResult;
};

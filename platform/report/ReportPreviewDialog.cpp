/*
 * Shows a report in a QPrintPreviewWidget and repaints it when that widget asks. Its
 * paintRequested signal runs the caller's paint function, which draws the pages and hands back
 * their texts; its previewChanged signal brings the outline and the page label up to date. The
 * search reads the texts kept from the last painting that succeeded. Pages count from 1 in the
 * widget, but from 0 in the outline rows and in `m_pageTexts`.
 */
#include "ReportPreviewDialog.h"

#include "platform/ui/ErrorGuard.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

// `printer` is kept as a plain pointer and not deleted here, so it must outlive the dialog.
ReportPreviewDialog::ReportPreviewDialog(QPrinter *printer, PaintFunction paint, QWidget *parent)
    : QDialog(parent), m_printer(printer), m_paint(std::move(paint))
{
    setObjectName(QStringLiteral("ReportPreviewDialog"));
    setWindowTitle(QStringLiteral("ตัวอย่างก่อนพิมพ์"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1000, 800);

    m_preview = new QPrintPreviewWidget(printer, this);
    m_preview->setObjectName(QStringLiteral("preview"));
    m_outline = new QListWidget(this);
    m_outline->setObjectName(QStringLiteral("outline"));
    m_outline->setMaximumWidth(160);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setPlaceholderText(QStringLiteral("ค้นหาข้อความ"));
    m_search->setAccessibleName(QStringLiteral("ค้นหาข้อความ"));
    m_search->setMaximumWidth(220);
    m_pageLabel = new QLabel(this);
    m_searchResult = new QLabel(this);
    m_searchResult->setObjectName(QStringLiteral("searchResult"));

    auto *tools = new QToolBar(this);
    auto add = [&](const QString &name, const QString &text, auto slot) {
        QAction *action = tools->addAction(text, this, slot);
        action->setObjectName(name);
        return action;
    };
    add(QStringLiteral("printAction"), QStringLiteral("พิมพ์..."), [this] { print(); });
    tools->addSeparator();
    add(QStringLiteral("fitWidthAction"), QStringLiteral("พอดีความกว้าง"), [this] { m_preview->fitToWidth(); });
    add(QStringLiteral("fitPageAction"), QStringLiteral("ทั้งหน้า"), [this] { m_preview->fitInView(); });
    add(QStringLiteral("zoomInAction"), QStringLiteral("ขยาย"), [this] { m_preview->zoomIn(); });
    add(QStringLiteral("zoomOutAction"), QStringLiteral("ย่อ"), [this] { m_preview->zoomOut(); });
    tools->addSeparator();
    // The widget ignores a page number below 1 or above its page count, so neither paging button
    // needs a check.
    add(QStringLiteral("previousPageAction"), QStringLiteral("ก่อนหน้า"),
        [this] { m_preview->setCurrentPage(m_preview->currentPage() - 1); });
    add(QStringLiteral("nextPageAction"), QStringLiteral("ถัดไป"),
        [this] { m_preview->setCurrentPage(m_preview->currentPage() + 1); });
    tools->addWidget(m_pageLabel);
    tools->addSeparator();
    tools->addWidget(m_search);
    add(QStringLiteral("searchAction"), QStringLiteral("ค้นหา"), [this] { search(); });
    tools->addWidget(m_searchResult);
    tools->addSeparator();
    add(QStringLiteral("closeAction"), QStringLiteral("ปิด"), [this] { reject(); });

    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_outline);
    splitter->addWidget(m_preview);
    splitter->setStretchFactor(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tools);
    layout->addWidget(splitter);

    // These connections must stand before updatePreview() below, which emits paintRequested at
    // once; made later, the first preview would have nothing drawn on it.
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, &ReportPreviewDialog::paintRequested);
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, &ReportPreviewDialog::pagesChanged);
    connect(m_outline, &QListWidget::currentRowChanged, this, [this](int row) {
        // Clearing the outline reports row -1, which stands for no page.
        if (row >= 0)
            m_preview->setCurrentPage(row + 1);
    });
    connect(m_search, &QLineEdit::returnPressed, this, &ReportPreviewDialog::search);
    m_preview->updatePreview();
    m_preview->fitToWidth();
}

int ReportPreviewDialog::pageCount() const { return m_preview->pageCount(); }

void ReportPreviewDialog::paintRequested(QPrinter *printer)
{
    // Runs inside the preview's own signal: nothing may escape into the event loop.
    guarded(this, [&] {
        // The texts go into a fresh list first, so if the painting throws, the search keeps the
        // previous ones. Printing comes through here too, as the widget's print() emits the same
        // signal.
        QList<QStringList> texts;
        m_paint(printer, &texts);
        m_pageTexts = texts;
    });
}

void ReportPreviewDialog::pagesChanged()
{
    const int pages = m_preview->pageCount();
    // previewChanged also comes when only the current page changes; rebuilding the rows just when
    // their number differs keeps the selection.
    if (m_outline->count() != pages) {
        m_outline->clear();
        for (int i = 1; i <= pages; ++i)
            m_outline->addItem(QStringLiteral("หน้า %1").arg(i));
    }
    m_pageLabel->setText(QStringLiteral(" หน้า %1 / %2 ").arg(m_preview->currentPage()).arg(pages));
}

void ReportPreviewDialog::print()
{
    // The dialog works on the same QPrinter that the preview holds, so the choices made in it
    // apply to the print() that follows.
    QPrintDialog dialog(m_printer, this);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    if (dialog.exec() == QDialog::Accepted)
        m_preview->print();
}

void ReportPreviewDialog::search()
{
    const QString wanted = m_search->text().trimmed();
    if (wanted.isEmpty())
        return;
    const int from = m_preview->currentPage(); // 1-based; search onwards, then from the start
    // The current page is looked at first: on page 3 of 5 the indexes run 2, 3, 4, 0, 1, so
    // searching again stays on a page that matches. With no texts the loop does not run and the
    // modulo by zero is avoided.
    for (int k = 0; k < m_pageTexts.size(); ++k) {
        const int page = (from - 1 + k) % int(m_pageTexts.size());
        for (const QString &text : m_pageTexts.at(page)) {
            if (text.contains(wanted, Qt::CaseInsensitive)) {
                m_outline->setCurrentRow(page);
                // Needed although selecting a row also turns the page: the paging buttons do not
                // move the outline, so the found row may already be selected and give no signal.
                m_preview->setCurrentPage(page + 1);
                m_searchResult->setText(QStringLiteral(" พบในหน้า %1 ").arg(page + 1));
                return;
            }
        }
    }
    m_searchResult->setText(QStringLiteral(" ไม่พบ "));
}

/*
 * Keeps the options and rows of one chart and derives everything else from them: the painted
 * widget, tooltips, accessible text and exported pictures. Each setter stores its input, marks the
 * cached layout stale, rebuilds the accessible text and schedules a repaint. Painting and hit
 * testing then both go through chartLayout(), so a tooltip matches what is drawn, while the
 * exports pass options and rows to ChartPainter at the widget's current size. A blank flag,
 * separate from an empty row list, suppresses drawing and disables the menu actions.
 */
#include "ChartView.h"

#include "platform/ui/ErrorGuard.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QToolTip>
#include <stdexcept>

ChartView::ChartView(QWidget *parent) : QWidget(parent)
{
    // Qt no longer erases the background for us, so paintEvent() has to fill the whole rectangle
    // itself, even when blank.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 150);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    m_copy = new QAction(QStringLiteral("คัดลอกรูปภาพ"), this);
    m_copy->setObjectName(QStringLiteral("actCopyPicture"));
    m_savePng = new QAction(QStringLiteral("บันทึกเป็นไฟล์ PNG..."), this);
    m_savePng->setObjectName(QStringLiteral("actSavePng"));
    m_savePdf = new QAction(QStringLiteral("บันทึกเป็นไฟล์ PDF..."), this);
    m_savePdf->setObjectName(QStringLiteral("actSavePdf"));
    addAction(m_copy);
    addAction(m_savePng);
    addAction(m_savePdf);
    connect(m_copy, &QAction::triggered, this, [this] { copyPicture(); });
    connect(m_savePng, &QAction::triggered, this, [this] { askAndSave(false); });
    connect(m_savePdf, &QAction::triggered, this, [this] { askAndSave(true); });
    updateActions();
}

// Leaves the blank flag alone: options set before the first rows update the accessible name but
// draw nothing yet.
void ChartView::setOptions(const ChartOptions &options)
{
    m_options = options;
    m_layoutValid = false;
    describe();
    update();
}

void ChartView::setRows(const QList<ChartRow> &rows)
{
    m_rows = rows;
    // Cleared even for an empty list, which counts as a chart and keeps the menu actions enabled.
    m_blank = false;
    m_layoutValid = false;
    updateActions();
    describe();
    update();
}

void ChartView::clear()
{
    m_rows.clear();
    m_blank = true;
    m_layoutValid = false;
    updateActions();
    describe();
    update();
}

// What a screen reader says of the chart: its title, then each label with what its tooltip shows.
void ChartView::describe()
{
    setAccessibleName(m_options.title.join(u' ').simplified());
    qint64 total = 0;
    for (const ChartRow &r : std::as_const(m_rows))
        total += r.count;
    QStringList lines;
    QLocale locale;
    // Counts 3 and 1 total 4 and give 75 and 25 percent; a total of 0 gives 0 instead of dividing
    // by zero. Passing all the strings to one arg() call keeps a "%2" inside a label literal.
    for (const ChartRow &r : std::as_const(m_rows))
        lines << QStringLiteral("%1: จำนวน %2 (%3)")
                     .arg(r.label, locale.toString(r.count),
                          ChartPainter::percentText(total > 0 ? 100.0 * double(r.count) / double(total) : 0));
    setAccessibleDescription(lines.join(u'\n'));
}

void ChartView::updateActions()
{
    for (QAction *a : {m_copy, m_savePng, m_savePdf})
        a->setEnabled(!m_blank);
}

const ChartLayout &ChartView::chartLayout() const
{
    // Rebuilt lazily, at the first use after a change. The returned reference points at the cache,
    // so its contents change with the next rebuild.
    if (!m_layoutValid || m_layoutSize != size()) {
        m_layoutSize = size();
        m_layout = m_blank ? ChartLayout{}
                           : ChartPainter::layout(m_options, m_rows, QRectF(rect()), const_cast<ChartView *>(this));
        m_layoutValid = true;
    }
    return m_layout;
}

QString ChartView::toolTipAt(const QPointF &point) const
{
    if (m_blank)
        return {};
    const ChartLayout &l = chartLayout();
    const int i = ChartPainter::itemAt(l, point);
    if (i < 0)
        return {};
    // Items have their own order, so the label is looked up through it.row, not i. That index fits
    // m_rows because every change of the rows invalidates the layout.
    const ChartItem &it = l.items[i];
    QLocale locale;
    return QStringLiteral("%1\nจำนวน %2 (%3)")
        .arg(m_rows[it.row].label, locale.toString(it.count), ChartPainter::percentText(it.percent));
}

QImage ChartView::picture() const
{
    return ChartPainter::renderImage(m_options, m_blank ? QList<ChartRow>{} : m_rows, size());
}

void ChartView::copyPicture() const
{
    QGuiApplication::clipboard()->setImage(picture());
}

void ChartView::savePng(const QString &path) const
{
    if (!picture().save(path, "PNG"))
        throw std::runtime_error(QStringLiteral("บันทึกไฟล์ไม่ได้: %1").arg(QDir::toNativeSeparators(path)).toStdString());
}

void ChartView::savePdf(const QString &path) const
{
    if (!ChartPainter::writePdf(m_options, m_blank ? QList<ChartRow>{} : m_rows, size(), path))
        throw std::runtime_error(QStringLiteral("บันทึกไฟล์ไม่ได้: %1").arg(QDir::toNativeSeparators(path)).toStdString());
}

void ChartView::askAndSave(bool pdf)
{
    const QString filter = pdf ? QStringLiteral("PDF (*.pdf)") : QStringLiteral("PNG (*.png)");
    QString path = QFileDialog::getSaveFileName(this, pdf ? m_savePdf->text() : m_savePng->text(), QString(), filter);
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    const QString suffix = pdf ? QStringLiteral(".pdf") : QStringLiteral(".png");
    if (!path.endsWith(suffix, Qt::CaseInsensitive))
        path += suffix;
    // Both savers report failure by throwing, hence the guarded call.
    guarded(this, [&] { pdf ? savePdf(path) : savePng(path); });
}

void ChartView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (!m_blank)
        ChartPainter::paint(p, chartLayout());
}

void ChartView::resizeEvent(QResizeEvent *event)
{
    m_layoutValid = false;
    QWidget::resizeEvent(event);
}

bool ChartView::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        // Hit testing needs widget coordinates, while showText() below takes screen coordinates.
        const QString text = toolTipAt(help->pos());
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), text, this);
        }
        return true;
    }
    return QWidget::event(event);
}

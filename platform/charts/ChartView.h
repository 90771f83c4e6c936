#pragma once
// A chart on screen: the painter's chart, a tooltip on each slice or bar (label, count, share)
// and a context menu to copy the picture or save it as PNG or PDF. Blank until it is given rows.
// Its accessible name is its title and its description lists every label with its count and
// share, so a screen reader can read the chart.

#include "ChartPainter.h"

#include <QWidget>

class QAction;

class ChartView : public QWidget {
    Q_OBJECT
public:
    explicit ChartView(QWidget *parent = nullptr);

    void setOptions(const ChartOptions &options);
    const ChartOptions &options() const { return m_options; }

    // Shows rows (an empty list is an empty chart with its title).
    void setRows(const QList<ChartRow> &rows);
    const QList<ChartRow> &rows() const { return m_rows; }
    // Blank: nothing drawn, not even the title.
    void clear();
    bool isBlank() const { return m_blank; }

    // The layout at the widget's current size.
    const ChartLayout &chartLayout() const;
    // The tooltip text at a point, empty where there is no slice or bar.
    QString toolTipAt(const QPointF &point) const;

    QImage picture() const;
    void copyPicture() const;
    // Throw std::runtime_error when the file cannot be written.
    void savePng(const QString &path) const;
    void savePdf(const QString &path) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void askAndSave(bool pdf);
    void updateActions();
    void describe();

    ChartOptions m_options;
    QList<ChartRow> m_rows;
    bool m_blank = true;
    mutable ChartLayout m_layout;
    mutable bool m_layoutValid = false;
    mutable QSize m_layoutSize;
    QAction *m_copy;
    QAction *m_savePng;
    QAction *m_savePdf;
};

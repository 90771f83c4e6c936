#pragma once
// The column header of DataGrid: sorts on a click, moves columns by drag, shows a filter button
// in each filterable section (filled while the column's filter is active), and starts a drag of
// a column towards the group-by area when a section is pulled upwards out of the header.

#include <QHeaderView>
#include <functional>

class GridHeader : public QHeaderView {
    Q_OBJECT
public:
    static constexpr const char *ColumnMimeType = "application/x-velmora-grid-column";

    explicit GridHeader(QWidget *parent = nullptr);

    void setFilterButtons(std::function<bool(int)> filterable, std::function<bool(int)> active);
    void setDragToGroup(bool on) { m_dragToGroup = on; }
    // A strip shown above the sections (the group-by area), or nullptr.
    void setTopWidget(QWidget *widget);
    QSize sizeHint() const override;
    // The filter button of a logical section, in header coordinates (empty when it has none).
    QRect filterButtonRect(int logicalIndex) const;

signals:
    void filterButtonClicked(int logicalIndex);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    bool hasFilterButton(int logicalIndex) const;
    void startGroupDrag();

    std::function<bool(int)> m_filterable;
    std::function<bool(int)> m_filterActive;
    bool m_dragToGroup = false;
    QWidget *m_top = nullptr;
    int m_pressedSection = -1;
    QPoint m_pressPos;
    bool m_dragging = false;
};

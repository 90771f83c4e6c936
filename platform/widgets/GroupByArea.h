#pragma once
// The strip above a grid that holds the columns the rows are grouped by, outermost first. A
// column header dropped on it adds a level; a level's close button removes it.

#include <QList>
#include <QPair>
#include <QWidget>

class QHBoxLayout;

class GroupByArea : public QWidget {
    Q_OBJECT
public:
    explicit GroupByArea(QWidget *parent = nullptr);

    // (model column, caption) of each level.
    void setLevels(const QList<QPair<int, QString>> &levels);
    QSize sizeHint() const override;

signals:
    void columnDropped(int column);
    void removeRequested(int column);

protected:
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QHBoxLayout *m_layout;
    bool m_empty = true;
};

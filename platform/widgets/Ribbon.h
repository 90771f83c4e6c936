#pragma once
// A small ribbon: tabs, each a row of captioned groups of large buttons (32 x 32 picture above
// a caption of up to two lines, the group's caption below). Tabs can be hidden and shown again;
// each tab page, group and button carries the objectName it is created with, so windows and tests
// find them with findChild().

#include <QFrame>
#include <QIcon>
#include <QTabWidget>
#include <QToolButton>

class QHBoxLayout;

class RibbonButton : public QToolButton {
    Q_OBJECT
public:
    RibbonButton(const QString &name, const QString &caption, const QIcon &icon, QWidget *parent = nullptr);
    // The caption as given (the button shows it wrapped to two lines); it is also the hint.
    QString caption() const { return m_caption; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_caption;
};

class RibbonGroup : public QFrame {
    Q_OBJECT
public:
    RibbonGroup(const QString &name, const QString &caption, QWidget *parent = nullptr);
    QString caption() const { return m_caption; }
    RibbonButton *addLargeButton(const QString &name, const QString &caption, const QIcon &icon);

private:
    QString m_caption;
    QHBoxLayout *m_buttons;
};

class RibbonTab : public QWidget {
    Q_OBJECT
public:
    RibbonTab(const QString &name, QWidget *parent = nullptr);
    RibbonGroup *addGroup(const QString &name, const QString &caption);

private:
    QHBoxLayout *m_groups;
};

class Ribbon : public QTabWidget {
    Q_OBJECT
public:
    explicit Ribbon(QWidget *parent = nullptr);
    RibbonTab *addRibbonTab(const QString &name, const QString &caption);

    void setTabShown(QWidget *tab, bool shown);
    bool isTabShown(QWidget *tab) const;
    // The tab whose groups are on show.
    void setActiveTab(QWidget *tab);
    QWidget *activeTab() const { return currentWidget(); }
};

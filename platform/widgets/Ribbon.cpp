/*
 * Builds a ribbon from the outside in: Ribbon makes tabs, a tab makes groups and a group makes
 * buttons. Each add function returns the new widget for the caller to fill or connect, but its
 * parent owns it, so the whole tree goes with the ribbon. Colours come from one style sheet set on
 * the Ribbon, which also reaches the widgets inside it, while RibbonButton places its own picture
 * and caption.
 */
#include "Ribbon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QVBoxLayout>

namespace {
// A large button's caption on two lines, broken at the blank nearest the middle.
QString wrapped(const QString &caption)
{
    // "Save all files" has 14 characters, so the middle is 7; the blanks at 4 and 8 lie 3 and 1
    // away, and the break goes to 8: "Save all" above "files". Of two equally near blanks the
    // first wins.
    int best = -1;
    for (int i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == QLatin1Char(' ')
            && (best < 0 || qAbs(i - caption.size() / 2) < qAbs(best - caption.size() / 2)))
            best = i;
    }
    // Without a blank the caption stays on one line.
    if (best < 0)
        return caption;
    QString out = caption;
    out[best] = QLatin1Char('\n');
    return out;
}

// Office-blue look, kept to the ribbon's own widgets.
const char *const kStyle = R"(
Ribbon::pane { border: 1px solid #8db2e3; border-radius: 3px; top: -1px;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #e7f0fb, stop:0.8 #d2e1f4, stop:1 #c4d7f0); }
Ribbon > QTabBar::tab { color: #15428b; padding: 4px 14px; margin-right: 2px; border: 1px solid transparent;
  border-top-left-radius: 3px; border-top-right-radius: 3px; }
Ribbon > QTabBar::tab:selected { background: #e7f0fb; border-color: #8db2e3; border-bottom-color: #e7f0fb; }
Ribbon > QTabBar::tab:hover:!selected { background: #eaf2fc; border-color: #b9d0ed; }
RibbonGroup { border: 1px solid #a9c4e6; border-radius: 3px;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f3f7fc, stop:1 #dbe7f6); }
RibbonGroup > QLabel { color: #3e6aaa; background: #c2d9f0; border-top: 1px solid #a9c4e6;
  border-bottom-left-radius: 3px; border-bottom-right-radius: 3px; padding: 1px 4px; }
RibbonButton { color: #15428b; border: 1px solid transparent; border-radius: 3px; padding: 2px 4px; }
RibbonButton:hover { border-color: #ffbd69; background: qlineargradient(x1:0, y1:0, x2:0, y2:1,
  stop:0 #fff9da, stop:1 #ffd870); }
RibbonButton:pressed { border-color: #c28a30; background: #fbb860; }
RibbonButton:disabled { color: #8d8d8d; }
)";
} // namespace

RibbonButton::RibbonButton(const QString &name, const QString &caption, const QIcon &icon, QWidget *parent)
    : QToolButton(parent), m_caption(caption)
{
    setObjectName(name);
    // Only the button's text carries the line break; the hint, the accessible name and caption()
    // keep the caption whole.
    setText(wrapped(caption));
    setToolTip(caption);
    setAccessibleName(caption);
    setIcon(icon);
    setIconSize(QSize(32, 32));
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setAutoRaise(true);
    // Stretching to the height of the row gives neighbours equal frames, whether their captions
    // take one line or two.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    setMinimumWidth(64);
}

// The style draws the frame; the picture and the caption go to fixed places, so that buttons line
// up whatever the script of their caption (Thai lines are taller than Latin ones).
void RibbonButton::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    QStyleOptionToolButton opt;
    initStyleOption(&opt);
    // The style gets a copy without text and icon, or it would draw them a second time at places
    // of its own.
    QStyleOptionToolButton frame = opt;
    frame.text.clear();
    frame.icon = QIcon();
    p.drawComplexControl(QStyle::CC_ToolButton, frame);

    const QRect r = rect().adjusted(2, 3, -2, -2);
    // Disabled outranks hovering, so a disabled button does not light up under the mouse.
    const QIcon::Mode mode = !isEnabled() ? QIcon::Disabled : underMouse() ? QIcon::Active : QIcon::Normal;
    const QSize is = iconSize();
    // The pixmap is requested at the screen's pixel ratio: at a ratio of 2, a 32 x 32 icon asks
    // for 64 x 64 device pixels and stays sharp.
    p.drawPixmap(QRect(QPoint(r.left() + (r.width() - is.width()) / 2, r.top()), is),
                 icon().pixmap(is, devicePixelRatio(), mode));
    // In a button 80 wide with a 32 x 32 icon, the picture starts at x 24 and y 3, and the caption
    // starts at y 37 with one line or two.
    const QRect textRect(r.left(), r.top() + is.height() + 2, r.width(), r.height() - is.height() - 2);
    p.drawItemText(textRect, Qt::AlignHCenter | Qt::AlignTop, palette(), isEnabled(), text(), QPalette::ButtonText);
}

RibbonGroup::RibbonGroup(const QString &name, const QString &caption, QWidget *parent)
    : QFrame(parent), m_caption(caption)
{
    setObjectName(name);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 2, 0, 0);
    v->setSpacing(1);
    m_buttons = new QHBoxLayout;
    m_buttons->setContentsMargins(3, 0, 3, 0);
    m_buttons->setSpacing(2);
    // The stretch gives spare height to the buttons, which keeps the group's caption at the
    // bottom.
    v->addLayout(m_buttons, 1);
    auto *label = new QLabel(caption, this);
    label->setAlignment(Qt::AlignCenter);
    v->addWidget(label);
}

RibbonButton *RibbonGroup::addLargeButton(const QString &name, const QString &caption, const QIcon &icon)
{
    auto *b = new RibbonButton(name, caption, icon, this);
    m_buttons->addWidget(b);
    return b;
}

RibbonTab::RibbonTab(const QString &name, QWidget *parent) : QWidget(parent)
{
    setObjectName(name);
    m_groups = new QHBoxLayout(this);
    m_groups->setContentsMargins(3, 3, 3, 3);
    m_groups->setSpacing(3);
    // The stretch takes the spare width, so the groups stay packed at the left.
    m_groups->addStretch(1);
}

RibbonGroup *RibbonTab::addGroup(const QString &name, const QString &caption)
{
    auto *g = new RibbonGroup(name, caption, this);
    // With two groups count() is 3 and the stretch has index 2; the third group goes in at 2 and
    // pushes the stretch to the end.
    m_groups->insertWidget(m_groups->count() - 1, g); // before the closing stretch
    return g;
}

Ribbon::Ribbon(QWidget *parent) : QTabWidget(parent)
{
    setDocumentMode(false);
    // The sheet selects widgets by their C++ class names, so renaming one of these classes means
    // changing its selectors too.
    setStyleSheet(QString::fromLatin1(kStyle));
    // The height stays at the size hint, leaving spare height to the rest of the window.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

RibbonTab *Ribbon::addRibbonTab(const QString &name, const QString &caption)
{
    auto *tab = new RibbonTab(name, this);
    addTab(tab, caption);
    return tab;
}

void Ribbon::setTabShown(QWidget *tab, bool shown)
{
    const int i = indexOf(tab);
    // indexOf() gives -1 for a widget that is not a tab here, and the call then does nothing.
    if (i >= 0)
        setTabVisible(i, shown);
}

bool Ribbon::isTabShown(QWidget *tab) const
{
    const int i = indexOf(tab);
    // A widget that is not a tab here counts as not shown.
    return i >= 0 && isTabVisible(i);
}

void Ribbon::setActiveTab(QWidget *tab) { setCurrentWidget(tab); }

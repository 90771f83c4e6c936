/*
 * Builds the main window in code around the designer form and runs its life from sign-in to the
 * working windows. The constructor lays out the ribbon and then the status bar, whose labels are
 * kept in m_panels in screen order, so that an index is all the other methods need to read or
 * write a panel. FormCreate then runs the sign-in window, and its signal brings the member's data
 * and rights into the panels and buttons through applySignIn. After that the timer rewrites the
 * clock panel once a second, and a ribbon press opens one working window modally.
 */
#include "MainU.h"

#include "data/MyMDU.h"
#include "data/SignedInUser.h"
#include "platform/db/Connection.h"
#include "intake/ComeInU.h"
#include "processing/StaffU.h"
#include "registries/DepartU.h"
#include "registries/OrganizeU.h"
#include "registries/RegistU.h"
#include "platform/ui/WindowPlacement.h"
#include "platform/widgets/KeyboardState.h"
#include "platform/widgets/Ribbon.h"
#include "signin/LoginU.h"
#include "tracking/SearchU.h"

#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTimer>

// Set by the constructor and cleared by the destructor, so it is null whenever no main window
// exists.
TMainFrm *MainFrm = nullptr;

namespace {
// A status bar panel: a text panel that asks for its width (more when its text needs it) and can
// shrink to its minimum; width 0 sizes it to its text.
class StatusPanel : public QLabel {
public:
    // The index goes only into the object name: 3 gives dxRibbonStatusBar1Panel3. Panel 0 is
    // another class but is named by the same pattern.
    StatusPanel(int index, int width, int minimum, QWidget *parent)
        : QLabel(parent), m_width(width), m_minimum(minimum)
    {
        setObjectName(QStringLiteral("dxRibbonStatusBar1Panel%1").arg(index));
    }
    QSize sizeHint() const override
    {
        const QSize s = QLabel::sizeHint();
        // A width of 450 with text needing 300 asks for 450, and with text needing 500 asks for
        // 500. A width of 0 always leaves the text's own width.
        return QSize(qMax(m_width, s.width()), s.height());
    }
    // Only a panel whose minimum is below its width gives way when the bar is short; the others
    // keep their whole text.
    QSize minimumSizeHint() const override
    {
        const QSize s = QLabel::sizeHint();
        // Panel 1 (450, 50) may shrink to 50 and panel 3 (200, 100) to 100, cutting their text.
        // Panel 2 (100, 100) is not below its width, so it keeps the larger of 100 and its text,
        // and a panel with 0 and 0 keeps exactly its text.
        return m_minimum < m_width ? QSize(m_minimum, s.height()) : QSize(qMax(m_minimum, s.width()), s.height());
    }

private:
    int m_width;
    int m_minimum;
};

// The selectors match the status bar by its object name, so renaming it in the form drops the
// whole style. The one-pixel right border is what separates the panels.
const char *const kStatusStyle = R"(
QStatusBar#dxRibbonStatusBar1 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #dde9f7, stop:1 #c2d6ef);
  border-top: 1px solid #8db2e3; color: #15428b; }
QStatusBar#dxRibbonStatusBar1::item { border: none; }
QStatusBar#dxRibbonStatusBar1 QLabel { color: #15428b; padding: 2px 6px; border-style: solid; border-color: #9ab7dd;
  border-width: 0px 1px 0px 0px; }
)";
} // namespace

// The order matters: setupUi creates the status bar that buildStatusBar fills, and the panels must
// exist before the timer can write to one. The node message covers the panels for 120000 ms, two
// minutes, and then they show again. The data module may be absent here, but FormCreate needs it.
TMainFrm::TMainFrm(QWidget *parent) : QMainWindow(parent)
{
    ui.setupUi(this);
    MainFrm = this;
    buildRibbon();
    buildStatusBar();
    // A desk moved to another cluster node: one line where the officer looks for the state.
    if (DataModule1)
        connect(DataModule1->slip, &Connection::nodeChanged, this,
                [this](const QString &line) { ui.dxRibbonStatusBar1->showMessage(line, 120000); });
    // The first tick comes after a full second, and the clock panel is empty until then.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TMainFrm::Timer1Timer);
    Timer1->start();
}

TMainFrm::~TMainFrm()
{
    // Clears the pointer only when it still means this window, so that destroying an older window
    // leaves a newer one reachable.
    if (MainFrm == this)
        MainFrm = nullptr;
}

void TMainFrm::buildRibbon()
{
    dxRibbon1 = new Ribbon(this);
    dxRibbon1->setObjectName(QStringLiteral("dxRibbon1"));
    // Puts the ribbon in the place of the menu bar, above the central widget; the main window owns
    // it from here on.
    setMenuWidget(dxRibbon1);

    // The button pointers are kept because applySignIn enables or disables them later. The object
    // names are fixed identifiers, separate from the Thai captions.
    history_menu = dxRibbon1->addRibbonTab(QStringLiteral("history_menu"), QStringLiteral("งานร้องเรียน-ร้องทุกข์"));
    dxBarLargeButton30 = history_menu->addGroup(QStringLiteral("dxBarManager1Bar1"), QStringLiteral("staff"))
                             ->addLargeButton(QStringLiteral("dxBarLargeButton30"), QStringLiteral("รับเรื่อง ร้องเรียน"),
                                              QIcon(QStringLiteral(":/app/pictures/intake.png")));
    dxBarLargeButton31 = history_menu->addGroup(QStringLiteral("dxBarManager1Bar2"), QStringLiteral("staff"))
                             ->addLargeButton(QStringLiteral("dxBarLargeButton31"), QStringLiteral("เจ้าหน้าที่ TVN."),
                                              QIcon(QStringLiteral(":/app/pictures/processing.png")));
    dxBarLargeButton32 =
        history_menu->addGroup(QStringLiteral("dxBarManager1Bar3"), QStringLiteral("Staff"))
            ->addLargeButton(QStringLiteral("dxBarLargeButton32"), QStringLiteral("ระบบติดตาม และรายงาน"),
                             QIcon(QStringLiteral(":/app/pictures/tracking.png")));

    regist_menu = dxRibbon1->addRibbonTab(QStringLiteral("regist_menu"), QStringLiteral("ระบบงานทะเบียน"));
    dxBarLargeButton12 = regist_menu->addGroup(QStringLiteral("dxBarManager1Bar7"), QStringLiteral("admin"))
                             ->addLargeButton(QStringLiteral("dxBarLargeButton12"), QStringLiteral("ลงทะเบียน หน่วยงาน"),
                                              QIcon(QStringLiteral(":/app/pictures/organize.png")));
    dxBarLargeButton13 = regist_menu->addGroup(QStringLiteral("dxBarManager1Bar11"), QStringLiteral("admin"))
                             ->addLargeButton(QStringLiteral("dxBarLargeButton13"), QStringLiteral("ลงทะเบียน กลุ่มงาน"),
                                              QIcon(QStringLiteral(":/app/pictures/depart.png")));
    dxBarLargeButton8 = regist_menu->addGroup(QStringLiteral("dxBarManager1Bar12"), QStringLiteral("admin"))
                            ->addLargeButton(QStringLiteral("dxBarLargeButton8"), QStringLiteral("ลงทะเบียน สมาชิก"),
                                             QIcon(QStringLiteral(":/app/pictures/regist.png")));
    dxRibbon1->setActiveTab(history_menu);

    // Queued: a press (a click, or an accessibility "press") returns before the modal window
    // opens, so a screen reader or a test tool is not kept waiting until it closes.
    connect(dxBarLargeButton30, &QToolButton::clicked, this, &TMainFrm::dxBarLargeButton30Click, Qt::QueuedConnection);
    connect(dxBarLargeButton31, &QToolButton::clicked, this, &TMainFrm::dxBarLargeButton31Click, Qt::QueuedConnection);
    connect(dxBarLargeButton32, &QToolButton::clicked, this, &TMainFrm::dxBarLargeButton32Click, Qt::QueuedConnection);
    connect(dxBarLargeButton12, &QToolButton::clicked, this, &TMainFrm::dxBarLargeButton12Click, Qt::QueuedConnection);
    connect(dxBarLargeButton13, &QToolButton::clicked, this, &TMainFrm::dxBarLargeButton13Click, Qt::QueuedConnection);
    connect(dxBarLargeButton8, &QToolButton::clicked, this, &TMainFrm::dxBarLargeButton8Click, Qt::QueuedConnection);
}

void TMainFrm::buildStatusBar()
{
    ui.dxRibbonStatusBar1->setStyleSheet(QString::fromLatin1(kStatusStyle));
    // Must be added first: its place in m_panels makes it panel 0, which panelText treats as rich
    // text.
    auto *keyboard = new KeyboardState(ui.dxRibbonStatusBar1);
    keyboard->setObjectName(QStringLiteral("dxRibbonStatusBar1Panel0"));
    ui.dxRibbonStatusBar1->addWidget(keyboard);
    m_panels << keyboard;
    // panel: width, minimum width (0: sized to the text)
    const int widths[][2] = {{450, 50}, {100, 100}, {200, 100}, {0, 0}, {0, 0}, {0, 0}, {0, 0}};
    // Panel i takes row i - 1 of the table, so panel 3 gets 200 and 100. The table needs one row
    // for each panel made here.
    for (int i = 1; i <= 7; ++i) {
        auto *panel = new StatusPanel(i, widths[i - 1][0], widths[i - 1][1], ui.dxRibbonStatusBar1);
        ui.dxRibbonStatusBar1->addWidget(panel);
        m_panels << panel;
    }
    setPanelText(1, QStringLiteral("ศูนย์รับเรื่องร้องเรียน-ร้องทุกข์"));
}

QString TMainFrm::panelText(int index) const
{
    // Panel 0 shows rich text; its plain form is what a reader wants.
    const QLabel *panel = m_panels.value(index);
    // An index outside the list yields null from value(), and the caller gets an empty string.
    if (!panel)
        return {};
    if (index == 0) {
        QString plain = panel->text();
        // Drops the tags and keeps what stands between them: "<b>A</b> B" becomes "A B".
        plain.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        return plain;
    }
    return panel->text();
}

// Unlike panelText, this needs an index that exists, since at() does no fallback; call it only
// after buildStatusBar.
void TMainFrm::setPanelText(int index, const QString &text) { m_panels.at(index)->setText(text); }

// signedIn starts false and is set only after the sign-in window has closed normally, so an error
// on the way leaves it false and the main window hidden.
bool TMainFrm::FormCreate()
{
    bool signedIn = false;
    guarded(this, [&] {
        // The window has this one as parent, but the unique_ptr destroys it at the end of the
        // block instead of leaving it until the program ends. isSignedIn must therefore be read
        // inside the block.
        std::unique_ptr<TLoginFrm> login(new TLoginFrm(this, DataModule1->slip));
        connect(login.get(), &TLoginFrm::signedIn, this, &TMainFrm::applySignIn);
        centreOnScreen(this); // where it goes when restored
        login->exec();
        signedIn = login->isSignedIn();
    });
    // Nothing of the program shows before a member has signed in.
    if (signedIn)
        showMaximized();
    return signedIn;
}

// Reads the member from SignedInUser::current(), which has to be filled in before the signal is
// sent.
void TMainFrm::applySignIn(const RibbonRights &rights)
{
    const SignedInUser &user = SignedInUser::current();
    setPanelText(2, user.cid);
    setPanelText(3, user.fullName);
    setPanelText(4, user.role);
    setPanelText(5, user.workGroup);
    setPanelText(6, user.mId);

    // Both tabs are shown whatever the rights are; the rights only enable or grey out buttons.
    // With complaints true and registries false, intake and processing work while the three
    // registry buttons are grey. The tracking button is not touched here.
    dxRibbon1->setTabShown(history_menu, true);
    dxRibbon1->setActiveTab(history_menu);
    dxBarLargeButton30->setEnabled(rights.complaints);
    dxBarLargeButton31->setEnabled(rights.complaints);
    dxRibbon1->setTabShown(regist_menu, true);
    dxBarLargeButton12->setEnabled(rights.registries);
    dxBarLargeButton13->setEnabled(rights.registries);
    dxBarLargeButton8->setEnabled(rights.registries);
}

void TMainFrm::Timer1Timer()
{
    const QDateTime now = m_now ? m_now() : QDateTime::currentDateTime();
    // The month name follows the system's language, while the time keeps its 24-hour form with
    // leading zeros, as in 09:05:07.
    setPanelText(7, QStringLiteral("DateTime : ") + QLocale::system().toString(now.date(), QStringLiteral("dd MMMM yyyy"))
                        + QStringLiteral("  ") + now.time().toString(QStringLiteral("HH:mm:ss")));
}

// Each command opens its window with openModal<TXxxFrm>(XxxFrm).
void TMainFrm::dxBarLargeButton30Click() { openModal<TComeInFrm>(ComeInFrm); }
// The call returns only when the window is closed, but its modal loop still delivers timer events,
// so the clock goes on behind it.
void TMainFrm::dxBarLargeButton31Click() { openModal<TStaffFrm>(StaffFrm); }
void TMainFrm::dxBarLargeButton32Click() { openModal<TSearchFrm>(SearchFrm); }
void TMainFrm::dxBarLargeButton12Click() { openModal<TOrganizeFrm>(OrganizeFrm); }
void TMainFrm::dxBarLargeButton13Click() { openModal<TDepartFrm>(DepartFrm); }
void TMainFrm::dxBarLargeButton8Click() { openModal<TRegistFrm>(RegistFrm); }

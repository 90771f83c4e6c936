#pragma once
// The main window: the ribbon with the six commands, the banner, and the status bar with the
// keyboard state, the signed-in member and the clock. Its creation shows the sign-in window.

#include "ui_MainU.h"

#include "platform/ui/ErrorGuard.h"
#include "signin/RibbonRights.h"

#include <QDateTime>
#include <QMainWindow>
#include <functional>
#include <memory>

class QLabel;
class QTimer;
class Ribbon;
class RibbonButton;
class RibbonTab;

class TMainFrm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainFrm(QWidget *parent = nullptr);
    ~TMainFrm() override;

    // Shows the sign-in window modally, then this window maximized once a member has signed in.
    // Returns false when the program is to end without running (no member signed in: "ปิดโปรแกรม").
    bool FormCreate();

    // Status bar panels 0-7.
    QString panelText(int index) const;
    // Where the clock reads the time; tests put a fixed clock here.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

public slots:
    void dxBarLargeButton30Click();  // complaint intake
    void dxBarLargeButton31Click();  // complaint processing
    void dxBarLargeButton32Click();  // tracking and reports
    void dxBarLargeButton12Click();  // organisations
    void dxBarLargeButton13Click();  // work groups
    void dxBarLargeButton8Click();   // members
    void Timer1Timer();
    // Writes the signed-in member into panels 2-6 and sets the ribbon to the member's rights.
    void applySignIn(const RibbonRights &rights);

private:
    // Creates a working window owned by this one, shows it modally and destroys it afterwards,
    // also when an error ended it; the window's global instance points at it meanwhile.
    template <class W>
    void openModal(W *&instance);
    void buildRibbon();
    void buildStatusBar();
    void setPanelText(int index, const QString &text);
    // Writes whether the database link is encrypted beside the panels.
    void showLink();

    Ui::TMainFrm ui;
    Ribbon *dxRibbon1 = nullptr;
    RibbonTab *history_menu = nullptr;
    RibbonTab *regist_menu = nullptr;
    RibbonButton *dxBarLargeButton30 = nullptr;
    RibbonButton *dxBarLargeButton31 = nullptr;
    RibbonButton *dxBarLargeButton32 = nullptr;
    RibbonButton *dxBarLargeButton12 = nullptr;
    RibbonButton *dxBarLargeButton13 = nullptr;
    RibbonButton *dxBarLargeButton8 = nullptr;
    QList<QLabel *> m_panels;
    QLabel *m_link = nullptr;
    QTimer *Timer1 = nullptr;
    std::function<QDateTime()> m_now;
};

template <class W>
void TMainFrm::openModal(W *&instance)
{
    guarded(this, [&] {
        std::unique_ptr<W> window(new W(this));
        instance = window.get();
        window->exec();
    });
    instance = nullptr;
}

extern TMainFrm *MainFrm;

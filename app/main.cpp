// Start-up: the data module and its connection, then the main window, whose creation signs the
// member in. The main loop runs only once a member has signed in.

#include "app/AppIcon.h"
#include "app/MainU.h"
#include "data/MyMDU.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/ErrorGuard.h"

int main(int argc, char *argv[])
{
    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VelmoraApp"));
    QApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    // The desktop file's name lets the desktop match the windows to the menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("velmoraapp"));
    QApplication::setWindowIcon(applicationIcon());

    TDataModule1 dataModule;
    // A failure here is reported; the sign-in's automatic connect and its settings window can
    // still repair the connection.
    guarded(nullptr, [&] {
        BusyCursor busy;
        dataModule.openAtStart();
    });

    TMainFrm mainFrm;
    if (!mainFrm.FormCreate())
        return 0;
    return app.exec();
}

// Start-up: the data module and its connection, then the main window, whose creation signs the
// member in. The main loop runs only once a member has signed in.

#include "app/AppIcon.h"
#include "app/MainU.h"
#include "data/MyMDU.h"
#include "platform/db/Connection.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/ErrorGuard.h"

#include <QDir>
#include <QFontDatabase>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VelmoraApp"));
    QApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    // The desktop file's name lets the desktop match the windows to the menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("velmoraapp"));
    QApplication::setWindowIcon(applicationIcon());
#ifdef Q_OS_WIN
    // The form's Thai fonts come with the program (its fonts folder): Windows has neither the TH
    // Sarabun fonts nor Laksaman, which stands in for them.
    const QDir fonts(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts"));
    for (const QString &file : fonts.entryList({QStringLiteral("*.ttf")}, QDir::Files))
        QFontDatabase::addApplicationFont(fonts.filePath(file));
#endif

    int code = 0;
    {
        TDataModule1 dataModule;
        // A failure here is reported; the sign-in's automatic connect and its settings window can
        // still repair the connection.
        guarded(nullptr, [&] {
            BusyCursor busy;
            dataModule.openAtStart();
        });
        TMainFrm mainFrm;
        if (mainFrm.FormCreate())
            code = app.exec();
    }
    // Every thread the program started ends here, before the libraries clean up at exit. One
    // still connecting to a server that does not answer cannot be ended: the process then ends
    // without the clean-up it could run into.
    if (!Connection::stopBackgroundWork(5000)) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}

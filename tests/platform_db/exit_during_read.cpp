// Starts reads that the server takes long to answer, closes the window that shows one and quits
// while they all run, as an officer who closes the program in the middle of a long list does.
// Ends as the program does, and prints whether every thread of the data layer was ended.
//   exit_during_read HOST PORT USER PASSWORD DATABASE

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/ReadTask.h"
#include "tests/support/TestDb.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    int code = 0;
    {
        QApplication app(argc, argv);
        if (app.arguments().size() < 6) {
            std::fprintf(stderr, "usage: exit_during_read HOST PORT USER PASSWORD DATABASE\n");
            return 2;
        }
        Connection conn;
        TestDb::configure(conn, TestDb::fromArguments(app.arguments(), 1));
        conn.setSilenceSeconds(2); // the watchdog asks the server about the statements meanwhile
        conn.open();
        auto *window = new QWidget;
        window->setAttribute(Qt::WA_DeleteOnClose);
        auto *shown = new Query(&conn, window);
        shown->setSql(QStringLiteral("SELECT SLEEP(60) AS s"));
        shown->openAsync();
        window->show();
        auto *other = new ReadTask(conn.settings(), QStringLiteral("SELECT SLEEP(60) AS s"), {}, &app);
        other->start();
        auto *cancelled = new ReadTask(conn.settings(), QStringLiteral("SELECT SLEEP(60) AS s"), {}, &app);
        cancelled->start();
        QTimer::singleShot(2500, window, [cancelled, window] {
            cancelled->cancel();
            window->close();
        });
        QTimer::singleShot(3000, &app, &QApplication::quit);
        code = app.exec();
        if (!Connection::stopBackgroundWork(30000)) {
            std::printf("threads left running\n");
            std::fflush(nullptr);
            std::_Exit(3);
        }
        std::printf("every thread ended\n");
    }
    return code;
}

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("VelmoraApp Version 66.4.4"));
    w.showMaximized();
    return app.exec();
}

// A window of Thai text with the windows platform plugin: qt OUT.png. Shows itself, grabs what it
// drew into OUT.png and quits; exit 0 when the picture was written.
#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QPrinterInfo>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 2)
        return 2;
    QLabel label(QString::fromUtf8("ใบรับเรื่องร้องเรียน นายสมชาย จังหวัดเชียงใหม่"));
    QFont font = label.font();
    font.setPointSize(16);
    label.setFont(font);
    label.resize(520, 80);
    label.show();
    int result = 1;
    QTimer::singleShot(500, &app, [&] {
        result = label.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
        std::printf("platform %s, font %s, printers %d\n", qPrintable(QApplication::platformName()),
                    qPrintable(QFontInfo(label.font()).family()), int(QPrinterInfo::availablePrinters().size()));
        app.quit();
    });
    app.exec();
    return result;
}

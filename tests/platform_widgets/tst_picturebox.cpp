// The picture box: only real PNG files get in, their bytes stay exact, and the clipboard
// actions move the picture both ways.

#include "platform/widgets/PictureBox.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <stdexcept>

namespace {
// Draws a 40 by 20 picture of one colour and returns it encoded in the given format. The colour
// lets a test make two valid PNGs with different bytes and tell which one a box holds.
QByteArray encoded(const char *format, QColor colour = Qt::red)
{
    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}
} // namespace

class TestPictureBox : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // The file is closed when f goes out of scope on return, so the caller gets a path whose bytes
    // are fully written.
    QString write(const QString &name, const QByteArray &bytes)
    {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }

private slots:
    void loadFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("message");
        const QByteArray png = encoded("PNG");
        QTest::newRow("png") << "a.png" << png << true << QString();
        QTest::newRow("jpeg named png") << "b.png" << encoded("JPG") << false << "ไม่ใช่รูปภาพ PNG";
        QTest::newRow("text") << "c.png" << QByteArray("hello") << false << "ไม่ใช่รูปภาพ PNG";
        // 30 bytes keep the 8-byte PNG signature but end inside the 25-byte header chunk that
        // follows it, so a check of the signature alone would let this row through.
        QTest::newRow("truncated png") << "d.png" << png.left(30) << false << "ไม่ใช่รูปภาพ PNG";
        // The empty name makes loadFile() use a path that is never written, and the message
        // expected is about reading the file, not its format.
        QTest::newRow("missing file") << "" << QByteArray() << false << "อ่านไฟล์";
    }
    void loadFile()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, accepted);
        QFETCH(QString, message);
        // Blue, while the rows' pictures are red, so a refused load that still replaced the data
        // would show.
        const QByteArray before = encoded("PNG", Qt::blue);
        PictureBox box;
        box.setData(before);
        QSignalSpy changed(&box, &PictureBox::userChanged);
        const QString path = name.isEmpty() ? dir.filePath("no-such-file.png") : write(name, bytes);
        // Refusal comes as an exception, so each row must end in the branch that matches its
        // accepted flag. A refused file must also leave the old bytes and send no signal.
        try {
            box.loadFile(path);
            QVERIFY(accepted);
            QCOMPARE(box.data(), bytes);
            QCOMPARE(changed.count(), 1);
        } catch (const std::runtime_error &e) {
            QVERIFY2(!accepted, e.what());
            QVERIFY2(QString::fromUtf8(e.what()).contains(message), e.what());
            QCOMPARE(box.data(), before);
            QCOMPARE(changed.count(), 0);
        }
    }

    void clipboardRoundTrip()
    {
        const QByteArray png = encoded("PNG");
        PictureBox box;
        box.setData(png);
        QSignalSpy changed(&box, &PictureBox::userChanged);
        box.cut();
        QVERIFY(box.isEmpty());
        box.paste();
        QCOMPARE(box.data(), png); // exact bytes, not a re-encoding
        box.remove();
        QVERIFY(box.isEmpty());
        // The spy was made after setData(), so the three signals come from cut, paste and remove.
        QCOMPARE(changed.count(), 3);

        // A picture copied by another program comes as an image; it is stored as PNG.
        QImage image(10, 10, QImage::Format_RGB32);
        image.fill(Qt::green);
        QGuiApplication::clipboard()->setImage(image);
        box.paste();
        QVERIFY(PictureBox::isPng(box.data()));
        // PNG is lossless, so the colour must come back exactly.
        QCOMPARE(QImage::fromData(box.data(), "PNG").pixelColor(5, 5), QColor(Qt::green));

        QGuiApplication::clipboard()->setText("not a picture");
        const QByteArray kept = box.data();
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, box.paste());
        QCOMPARE(box.data(), kept);
    }
};

QTEST_MAIN(TestPictureBox)
#include "tst_picturebox.moc"

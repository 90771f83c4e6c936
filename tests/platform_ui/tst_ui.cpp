// The standard error report: an exception of a handler becomes one message; nothing escapes.

#include "platform/db/DbError.h"
#include "platform/ui/ErrorGuard.h"
#include "platform/ui/Messages.h"

#include <QPushButton>
#include <QTest>

// The two tests cover the two ways an exception is met: guarded() around a call, and the
// application object for a handler that nobody wrapped.
class TestUi : public QObject {
    Q_OBJECT
private slots:
    void guardReportsAndContinues_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("database") << 0 << QStringLiteral("Duplicate entry '5' for key 'PRIMARY'");
        QTest::newRow("thai") << 1 << QStringLiteral("ไม่พบแฟ้ม");
        QTest::newRow("unknown") << 2 << QStringLiteral("Unknown error");
    }
    void guardReportsAndContinues()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        MessageRecorder rec;
        const bool ok = guarded(nullptr, [&] {
            if (kind == 0)
                throw DbError(text, 1062);
            if (kind == 1)
                throw std::runtime_error(text.toStdString());
            // An int is not derived from std::exception and carries no text, so the fixed "Unknown
            // error" is expected.
            throw 42;
        });
        QVERIFY(!ok);
        QCOMPARE(rec.entries.size(), 1);
        QVERIFY(rec.entries.first().isError);
        QCOMPARE(rec.last(), text);
    }

    void unguardedHandlerIsReportedByTheApplication()
    {
        MessageRecorder rec;
        QPushButton b;
        // The slot throws inside event delivery with no guarded() around it, so only the
        // application object is left to turn it into a message.
        connect(&b, &QPushButton::clicked, [] { throw std::runtime_error("boom"); });
        b.show();
        QTest::mouseClick(&b, Qt::LeftButton);
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("boom")});
    }
};

int main(int argc, char *argv[])
{
    // Stands in for QTEST_MAIN, which would create a plain Qt application without this exception
    // handling.
    GuardedApplication app(argc, argv);
    TestUi t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_ui.moc"

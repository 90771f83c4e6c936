// Member password hashes: Argon2id strings that libsodium verifies, and the legacy plain values
// of an older database.

#include "data/PasswordHash.h"

#include <QTest>

// Hashes passwords, verifies typed ones against stored values, and checks that one verify() call
// serves both kinds of stored value. The stored text decides the path: an Argon2id string is
// verified as a hash, and other text is compared exactly with what was typed. The tests need
// neither database nor settings file and do not depend on each other.
class TestPasswordHash : public QObject {
    Q_OBJECT

private slots:
    void hashIsArgon2idAndSalted()
    {
        const QString a = PasswordHash::hash(QStringLiteral("รหัส 1234"));
        // The same input again: only a random salt can make the two results differ.
        const QString b = PasswordHash::hash(QStringLiteral("รหัส 1234"));
        QVERIFY(a.startsWith(QLatin1String("$argon2id$")));
        QVERIFY(a != b);
        QVERIFY(PasswordHash::isHash(a));
    }

    void verify_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("matches");
        const QString thai = QStringLiteral("ผ่าน;=\" 9");
        const QString h = PasswordHash::hash(thai);
        QTest::newRow("hash, same") << h << thai << true;
        QTest::newRow("hash, other") << h << QStringLiteral("ผ่าน;=\" 8") << false;
        QTest::newRow("hash, trailing blank") << h << thai + QLatin1Char(' ') << false;
        QTest::newRow("hash, empty typed") << h << QString() << false;
        QTest::newRow("hash of empty") << PasswordHash::hash(QString()) << QString() << true;
        // Still begins like a hash but is cut short, so it must give false.
        QTest::newRow("damaged hash") << h.left(h.size() - 3) << thai << false;
        QTest::newRow("plain, same") << QStringLiteral("1234") << QStringLiteral("1234") << true;
        QTest::newRow("plain, case differs") << QStringLiteral("abcd") << QStringLiteral("ABCD") << false;
        QTest::newRow("plain, prefix") << QStringLiteral("1234") << QStringLiteral("123") << false;
        QTest::newRow("plain, trailing blank") << QStringLiteral("1234") << QStringLiteral("1234 ") << false;
        QTest::newRow("plain, empty both") << QString() << QString() << true;
        // The hash text typed as a password must not pass as "plain".
        QTest::newRow("hash typed") << h << h << false;
    }
    void verify()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, matches);
        QCOMPARE(PasswordHash::verify(typed, stored), matches);
    }
};

// Runs without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(TestPasswordHash)
#include "tst_passwordhash.moc"

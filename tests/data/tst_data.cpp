// The data folder: member password hashes, the settings file as other programs read it, and the
// settings window's connect action against the real private MariaDB.

#include "data/Connect2U.h"
#include "data/PasswordHash.h"
#include "data/SettingsFile.h"
#include "platform/db/Connection.h"
#include "platform/ui/Messages.h"
#include "tests/support/SettingsFileSetup.h"
#include "tests/support/TestDb.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

// Exercises password hashing, the reading and writing of connect_p.ini, and the connect action
// that ties the settings window's fields, a Connection and that file together. A temporary folder
// takes the place of the user's settings folder, and the database is created once for all tests.
// The built-in defaults are replaced for the whole process by values that reach the test server.
// Because file and defaults are shared, init() removes the one and sets the other again before
// each test and each data row. Slots ending in _data supply the rows for the slot of the same
// name.
class TestData : public QObject {
    Q_OBJECT

    QTemporaryDir config;
    TestDb::Params params;
    // What the settings window shows when there is no file; with these values connecting works
    // without typing anything.
    ConnectSettings serverDefaults;

    // Must be the path the program itself uses; initTestCase compares the two.
    QString iniPath() const { return config.path() + QStringLiteral("/connect_p.ini"); }
    // With Windows' line ends as \n.
    QByteArray iniText() const
    {
        // A file that is missing or cannot be opened reads as empty, so the comparison with the
        // expected text fails by itself.
        QFile f(iniPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll().replace("\r\n", "\n") : QByteArray();
    }
    void writeIni(const QByteArray &text)
    {
        // Replaces the whole file. A failed open marks the test as failed, but returns from this
        // helper only.
        QFile f(iniPath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    static QString field(QWidget *w, const char *name)
    {
        // Some fields are combo boxes and others line edits, so the combo box is tried first and
        // the line edit is the fallback.
        if (auto *combo = w->findChild<QComboBox *>(QLatin1String(name)))
            return combo->currentText();
        return w->findChild<QLineEdit *>(QLatin1String(name))->text();
    }
    static void setField(QWidget *w, const char *name, const QString &text)
    {
        // setEditText has an effect on an editable combo box only, so these boxes have to stay
        // editable.
        if (auto *combo = w->findChild<QComboBox *>(QLatin1String(name)))
            combo->setEditText(text);
        else
            w->findChild<QLineEdit *>(QLatin1String(name))->setText(text);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(config.isValid());
        TestDb::useConfigFolder(config.path());
        QCOMPARE(SettingsFile::defaultPath(), iniPath());
        // No script is loaded, since the tests only open connections and need no member rows.
        params = TestDb::create(QStringLiteral("t_data"), {}, false);
        // The port is kept as text, like the field it fills; the connect action converts it to a
        // number.
        serverDefaults = {params.host, params.user, params.password, params.database, QString::number(params.port),
                          QStringLiteral("VPN")};
    }

    // QtTest calls this before every test function and before every data row, so each starts
    // without a settings file.
    void init()
    {
        QFileInfo info(iniPath());
        // connectAction puts a folder at this path to block writing, and QFile::remove cannot
        // delete a folder.
        if (info.isDir())
            QDir(iniPath()).removeRecursively();
        else
            QFile::remove(iniPath());
        // Some tests replace the defaults, and they hold for the whole process.
        ConnectSettings::setDefaults(serverDefaults);
    }

    // --- password hashes -------------------------------------------------------------------

    void hashIsSaltedArgon2id()
    {
        const QString a = PasswordHash::hash(QStringLiteral("รหัส 1234"));
        QVERIFY(a.startsWith(QLatin1String("$argon2id$")));
        // The same password gives another string each time, so hashes cannot be compared with each
        // other; a password has to go through verify().
        QVERIFY(a != PasswordHash::hash(QStringLiteral("รหัส 1234")));
    }

    void verifyPassword_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("matches");
        // Thai letters, a semicolon, an equals sign, a quote and a blank: characters that are
        // easily lost in encoding or quoting.
        const QString pw = QStringLiteral("ผ่าน;=\" 9");
        // Hashed once and shared by the rows, as Argon2id is slow by design.
        const QString h = PasswordHash::hash(pw);
        QTest::newRow("hash, same") << h << pw << true;
        QTest::newRow("hash, other") << h << QStringLiteral("ผ่าน;=\" 8") << false;
        QTest::newRow("hash, trailing blank") << h << pw + QLatin1Char(' ') << false;
        QTest::newRow("hash, empty typed") << h << QString() << false;
        QTest::newRow("hash of empty") << PasswordHash::hash(QString()) << QString() << true;
        // Without its last three characters the value still begins like a hash; it must be
        // rejected, not fail in some other way.
        QTest::newRow("damaged hash") << h.left(h.size() - 3) << pw << false;
        // A stored hash must not fall through to the plain comparison, or the database text itself
        // would work as the password.
        QTest::newRow("hash typed as password") << h << h << false;
        // A stored value that is no hash is compared exactly: case, length and trailing blanks all
        // count.
        QTest::newRow("plain, same") << QStringLiteral("1234") << QStringLiteral("1234") << true;
        QTest::newRow("plain, case differs") << QStringLiteral("abcd") << QStringLiteral("ABCD") << false;
        QTest::newRow("plain, prefix") << QStringLiteral("1234") << QStringLiteral("123") << false;
        QTest::newRow("plain, trailing blank") << QStringLiteral("1234") << QStringLiteral("1234 ") << false;
        // An empty stored value matches an empty typed one, just as the hash of an empty password
        // does.
        QTest::newRow("plain, both empty") << QString() << QString() << true;
    }
    void verifyPassword()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, matches);
        QCOMPARE(PasswordHash::verify(typed, stored), matches);
    }

    // --- settings file ---------------------------------------------------------------------

    void valueSurvivesWriteAndRead_data()
    {
        // The writer adds double quotes only where reading would otherwise change the value: for
        // blanks at the ends, or when the value itself begins and ends with a quote. Reading takes
        // off one outer pair, so "  two  " in the file gives back the two blanks on each side, and
        // "'s'" gives back 's' with its single quotes.
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("line"); // as another program reads it in the file
        QTest::newRow("plain") << "db.example.org" << "Password=db.example.org";
        QTest::newRow("semicolon, equals, quote, blanks, Thai")
            << "p;a=ss\" w ร้องเรียน\\x" << "Password=p;a=ss\" w ร้องเรียน\\x";
        QTest::newRow("backslash path") << "C:\\data\\x" << "Password=C:\\data\\x";
        QTest::newRow("blanks at the ends") << "  two  " << "Password=\"  two  \"";
        QTest::newRow("quoted ends") << "\"q\"" << "Password=\"\"q\"\"";
        QTest::newRow("single quotes") << "'s'" << "Password=\"'s'\"";
        // A single quote character is no pair, so it is written as it is and nothing is taken off
        // on reading.
        QTest::newRow("one quote") << "\"" << "Password=\"";
        QTest::newRow("empty") << "" << "Password=";
    }
    void valueSurvivesWriteAndRead()
    {
        QFETCH(QString, value);
        QFETCH(QString, line);
        SettingsFile(iniPath()).writeString(QStringLiteral("setting2"), QStringLiteral("Password"), value);
        // Compares the whole file, so a stray blank line or an extra key would also fail.
        QCOMPARE(QString::fromUtf8(iniText()), QStringLiteral("[setting2]\n") + line + QLatin1Char('\n'));
        // Section and key are asked for in another case than they were written in, so the lookup
        // must ignore case. The default "none" tells a key with an empty value from a missing key.
        QCOMPARE(SettingsFile(iniPath()).readString(QStringLiteral("SETTING2"), QStringLiteral("password"),
                                                    QStringLiteral("none")),
                 value);
    }

    void fileIsOwnerOnlyAndKeepsOtherContent()
    {
        // Server appears in two sections, and only the one in setting2 may change. The blanks
        // around its equals sign disappear when the line is rewritten.
        writeIni("; kept\n[other]\nServer=elsewhere\n\n[setting2]\nServer = old\nExtra=1\n");
#ifndef Q_OS_WIN
        ::chmod(QFile::encodeName(iniPath()).constData(), 0644);
#endif
        // The file was made readable to others first, so the 0600 checked below must come from the
        // writing and not from how the file was created.
        SettingsFile f(iniPath());
        f.writeString(QStringLiteral("setting2"), QStringLiteral("Server"), QStringLiteral("new"));
        f.writeString(QStringLiteral("setting2"), QStringLiteral("HIS"), QStringLiteral("VPN"));
        f.writeString(QStringLiteral("third"), QStringLiteral("a"), QStringLiteral("b"));
        // Server is replaced in place, HIS goes to the end of its section, and the unknown section
        // is added at the end of the file after a blank line.
        QCOMPARE(iniText(), QByteArray("; kept\n[other]\nServer=elsewhere\n\n[setting2]\nServer=new\nExtra=1\nHIS=VPN\n"
                                       "\n[third]\na=b\n"));
#ifndef Q_OS_WIN
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(iniPath()).constData(), &st), 0);
        // The mask leaves out the file type bits that st_mode also holds.
        QCOMPARE(st.st_mode & 0777, mode_t(0600));
#endif
        // Hidden files are listed too, so a temporary file left over from writing would show up
        // here.
        QCOMPARE(QDir(config.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"connect_p.ini"});
    }

    // The user's file stands in for the legacy one (on Windows, the System32 file a desk account
    // cannot write): which of the two is read, and which written.
    void fileReadAndFileWritten_data()
    {
        QTest::addColumn<bool>("userExists");
        QTest::addColumn<bool>("legacyExists");
        QTest::addColumn<QString>("legacy");
        QTest::addColumn<QString>("read");
        // These paths are only compared as text; the disk is not looked at, because the existence
        // test is passed in as a function.
        const QString user = QStringLiteral("U:/VelmoraApp/connect_p.ini");
        const QString legacy = QStringLiteral("C:/Windows/System32/connect_p.ini");
        QTest::newRow("user's file exists") << true << true << legacy << user;
        QTest::newRow("only the legacy file") << false << true << legacy << legacy;
        QTest::newRow("neither") << false << false << legacy << user;
        // The existence test answers true even for the empty path in this row, so locate() has to
        // rule out an empty legacy path itself.
        QTest::newRow("no legacy path (Linux)") << false << true << QString() << user;
    }
    void fileReadAndFileWritten()
    {
        QFETCH(bool, userExists);
        QFETCH(bool, legacyExists);
        QFETCH(QString, legacy);
        QFETCH(QString, read);
        const QString user = QStringLiteral("U:/VelmoraApp/connect_p.ini");
        // Any path other than the user's gets the legacy answer.
        const auto exists = [&](const QString &p) { return p == user ? userExists : legacyExists; };
        // The second value is the user's path in every row: the legacy file may be read but is not
        // written.
        QCOMPARE(SettingsFile::locate(user, legacy, exists), (SettingsLocation{read, user}));
    }

#ifdef Q_OS_WIN
    // Windows' own places: the user's local application data, and the System32 file of old.
    void windowsPaths()
    {
        // Lifts the redirection for a moment to see the real default path.
        SettingsFile::setConfigFolder(QString());
        const QString user = SettingsFile::defaultPath();
        // Redirected again before the comparisons, because a failing one returns and would leave
        // later tests working on the user's own file.
        TestDb::useConfigFolder(config.path());
        QCOMPARE(user, QDir::fromNativeSeparators(qEnvironmentVariable("LOCALAPPDATA")) + QStringLiteral("/VelmoraApp/connect_p.ini"));
        QCOMPARE(SettingsFile::legacyPath(), QStringLiteral("C:/Windows/System32/connect_p.ini"));
    }
#endif

    // A desk's legacy file carries over whole into the user's file at the first write, and is
    // neither changed nor read after that.
    void legacyFileCarriesOver()
    {
        // A second folder, so that both files can have the same name.
        QTemporaryDir system;
        const QString legacy = system.filePath(QStringLiteral("connect_p.ini"));
        const QByteArray old("[setting2]\nServer=old-desk\nPort=3307\n\n[tls]\nMode=verify\n");
        QFile l(legacy);
        QVERIFY(l.open(QIODevice::WriteOnly) && l.write(old) == old.size());
        // Closing flushes the text to disk before SettingsFile reads it.
        l.close();
        SettingsFile f(iniPath(), legacy);
        QCOMPARE(f.readPath(), legacy);
        QCOMPARE(f.readString(QStringLiteral("setting2"), QStringLiteral("Server"), QString()), QStringLiteral("old-desk"));
        // No user's file exists yet, so this write starts from the legacy content and puts the
        // result in the user's file.
        f.writeString(QStringLiteral("setting2"), QStringLiteral("Server"), QStringLiteral("new"));
        // The second write has to build on the user's file; starting from the legacy one again
        // would bring back Server=old-desk.
        f.writeString(QStringLiteral("setting2"), QStringLiteral("HIS"), QStringLiteral("VPN"));
        // Port and the tls section were not written by the test and can only have come from the
        // legacy file. HIS lands before the blank line that ends its section.
        const QByteArray carried("[setting2]\nServer=new\nPort=3307\nHIS=VPN\n\n[tls]\nMode=verify\n");
        QCOMPARE(iniText(), carried);
        QVERIFY(l.open(QIODevice::ReadOnly));
        QCOMPARE(l.readAll(), old);
        // A new object chooses its file afresh and now finds the user's file.
        const SettingsFile again(iniPath(), legacy);
        QCOMPARE(again.readPath(), iniPath());
        QCOMPARE(again.readString(QStringLiteral("tls"), QStringLiteral("Mode"), QString()), QStringLiteral("verify"));
    }

    // The silence limit of the link: its own section, the setting2 keys untouched by it.
    void silenceLimit_data()
    {
        // 90 is the result whenever there is no usable value: no file, text that is no number,
        // zero, or the key in the wrong section. The row with 30 also shows that section and key
        // are found whatever their case.
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("seconds");
        QTest::newRow("no file") << QByteArray() << 90;
        QTest::newRow("set") << QByteArray("[setting2]\nHIS=VPN\n[Network]\nsilenceseconds = 30\n") << 30;
        QTest::newRow("not a number") << QByteArray("[network]\nSilenceSeconds=soon\n") << 90;
        QTest::newRow("zero") << QByteArray("[network]\nSilenceSeconds=0\n") << 90;
        QTest::newRow("in setting2 only") << QByteArray("[setting2]\nSilenceSeconds=5\n") << 90;
    }
    void silenceLimit()
    {
        QFETCH(QByteArray, ini);
        QFETCH(int, seconds);
        // For the empty row no file is written at all, and init() has already removed any earlier
        // one.
        if (!ini.isEmpty())
            writeIni(ini);
        QCOMPARE(SettingsFile(iniPath()).silenceSeconds(), seconds);
        // The connect action applies it to the connection and writes only the six setting2 keys.
        Connection conn;
        TConnect2Frm w(nullptr, &conn, {});
        w.connectDb();
        QCOMPARE(conn.silenceSeconds(), seconds);
        // Read again after the connect action has written, so a write that dropped or changed the
        // network section would show.
        QCOMPARE(SettingsFile(iniPath()).silenceSeconds(), seconds);
    }

    // --- settings window -------------------------------------------------------------------

    void noFileShowsTheBuiltInDefaults()
    {
        // Undoes the test server values set by init(). The window is only read here and nothing
        // connects, so no server has to answer at these defaults.
        ConnectSettings::setDefaults(ConnectSettings::builtInDefaults());
        Connection conn;
        TConnect2Frm w(nullptr, &conn, {});
        const ConnectSettings d = ConnectSettings::builtInDefaults();
        // Database, port and HIS are spelled out, so a change of these built-in values fails here;
        // the other three are compared with the defaults themselves.
        QCOMPARE(QStringList({field(&w, "host1"), field(&w, "user1"), field(&w, "pass1"), field(&w, "db1"),
                              field(&w, "port1"), field(&w, "txtHIS")}),
                 QStringList({d.server, d.username, d.password, "person", "3306", "VPN"}));
        QCOMPARE(w.windowTitle(), QStringLiteral("Connect2Frm"));
    }

    void firstConnectWritesTheSixDefaults()
    {
        Connection conn;
        QString caption = QStringLiteral("Not connect!!");
        TConnect2Frm w(nullptr, &conn, [&](const QString &c) { caption = c; });
        w.connectDb();
        QVERIFY(conn.isOpen());
        // The caption is the HIS value followed by ".connect".
        QCOMPARE(caption, QStringLiteral("VPN.connect"));
        const ConnectSettings &d = serverDefaults;
        // The keys must appear in exactly this order. All six values go into one arg() call, so a
        // percent sign in the password is not taken for a placeholder.
        QCOMPARE(QString::fromUtf8(iniText()), QStringLiteral("[setting2]\nServer=%1\nUsername=%2\nPassword=%3\n"
                                                              "Database=%4\nPort=%5\nHIS=%6\n")
                                                   .arg(d.server, d.username, d.password, d.database, d.port, d.his));
        // What was written is what the next settings window shows.
        ConnectSettings::setDefaults({});
        // The defaults were emptied just before, so what this window shows can only come from the
        // file.
        TConnect2Frm again(nullptr, &conn, {});
        QCOMPARE(field(&again, "port1"), d.port);
        QCOMPARE(field(&again, "pass1"), d.password);
    }

    void connectAction_data()
    {
        QTest::addColumn<QString>("port");     // typed; "%1" is the server's port
        QTest::addColumn<QString>("password"); // typed; "%1" is the account's password
        QTest::addColumn<QString>("his");
        QTest::addColumn<bool>("unwritable");
        QTest::addColumn<QString>("error");    // the start of the one error shown, or empty
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("written");
        // With port 3307 this types 03307: the connection gets 3307, while the file keeps the text
        // as typed.
        QTest::newRow("port with leading zero") << "0%1" << "%1" << "VPN" << false << "" << "VPN.connect" << true << true;
        QTest::newRow("empty HIS") << "%1" << "%1" << "" << false << "" << ".connect" << true << true;
        // The conversion fails before anything is opened or written, so the caption stays as it
        // was.
        QTest::newRow("port not a number") << "33o6" << "%1" << "VPN" << false << "'33o6' is not a valid integer value"
                                           << "Not connect!!" << false << false;
        QTest::newRow("wrong password") << "%1" << "wrong" << "VPN" << false << "Access denied for user"
                                        << "Not connect!!" << false << false;
        // The connection is opened before the file is written, so a failed write leaves it open
        // with the caption already changed, and only the window stays up.
        QTest::newRow("file cannot be written") << "%1" << "%1" << "Thai ไทย" << true << "Unable to write to "
                                                << "Thai ไทย.connect" << true << false;
    }
    void connectAction()
    {
        QFETCH(QString, port);
        QFETCH(QString, password);
        QFETCH(QString, his);
        QFETCH(bool, unwritable);
        QFETCH(QString, error);
        QFETCH(QString, caption);
        QFETCH(bool, open);
        QFETCH(bool, written);
        if (unwritable)
            QVERIFY(QDir().mkpath(iniPath())); // a folder where the file should be
        port.replace(QStringLiteral("%1"), QString::number(params.port));
        password.replace(QStringLiteral("%1"), params.password);

        MessageRecorder messages;
        Connection conn;
        QString shown = QStringLiteral("Not connect!!");
        TConnect2Frm w(nullptr, &conn, [&](const QString &c) { shown = c; });
        // The window has to be visible at the start, or the check at the end could not tell
        // whether it was closed.
        w.show();
        setField(&w, "port1", port);
        setField(&w, "pass1", password);
        setField(&w, "txtHIS", his);
        w.findChild<QPushButton *>(QStringLiteral("cxButton1"))->click();

        if (error.isEmpty()) {
            QVERIFY2(messages.entries.isEmpty(), qPrintable(messages.texts().join('\n')));
        } else {
            // A folder in the file's place is also reported when the window reads its settings.
            QCOMPARE(messages.entries.size(), unwritable ? 2 : 1);
            QVERIFY(messages.entries.last().isError);
            QVERIFY2(messages.last().startsWith(error), qPrintable(messages.last()));
        }
        if (unwritable)
            QCOMPARE(messages.last(), QStringLiteral("Unable to write to ") + QDir::toNativeSeparators(iniPath()));
        QCOMPARE(shown, caption);
        QCOMPARE(conn.isOpen(), open);
        bool isNumber = false;
        const int portNumber = port.toInt(&isNumber);
        // toInt() ignores the leading zero. For a bad port the expected value is that of a fresh
        // Connection.
        QCOMPARE(conn.port(), isNumber ? portNumber : Connection().port()); // a bad port is never applied
        QCOMPARE(conn.password(), password);
        QCOMPARE(conn.database(), params.database); // set before the port is converted
        QCOMPARE(w.isVisible(), !written);          // closed only after a complete success
        // isFile() is false for the folder that blocks the path, so that row counts as not
        // written.
        QCOMPARE(QFileInfo(iniPath()).isFile(), written);
        if (written) {
            const QString text = QString::fromUtf8(iniText());
            QVERIFY2(text.contains(QStringLiteral("\nPort=") + port + QLatin1Char('\n')), qPrintable(text));
            // HIS is the last of the six keys, so the file ends with it, also when its value is
            // empty.
            QVERIFY2(text.endsWith(QStringLiteral("\nHIS=") + his + QLatin1Char('\n')), qPrintable(text));
        }
    }

    void unchangedValuesKeepTheOpenConnection()
    {
        Connection conn;
        QString shown;
        TConnect2Frm first(nullptr, &conn, [&](const QString &c) { shown = c; });
        first.connectDb();
        QVERIFY(conn.isOpen());
        // Removed so that finding the file again at the end proves the second connect wrote it.
        QFile::remove(iniPath());
        // The spies are attached after the first connect, so its own opened signal is not counted.
        QSignalSpy closed(&conn, &Connection::closed);
        QSignalSpy opened(&conn, &Connection::opened);
        // With the file gone this window takes its values from the defaults, the same ones the
        // open connection uses, so there is no reason to reconnect.
        TConnect2Frm second(nullptr, &conn, [&](const QString &c) { shown = c; });
        second.connectDb();
        QCOMPARE(closed.count(), 0);
        QCOMPARE(opened.count(), 0);
        QVERIFY(QFileInfo(iniPath()).isFile()); // rewritten all the same
        QCOMPARE(shown, QStringLiteral("VPN.connect"));
    }
};

// The settings window needs a full QApplication.
QTEST_MAIN(TestData)
#include "tst_data.moc"

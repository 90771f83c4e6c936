// The data layer against the real private MariaDB: types, TIS-620 on the wire, writing only
// changed fields, bad input and lost connections.

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/RowMemory.h"
#include "platform/db/SqlParams.h"
#include "tests/support/TestDb.h"

#include <limits>
#include <thread>
#include <QSignalSpy>
#include <QTest>

// Checks the data layer by using two paths to the same tables: a Query reads and edits rows
// through a Connection, while sql() changes or reads them directly by database name, and both must
// agree. initTestCase fills params and opens the shared conn once. Before each test function and
// each of its data rows, init reopens conn if it was lost and rebuilds tables t and d, so tests
// don't see each other's rows and can count on ids starting at 1. A function whose name ends in
// _data supplies the rows for the function named without that ending. Tests that break or
// reconfigure a connection make their own from the same params, which leaves conn's session alone.
class TestDbLayer : public QObject {
    Q_OBJECT

    TestDb::Params params;
    Connection conn;

    // Takes the database name and not conn, so it can act as a second user or look at what was
    // really stored. The result is trimmed, so it can't be used to check spaces at either end of a
    // value.
    QString sql(const QString &s) { return TestDb::sql(params.database, s).trimmed(); }

    // Dropping the tables instead of emptying them also restarts AUTO_INCREMENT, which tests rely
    // on when they write ids such as 1 and 2 directly into their statements.
    void freshTable()
    {
        // Several tests depend on these constraints: name is NOT NULL and code is UNIQUE so that a
        // post can be refused, st has a default that an insert must read back, and tis620 limits
        // which characters can be stored.
        sql(QStringLiteral(
            "DROP TABLE IF EXISTS t; DROP TABLE IF EXISTS d;"
            "CREATE TABLE t (id INT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(100) NOT NULL DEFAULT '',"
            " note TEXT, n INT, big BIGINT, dt DATE, tm TIME, ts DATETIME, pic BLOB, code VARCHAR(10) UNIQUE,"
            " st INT DEFAULT 1) DEFAULT CHARSET=tis620;"
            "CREATE TABLE d (did INT AUTO_INCREMENT PRIMARY KEY, id INT, label VARCHAR(20)) DEFAULT CHARSET=tis620;"));
    }

private slots:
    // Qt Test calls this once, before the first test. params must be filled first, because
    // configure, sql() and the tests with their own Connection all read it.
    void initTestCase()
    {
        params = TestDb::create(QStringLiteral("t_platform_db"), {}, false);
        TestDb::configure(conn, params);
        conn.open();
    }

    // Qt Test calls this before each test function and again before each data row, so a row's
    // inserts are gone when the next row starts.
    void init()
    {
        if (!conn.isOpen())
            conn.open();
        freshTable();
    }

    // Room freed on one thread is reused by another (a list read after a list freed), and the
    // room waiting for reuse is given back when asked.
    void rowRoomIsReusedAcrossThreads()
    {
        // Blocks left idle by earlier tests would spoil the exact counts below, so the test starts
        // with none.
        RowMemory::trimIdle(0);
        void *first = nullptr, *second = nullptr;
        std::thread([&] {
            first = RowMemory::allocate(100000);
            // Writing the last byte shows that the block is usable to its full requested length.
            static_cast<char *>(first)[99999] = 1;
            RowMemory::deallocate(first, 100000);
        }).join();
        // At least and not exactly 100000, since a block may be rounded up to its size class. The
        // join before this line makes the other thread's work visible here.
        QVERIFY(RowMemory::idleBytes() >= 100000);
        std::thread([&] { second = RowMemory::allocate(99000); }).join(); // the same size class
        QCOMPARE(second, first);
        // The one idle block was handed out again, so nothing is left waiting for reuse.
        QCOMPARE(RowMemory::idleBytes(), std::size_t(0));
        // The size passed is the one this allocation asked for, 99000, although the block was
        // first handed out for 100000.
        RowMemory::deallocate(second, 99000);
        RowMemory::trimIdle(0);
        QCOMPARE(RowMemory::idleBytes(), std::size_t(0));
    }

    void parameterParser_data()
    {
        // The columns are the statement as a caller writes it, the text with ? for each parameter,
        // and the names in the order of those marks.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("plain") << "select * from t where a = :a and b=:b_2" << "select * from t where a = ? and b=?"
                               << QStringList{"a", "b_2"};
        // A name used twice gives two marks and two entries, so the names line up one to one with
        // the marks.
        QTest::newRow("repeat") << ":x + :x" << "? + ?" << QStringList{"x", "x"};
        QTest::newRow("quoted") << "select ':no', \":no\", `:no` from t where c=:yes"
                                << "select ':no', \":no\", `:no` from t where c=?" << QStringList{"yes"};
        // Both ways of putting a quote inside a string must leave the string open: the backslash
        // in 'it\'s :no' and the doubled quote in 'a''b :no'. If either ended the string early,
        // :no would be taken for a parameter.
        QTest::newRow("escaped quote") << "select 'it\\'s :no', 'a''b :no' , :p" << "select 'it\\'s :no', 'a''b :no' , ?"
                                       << QStringList{"p"};
        // A comment started by two dashes ends at the line break, so the :p on the next line
        // counts, while the names inside the other comments are left as they stand.
        QTest::newRow("comments") << "select 1 -- :no\n, :p /* :no */ # :no" << "select 1 -- :no\n, ? /* :no */ # :no"
                                  << QStringList{"p"};
        // The colon of := is not followed by a name and the one in '10:30' stands inside quotes,
        // so :p is the single parameter.
        QTest::newRow("assignment and time") << "set @a := 1; select '10:30', :p" << "set @a := 1; select '10:30', ?"
                                             << QStringList{"p"};
    }
    void parameterParser()
    {
        QFETCH(QString, sql);
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        const ParsedSql p = parseSqlParams(sql);
        QCOMPARE(p.text, text);
        QCOMPARE(p.names, names);
    }

    void thaiTextTravelsAsTis620()
    {
        // Covers consonants, vowels, tone marks, Thai digits and the baht sign. A character's byte
        // is its code point less 0x0E00 plus 0xA0: the first letter is U+0E23, so 0x23 + 0xA0 =
        // 0xC3, the first byte expected below.
        const QString thai = QStringLiteral("ร้องเรียน เรื่องถนนชำรุด ๑๒๓ ฿");
        Query q(&conn);
        q.setSql("insert into t (name) values (:name)");
        q.setParam("name", thai);
        q.execSql();
        // Stored as one byte per Thai character, not UTF-8's three.
        QCOMPARE(sql("select hex(name) from t"), QStringLiteral("C3E9CDA7E0C3D5C2B920E0C3D7E8CDA7B6B9B9AAD3C3D8B420F1F2F320DF"));
        // The value set for name before the insert is not set again, so this also needs parameter
        // values to outlive setSql when the new statement uses the same name.
        q.setSql("select name from t where name = :name");
        q.open();
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.value("name").toString(), thai);
    }

    void typesRoundTrip()
    {
        static const char bytes[] = "\x89PNG\r\n\x1a\n\0\xff binary"; // a NUL byte inside
        // The length is given explicitly because of the NUL byte: the array has 18 bytes, less the
        // closing NUL makes 17, while a length taken by searching for a NUL would stop at 8.
        const QByteArray png(bytes, sizeof bytes - 1);
        Query w(&conn);
        w.setSql("select * from t");
        // The table is empty here. Opening it still gives the Query its columns, which append and
        // setValue need.
        w.open();
        w.append();
        w.setValue("name", "x");
        w.setValue("n", 42);
        // Too large for 32 bits, so a value cut to int on the way would show.
        w.setValue("big", Q_INT64_C(9000000000123));
        w.setValue("dt", QDate(2024, 2, 29));
        w.setValue("tm", QTime(23, 59, 7));
        w.setValue("ts", QDateTime(QDate(2025, 12, 31), QTime(8, 0, 1)));
        w.setValue("pic", png);
        w.post();

        // A second Query reads the row from the server, so the values compared are the stored ones
        // and not those still held by w.
        Query q(&conn);
        q.setSql("select * from t");
        q.open();
        QCOMPARE(q.recordCount(), 1);
        // Checks the type as well as the value: an INT column must arrive as int and not as a
        // 64-bit number.
        QCOMPARE(q.value("id").typeId(), QMetaType::Int);
        QCOMPARE(q.value("n"), QVariant(42));
        QCOMPARE(q.value("big"), QVariant(Q_INT64_C(9000000000123)));
        QCOMPARE(q.value("dt"), QVariant(QDate(2024, 2, 29)));
        QCOMPARE(q.value("tm"), QVariant(QTime(23, 59, 7)));
        QCOMPARE(q.value("ts"), QVariant(QDateTime(QDate(2025, 12, 31), QTime(8, 0, 1))));
        QCOMPARE(q.value("pic").toByteArray(), png);
        QVERIFY(q.value("note").isNull());
        QVERIFY(q.value("code").isNull());
        QCOMPARE(q.value("st"), QVariant(1)); // column default
        // The insert read back its key and the database's defaults.
        QCOMPARE(w.value("id"), q.value("id"));
        // st was not set on w, so 1 can only have come from the table's default, read back after
        // the insert.
        QCOMPARE(w.value("st"), QVariant(1));

        // NULL written back over a value.
        w.setValue("n", QVariant());
        w.post();
        // ifnull turns a stored NULL into the text NULL, which tells it apart from an empty
        // result.
        QCOMPARE(sql("select ifnull(n,'NULL') from t"), QStringLiteral("NULL"));
    }

    void updateWritesOnlyChangedFields()
    {
        sql("insert into t (name, n) values ('a', 1)");
        Query q(&conn);
        q.setSql("select * from t");
        q.open();
        // q read the row before this and still holds n = 1. If post wrote the whole row, it would
        // put 1 back over 99; the expected "b,99" shows that it sends name alone.
        sql("update t set n = 99"); // another user, meanwhile
        // No call to edit is needed: setting a field on a row in Browse starts the edit.
        q.setValue("name", "b");
        q.post();
        QCOMPARE(sql("select concat(name, ',', n) from t"), QStringLiteral("b,99"));
        // Edit and post without change sends nothing and keeps the row.
        q.edit();
        q.post();
        QCOMPARE(q.state(), Query::Browse);
    }

    void literalValues_data()
    {
        // Each value must be stored and found again exactly as typed. The second column tells how
        // a LIKE pattern made from it behaves, which differs when the value holds a backslash, %
        // or _.
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("likeMatches"); // rows a caller's "%value%" pattern finds
        QTest::newRow("quote") << "O'Brien \"x\"" << 1;
        // In LIKE the backslash is the escape character: "\n" matches "n", not the stored "\n".
        QTest::newRow("backslash") << "C:\\new\\table" << 0;
        // The pattern becomes %50%_off%. In "50x off" the inner % takes the x and _ takes the
        // space, so that row matches along with the stored value itself.
        QTest::newRow("wildcards") << "50%_off" << 2; // also "50x off": LIKE meaning kept
        // If this text were pasted unescaped into the statement, it could end the string and drop
        // the table; the final count of t would then fail.
        QTest::newRow("sql") << "'; drop table t; --" << 1;
        // A value that looks like a parameter must stay text and not be replaced in its turn.
        QTest::newRow("param-like") << ":name" << 1;
    }
    void literalValues()
    {
        QFETCH(QString, value);
        QFETCH(int, likeMatches);
        // Two rows beside the tested one: "other" should match no pattern, and "50x off" is there
        // for the wildcard case. With the inserted value that makes the 3 rows counted at the end.
        sql("insert into t (name) values ('other'), ('50x off')");
        Query q(&conn);
        q.setSql("insert into t (name) values (:v)");
        q.setParam("v", value);
        q.execSql();
        q.setSql("select name from t where name = :v");
        q.open();
        // With = the value is compared as plain text, so its % and _ find no other row, unlike in
        // the LIKE query below.
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.value("name").toString(), value);
        // Inside a LIKE pattern built by the caller the wildcards keep their meaning.
        q.setSql("select name from t where name like :p");
        q.setParam("p", QStringLiteral("%") + value + QStringLiteral("%"));
        q.open();
        QCOMPARE(q.recordCount(), likeMatches);
        QCOMPARE(sql("select count(*) from t"), QStringLiteral("3"));
    }

    void badInputKeepsRowInEditing_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("message");
        // The first two rows hold characters that TIS-620 lacks, and the error must name the
        // character. The other two break a constraint of t and expect the server's own wording.
        QTest::newRow("emoji") << "name" << QVariant(QStringLiteral("ถนน 😀")) << QStringLiteral("U+1F600");
        QTest::newRow("chinese") << "note" << QVariant(QStringLiteral("中")) << QStringLiteral("\"中\"");
        QTest::newRow("duplicate key") << "code" << QVariant(QStringLiteral("DUP")) << QStringLiteral("Duplicate entry");
        QTest::newRow("not null") << "name" << QVariant() << QStringLiteral("cannot be null");
    }
    void badInputKeepsRowInEditing()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(QString, message);
        // This row takes the code DUP, so the duplicate key case collides with it. It is also the
        // single row that the count after the failed post must find.
        sql("insert into t (name, code) values ('first', 'DUP')");
        Query q(&conn);
        q.setSql("select * from t");
        q.open();
        q.append();
        q.setValue("name", QStringLiteral("ใหม่"));
        // For the cases on name this replaces the good value set on the line before; for note and
        // code the row keeps that valid name, so the tested field is the sole cause of failure.
        q.setValue(field, value);
        try {
            q.post();
            QFAIL("post should fail");
        } catch (const DbError &e) {
            QVERIFY2(e.text().contains(message, Qt::CaseInsensitive), qPrintable(e.text()));
        }
        // A refused insert must leave the row as a new one still being edited, with the bad value
        // in place, so that the user can correct it without typing the rest again.
        QCOMPARE(q.state(), Query::Insert);
        QCOMPARE(q.value(field), value);
        QCOMPARE(sql("select count(*) from t"), QStringLiteral("1"));
        // Corrected, the same row saves.
        q.setValue(field, field == "code" ? QVariant("NEW") : QVariant(QStringLiteral("ถนน")));
        q.post();
        QCOMPARE(sql("select count(*) from t"), QStringLiteral("2"));

        // The same for an update of an existing row.
        q.first();
        q.setValue("note", QStringLiteral("🙂"));
        QVERIFY_THROWS_EXCEPTION(DbError, q.post());
        // The state is Edit here and Insert above: a failed post keeps the kind of change, which
        // decides whether the next post updates or inserts.
        QCOMPARE(q.state(), Query::Edit);
        QCOMPARE(q.value("note").toString(), QStringLiteral("🙂"));
    }

    void connectionFailures_data()
    {
        QTest::addColumn<QString>("what");
        // A list, because one cause may be reported under more than one code.
        QTest::addColumn<QList<unsigned>>("codes"); // the error that names the cause, not a time-out
        QTest::newRow("wrong password") << "password" << QList<unsigned>{1045u}; // access denied
        // Cannot connect (refused); the client names it 2002 or 2003 depending on its options.
        QTest::newRow("closed port") << "port" << QList<unsigned>{2002u, 2003u};
        QTest::newRow("missing database") << "database" << QList<unsigned>{1049u}; // unknown database
    }
    void connectionFailures()
    {
        QFETCH(QString, what);
        QFETCH(QList<unsigned>, codes);
        // A Connection of its own, since the wrong settings would otherwise close or spoil conn
        // for later tests.
        Connection c;
        TestDb::configure(c, params);
        if (what == "password")
            c.setPassword("wrong");
        if (what == "port")
            c.setPort(1); // nothing listens there
        if (what == "database")
            c.setDatabase("no_such_db");
        try {
            c.open();
            QFAIL("open should fail");
        } catch (const DbError &e) {
            QVERIFY(!e.text().isEmpty());
            QVERIFY2(codes.contains(e.code()), qPrintable(QString::number(e.code())));
        }
        // A failed open must leave the object closed, so a caller can correct the settings and
        // call open again.
        QVERIFY(!c.isOpen());
    }

    void setterRules()
    {
        Connection c;
        TestDb::configure(c, params);
        c.open();
        QSignalSpy closed(&c, &Connection::closed);
        // The server gives each session its own number, so an equal id later means the same
        // session and not a quiet reconnect.
        auto connId = [&] {
            Query q(&c);
            q.setSql("select connection_id() id, database() db");
            q.open();
            return q.value("id").toLongLong();
        };
        const qint64 id = connId();
        c.open(); // opening an open connection does nothing
        // Setting a value that is already in force must change nothing; the session id and the
        // count of closed signals both check this.
        c.setServer(params.host);
        c.setPort(params.port);
        c.setUsername(params.user);
        c.setPassword(params.password);
        c.setDatabase(params.database);
        QVERIFY(c.isOpen());
        QCOMPARE(connId(), id);
        QCOMPARE(closed.count(), 0);

        // A changed database is selected on the open connection.
        sql("create database if not exists t_platform_db_other");
        // Unlike the settings tried below, a new database does not need a new login, so the
        // connection stays open and the next query already runs in it.
        c.setDatabase("t_platform_db_other");
        QVERIFY(c.isOpen());
        Query q(&c);
        q.setSql("select database() db");
        q.open();
        QCOMPARE(q.value("db").toString(), QStringLiteral("t_platform_db_other"));

        // Any of server, user, password, port changed closes it.
        c.setPassword(params.password + "x");
        QVERIFY(!c.isOpen());
        // The right password goes back before open, which would otherwise be refused. The steps
        // below restore the port and the user name for the same reason.
        c.setPassword(params.password);
        c.open();
        c.setPort(params.port + 1);
        QVERIFY(!c.isOpen());
        c.setPort(params.port);
        c.open();
        c.setUsername("someone");
        QVERIFY(!c.isOpen());
        c.setUsername(params.user);
        c.open();
        // This needs params.host to be written in some other way than "localhost"; with equal text
        // the setter would change nothing and the connection would stay open.
        c.setServer("localhost");
        QVERIFY(!c.isOpen());
        // On Unix the client library takes "localhost" to mean a local socket unless told
        // otherwise, and a socket would ignore the port that was set.
        c.open(); // over TCP, also for "localhost"
        QVERIFY(c.isOpen());
    }

    void lostConnectionThenRepost()
    {
        sql("insert into t (name) values ('a')");
        Connection c;
        TestDb::configure(c, params);
        c.open();
        Query q(&c);
        q.setSql("select * from t");
        q.open();
        // The edit starts before the connection is lost, so the test covers work typed in and not
        // yet saved.
        q.setValue("name", QStringLiteral("แก้แล้ว"));
        // Runs on c as well, so the id it reads is that of the session q will post on.
        Query idq(&c);
        idq.setSql("select connection_id() id");
        idq.open();
        sql(QStringLiteral("kill %1").arg(idq.value("id").toLongLong()));
        try {
            q.post();
            QFAIL("post on a killed connection should fail");
        } catch (const DbError &e) {
            QVERIFY2(!e.text().isEmpty(), "a clear error");
        }
        // The failed post must also mark the connection closed, or the open below would do
        // nothing, as it does on an open connection.
        QVERIFY(!c.isOpen());
        QCOMPARE(q.state(), Query::Edit);
        c.open();
        // The same Query posts the same edit after the reconnect, with no new read and nothing
        // typed again.
        q.post();
        QCOMPARE(sql("select name from t"), QStringLiteral("แก้แล้ว"));
    }

    void movingRowsPostsOrDrops()
    {
        sql("insert into t (name) values ('a'), ('b')");
        Query q(&conn);
        q.setSql("select * from t");
        q.open();
        // An untouched new row is dropped on moving away.
        q.append();
        // The new row counts as soon as it is appended, before anything is written: 2 read and 1
        // new.
        QCOMPARE(q.recordCount(), 3);
        q.setCurrentRow(0);
        QCOMPARE(q.recordCount(), 2);
        QCOMPARE(q.state(), Query::Browse);
        // A changed row is written first.
        q.setValue("name", "a2");
        // Moving posts the pending edit first, so "a2" is stored with no call to post.
        q.setCurrentRow(1);
        QCOMPARE(q.currentRow(), 1);
        QCOMPARE(sql("select group_concat(name order by id) from t"), QStringLiteral("a2,b"));
        // A typed new row is inserted on moving away.
        q.append();
        q.setValue("name", "c");
        q.setCurrentRow(0);
        QCOMPARE(sql("select count(*) from t"), QStringLiteral("3"));
        // Append then post without typing inserts an empty row.
        q.append();
        // An explicit post saves even an untouched new row, while moving away drops one. The
        // stored names are then a2, b, c and an empty one, which makes 4.
        q.post();
        QCOMPARE(sql("select count(*) from t"), QStringLiteral("4"));
        QVERIFY(!q.value("id").isNull());
    }

    void masterDetail()
    {
        sql("insert into t (name) values ('m1'), ('m2'); insert into d (id, label) values (1, 'x'), (1, 'y'), (2, 'z')");
        Query m(&conn), det(&conn);
        m.setSql("select * from t order by id");
        det.setSql("select * from d where id = :id order by did");
        det.setMaster(&m, {{"id", "id"}});
        m.open();
        // det is not opened by the test: opening m fills it with the rows of m's current row, here
        // x and y for id 1.
        QCOMPARE(det.recordCount(), 2);
        m.setCurrentRow(1);
        QCOMPARE(det.recordCount(), 1);
        QCOMPARE(det.value("label").toString(), QStringLiteral("z"));
        det.append();
        // The new detail row takes the master's key at once, before anything is typed, so it will
        // belong to the row m stands on.
        QCOMPARE(det.value("id"), QVariant(2));
        det.setValue("label", "new");
        det.post();
        QCOMPARE(sql("select count(*) from d where id = 2"), QStringLiteral("2"));
    }

    void masterStaysWhileDetailCannotBeWritten()
    {
        sql("insert into t (name) values ('m1'), ('m2'); insert into d (id, label) values (1, 'x')");
        Query m(&conn), det(&conn);
        m.setSql("select * from t order by id");
        det.setSql("select * from d where id = :id order by did");
        det.setMaster(&m, {{"id", "id"}});
        m.open();
        // The emoji has no place in TIS-620, so this edit can't be written until it is corrected.
        det.setValue("label", QStringLiteral("x\U0001F600"));
        // Moving m would reload det and lose the edit, so det is posted first. When that fails,
        // the error comes out of the move and m stays where it was.
        QVERIFY_THROWS_EXCEPTION(DbError, m.setCurrentRow(1));
        QCOMPARE(m.currentRow(), 0);
        QCOMPARE(det.state(), Query::Edit);
        QCOMPARE(det.value("label").toString(), QStringLiteral("x\U0001F600"));
        det.setValue("label", "fixed");
        m.setCurrentRow(1);
        QCOMPARE(sql("select label from d where id = 1"), QStringLiteral("fixed"));
        // The second master row has no details, so an empty det shows that the move went through
        // this time.
        QCOMPARE(det.recordCount(), 0);
    }

    void beforePostSeesEveryWrite()
    {
        sql("insert into t (name) values ('a'), ('b')");
        Query q(&conn);
        q.setSql("select * from t order by id");
        bool refuse = true;
        // The callback receives the Query being posted. Throwing from it stops the write, and a
        // value it sets goes into the same write.
        q.setBeforePost([&](Query &self) {
            if (refuse)
                throw DbError("refused");
            self.setValue("note", self.value("name").toString() + "!");
        });
        q.open();
        q.setValue("name", "typed");
        // The write is started by moving and not by post, to show that the callback can't be
        // passed by on that path. A refusal keeps both the row and the edit, as a server error
        // does.
        QVERIFY_THROWS_EXCEPTION(DbError, q.setCurrentRow(1));
        QCOMPARE(q.currentRow(), 0);
        QCOMPARE(q.state(), Query::Edit);
        refuse = false;
        q.setCurrentRow(1);
        // note is built from the edited name, so "typed!" shows that the callback saw the new
        // value and ran before the write.
        QCOMPARE(sql("select concat(name, '|', note) from t where id = 1"), QStringLiteral("typed|typed!"));
    }

    void postThroughViewWithExplicitTableAndKey()
    {
        // shout is computed by the view and is no column of t, so a post must leave it out of what
        // it writes.
        sql("insert into t (name, n) values ('a', 1), ('b', 2);"
            "create or replace view v as select id, name, n, concat(name, '!') shout from t");
        Query q(&conn);
        q.setSql("select * from v order by id");
        // The rows are read from v but written to t, with id to find the row again; the two calls
        // come before open.
        q.setUpdateTable("t");
        q.setKeyFields({"id"});
        q.open();
        q.setCurrentRow(1);
        q.setValue("name", QStringLiteral("บี"));
        q.setValue("n", QVariant());
        q.post();
        QCOMPARE(sql("select concat(name, ',', ifnull(n, 'NULL')) from t where id = 2"), QStringLiteral("บี,NULL"));
        // The neighbouring row must be untouched, which shows that the update was limited by the
        // key.
        QCOMPARE(sql("select name from t where id = 1"), QStringLiteral("a"));
        // A new row through the view, read back by its key.
        q.append();
        q.setValue("name", "c");
        q.post();
        QCOMPARE(sql("select count(*) from t where name = 'c'"), QStringLiteral("1"));
        QVERIFY(!q.value("id").isNull());
        QCOMPARE(q.value("shout").toString(), QStringLiteral("c!")); // read back through the view
    }

    void changeOutsideUpdateTableIsNotASave_data()
    {
        // An empty updateTable means that the test does not call setUpdateTable and the Query
        // finds the table by itself.
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("updateTable");
        QTest::newRow("joined column") << "select t.*, d.label from t join d on d.id = t.id" << "";
        QTest::newRow("explicit other table") << "select t.*, d.label from t join d on d.id = t.id" << "t";
        QTest::newRow("computed column") << "select t.*, concat(t.name, '?') label from t" << "";
    }
    void changeOutsideUpdateTableIsNotASave()
    {
        QFETCH(QString, statement);
        QFETCH(QString, updateTable);
        sql("insert into t (name) values ('a'); insert into d (id, label) values (1, 'x')");
        Query q(&conn);
        q.setSql(statement);
        if (!updateTable.isEmpty())
            q.setUpdateTable(updateTable);
        q.open();
        q.setValue("label", "typed");
        // The change to label can't be written to t, so post must fail. Skipping it quietly would
        // let the user believe it was saved.
        QVERIFY_THROWS_EXCEPTION(DbError, q.post());
        QCOMPARE(q.state(), Query::Edit);
        QCOMPARE(q.value("label").toString(), QStringLiteral("typed"));
        QCOMPARE(sql("select label from d"), QStringLiteral("x"));
    }

    void sortedRows_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QList<int>>("ids");
        // Thai dictionary order passes over a leading vowel; equal values keep their order.
        QTest::newRow("thai text") << "note" << false << QList<int>{2, 6, 4, 3, 5, 1};
        // Descending turns round the values but not the ties: rows 3 and 5 hold the same text and
        // stay in the order 3, 5. NULL moves from first to last.
        QTest::newRow("thai text desc") << "note" << true << QList<int>{1, 3, 5, 4, 6, 2};
        QTest::newRow("int") << "n" << false << QList<int>{2, 4, 1, 3, 6, 5};
        QTest::newRow("int desc") << "n" << true << QList<int>{5, 1, 3, 6, 4, 2};
        QTest::newRow("64-bit") << "big" << false << QList<int>{4, 2, 5, 1, 6, 3};
        QTest::newRow("decimal") << "q" << false << QList<int>{2, 4, 1, 3, 6, 5};
        QTest::newRow("date") << "dt" << false << QList<int>{2, 6, 5, 3, 1, 4};
        QTest::newRow("date desc") << "dt" << true << QList<int>{1, 4, 3, 5, 2, 6};
        QTest::newRow("date-time") << "ts" << false << QList<int>{2, 6, 3, 4, 1, 5};
        QTest::newRow("time") << "tm" << false << QList<int>{2, 6, 4, 1, 5, 3};
        // code is text, so its digits compare character by character: '10', '100', '2', '9', after
        // NULL and the empty text.
        QTest::newRow("digits") << "code" << false << QList<int>{2, 6, 3, 5, 1, 4};
        QTest::newRow("digits desc") << "code" << true << QList<int>{4, 1, 5, 3, 6, 2};
    }
    void sortedRows()
    {
        QFETCH(QString, column);
        QFETCH(bool, descending);
        QFETCH(QList<int>, ids);
        sql(QStringLiteral(
            "insert into t (id, note, n, big, dt, ts, tm, code) values"
            " (1, 'ขนม', 2, 1, '2024-03-01', '2024-03-01 08:00:00', '08:00:00', '2'),"
            " (2, NULL, NULL, -9000000000123, NULL, NULL, NULL, NULL),"
            " (3, 'เกม', 2, 9000000000123, '1969-12-31', '1969-12-31 23:59:59', '23:59:59', '10'),"
            " (4, 'กา', -5, NULL, '2024-03-01', '2024-03-01 07:59:59', '00:00:00', '9'),"
            " (5, 'เกม', 10, 0, '1900-01-01', '2024-03-01 08:00:00', '08:00:00', '100'),"
            " (6, '', 2, 1, NULL, NULL, NULL, '')"));
        Query q(&conn);
        q.setSql("select *, n / 4 q from t order by id");
        q.open();
        const QCollator thai(QLocale(QLocale::Thai, QLocale::Thailand));
        // sortedRows returns row numbers and leaves the rows of q where they are, so the loop
        // below can use each number to look up an id.
        const QVector<int> rows = q.sortedRows(q.fieldIndex(column), descending ? Qt::DescendingOrder : Qt::AscendingOrder, thai);
        QList<int> got;
        for (int r : rows)
            got << q.value(r, q.fieldIndex("id")).toInt();
        QCOMPARE(got, ids);
    }

    // Every kind of column at its limits, read, then written back through an edit of the row.
    void valuesAtTheirLimits_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("literal");
        QTest::addColumn<QVariant>("expected");
        QString thai; // every byte 0xA1..0xFB; the few TIS-620 leaves empty read as U+FFFD
        QByteArray thaiHex;
        // TIS-620 assigns nothing to 0xDB to 0xDE. The other bytes map by a fixed distance, for
        // example 0xA1 - 0xA0 + 0x0E00 = U+0E01.
        for (int b = 0xA1; b <= 0xFB; ++b) {
            thai += (b <= 0xDA || b >= 0xDF) ? QChar(char16_t(b - 0xA0 + 0x0E00)) : QChar(0xFFFD);
            thaiHex += QByteArray::number(b, 16);
        }
        // 65535 bytes is the most a TEXT column holds, and this letter takes one byte in TIS-620,
        // so the text fills the column exactly.
        const QString longText(65535, u'ก');
        QTest::newRow("null int") << "i" << "NULL" << QVariant();
        // Written as a subtraction because 2147483648 does not fit an int, so its negative can't
        // be written directly as one.
        QTest::newRow("int min") << "i" << "-2147483648" << QVariant(int(-2147483647 - 1));
        QTest::newRow("int max") << "i" << "2147483647" << QVariant(2147483647);
        // Does not fit a signed 32-bit int, so the value is expected as a 64-bit one.
        QTest::newRow("unsigned int max") << "ui" << "4294967295" << QVariant(Q_INT64_C(4294967295));
        QTest::newRow("bigint min") << "b" << "-9223372036854775808" << QVariant(std::numeric_limits<qint64>::min());
        QTest::newRow("bigint max") << "b" << "9223372036854775807" << QVariant(std::numeric_limits<qint64>::max());
        QTest::newRow("decimal") << "num" << "-12345.6789" << QVariant(-12345.6789);
        QTest::newRow("null text") << "s" << "NULL" << QVariant();
        // An empty text must stay apart from NULL, the case just above; empty bytes are tested for
        // the same reason.
        QTest::newRow("empty text") << "s" << "''" << QVariant(QString(""));
        QTest::newRow("every thai byte") << "s" << QString::fromLatin1("X'" + thaiHex + "'") << QVariant(thai);
        QTest::newRow("65535-byte text") << "s" << "REPEAT(X'A1', 65535)" << QVariant(longText);
        QTest::newRow("empty bytes") << "bl" << "''" << QVariant(QByteArray(""));
        QTest::newRow("date 1000") << "d" << "'1000-01-01'" << QVariant(QDate(1000, 1, 1));
        QTest::newRow("date before 1970") << "d" << "'1969-12-31'" << QVariant(QDate(1969, 12, 31));
        QTest::newRow("date 9999") << "d" << "'9999-12-31'" << QVariant(QDate(9999, 12, 31));
        // The server's zero date is no calendar day that QDate can hold, so it is expected as
        // null.
        QTest::newRow("zero date") << "d" << "'0000-00-00'" << QVariant();
        QTest::newRow("time midnight") << "tm" << "'00:00:00'" << QVariant(QTime(0, 0));
        QTest::newRow("time last second") << "tm" << "'23:59:59'" << QVariant(QTime(23, 59, 59));
        // A TIME is a duration: one outside a day reads as the server writes it.
        QTest::newRow("time of a day and more") << "tm" << "'25:30:07'" << QVariant(QStringLiteral("25:30:07"));
        QTest::newRow("time max") << "tm" << "'838:59:59'" << QVariant(QStringLiteral("838:59:59"));
        QTest::newRow("negative time") << "tm" << "'-00:00:01'" << QVariant(QStringLiteral("-00:00:01"));
        // Above the signed 64-bit maximum the value comes as an unsigned type; the next case,
        // which still fits, comes as a signed one from the same column.
        QTest::newRow("bigint unsigned max") << "ub" << "18446744073709551615"
                                             << QVariant(std::numeric_limits<quint64>::max());
        QTest::newRow("bigint unsigned in range") << "ub" << "9223372036854775807"
                                                  << QVariant(std::numeric_limits<qint64>::max());
        QTest::newRow("double beyond 64 bits") << "dbl" << "-1e300" << QVariant(-1e300);
        QTest::newRow("date-time before 1970") << "dt" << "'1969-12-31 23:59:59'"
                                               << QVariant(QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59)));
        QTest::newRow("date-time 1000") << "dt" << "'1000-01-01 00:00:00'" << QVariant(QDateTime(QDate(1000, 1, 1), QTime(0, 0)));
        QTest::newRow("zero date-time") << "dt" << "'0000-00-00 00:00:00'" << QVariant();
    }
    void valuesAtTheirLimits()
    {
        QFETCH(QString, column);
        QFETCH(QString, literal);
        QFETCH(QVariant, expected);
        // freshTable does not drop lim, so it is dropped here for each data row. The empty
        // sql_mode lets the zero dates be inserted even where the server's default mode refuses
        // them. Row 2 leaves the tested column NULL.
        sql(QStringLiteral("DROP TABLE IF EXISTS lim;"
                           "CREATE TABLE lim (id INT PRIMARY KEY, i INT, ui INT UNSIGNED, b BIGINT, num DECIMAL(12,4),"
                           " s TEXT, bl BLOB, d DATE, tm TIME, dt DATETIME, ub BIGINT UNSIGNED, dbl DOUBLE, other INT)"
                           " DEFAULT CHARSET=tis620;"
                           "SET SESSION sql_mode = '';"
                           "INSERT INTO lim (id, %1) VALUES (1, %2), (2, NULL);")
                .arg(column, literal));
        Query q(&conn);
        q.setSql("select * from lim order by id");
        q.open();
        auto check = [&](const char *when) {
            const QVariant v = q.value(column);
            // Equality alone is not enough, since QVariant treats an int and a 64-bit number of
            // the same value as equal; the type and nullness are compared too.
            QVERIFY2(v == expected && v.typeId() == expected.typeId() && v.isNull() == expected.isNull(),
                     qPrintable(QStringLiteral("%1: %2").arg(when, v.toString().left(40))));
            // The NULL in the next row must stay NULL, also after the row beside it is put back.
            QVERIFY(q.value(1, q.fieldIndex(column)).isNull());
        };
        check("read");
        // Another field of the row written: the whole row goes back into the store.
        q.setValue("other", 7);
        q.post();
        check("after posting the row");
        // Reads from the server again, while the check before this saw the values held in memory
        // after the post.
        q.reopen();
        check("read again");
        QCOMPARE(q.value("other"), QVariant(7));
    }

    void longListsKeepEveryValue()
    {
        // Enough rows for the store to stop sharing texts that do not repeat.
        sql("INSERT INTO t (name, note, n, dt) SELECT CONCAT('ก', seq), CONCAT('ข', seq % 7),"
            " IF(seq % 5 = 0, NULL, seq % 11), DATE_ADD('1960-01-01', INTERVAL seq DAY) FROM seq_1_to_30000");
        Query q(&conn);
        q.setSql("select * from t order by id");
        q.open();
        QCOMPARE(q.recordCount(), 30000);
        const int name = q.fieldIndex("name"), note = q.fieldIndex("note"), n = q.fieldIndex("n");
        // The first and last row and the two on either side of row 20000.
        for (int r : {0, 19999, 20000, 29999}) {
            // Rows count from 0 and seq from 1. Row 19999 has seq 20000, so its note ends in 20000
            // % 7 = 1 and its n is NULL, as 20000 divides by 5.
            const int seq = r + 1;
            QCOMPARE(q.value(r, name).toString(), QStringLiteral("ก%1").arg(seq));
            QCOMPARE(q.value(r, note).toString(), QStringLiteral("ข%1").arg(seq % 7));
            QCOMPARE(q.value(r, n), seq % 5 == 0 ? QVariant() : QVariant(seq % 11));
            QCOMPARE(q.value(r, q.fieldIndex("dt")), QVariant(QDate(1960, 1, 1).addDays(seq)));
        }
        const QCollator thai(QLocale(QLocale::Thai, QLocale::Thailand));
        auto ordered = [&](int col, Qt::SortOrder order) {
            const QVector<int> rows = q.sortedRows(col, order, thai);
            QCOMPARE(rows.size(), q.recordCount());
            // With as many entries as there are rows and none seen twice, the result must hold
            // each row exactly once.
            QVector<bool> seen(rows.size());
            for (int i = 0; i < rows.size(); ++i) {
                QVERIFY(!seen[rows[i]]);
                seen[rows[i]] = true;
                if (i == 0)
                    continue;
                // NULL sorts first: with a alone NULL, c is 0 - 1 = -1, with b alone it is 1, and
                // with both it is 0. Text goes through the Thai collator, other types through
                // QVariant's own comparison.
                const QVariant a = q.value(rows[i - 1], col), b = q.value(rows[i], col);
                // Below zero when a belongs before b in ascending order; descending reverses all.
                int c = a.isNull() || b.isNull() ? int(b.isNull()) - int(a.isNull())
                        : a.typeId() == QMetaType::QString ? thai.compare(a.toString(), b.toString())
                                                           : int(QVariant::compare(a, b) == QPartialOrdering::Greater)
                                                                 - int(QVariant::compare(a, b) == QPartialOrdering::Less);
                if (order == Qt::DescendingOrder)
                    c = -c;
                // Equal values keep the order of the rows as read.
                QVERIFY2(c < 0 || (c == 0 && rows[i - 1] < rows[i]), qPrintable(QString::number(i)));
            }
        };
        ordered(note, Qt::AscendingOrder);
        ordered(note, Qt::DescendingOrder);
        ordered(n, Qt::AscendingOrder);
        ordered(n, Qt::DescendingOrder);
        ordered(name, Qt::AscendingOrder);
        // The row being edited sorts by its edited value.
        q.setValue("note", QStringLiteral("ฮ"));
        // The new text begins with the last Thai consonant, so row 0 must sort last although the
        // edit has not been posted.
        QCOMPARE(q.sortedRows(note, Qt::AscendingOrder, thai).last(), 0);
        q.cancel();
        // Ties keep their order, so the last row is the highest seq with remainder 6: 29994 = 7 *
        // 4284 + 6, which is row 29993.
        QCOMPARE(q.sortedRows(note, Qt::AscendingOrder, thai).last(), 29993); // the last 'ข6' row
    }

    void detailRowsAddedAndDropped()
    {
        sql("insert into t (name) values ('m1'); insert into d (id, label) values (1, 'ข'), (1, 'ค')");
        Query m(&conn), det(&conn);
        m.setSql("select * from t order by id");
        det.setSql("select * from d where id = :id order by did");
        det.setMaster(&m, {{"id", "id"}});
        m.open();
        det.append();
        QCOMPARE(det.recordCount(), 3);
        // Cancelling a new row removes it altogether, while the rows read before it keep their
        // numbers and values.
        det.cancel();
        QCOMPARE(det.recordCount(), 2);
        QCOMPARE(det.value(1, det.fieldIndex("label")).toString(), QStringLiteral("ค"));
        det.append();
        det.setValue("label", QStringLiteral("ก"));
        det.post();
        QCOMPARE(det.value(2, det.fieldIndex("label")).toString(), QStringLiteral("ก"));
        // The key came from the master, as the test did not set it.
        QCOMPARE(det.value(2, det.fieldIndex("id")), QVariant(1));
        const QCollator thai(QLocale(QLocale::Thai, QLocale::Thailand));
        // The row added after the read must sort with the others: the labels of rows 0, 1 and 2
        // are the second, fourth and first letters of the alphabet, so descending gives 1, 0, 2.
        QCOMPARE(det.sortedRows(det.fieldIndex("label"), Qt::DescendingOrder, thai), (QVector<int>{1, 0, 2}));
    }

    void afterOpenCallback()
    {
        sql("insert into t (name) values ('a'), ('b'), ('c')");
        Query q(&conn);
        int seen = -1;
        // Called on open and on reopen, at a time when the rows are already there to be counted.
        q.setAfterOpen([&](Query &self) { seen = self.recordCount(); });
        q.setSql("select * from t");
        q.open();
        QCOMPARE(seen, 3);
        sql("insert into t (name) values ('d')");
        q.reopen();
        QCOMPARE(seen, 4);
    }
};

// Runs the tests under a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(TestDbLayer)
#include "tst_db.moc"

/*
 * Runs one prepared statement through the MySQL client library: SQL and text values go out as
 * TIS-620, and rows come back one at a time into a ResultStore. The constructor prepares, and
 * execute() binds the values, runs the statement and takes the result's metadata, without which
 * there are no fields, kinds or rows. kindOf() is the one mapping from a column to its kind,
 * shared by the field list, the store's columns and the fetch buffers, so that these agree. The
 * first fetchRow() sets up the buffers that later rows reuse.
 */
#include "Statement.h"

#include "Connection.h"
#include "DbError.h"
#include "Query.h"
#include "ResultStore.h"
#include "Tis620.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cstring>

namespace {

QString text(const char *s, unsigned len) { return Tis620::decode(s, qsizetype(len)); }

// Holds what MYSQL_BIND points at for the parameters until the statement has run.
struct ParamBuffers {
    // Entry i of each vector belongs to parameter i; a bind points into whichever vector suits its
    // value's type.
    std::vector<MYSQL_BIND> binds;
    std::vector<QByteArray> bytes;
    std::vector<long long> ints;
    std::vector<double> doubles;
    std::vector<MYSQL_TIME> times;

    explicit ParamBuffers(const QVariantList &values)
    {
        const size_t n = size_t(values.size());
        // All vectors get their final size before the first bind(), which stores addresses of
        // their elements. Growing one afterwards would leave binds pointing at freed memory.
        binds.assign(n, MYSQL_BIND{});
        bytes.resize(n);
        ints.resize(n);
        doubles.resize(n);
        times.assign(n, MYSQL_TIME{});
        for (size_t i = 0; i < n; ++i)
            bind(i, values.at(qsizetype(i)));
    }

    void bind(size_t i, const QVariant &v)
    {
        MYSQL_BIND &b = binds[i];
        if (v.isNull() || !v.isValid()) {
            b.buffer_type = MYSQL_TYPE_NULL;
            return;
        }
        switch (v.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            ints[i] = v.toLongLong();
            b.buffer_type = MYSQL_TYPE_LONGLONG;
            b.buffer = &ints[i];
            return;
        case QMetaType::ULongLong:
        case QMetaType::ULong:
            // The cast keeps the bits and is_unsigned says how to read them: 9223372036854775808
            // is held here as a negative number but still arrives as itself.
            ints[i] = static_cast<long long>(v.toULongLong());
            b.buffer_type = MYSQL_TYPE_LONGLONG;
            b.is_unsigned = 1;
            b.buffer = &ints[i];
            return;
        case QMetaType::Double:
        case QMetaType::Float:
            doubles[i] = v.toDouble();
            b.buffer_type = MYSQL_TYPE_DOUBLE;
            b.buffer = &doubles[i];
            return;
        case QMetaType::QDate: {
            const QDate d = v.toDate();
            // The struct was zeroed by the constructor, so the fields not set here are zero.
            MYSQL_TIME &t = times[i];
            t.year = unsigned(d.year());
            t.month = unsigned(d.month());
            t.day = unsigned(d.day());
            t.time_type = MYSQL_TIMESTAMP_DATE;
            b.buffer_type = MYSQL_TYPE_DATE;
            b.buffer = &t;
            return;
        }
        case QMetaType::QTime: {
            const QTime tm = v.toTime();
            MYSQL_TIME &t = times[i];
            t.hour = unsigned(tm.hour());
            t.minute = unsigned(tm.minute());
            t.second = unsigned(tm.second());
            t.time_type = MYSQL_TIMESTAMP_TIME;
            b.buffer_type = MYSQL_TYPE_TIME;
            b.buffer = &t;
            return;
        }
        case QMetaType::QDateTime: {
            // Date and time are taken as the value shows them, with no conversion between time
            // zones.
            const QDateTime dt = v.toDateTime();
            MYSQL_TIME &t = times[i];
            t.year = unsigned(dt.date().year());
            t.month = unsigned(dt.date().month());
            t.day = unsigned(dt.date().day());
            t.hour = unsigned(dt.time().hour());
            t.minute = unsigned(dt.time().minute());
            t.second = unsigned(dt.time().second());
            t.time_type = MYSQL_TIMESTAMP_DATETIME;
            b.buffer_type = MYSQL_TYPE_DATETIME;
            b.buffer = &t;
            return;
        }
        case QMetaType::QByteArray:
            bytes[i] = v.toByteArray();
            b.buffer_type = MYSQL_TYPE_BLOB;
            break;
        default:
            // Any type without a case of its own travels as its string form, in the character set
            // the SQL text uses.
            bytes[i] = Tis620::encode(v.toString());
            b.buffer_type = MYSQL_TYPE_STRING;
            break;
        }
        // Only the two byte cases break out to here. The pointer is to the copy held in bytes[i],
        // not to the caller's value, and the length counts encoded bytes.
        b.buffer = bytes[i].data();
        b.buffer_length = static_cast<unsigned long>(bytes[i].size());
    }
};

using Kind = ResultStore::Kind;

// Changing a kind here changes the type fields() reports, the array the store uses and the buffer
// beginFetch() binds, all at once.
Kind kindOf(const MYSQL_FIELD &f)
{
    switch (f.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_YEAR:
        return Kind::Int;
    case MYSQL_TYPE_LONG:
        // An unsigned 32-bit value can reach 4294967295, beyond the store's qint32 array. The
        // narrower types above fit it even when unsigned.
        return (f.flags & UNSIGNED_FLAG) ? Kind::Int64 : Kind::Int;
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_BIT:
        return Kind::Int64;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        return Kind::Double;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
        return Kind::Date;
    case MYSQL_TYPE_TIME:
        return Kind::Time;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
        return Kind::DateTime;
    default:
        // Strings and blobs both end up here; the column's character set number alone decides
        // whether the bytes are later read as text.
        return f.charsetnr == 63 ? Kind::Bytes : Kind::Text;
    }
}

} // namespace

Statement::Statement(Connection &connection, const QString &sql) : m_connection(connection)
{
    const QByteArray text = Tis620::encode(sql);
    MYSQL *h = connection.handle();
    m_stmt = mysql_stmt_init(h);
    if (!m_stmt)
        m_connection.raiseError();
    int rc;
    {
        Connection::Wait wait(connection);
        rc = mysql_stmt_prepare(m_stmt, text.constData(), static_cast<unsigned long>(text.size()));
    }
    if (rc != 0) {
        // The destructor does not run for a constructor that throws: free the handle here.
        const unsigned code = mysql_stmt_errno(m_stmt);
        // Code and message are copied out first, because both belong to the handle that is closed
        // next.
        const QString error = Tis620::decode(QByteArray(mysql_stmt_error(m_stmt)));
        mysql_stmt_close(m_stmt);
        m_stmt = nullptr;
        m_connection.raiseError(code, error);
    }
}

Statement::~Statement()
{
    // The wait of an unfinished fetch ends before the one for closing begins.
    m_fetchWait.reset();
    if (m_meta)
        mysql_free_result(m_meta);
    if (m_stmt) {
        // Closing reads what is left of an unread result.
        Connection::Wait wait(m_connection);
        mysql_stmt_close(m_stmt);
    }
}

// Callers carry on without a return after this call, so they rely on raiseError() throwing.
void Statement::fail()
{
    m_fetchWait.reset();
    const unsigned code = mysql_stmt_errno(m_stmt);
    // A failure of the link while rows are read is recorded on the connection, not the statement.
    if (code == 0)
        m_connection.raiseError();
    // The server writes its messages in the session's character set.
    const QString text = Tis620::decode(QByteArray(mysql_stmt_error(m_stmt)));
    m_connection.raiseError(code, text);
}

void Statement::execute(const QVariantList &values)
{
    // mysql_stmt_bind_param() is given no array length and reads as many entries as the statement
    // has markers. Three markers with two values would read past the end of binds.
    if (qsizetype(mysql_stmt_param_count(m_stmt)) != values.size())
        throw DbError(QStringLiteral("The statement expects %1 parameters, %2 given")
                          .arg(mysql_stmt_param_count(m_stmt))
                          .arg(values.size()));
    ParamBuffers params(values);
    if (!params.binds.empty() && mysql_stmt_bind_param(m_stmt, params.binds.data()))
        fail();
    int rc;
    {
        Connection::Wait wait(m_connection);
        rc = mysql_stmt_execute(m_stmt);
    }
    if (rc != 0)
        fail();
    // Null for a statement that yields no result set, such as an INSERT; the fetching methods then
    // report no rows.
    m_meta = mysql_stmt_result_metadata(m_stmt);
}

quint64 Statement::affectedRows() const { return mysql_stmt_affected_rows(m_stmt); }
quint64 Statement::insertId() const { return mysql_stmt_insert_id(m_stmt); }

// For SELECT c.id AS no FROM customer c, name is "no", table is "customer" and baseName is "id".
QList<FieldInfo> Statement::fields() const
{
    QList<FieldInfo> out;
    if (!m_meta)
        return out;
    const unsigned n = mysql_num_fields(m_meta);
    const MYSQL_FIELD *f = mysql_fetch_fields(m_meta);
    for (unsigned i = 0; i < n; ++i) {
        FieldInfo fi;
        fi.name = text(f[i].name, f[i].name_length);
        fi.table = text(f[i].org_table, f[i].org_table_length);
        fi.baseName = text(f[i].org_name, f[i].org_name_length);
        fi.type = ResultStore::metaTypeOf(kindOf(f[i]));
        fi.primaryKey = f[i].flags & PRI_KEY_FLAG;
        fi.autoIncrement = f[i].flags & AUTO_INCREMENT_FLAG;
        out << fi;
    }
    return out;
}

// Rows are added behind what the list already holds. Going through a store gives the values the
// same types as a streamed read.
void Statement::fetchAll(QList<QVector<QVariant>> &rows)
{
    ResultStore store;
    fetchInto(store);
    for (int r = 0; r < store.rowCount(); ++r)
        rows.append(store.row(r));
}

// The result buffers of a statement being read.
struct Statement::Fetch {
    // The binds hold addresses of elements in the vectors below, one per column, so these are
    // sized once in beginFetch() and not resized afterwards.
    std::vector<MYSQL_BIND> binds;
    std::vector<Kind> kinds;
    std::vector<unsigned long> lengths;
    std::vector<my_bool> nulls, errors;
    std::vector<long long> ints;
    std::vector<double> doubles;
    std::vector<MYSQL_TIME> times;
    std::vector<QByteArray> bufs;
};

// A store passed to fetchRow() directly must first be reset to these kinds, since rows are
// appended by column number and kind.
std::vector<ResultStore::Kind> Statement::kinds() const
{
    std::vector<Kind> out;
    if (!m_meta)
        return out;
    const unsigned n = mysql_num_fields(m_meta);
    const MYSQL_FIELD *f = mysql_fetch_fields(m_meta);
    for (unsigned i = 0; i < n; ++i)
        out.push_back(kindOf(f[i]));
    return out;
}

void Statement::fetchInto(ResultStore &store)
{
    if (!m_meta) {
        // Drops the columns as well, so nothing of an earlier result stays in the store.
        store.clear();
        return;
    }
    store.reset(kinds());
    while (fetchRow(store)) {
    }
}

void Statement::beginFetch()
{
    const unsigned n = mysql_num_fields(m_meta);
    const MYSQL_FIELD *f = mysql_fetch_fields(m_meta);
    m_fetch = std::make_unique<Fetch>();
    // Held across calls until the last row is read, a fetch fails or the statement is destroyed.
    m_fetchWait = std::make_unique<Connection::Wait>(m_connection);
    Fetch &x = *m_fetch;
    x.binds.assign(n, MYSQL_BIND{});
    x.kinds.resize(n);
    x.lengths.resize(n);
    x.nulls.resize(n);
    x.errors.resize(n);
    x.ints.resize(n);
    x.doubles.resize(n);
    x.times.resize(n);
    x.bufs.resize(n);
    for (unsigned i = 0; i < n; ++i) {
        x.kinds[i] = kindOf(f[i]);
        MYSQL_BIND &b = x.binds[i];
        b.length = &x.lengths[i];
        b.is_null = &x.nulls[i];
        b.error = &x.errors[i];
        switch (x.kinds[i]) {
        case Kind::Int:
        case Kind::Int64:
            b.buffer_type = MYSQL_TYPE_LONGLONG;
            b.buffer = &x.ints[i];
            // fetchRow() looks at this flag again to choose between the signed and the unsigned
            // append.
            b.is_unsigned = (f[i].flags & UNSIGNED_FLAG) ? 1 : 0;
            break;
        case Kind::Double:
            b.buffer_type = MYSQL_TYPE_DOUBLE;
            b.buffer = &x.doubles[i];
            break;
        case Kind::Date:
        case Kind::Time:
        case Kind::DateTime:
            // The three kinds share the MYSQL_TIME buffer. TIMESTAMP columns are asked for as
            // DATETIME, and every Date kind as plain DATE.
            b.buffer_type = f[i].type == MYSQL_TYPE_TIMESTAMP ? MYSQL_TYPE_DATETIME : f[i].type;
            if (x.kinds[i] == Kind::Date)
                b.buffer_type = MYSQL_TYPE_DATE;
            b.buffer = &x.times[i];
            break;
        case Kind::Text:
        case Kind::Bytes:
            // Grown on demand when a longer value arrives (MYSQL_DATA_TRUNCATED).
            x.bufs[i].resize(qMin<qsizetype>(qMax<unsigned long>(f[i].length, 16), 256));
            // The starting size stays between 16 and 256 bytes: a declared length of 10 gives 16,
            // one of 4000 gives 256. Wide columns thus take their full width only if a value needs
            // it.
            b.buffer_type = MYSQL_TYPE_STRING;
            b.buffer = x.bufs[i].data();
            b.buffer_length = static_cast<unsigned long>(x.bufs[i].size());
            break;
        }
    }
    if (mysql_stmt_bind_result(m_stmt, x.binds.data()))
        fail();
}

// Appends one row to the store and returns true; false means the end of the rows or no result set.
bool Statement::fetchRow(ResultStore &store)
{
    if (!m_meta)
        return false;
    if (!m_fetch)
        beginFetch();
    Fetch &x = *m_fetch;
    const unsigned n = unsigned(x.kinds.size());
    const int rc = mysql_stmt_fetch(m_stmt);
    if (rc == MYSQL_NO_DATA) {
        m_fetchWait.reset();
        return false;
    }
    m_fetchWait->progress();
    if (rc == 1)
        fail();
    bool rebind = false;
    // The length reported is the value's full one even when the buffer was too short. A 300-byte
    // text in a 256-byte buffer gives 300, so the buffer grows to that and this column alone is
    // fetched again from offset 0. Buffers do not shrink, so later values up to 300 bytes fit at
    // once.
    if (rc == MYSQL_DATA_TRUNCATED) {
        for (unsigned i = 0; i < n; ++i) {
            if ((x.kinds[i] == Kind::Text || x.kinds[i] == Kind::Bytes) && !x.nulls[i]
                && x.lengths[i] > x.binds[i].buffer_length) {
                x.bufs[i].resize(qsizetype(x.lengths[i]));
                x.binds[i].buffer = x.bufs[i].data();
                x.binds[i].buffer_length = x.lengths[i];
                if (mysql_stmt_fetch_column(m_stmt, &x.binds[i], i, 0))
                    fail();
                // The statement works from its own copy of the binds, which still names the old
                // buffer until they are bound again below.
                rebind = true;
            }
        }
    }
    // Each column gets exactly one append, NULLs included, so the store's columns stay in step.
    // Truncated values were completed above, so a failure there leaves no half-written row.
    for (unsigned i = 0; i < n; ++i) {
        const int c = int(i);
        // Tested first because the buffer of a NULL column holds no value of this row.
        if (x.nulls[i]) {
            store.appendNull(c);
            continue;
        }
        switch (x.kinds[i]) {
        case Kind::Int:
        case Kind::Int64:
            if (x.binds[i].is_unsigned)
                store.appendUnsigned(c, static_cast<quint64>(x.ints[i]));
            else
                store.appendInt(c, x.ints[i]);
            break;
        case Kind::Double:
            store.appendDouble(c, x.doubles[i]);
            break;
        case Kind::Date: {
            // A date the calendar does not have (the zero date) reads as NULL.
            const MYSQL_TIME &t = x.times[i];
            if (QDate::isValid(int(t.year), int(t.month), int(t.day)))
                store.appendDay(c, QDate(int(t.year), int(t.month), int(t.day)).toJulianDay());
            else
                store.appendNull(c);
            break;
        }
        case Kind::Time: {
            // A duration of the server's whole range, a day or more and negative ones too.
            const MYSQL_TIME &t = x.times[i];
            // Day 1, 06:15:20 gives 30 hours, or 108920 seconds; with neg set it is stored as
            // -108920.
            const qint64 s = (qint64(t.day) * 24 + t.hour) * 3600 + qint64(t.minute) * 60 + t.second;
            store.appendSeconds(c, t.neg ? -s : s);
            break;
        }
        case Kind::DateTime: {
            const MYSQL_TIME &t = x.times[i];
            // The day number is 64 bits wide, so the product with 86400 does not overflow. An
            // impossible date or time of day becomes NULL.
            if (QDate::isValid(int(t.year), int(t.month), int(t.day)) && t.hour < 24 && t.minute < 60 && t.second < 60)
                store.appendSeconds(c, QDate(int(t.year), int(t.month), int(t.day)).toJulianDay() * 86400
                                           + qint64(t.hour) * 3600 + t.minute * 60 + t.second);
            else
                store.appendNull(c);
            break;
        }
        case Kind::Text:
        case Kind::Bytes:
            // The size comes from this row's length, as the buffer may be longer and hold remains
            // of an earlier value.
            store.appendText(c, x.bufs[i].constData(), std::size_t(x.lengths[i]));
            break;
        }
    }
    store.endRow();
    // Must happen before the next mysql_stmt_fetch(), which would otherwise write to the buffer
    // that resizing replaced.
    if (rebind && mysql_stmt_bind_result(m_stmt, x.binds.data()))
        fail();
    return true;
}

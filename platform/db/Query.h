#pragma once
// A statement and its whole result held in memory, with a current row: the data set that every
// window's grid and editors are bound to.
//
// The SQL text may name parameters (:name); they are sent as bound values of a server-side
// prepared statement, never pasted into the text. Rows are typed (int, qint64, double, QString,
// QDate, QTime, QDateTime, QByteArray; NULL is a null QVariant).
//
// Editing follows the usual data-set states: browse, edit, insert. setValue() on a browsed row
// starts editing it; post() writes only the fields changed since the row was read or last posted,
// as an INSERT or an UPDATE of the row's base table (taken from the result's column metadata;
// the key from its primary-key columns); cancel() drops the changes. Moving to another row posts a
// changed row first and drops an untouched new one. A failed post() leaves the row in its state
// with every typed value, so it can be corrected and posted again.
//
// A result may also arrive in chunks read elsewhere (a worker): beginStream() sets the columns
// and keeps the current result aside, appendStream() adds rows, endStream() completes the read
// as open() does, abandonStream() puts the kept result back as it was.
//
// Every change of the rows is announced before it is made and reported after (aboutTo... then
// the done signal), as Qt's item models need.
//
// A save is one transaction: the row written and read back, then committed. When the connection
// is lost while the commit is under way, post() finds out from the database whether it took
// effect (the row by its key, with the written values) before it reports anything; when that
// cannot be told yet, the next post() finds out first and never writes twice. A save that loses
// to another saved first throws SaveConflict with what is stored; an update that loses but changed
// none of the fields the other save changed is written again once, automatically.

#include "Connection.h" // QPointer<Connection> needs the complete type
#include "ResultStore.h"

#include <QBitArray>
#include <QCollator>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>


class DbError;
class ReadTask;
class Statement;

struct FieldInfo {
    QString name;      // column name as the statement gives it
    QString table;     // base table (empty for computed columns)
    QString baseName;  // column name in the base table
    int type = 0;      // QMetaType id of the values
    bool primaryKey = false;
    bool autoIncrement = false;
};

class Query : public QObject {
    Q_OBJECT
public:
    enum State { Inactive, Browse, Edit, Insert };
    Q_ENUM(State)

    explicit Query(Connection *connection = nullptr, QObject *parent = nullptr);
    ~Query() override;

    void setConnection(Connection *connection) { m_connection = connection; }
    Connection *connection() const { return m_connection; }

    // Replacing the statement closes the query; parameters keep their values by name.
    void setSql(const QString &sql);
    QString sql() const { return m_sql; }
    void setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const { return m_params.value(name); }

    // Reads the whole result; the first row becomes current. Opening an open query does nothing.
    void open();
    void close();
    // Close and open again (a list read afresh).
    void reopen();
    bool isActive() const { return m_state != Inactive; }
    // Runs a statement that returns no rows; returns the affected row count.
    quint64 execSql();

    // Reads the result off this thread (a worker with a connection of its own) and streams the
    // rows in as they arrive; the window stays responsive. Reading while a read runs starts
    // over. After a cancel or a failure the previous result is back as it was, unless it held
    // more than keptRowsLimit() bytes: a list that large is not held twice, so its rows are let
    // go when the new ones begin and a cancel or a failure after that leaves the list empty
    // (previousRowsLetGo() then tells how many there were). Rows being edited are always kept.
    void openAsync();
    // The same with another statement: the rows shown stay until the new result begins, and
    // after a cancel or a failure the previous statement and result are back.
    void openAsync(const QString &sql);
    void cancelRead();
    bool isReading() const;
    static constexpr std::size_t kKeptRowsLimit = std::size_t(64) << 20; // about 90,000 complaints
    std::size_t keptRowsLimit() const { return m_keptRowsLimit; }
    void setKeptRowsLimit(std::size_t bytes) { m_keptRowsLimit = bytes; }
    // The rows a read that ended badly could not bring back (0: none were let go).
    int previousRowsLetGo() const { return m_rowsLetGo; }

    // A result read elsewhere, in chunks (see the top of this file). The kinds are the store's
    // column kinds of the fields, in order.
    void beginStream(const QList<FieldInfo> &fields, const std::vector<ResultStore::Kind> &kinds);
    void appendStream(const ResultStore &chunk);
    void endStream();
    void abandonStream();
    bool isStreaming() const { return m_kept != nullptr; }

    // Called after every successful open(), before the opened() signal (count labels).
    void setAfterOpen(std::function<void(Query &)> callback) { m_afterOpen = std::move(callback); }
    // Called by post() before anything is written, also when a row move posts: it may still
    // change values of the row (a typed password replaced by its hash) or throw to refuse.
    void setBeforePost(std::function<void(Query &)> callback) { m_beforePost = std::move(callback); }

    // Result shape.
    const QList<FieldInfo> &fields() const { return m_fields; }
    int fieldCount() const { return int(m_fields.size()); }
    int fieldIndex(const QString &name) const; // -1 when absent (case-insensitive)

    // Rows and the current row.
    int recordCount() const;
    int currentRow() const { return m_current; }
    bool isEmpty() const { return recordCount() == 0; }
    // Moves the current row; a changed row is posted first (which may throw and then not move),
    // an untouched new row is dropped.
    void setCurrentRow(int row);
    void first() { setCurrentRow(0); }
    // Every row index ordered by one column, stable for equal values: NULL first in ascending
    // order (last in descending), numbers, dates and times by value, text by the collator.
    // The row being edited sorts by its edited value.
    QVector<int> sortedRows(int column, Qt::SortOrder order, const QCollator &collator) const;

    // Values of the current row (the edit buffer while editing); a missing field throws.
    QVariant value(const QString &field) const;
    QVariant value(int row, int column) const;
    bool isNull(const QString &field) const { return value(field).isNull(); }
    // Sets a field of the current row, starting to edit it when browsing.
    void setValue(const QString &field, const QVariant &value);

    State state() const { return m_state; }
    bool isEditing() const { return m_state == Edit || m_state == Insert; }
    bool isModified() const { return isEditing() && m_touched; }
    void append();
    void edit();
    void post();
    void cancel();
    // Posts a changed row, drops an untouched new row, leaves browsing rows alone.
    void checkBrowseMode();

    // Overrides for the table that post() writes and its key (taken from metadata otherwise).
    // With an update table set, columns of a view are written to that table under their names.
    void setUpdateTable(const QString &table) { m_updateTable = table; }
    void setKeyFields(const QStringList &fields) { m_keyFields = fields; }

    // Master/detail: whenever the master's current row changes or the master is read again, this
    // query is read again with each parameter set from the named master field. A row appended
    // here takes the master's values into the fields of the same names as the parameters.
    // Before the master moves, an edited detail row is posted (or dropped when untouched); when
    // that post fails the master stays where it is.
    void setMaster(Query *master, const QMap<QString, QString> &paramFromMasterField);

signals:
    void opened();
    void closed();
    void currentRowChanged(int row);
    void stateChanged(Query::State state);
    // A value of this row changed (typed, posted, cancelled); the whole row may have changed.
    void rowChanged(int row);
    // Paired: the first before the rows change, the second after.
    void aboutToInsertRows(int first, int last);
    void rowsInserted(int first, int last);
    void aboutToRemoveRows(int first, int last);
    void rowsRemoved(int first, int last);
    void aboutToReset();
    void resetDone();
    // A read by openAsync(): rows received so far, then exactly one of the three endings.
    void readProgress(int rows);
    void readFinished();
    void readFailed(const QString &message);
    void readCancelled();
    // A save whose answer was lost is being looked up on the server (true), or was (false);
    // meanwhile the window is drawn but takes no input.
    void settling(bool on);

private:
    // What a save wrote: enough to tell afterwards whether it is in the table.
    struct SaveRecord {
        QString table;
        QList<int> keys;
        QVector<QVariant> keyValues;
        QList<int> columns;
        QVector<QVariant> values;
        bool insert = false;
    };
    enum class Settled { Written, NotWritten, Unknown };

    std::unique_ptr<Statement> run() const;
    void saveUnit(const QString &table);
    SaveRecord saveRecord(const QString &table, const QBitArray &writable) const;
    Settled settle(const SaveRecord &record);
    Settled settleHere(const SaveRecord &record);
    void settlePending();
    // The row's stored values of `columns` by key; false when there is no such row.
    bool readStored(const QString &table, const QList<int> &keys, const QVector<QVariant> &keyValues,
                    const QList<int> &columns, QVector<QVariant> &out);
    [[noreturn]] void throwConflict(const QString &table, const QBitArray &writable, const DbError &e);
    QString updateTable() const;
    QList<int> keyColumns(const QString &table) const;
    QBitArray writableColumns(const QString &table) const;
    void postInsert(const QString &table, const QBitArray &writable);
    void postUpdate(const QString &table, const QBitArray &writable);
    void refreshFromTable(const QString &table, const QBitArray &writable);
    void setState(State s);
    void masterMoved();
    int checkedIndex(const QString &field) const;
    // Ends a running read without a word (a new read, close, a new statement).
    void stopRead();
    void restoreSql();
    void endRead();
    void dropKept();

    // What a streamed read replaces, kept until it completes or is abandoned.
    struct Kept;

    QPointer<Connection> m_connection;
    QString m_sql;
    std::optional<QString> m_sqlBeforeRead; // restored when the read that replaced it ends badly
    QVariantMap m_params;
    QList<FieldInfo> m_fields;
    std::unique_ptr<ResultStore> m_rows; // the result, kept compact by column
    int m_current = -1;
    State m_state = Inactive;
    QVector<QVariant> m_buffer; // the edited row while editing
    QBitArray m_changed;  // fields that post() writes
    bool m_touched = false;  // the user set a value since append/edit
    int m_rowBeforeInsert = -1;
    std::function<void(Query &)> m_afterOpen;
    std::function<void(Query &)> m_beforePost;
    QString m_updateTable;
    QStringList m_keyFields;
    QPointer<Query> m_master;
    QMap<QString, QString> m_masterParams;
    QList<QPointer<Query>> m_details;
    std::unique_ptr<SaveRecord> m_pending; // a save whose outcome could not be told yet
    bool m_retryable = false;               // the last conflict left our fields untouched
    std::unique_ptr<Kept> m_kept;
    int m_changing = 0; // inside an announced change of the rows
    QPointer<ReadTask> m_read;
    bool m_readBegun = false; // the read's columns came: the previous result is kept aside
    std::size_t m_keptRowsLimit = kKeptRowsLimit;
    int m_rowsLetGo = 0;
};

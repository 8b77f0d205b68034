// One open database connection of the server: SQLite (through QtSql's QSQLITE driver, its
// statements run on the driver's sqlite3 handle) or PostgreSQL (QtSql's QPSQL). Statements take
// named parameters (":NAME") bound the same way on both; results come back as a data packet.
// Dates travel as 'YYYY-MM-DD HH:MM:SS' text on both engines.
// A ReadOnly connection runs the statements that clients send: one statement per call, reading
// only (SQLite: a read-only handle with an authorizer that also hides the denied columns;
// PostgreSQL: each call in its own read-only transaction).
// A call that fails because the database dropped the connection (a terminated backend, a server
// restart, an SQLite file replaced under the handle) opens it again and, for a reading call, runs
// once more. A change is never run again by itself (it may have been applied before the answer
// was lost), nor anything inside a transaction: those calls fail, and the next call starts on a
// new connection. The object stays the same, so references to it stay valid.
// Set-up work (schema creation, demo data) also uses QtSql's prepared statements on the same
// connection for bulk loads (prepare, exec); those calls are not run again after a lost connection.
// The statements with parameters a connection runs are prepared once and kept by their text (the
// last kStatementCache of them; on PostgreSQL as server-side prepared statements), so that the
// statements every call runs are not compiled again.
// A reading call may be bounded (ReadLimits): more rows than allowed, more bytes than allowed
// (counted as the rows are read; one value or row alone larger than that is refused by the engine
// before it reaches this process), or a statement that runs longer than allowed (SQLite: its
// progress handler; PostgreSQL: statement_timeout), end it with LimitError, and so does
// interrupter() from another thread (sqlite3_interrupt, pg_cancel_backend).
// A Connection belongs to the thread that opened it (see thread_connections.h); never share one;
// only the function interrupter() answers may be called from another thread.
#pragma once

#include "platform/data/packet.h"
#include "platform/data/provider_interface.h"
#include "platform/db/database_url.h"
#include "platform/db/sqlite_functions.h"
#include "platform/error.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
class QSqlError;

namespace veltra::db {

enum class Access { ReadWrite, ReadOnly };

using Params = QList<data::ParamValue>;

// Bounds on one reading call.
struct ReadLimits {
    qint64 maxRows = -1;   // more rows than this end the call; negative: no bound
    int timeoutMs = 0;     // the statement may run this long; 0: no bound
    qint64 maxBytes = -1;  // the answer may hold this much; negative: no bound
    // SQLite works in this process: the statement may grow it this much (its sorts, DISTINCT and
    // temporary trees live in memory); negative: no bound.
    qint64 maxGrowthBytes = -1;
};

// A reading call ended by one of its bounds, or interrupted.
class LimitError : public Error {
  public:
    enum class Kind { Rows, Time, Interrupted, Bytes, Memory };
    LimitError(Kind kind, qint64 limit);
    Kind kind() const { return kind_; }

  private:
    Kind kind_;
};

class Connection {
  public:
    // Opens; raises veltra::Error with the database's message when it cannot.
    explicit Connection(const DatabaseUrl& url, Access access = Access::ReadWrite,
                        const ColumnList& deniedColumns = {});
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Engine engine() const { return url_.engine; }
    Access access() const { return access_; }
    const DatabaseUrl& url() const { return url_; }
    // The columns the client's statements may not read on this connection.
    const ColumnList& deniedColumns() const { return denied_; }
    // The driver name statements choose by: "SQLITE" or "PG".
    QString driverName() const;
    QSqlDatabase& database() { return db_; }

    // Runs a statement that answers rows. Raises with the database's message.
    data::Packet select(const QString& sql, const Params& params = {});
    // The same within bounds; raises LimitError when one is reached or the call is interrupted.
    // PostgreSQL bounds reading calls of a ReadOnly connection only.
    data::Packet select(const QString& sql, const Params& params, const ReadLimits& limits);
    // A function that ends the reading call this connection runs, callable from any thread while
    // the connection lives, as often as needed; a call that starts after it ran ends at once.
    // Each new interrupter re-arms the connection.
    std::function<void()> interrupter();
    // Runs a statement that changes data; returns the rows it affected.
    qint64 execute(const QString& sql, const Params& params = {});
    // The first column of the first row; Unassigned when there is no row.
    Variant scalar(const QString& sql, const Params& params = {});

    // A QtSql statement prepared on this connection, values bound by position ("?"), for bulk
    // loads; raises with the database's message when it does not prepare.
    QSqlQuery prepare(const QString& sql);
    // Runs a prepared statement; raises with the database's message, 'context' naming the work.
    static void exec(QSqlQuery& query, const QString& context);
    bool tableExists(const QString& table);

    void begin();
    void commit();
    void rollback() noexcept;
    bool inTransaction() const { return inTransaction_; }

  private:
    struct Result;
    Result run(const QString& sql, const Params& params, bool wantRows);
    Result runOnce(const QString& sql, const QList<Variant>& values, bool wantRows);
    void open();
    void reopen();
    // After a failed call: whether it failed because the connection itself is gone.
    bool connectionLost() const;
    // Runs a step once more on a new connection when the database dropped the old one.
    template <typename Step>
    auto withReconnect(Step step, bool rerun = true) -> decltype(step());
    [[noreturn]] void failSqlite();
    [[noreturn]] void failPostgres(const QSqlError& e);
    Result runSqlite(const QString& sql, const QList<Variant>& values, bool wantRows);
    Result runPostgres(const QString& sql, const QList<Variant>& values, bool wantRows);
    void execPlain(const QString& sql);
    // SQLite: a kept statement of this text, taken out of the cache while it runs, or a new one.
    sqlite3_stmt* sqliteStatement(const QString& sql);
    void keepStatement(const QString& sql, sqlite3_stmt* st);
    void dropStatements();
    void endReadOnly();             // PostgreSQL: ends a read-only call's transaction and its session locks
    [[noreturn]] void failBound();  // the bounded call stopped: which bound, or the interrupt
    static int sqliteProgress(void* self);

    // The QtSql connection (by its unique name); for SQLite its raw handle as well.
    DatabaseUrl url_;
    Access access_;
    ColumnList denied_;  // kept here: the SQLite authorizer reads it for the handle's lifetime
    QString name_;
    QSqlDatabase db_;
    sqlite3* sqlite_ = nullptr;
    bool inTransaction_ = false;
    bool lost_ = false;        // dropped during a change or a transaction: reopened by the next call
    int sqliteErrorCode_ = 0;  // extended code of the last SQLite failure
    QString pgSqlState_;       // SQLSTATE of the last PostgreSQL failure
    static constexpr int kStatementCache = 64;
    QHash<QString, sqlite3_stmt*> statements_;  // SQLite: reset, unbound, ready to run again
    // PostgreSQL: prepared on the server, finished, ready to be bound again
    QHash<QString, std::shared_ptr<QSqlQuery>> pgStatements_;
    std::vector<std::shared_ptr<QSqlQuery>>
        failedQueries_;                   // PostgreSQL: freed once the transaction is usable
    const ReadLimits* limits_ = nullptr;  // the bounds of the reading call under way
    struct InterruptTarget;               // what interrupter() reaches from other threads
    std::shared_ptr<InterruptTarget> target_;
    qint64 deadline_ = 0;         // QDeadlineTimer-style monotonic ms of the bounded call; 0: none
    qint64 residentAtStart_ = 0;  // SQLite: the process's resident bytes when the bounded call began
    mutable unsigned progressCalls_ = 0;
    mutable bool grewTooMuch_ = false;
};

// Runs a block in one transaction: rolled back unless commit() was reached.
class Transaction {
  public:
    explicit Transaction(Connection& c) : c_(c) { c_.begin(); }
    ~Transaction() {
        if (!done_) c_.rollback();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit() {
        c_.commit();
        done_ = true;
    }

  private:
    Connection& c_;
    bool done_ = false;
};

}  // namespace veltra::db

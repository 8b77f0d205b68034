// A database connection for the server's set-up work (schema creation, demo data), opened from
// the server's URL forms: "sqlite:/path/file.db" and "postgresql://user@host:port/dbname".
// A thin layer over QtSql that raises veltra::Error with the database's message; it stays private
// to init until the request threads' db:: layer takes over this job.
// One Connection belongs to the thread that opened it; it is not to be shared between threads.
#pragma once

#include "platform/db/database_url.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

namespace veltra::schema {

// The URL forms are the database layer's.
using Engine = db::Engine;
using DatabaseUrl = db::DatabaseUrl;

class Connection {
  public:
    explicit Connection(const DatabaseUrl& url);  // opens; raises on failure
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Engine engine() const { return url_.engine; }
    const DatabaseUrl& url() const { return url_; }
    QSqlDatabase& database() { return db_; }

    void exec(const QString& sql);                               // one statement, no values
    QSqlQuery prepare(const QString& sql);                       // raises when it does not prepare
    static void exec(QSqlQuery& query, const QString& context);  // runs a prepared statement
    QVariant scalar(const QString& sql, const QVariantList& values = {});
    bool tableExists(const QString& table);

    void begin();
    void commit();
    void rollback() noexcept;

  private:
    DatabaseUrl url_;
    QString name_;  // the QtSql connection name, unique per instance
    QSqlDatabase db_;
};

// Runs a block in one transaction: commits at the end of the scope unless an exception left it.
class Transaction {
  public:
    explicit Transaction(Connection& c) : c_(c) { c_.begin(); }
    ~Transaction() {
        if (!done_) c_.rollback();
    }
    void commit() {
        c_.commit();
        done_ = true;
    }

  private:
    Connection& c_;
    bool done_ = false;
};

}  // namespace veltra::schema

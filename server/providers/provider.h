// A data provider of the application server, reached by name from client datasets.
// getRecords runs the provider's statement, or the client's command text when the provider has
// none, on the session's database through a read-only connection (one statement, reading only,
// within the call's row and time limits: a call that reaches one fails with a text naming it)
// and answers the packet. applyUpdates resolves a delta into INSERT, UPDATE and DELETE on the
// provider's main table with bound values, each row on its own, and answers the rows that failed
// so that the client can reconcile them.
// A provider is configured before the server starts and then only read: calls from many request
// threads at once are safe (each works on its own thread's connections).
#pragma once

#include "platform/data/provider_interface.h"
#include "platform/db/connection.h"

#include <QHash>
#include <QStringList>
#include <functional>

namespace veltra::server {

struct ProviderCall {
    QString databaseUrl;
    QString user;  // for audit hooks; may be empty
    db::ColumnList deniedColumns;
    // Where clients' statements run when the database has a reader of its own (PostgreSQL's
    // role without rights on credentials); empty: databaseUrl, read-only.
    QString readerUrl;
    // The bounds of a reading call: rows and time (see db::ReadLimits).
    db::ReadLimits limits;
    // What the session may write: its user's companies, and the user type ("C", "D", "A") and
    // permission letters (modify, insert, delete first) of the company it works in. A call
    // without a user is the server's own and is not checked.
    QList<int> companies;
    QString userType;
    QString permissions;
    int maxChangedRows = 10000;  // rows one applying call may change

    bool mayWrite(data::RowStatus kind) const;
};

// A row about to be written as the database will hold it: the stored values it replaces
// (Modified, Deleted) and the values it will have (Inserted, Modified), by column name.
struct WriteRow {
    data::RowStatus kind = data::RowStatus::Inserted;
    QHash<QString, Variant> original;  // upper-case column names
    QHash<QString, Variant> current;
    QStringList changed;  // columns a modification sets
};

// One row of a delta about to be written: the hook may add or change values (audit columns).
struct RowChange {
    data::RowStatus kind = data::RowStatus::Inserted;  // Inserted, Modified or Deleted
    QList<QPair<QString, Variant>> values;             // the columns written (not for Deleted)
};

class Provider {
  public:
    explicit Provider(const QString& name) : name_(name) {}

    const QString& name() const { return name_; }
    Provider& setStatement(const QString& sql);  // empty: the client's command text runs
    Provider& setMainTable(const QString& table, const QStringList& keyFields = {});
    Provider& setBeforeWrite(std::function<void(const ProviderCall&, RowChange&)> hook);
    // Raises veltra::Error (the row's failure) for a row the session may not write.
    Provider& setWriteCheck(std::function<void(db::Connection&, const ProviderCall&, const WriteRow&)> check);
    const QString& statement() const { return statement_; }
    const QString& mainTable() const { return mainTable_; }

    // Raise veltra::Error with the database's or the provider's text.
    data::Packet getRecords(const ProviderCall& call, const QString& commandText,
                            const db::Params& params) const;
    data::ApplyResult applyUpdates(const ProviderCall& call, const data::Packet& delta, int maxErrors) const;

  private:
    void applyRow(db::Connection& c, const ProviderCall& call, const data::Packet& delta, int row,
                  const QStringList& columns) const;

    QString name_, statement_, mainTable_;
    QStringList keyFields_;  // empty: every original value that is not Null identifies the row
    std::function<void(const ProviderCall&, RowChange&)> beforeWrite_;
    std::function<void(db::Connection&, const ProviderCall&, const WriteRow&)> writeCheck_;
};

}  // namespace veltra::server

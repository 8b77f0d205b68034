// What an SQLite connection gets so that statements behave as on the other databases:
// Unicode-aware upper() and lower(), chr(code), case-sensitive LIKE, a busy timeout for the many
// request threads writing one file; and, for connections that run clients' statements, an
// authorizer that allows reading only (no pragmas, no attaching other files) and refuses the
// columns given as secret, the statistics and the company tables but through their scope tables.
// Call on the thread that owns the handle, right after opening.
#pragma once

#include <QList>
#include <QPair>
#include <QString>

struct sqlite3;

namespace veltra::db {

// (table, column) pairs, compared without regard to case.
using ColumnList = QList<QPair<QString, QString>>;

void registerSqliteFunctions(sqlite3* handle);
// The scope tables that shadow the company tables (see company_scope.h); before the authorizer.
void installCompanyViews(sqlite3* handle);
// The list is not copied: it must outlive the handle (the connection object keeps it).
void installReadOnlyAuthorizer(sqlite3* handle, const ColumnList* deniedColumns);

}  // namespace veltra::db

// Keeps clients' statements away from the server's own data: the SV_* tables (credentials,
// permissions, sessions, runs, settings files) and the protected mailbox passwords
// (GN_USUAR.PAS_MBOX); and away from the rows of companies their session may not enter (row
// policies on PostgreSQL, see company_scope.h). On SQLite they become the denied columns of the read-only
// authorizer; on PostgreSQL the server gives the readers' role ("veltra_lector_tablas") SELECT on every
// other table and on GN_USUAR's other columns only, and clients' statements connect as one of its
// members: the reader role, or the role of their session's companies. Runs on the calling thread at
// start-up, before the server listens, and once for each new set of companies.
#pragma once

#include "server/app/reader_bounds.h"

#include "platform/db/sqlite_functions.h"

#include <QString>

namespace veltra::server {

class ReaderAccess {
  public:
    static inline const QString kDefaultRole = QStringLiteral("veltra_lector");

    // Every (table, column) of the server's tables, plus (table, "") for statements that name no
    // column, and GN_USUAR.PAS_MBOX; read from an SQLite database's own catalogue.
    static db::ColumnList sqliteDeniedColumns(const QString& url);
    // The tables but the server's own that have a company column (COD_EMPR), upper case.
    static QStringList companyTables(const QString& url);
    // Creates or refreshes the reader roles' rights on a PostgreSQL database and answers the URL
    // clients' statements use (the role, with the password given, if any); read-only connections
    // to it then log in as the role of their thread's companies. Raises veltra::Error when the
    // server's user may not do so.
    static QString preparePostgresReader(const QString& url, const QString& role, const QString& password);
    // The login role of the readers of those companies (the same name on every server).
    static QString scopeRole(const QString& role, QList<int> companies);
    // Creates or refreshes, on the database at url, the login role of the readers of those
    // companies and answers the URL its statements use.
    static QString preparePostgresScope(const QString& url, const QString& readerUrl,
                                        const QList<int>& companies);
    // Read-only connections to readerUrl log in as the role of the calling thread's companies,
    // made on first use on the database at url.
    static void registerScopes(const QString& url, const QString& readerUrl);
    static QString scopedUrl(const QString& readerUrl, const QList<int>& companies);
    // What every reader login role (the plain one and each scope's) may use for one statement;
    // set before the roles are prepared. A role's settings are its own, not its members'.
    static void setBounds(const ReaderBounds& bounds);
};

}  // namespace veltra::server

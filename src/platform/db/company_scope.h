// Which companies' rows clients' statements may see: the session's, and with none, none. The
// server names, once at start-up, the tables that carry a company column (COD_EMPR), and sets, for
// each call it serves, the companies of the session on the calling thread. The rule holds by what
// a statement cannot reach, not by a list of forms it may not take:
// - SQLite: a read-only connection gets, in its temporary schema, a virtual table under each company
//   table's name that reads main's table with the thread's companies as its condition. The
//   authorizer refuses every read of a company table of main but those the virtual tables'
//   own statements make: it tells them apart by a mark only this code sets while it prepares them,
//   never by the view argument, which carries any name a statement gives (a view, or a common table
//   expression named like ours). So `main.X` named anywhere (a CTE, a subquery, a join) is
//   refused; `X` and `temp.X` are the scope tables. The statistics tables (sqlite_stat*,
//   dbstat, sqlite_dbpage) are refused too, and so are pragmas, attaching and every change.
// - PostgreSQL: the read-only connections log in as a role of their companies (one per set of
//   companies, scopedReaderUrl()), whose only rights are those of a common NOLOGIN role. The row
//   policy of each company table admits the rows whose company is listed for the session's login
//   role in a table only the server writes. A statement cannot change its login role: SET ROLE
//   and set_config('role') change the current user only (and to no role of other companies, which
//   it is not a member of), session_authorization is a superuser's. Every statement runs in a
//   read-only transaction. The scope roles also split pg_stat_activity, which shows a session's
//   statement text to its own role only; a superuser server also closes the statistics views and
//   functions to everyone but pg_read_all_stats.
// companyTables are set before any read-only connection opens and then only read; the
// companies are the calling thread's own.
#pragma once

#include <QList>
#include <QStringList>
#include <functional>
#include <optional>

namespace veltra::db {

void setCompanyTables(const QStringList& tables);
const QStringList& companyTables();

// The calling thread's companies; none: no company row.
void setThreadCompanies(std::optional<QList<int>> companies);
const std::optional<QList<int>>& threadCompanies();
// The setting's text ("1,3"); empty when none.
QString threadCompaniesText();

// Where the read-only connections of a database go for a set of companies (PostgreSQL: the login
// role of that scope); answers the URL itself for a database it does not know.
using ReaderScopes = std::function<QString(const QString& url, const QList<int>& companies)>;
void setReaderScopes(ReaderScopes scopes);
// The URL a read-only connection of the calling thread's companies opens.
QString scopedReaderUrl(const QString& url);

// Sets a thread's companies for a block and clears them after it.
class CompanyScope {
  public:
    explicit CompanyScope(std::optional<QList<int>> companies) { setThreadCompanies(std::move(companies)); }
    ~CompanyScope() { setThreadCompanies(std::nullopt); }
    CompanyScope(const CompanyScope&) = delete;
    CompanyScope& operator=(const CompanyScope&) = delete;
};

}  // namespace veltra::db

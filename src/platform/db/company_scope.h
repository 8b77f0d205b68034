// Which companies' rows clients' statements may see. The server names, once at start-up, the
// tables that carry a company column (COD_EMPR), and sets, for each call it serves, the companies
// of the session on the calling thread. Read-only connections then show only those rows:
// PostgreSQL through row-level security policies keyed by the per-transaction setting
// "veltra.empresas" (set at the start of each read-only call), SQLite through temporary views of
// the same names that shadow those tables, the authorizer refusing the base tables themselves.
// Without companies set, no company row is visible.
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

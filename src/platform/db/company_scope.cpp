#include "platform/db/company_scope.h"

#include <mutex>
#include <shared_mutex>

namespace veltra::db {

namespace {

QStringList& tables() {
    static QStringList t;
    return t;
}

thread_local std::optional<QList<int>> t_companies;

struct Scopes {
    std::shared_mutex mutex;
    ReaderScopes resolve;
};

Scopes& scopes() {
    static Scopes* s = new Scopes;  // read by threads that end after main()
    return *s;
}

}  // namespace

void setCompanyTables(const QStringList& list) {
    tables() = list;
}

const QStringList& companyTables() {
    return tables();
}

void setThreadCompanies(std::optional<QList<int>> companies) {
    t_companies = std::move(companies);
}

const std::optional<QList<int>>& threadCompanies() {
    return t_companies;
}

void setReaderScopes(ReaderScopes resolve) {
    Scopes& s = scopes();
    std::unique_lock lock(s.mutex);
    s.resolve = std::move(resolve);
}

QString scopedReaderUrl(const QString& url) {
    ReaderScopes resolve;
    {
        Scopes& s = scopes();
        std::shared_lock lock(s.mutex);
        resolve = s.resolve;
    }
    if (!resolve) return url;
    return resolve(url, t_companies.value_or(QList<int>{}));
}

QString threadCompaniesText() {
    if (!t_companies) return QString();
    QStringList parts;
    for (int c : *t_companies) parts << QString::number(c);
    return parts.join(QLatin1Char(','));
}

}  // namespace veltra::db

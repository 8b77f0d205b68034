#include "platform/db/company_scope.h"

namespace veltra::db {

namespace {

QStringList& tables() {
    static QStringList t;
    return t;
}

thread_local std::optional<QList<int>> t_companies;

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

QString threadCompaniesText() {
    if (!t_companies) return QString();
    QStringList parts;
    for (int c : *t_companies) parts << QString::number(c);
    return parts.join(QLatin1Char(','));
}

}  // namespace veltra::db

/*
 * Reads a user's company rights from SV_USEMP, matching the user code without regard to case or
 * trailing blanks. The full list also needs the company's row in GN_EMPRE, and find searches that
 * list; codes reads SV_USEMP alone, so it can return a company that the other two leave out.
 */
#include "server/session/company_access.h"

namespace veltra::server {

QList<CompanyAccess> CompanyAccessList::of(db::Connection& c, const QString& user) {
    // The columns are read by position below, so the SELECT list and the indexes r[0] to r[3] must
    // change together.
    const data::Packet p = c.select(
        QStringLiteral(
            "SELECT U.COD_EMPR, E.NOM_EMPR, U.TIP_USUA, U.TXT_PERM FROM SV_USEMP U, GN_EMPRE E "
            "WHERE E.COD_EMPR = U.COD_EMPR AND UPPER(RTRIM(U.COD_USUA)) = :USUA ORDER BY U.COD_EMPR"),
        {{QStringLiteral("USUA"), data::FieldType::String, user.trimmed().toUpper()}});
    QList<CompanyAccess> out;
    for (const VariantArray& r : p.rows) {
        CompanyAccess a;
        a.company = r[0].toInt();
        a.name = r[1].isEmptyOrNull() ? QString() : r[1].toString().trimmed();
        a.userType = r[2].toString().trimmed();
        a.permissions = r[3].toString().trimmed();
        out << a;
    }
    return out;
}

QList<int> CompanyAccessList::codes(db::Connection& c, const QString& user) {
    const data::Packet p =
        c.select(QStringLiteral("SELECT COD_EMPR FROM SV_USEMP WHERE UPPER(RTRIM(COD_USUA)) = :USUA"),
                 {{QStringLiteral("USUA"), data::FieldType::String, user.trimmed().toUpper()}});
    QList<int> out;
    for (const VariantArray& r : p.rows) out << r[0].toInt();
    return out;
}

std::optional<CompanyAccess> CompanyAccessList::find(db::Connection& c, const QString& user, int company) {
    for (const CompanyAccess& a : of(c, user))
        if (a.company == company) return a;
    // The user has no such company, or it has no row in GN_EMPRE.
    return std::nullopt;
}

}  // namespace veltra::server

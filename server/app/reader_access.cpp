/*
 * Works out what clients' statements may read, in a different way for each engine. For SQLite it
 * lists the columns to deny; for PostgreSQL it creates or updates a role in one transaction,
 * clears its table rights, grants SELECT table by table and adds row policies to the tables
 * companyTables() finds. Both ways leave out the server's tables by the same prefix test. A table
 * created later gets its grant at the next run.
 */
#include "server/app/reader_access.h"

#include "platform/db/connection.h"
#include "platform/error.h"

#include <QRegularExpression>

namespace veltra::server {

namespace {

// Compared in upper case because PostgreSQL folds unquoted names to lower case: sv_x and SV_X both
// count, SVX does not.
bool serverTable(const QString& table) {
    return table.toUpper().startsWith(QLatin1String("SV_"));
}

// Doubling the inner quotes keeps the name a single identifier: a"b becomes "a""b".
QString quoted(const QString& identifier) {
    return QLatin1Char('"') + QString(identifier).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

}  // namespace

db::ColumnList ReaderAccess::sqliteDeniedColumns(const QString& url) {
    db::Connection c(db::DatabaseUrl::parse(url));
    db::ColumnList out;
    const data::Packet tables =
        c.select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
    for (const VariantArray& t : tables.rows) {
        const QString table = t[0].toString();
        if (!serverTable(table)) continue;
        out << qMakePair(table, QString());
        // A table with columns A and B ends up with three pairs: the bare one above, then one for
        // A and one for B.
        const data::Packet cols = c.select(QStringLiteral("SELECT name FROM pragma_table_info(:T)"),
                                           {{QStringLiteral("T"), data::FieldType::String, table}});
        for (const VariantArray& col : cols.rows) out << qMakePair(table, col[0].toString());
    }
    // Added without checking that the table exists in this database.
    out << qMakePair(QStringLiteral("GN_USUAR"), QStringLiteral("PAS_MBOX"));
    return out;
}

QStringList ReaderAccess::companyTables(const QString& url) {
    db::Connection c(db::DatabaseUrl::parse(url));
    const QString sql =
        c.engine() == db::Engine::SQLite
            ? QStringLiteral(
                  "SELECT m.name FROM sqlite_master m, pragma_table_info(m.name) p "
                  "WHERE m.type = 'table' AND UPPER(p.name) = 'COD_EMPR' ORDER BY m.name")
            : QStringLiteral(
                  "SELECT table_name FROM information_schema.columns WHERE table_schema = 'public' "
                  "AND UPPER(column_name) = 'COD_EMPR' ORDER BY table_name");
    QStringList out;
    for (const VariantArray& r : c.select(sql).rows)
        if (!serverTable(r[0].toString())) out << r[0].toString().toUpper();
    return out;
}

QString ReaderAccess::preparePostgresReader(const QString& url, const QString& role,
                                            const QString& password) {
    // One leading character and up to 62 more make 63, PostgreSQL's usual limit for a name.
    static const QRegularExpression valid(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
    if (!valid.match(role).hasMatch())
        throw Error(QStringLiteral("El nombre del rol lector \"%1\" no es válido").arg(role));
    db::DatabaseUrl target = db::DatabaseUrl::parse(url);
    db::Connection c(target);
    const QString r = quoted(role);
    {
        db::Transaction t(c);
        // Several servers may start together: one at a time changes the role.
        c.select(QStringLiteral("SELECT pg_advisory_xact_lock(4712)"));
        // CREATE ROLE has no IF NOT EXISTS, so the role is looked up first. The lock above lasts
        // until the transaction ends, which keeps another start-up on this database from creating
        // it in between.
        if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_roles WHERE rolname = :R"),
                     {{QStringLiteral("R"), data::FieldType::String, role}})
                .toInt() == 0)
            c.execute(
                QStringLiteral("CREATE ROLE %1 LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOINHERIT").arg(r));
        // ALTER ROLE takes no bound parameters, hence the quoted literal. An empty password leaves
        // an existing role's password as it was.
        if (!password.isEmpty()) {
            // The password text is bound by the database's own quoting.
            const QString literal = c.scalar(QStringLiteral("SELECT quote_literal(CAST(:P AS TEXT))"),
                                             {{QStringLiteral("P"), data::FieldType::String, password}})
                                        .toString();
            // One arg() call fills both places at once, so a "%2" inside the password is not
            // expanded.
            c.execute(QStringLiteral("ALTER ROLE %1 PASSWORD %2").arg(r, literal));
        }
        c.execute(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(quoted(target.database), r));
        c.execute(QStringLiteral("GRANT USAGE ON SCHEMA public TO %1").arg(r));
        // Has to come before the grants below, which it would otherwise undo. It also takes back
        // column grants from an earlier run.
        c.execute(QStringLiteral("REVOKE ALL ON ALL TABLES IN SCHEMA public FROM %1").arg(r));
        const data::Packet tables = c.select(
            QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname = 'public' ORDER BY tablename"));
        for (const VariantArray& row : tables.rows) {
            const QString table = row[0].toString();
            if (serverTable(table)) continue;
            if (table.compare(QLatin1String("gn_usuar"), Qt::CaseInsensitive) == 0) {
                // A table-wide SELECT would cover the protected column too, and revoking that one
                // column afterwards would not narrow it, so the allowed columns are granted by
                // name.
                const data::Packet cols = c.select(
                    QStringLiteral(
                        "SELECT column_name FROM information_schema.columns WHERE table_schema = 'public' "
                        "AND table_name = :T AND UPPER(column_name) <> 'PAS_MBOX' ORDER BY ordinal_position"),
                    {{QStringLiteral("T"), data::FieldType::String, table}});
                QStringList names;
                for (const VariantArray& col : cols.rows) names << quoted(col[0].toString());
                c.execute(QStringLiteral("GRANT SELECT (%1) ON %2 TO %3")
                              .arg(names.join(QStringLiteral(", ")), quoted(table), r));
                continue;
            }
            c.execute(QStringLiteral("GRANT SELECT ON %1 TO %2").arg(quoted(table), r));
        }
        // The reader sees the rows of the companies its call's session may enter, and no others.
        for (const QString& table : companyTables(url)) {
            // companyTables() answers in upper case, while a quoted name must match the stored
            // lower-case one exactly.
            const QString t = quoted(table.toLower());
            c.execute(QStringLiteral("ALTER TABLE %1 ENABLE ROW LEVEL SECURITY").arg(t));
            c.execute(QStringLiteral("DROP POLICY IF EXISTS veltra_empresas ON %1").arg(t));
            // With the setting at "1,3" this policy passes rows whose cod_empr is 1 or 3. If it
            // was never set, current_setting gives null and the policy passes no row.
            c.execute(
                QStringLiteral("CREATE POLICY veltra_empresas ON %1 FOR SELECT TO %2 USING (cod_empr = ANY "
                               "(string_to_array(current_setting('veltra.empresas', true), ',')::int[]))")
                    .arg(t, r));
        }
        t.commit();
    }
    db::DatabaseUrl reader = target;
    reader.user = role;
    reader.password = password;
    return reader.toString();
}

}  // namespace veltra::server

/*
 * Shuts clients' SQL out of the server's tables and other companies' rows: on SQLite through a
 * list of denied columns, on PostgreSQL through roles, grants and row policies.
 * preparePostgresReader builds a tables role that holds the rights, a plain login role that is its
 * member, and the policies, then registers the resulting URL. After that scopedUrl turns the URL
 * and a set of companies into the URL of a scope's own login role, calling preparePostgresScope
 * when its cache has no entry. The table veltra_alcance links the two: a scope writes its
 * companies there and the policies read them by session user.
 */
#include "server/app/reader_access.h"

#include "platform/db/company_scope.h"
#include "platform/db/connection.h"
#include "platform/error.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <mutex>

namespace veltra::server {

namespace {

// Upper-casing first makes the test work for SQLite's names as written and for PostgreSQL's, which
// are usually folded to lower case.
bool serverTable(const QString& table) {
    return table.toUpper().startsWith(QLatin1String("SV_"));
}

// Works on a copy because replace() edits in place. An inner quote is doubled, so a"b becomes
// "a""b" and cannot end the identifier early.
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
        const data::Packet cols = c.select(QStringLiteral("SELECT name FROM pragma_table_info(:T)"),
                                           {{QStringLiteral("T"), data::FieldType::String, table}});
        for (const VariantArray& col : cols.rows) out << qMakePair(table, col[0].toString());
    }
    // Added without asking the catalogue, so the pair is in the list even for a database that
    // lacks the table.
    out << qMakePair(QStringLiteral("GN_USUAR"), QStringLiteral("PAS_MBOX"));
    return out;
}

// Opens its own connection, so a caller in the middle of a transaction gets the committed
// catalogue, not its own pending changes. Names come back in upper case on both engines;
// preparePostgresReader lower-cases them again before quoting.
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

namespace {

// Allows 1 to 63 characters, 63 being the longest name PostgreSQL keeps. Compiled once, on first
// use.
const QRegularExpression& validRole() {
    static const QRegularExpression valid(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
    return valid;
}

// The role that holds the readers' rights on the tables; nobody logs in as it.
QString tablesRole(const QString& role) {
    // "_tablas" has 7 characters, so cutting the role to 56 keeps the whole within 63.
    // veltra_lector gives veltra_lector_tablas.
    return role.left(56) + QStringLiteral("_tablas");
}

// The password text, bound by the database's own quoting.
QString passwordLiteral(db::Connection& c, const QString& password) {
    // ALTER ROLE takes no bound parameters, so the password is sent as one to a SELECT and the
    // answer is pasted into the statement: a'b comes back as 'a''b', outer quotes included.
    return c
        .scalar(QStringLiteral("SELECT quote_literal(CAST(:P AS TEXT))"),
                {{QStringLiteral("P"), data::FieldType::String, password}})
        .toString();
}

// Roles belong to the whole PostgreSQL cluster, so this also finds one made while preparing
// another database.
bool roleExists(db::Connection& c, const QString& role) {
    return c.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_roles WHERE rolname = :R"),
                    {{QStringLiteral("R"), data::FieldType::String, role}})
               .toInt() > 0;
}

// Guards bounds, which setBounds writes and prepareLogin reads on whichever thread needs a new
// scope.
std::mutex boundsMutex;
ReaderBounds bounds;

// A login role of the readers: no rights of its own but those of the tables' role.
void prepareLogin(db::Connection& c, const QString& role, const QString& tables, const QString& password,
                  const QString& database) {
    const QString r = quoted(role);
    // Both branches spell out the same attributes, so a role that already existed with wider ones
    // is brought back to these.
    if (!roleExists(c, role))
        c.execute(QStringLiteral("CREATE ROLE %1 LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE INHERIT").arg(r));
    else
        c.execute(QStringLiteral("ALTER ROLE %1 LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE INHERIT").arg(r));
    // An empty password leaves the role's present one untouched; a role just created then has
    // none.
    if (!password.isEmpty())
        c.execute(QStringLiteral("ALTER ROLE %1 PASSWORD %2").arg(r, passwordLiteral(c, password)));
    c.execute(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(quoted(database), r));
    // With INHERIT, membership gives the login role the tables role's SELECT rights without a SET
    // ROLE, and policies written for the tables role apply to it too.
    c.execute(QStringLiteral("GRANT %1 TO %2").arg(quoted(tables), r));
    // Copied under the lock so that the lock is not held during the statements below. The settings
    // take effect at a role's next login; sessions already open keep what they have.
    ReaderBounds b;
    {
        std::lock_guard lock(boundsMutex);
        b = bounds;
    }
    // A role's settings are its own, not its members': each login role gets them.
    c.execute(QStringLiteral("ALTER ROLE %1 IN DATABASE %2 SET work_mem = '%3MB'")
                  .arg(r, quoted(database))
                  .arg(b.workMemMb));
    // only a superuser may set temp_file_limit, and a failed statement would end the transaction
    if (c.scalar(QStringLiteral("SELECT rolsuper FROM pg_roles WHERE rolname = current_user")).toBool())
        c.execute(QStringLiteral("ALTER ROLE %1 IN DATABASE %2 SET temp_file_limit = '%3MB'")
                      .arg(r, quoted(database))
                      .arg(b.tempFileMb));
}

// The statistics views and functions tell other sessions' statements and how many rows a table
// holds, whatever the company: in this database only monitoring roles keep them. Only a superuser
// may change the rights of the system's own objects; others keep PostgreSQL's rule, a session's
// statement texts shown to its own role (one per company scope) only.
void closeStatistics(db::Connection& c) {
    if (!c.scalar(QStringLiteral("SELECT rolsuper FROM pg_roles WHERE rolname = current_user")).toBool())
        return;
    // Grantee 0 is PUBLIC, so a view already closed is not listed and a later start repeats
    // nothing. A view without an access list has no PUBLIC grant and is left out as well. The
    // regclass cast yields a name already quoted and qualified where needed, and the escaped
    // underscores match a real underscore instead of any character.
    const data::Packet views = c.select(QStringLiteral(
        "SELECT CAST(CAST(c.oid AS regclass) AS TEXT) FROM pg_class c JOIN pg_namespace n ON n.oid = "
        "c.relnamespace WHERE c.relkind = 'v' AND ((n.nspname = 'pg_catalog' AND (c.relname LIKE "
        "'pg\\_stat%' OR c.relname LIKE 'pg\\_statio%')) OR c.relname LIKE 'pg\\_stat\\_statements%') AND "
        "EXISTS (SELECT 1 FROM aclexplode(c.relacl) a WHERE a.grantee = 0) ORDER BY 1"));
    for (const VariantArray& v : views.rows) {
        c.execute(QStringLiteral("REVOKE ALL ON %1 FROM PUBLIC").arg(v[0].toString()));
        // Roles that read the view through PUBLIC lose it with the REVOKE; this gives it back to
        // members of pg_read_all_stats.
        c.execute(QStringLiteral("GRANT SELECT ON %1 TO pg_read_all_stats").arg(v[0].toString()));
    }
    // The functions can be called without the views, so they are closed too. Unlike a view, a
    // function with no access list is executable by PUBLIC, hence the IS NULL test. The
    // regprocedure cast includes the argument types, which tells overloads apart.
    const data::Packet functions = c.select(QStringLiteral(
        "SELECT CAST(CAST(p.oid AS regprocedure) AS TEXT) FROM pg_proc p WHERE (p.proname LIKE "
        "'pg\\_stat\\_get\\_%' OR p.proname LIKE 'pg\\_stat\\_statements%') AND (p.proacl IS NULL OR "
        "EXISTS (SELECT 1 FROM aclexplode(p.proacl) a WHERE a.grantee = 0)) ORDER BY 1"));
    for (const VariantArray& f : functions.rows) {
        c.execute(QStringLiteral("REVOKE EXECUTE ON FUNCTION %1 FROM PUBLIC").arg(f[0].toString()));
        c.execute(QStringLiteral("GRANT EXECUTE ON FUNCTION %1 TO pg_read_all_stats").arg(f[0].toString()));
    }
}

}  // namespace

// Sorting and removing duplicates makes the name depend on the set alone: veltra_lector with {3,
// 1, 3} or {1, 3} gives veltra_lector_e1_3. A minus sign becomes "m" to stay within validRole's
// characters.
QString ReaderAccess::scopeRole(const QString& role, QList<int> companies) {
    std::sort(companies.begin(), companies.end());
    companies.erase(std::unique(companies.begin(), companies.end()), companies.end());
    QStringList codes;
    for (int c : companies) codes << QString::number(c).replace(QLatin1Char('-'), QLatin1Char('m'));
    const QString plain = role + QStringLiteral("_e") + codes.join(QLatin1Char('_'));
    // PostgreSQL would cut a longer name, and two sets could then share one role. With
    // veltra_lector, twelve three-digit codes make 62 characters and fit; thirteen make 66 and
    // take the hashed form.
    if (plain.size() <= 63) return plain;
    const QByteArray digest =
        QCryptographicHash::hash(codes.join(QLatin1Char(',')).toUtf8(), QCryptographicHash::Sha256).toHex();
    // 44 characters of the role, 2 for "_h" and 17 hexadecimal digits make exactly 63.
    return role.left(63 - 19) + QStringLiteral("_h") + QString::fromLatin1(digest.left(17));
}

QString ReaderAccess::preparePostgresReader(const QString& url, const QString& role,
                                            const QString& password) {
    // The name ends up inside SQL text and is the stem of the scope names, so it is checked before
    // a connection is opened.
    if (!validRole().match(role).hasMatch())
        throw Error(QStringLiteral("El nombre del rol lector \"%1\" no es válido").arg(role));
    db::DatabaseUrl target = db::DatabaseUrl::parse(url);
    db::Connection c(target);
    const QString r = quoted(role);
    const QString tables = tablesRole(role);
    const QString g = quoted(tables);
    {
        // One transaction covers all the changes, so other sessions never see the moment between
        // the REVOKE and the new grants.
        db::Transaction t(c);
        // Several servers may start together: one at a time changes the roles.
        c.select(QStringLiteral("SELECT pg_advisory_xact_lock(4712)"));
        if (!roleExists(c, tables))
            c.execute(QStringLiteral("CREATE ROLE %1 NOLOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE").arg(g));
        // The companies of each scope's login role; written by the server only.
        c.execute(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS veltra_alcance (rol_lect VARCHAR(63) NOT NULL, emp_lect INTEGER NOT "
            "NULL, PRIMARY KEY (rol_lect, emp_lect))"));
        c.execute(QStringLiteral("GRANT USAGE ON SCHEMA public TO %1").arg(g));
        // Clears what an earlier run or a hand-made grant left, column grants included, before
        // granting afresh. On a first start the login role does not exist until prepareLogin, and
        // a REVOKE from it would fail.
        for (const QString& who : {r, g}) {
            if (who == r && !roleExists(c, role)) continue;
            c.execute(QStringLiteral("REVOKE ALL ON ALL TABLES IN SCHEMA public FROM %1").arg(who));
        }
        // pg_tables holds no views, so those get no grant here. A table created later stays
        // unreadable until this runs again.
        const data::Packet list = c.select(
            QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname = 'public' ORDER BY tablename"));
        for (const VariantArray& row : list.rows) {
            const QString table = row[0].toString();
            if (serverTable(table)) continue;
            // SELECT on the table would cover every column, and revoking one column afterwards
            // would not take it out, so the allowed columns are granted by name. A reader's SELECT
            // * on this table therefore fails.
            if (table.compare(QLatin1String("gn_usuar"), Qt::CaseInsensitive) == 0) {
                const data::Packet cols = c.select(
                    QStringLiteral(
                        "SELECT column_name FROM information_schema.columns WHERE table_schema = 'public' "
                        "AND table_name = :T AND UPPER(column_name) <> 'PAS_MBOX' ORDER BY ordinal_position"),
                    {{QStringLiteral("T"), data::FieldType::String, table}});
                QStringList names;
                for (const VariantArray& col : cols.rows) names << quoted(col[0].toString());
                c.execute(QStringLiteral("GRANT SELECT (%1) ON %2 TO %3")
                              .arg(names.join(QStringLiteral(", ")), quoted(table), g));
                continue;
            }
            // veltra_alcance gets its grant here as well, and must: the policies' subquery runs
            // with the reader's own rights.
            c.execute(QStringLiteral("GRANT SELECT ON %1 TO %2").arg(quoted(table), g));
        }
        // A reader sees the rows of the companies of the role it logged in as, and no others:
        // neither a setting nor SET ROLE changes the session's user.
        for (const QString& table : companyTables(url)) {
            const QString q = quoted(table.toLower());
            // From here a role that neither owns the table nor bypasses row security sees no rows
            // unless a policy admits them.
            c.execute(QStringLiteral("ALTER TABLE %1 ENABLE ROW LEVEL SECURITY").arg(q));
            // PostgreSQL has no CREATE OR REPLACE POLICY, so dropping first lets a restart renew
            // the definition.
            c.execute(QStringLiteral("DROP POLICY IF EXISTS veltra_empresas ON %1").arg(q));
            // A session of veltra_lector_e1_3 finds 1 and 3 in veltra_alcance and sees those
            // companies' rows. The plain reader has no entries there, so it sees none.
            c.execute(
                QStringLiteral("CREATE POLICY veltra_empresas ON %1 FOR SELECT TO %2 USING (cod_empr IN "
                               "(SELECT a.emp_lect FROM veltra_alcance a WHERE a.rol_lect = "
                               "CAST(session_user AS VARCHAR)))")
                    .arg(q, g));
        }
        closeStatistics(c);
        // The plain reader, and every scope's role made before.
        prepareLogin(c, role, tables, password, target.database);
        // Scope roles log in with the plain reader's password, so a new password or new bounds
        // must reach them too.
        const data::Packet scopes =
            c.select(QStringLiteral("SELECT DISTINCT rol_lect FROM veltra_alcance ORDER BY rol_lect"));
        for (const VariantArray& row : scopes.rows) {
            // The name is about to enter SQL text, so one that does not fit the pattern is
            // skipped. Names from scopeRole fit when their stem does.
            const QString scope = row[0].toString();
            if (validRole().match(scope).hasMatch())
                prepareLogin(c, scope, tables, password, target.database);
        }
        t.commit();
    }
    db::DatabaseUrl reader = target;
    reader.user = role;
    reader.password = password;
    // This exact string is the key scopedUrl looks up, so connections have to use the URL returned
    // here unaltered.
    registerScopes(url, reader.toString());
    return reader.toString();
}

// Relies on preparePostgresReader having made the tables role and veltra_alcance in that database.
// The password comes from the reader URL, the right to change roles from the server's own.
QString ReaderAccess::preparePostgresScope(const QString& url, const QString& readerUrl,
                                           const QList<int>& companies) {
    const db::DatabaseUrl base = db::DatabaseUrl::parse(readerUrl);
    const QString role = scopeRole(base.user, companies);
    db::DatabaseUrl target = db::DatabaseUrl::parse(url);
    db::Connection c(target);
    {
        db::Transaction t(c);
        // The same lock number as in preparePostgresReader, so a new scope and another server's
        // start-up take turns; it is released when the transaction ends.
        c.select(QStringLiteral("SELECT pg_advisory_xact_lock(4712)"));
        prepareLogin(c, role, tablesRole(base.user), base.password, target.database);
        // Deleting before inserting leaves exactly this set for the role, and the transaction
        // hides the empty state in between.
        c.execute(QStringLiteral("DELETE FROM veltra_alcance WHERE rol_lect = :R"),
                  {{QStringLiteral("R"), data::FieldType::String, role}});
        for (int company : companies)
            c.execute(QStringLiteral("INSERT INTO veltra_alcance (rol_lect, emp_lect) VALUES (:R, :E) "
                                     "ON CONFLICT DO NOTHING"),
                      {{QStringLiteral("R"), data::FieldType::String, role},
                       {QStringLiteral("E"), data::FieldType::Integer, Variant(company)}});
        t.commit();
    }
    db::DatabaseUrl reader = base;
    reader.user = role;
    return reader.toString();
}

namespace {

// The mutex guards both maps. Entries are added or overwritten but not removed while the process
// runs.
struct ScopeRegistry {
    std::mutex mutex;
    std::map<QString, QString> databases;  // reader URL -> the server's own URL of that database
    // Reader URL and sorted, distinct companies -> the URL of that scope's login role.
    std::map<std::pair<QString, QList<int>>, QString> scopes;
};

ScopeRegistry& registry() {
    static ScopeRegistry* r = new ScopeRegistry;  // read by threads that end after main()
    return *r;
}

}  // namespace

void ReaderAccess::setBounds(const ReaderBounds& b) {
    std::lock_guard lock(boundsMutex);
    bounds = b;
}

void ReaderAccess::registerScopes(const QString& url, const QString& readerUrl) {
    ScopeRegistry& r = registry();
    {
        std::lock_guard lock(r.mutex);
        // Stored before the hook is set, so the first connection that goes through scopedUrl finds
        // its entry.
        r.databases[readerUrl] = url;
    }
    db::setReaderScopes(&ReaderAccess::scopedUrl);
}

QString ReaderAccess::scopedUrl(const QString& readerUrl, const QList<int>& companies) {
    // Put in the same order as scopeRole uses, so {3, 1} and {1, 3} share one cache entry.
    QList<int> key = companies;
    std::sort(key.begin(), key.end());
    key.erase(std::unique(key.begin(), key.end()), key.end());
    ScopeRegistry& r = registry();
    QString url;
    {
        std::lock_guard lock(r.mutex);
        const auto db = r.databases.find(readerUrl);
        // no companies: the plain reader, which sees no company's rows
        if (db == r.databases.end() || key.isEmpty()) return readerUrl;
        if (const auto it = r.scopes.find({readerUrl, key}); it != r.scopes.end()) return it->second;
        url = db->second;
    }
    // Runs without the lock, so lookups of other scopes do not wait for the database. Two threads
    // may both prepare the same new set; they arrive at the same role and store the same URL. If
    // it throws, nothing is stored and the next call tries again.
    const QString scoped = preparePostgresScope(url, readerUrl, key);
    std::lock_guard lock(r.mutex);
    r.scopes[{readerUrl, key}] = scoped;
    return scoped;
}

}  // namespace veltra::server

/*
 * Runs ANALYZE on PostgreSQL tables, either those the caller names or those found to hold rows
 * without statistics; on another engine both calls return at once.
 */
#include "server/schema/statistics.h"

#include <QRegularExpression>

namespace veltra::schema {

namespace {

// Table names go into the SQL unquoted, so one that would need quotes, such as "my table", comes
// back empty and the callers pass over it.
QString plain(const QString& table) {
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return name.match(table).hasMatch() ? table : QString();
}

}  // namespace

void Statistics::analyze(db::Connection& c, const QStringList& tables) {
    if (c.engine() != db::Engine::PostgreSQL) return;
    if (tables.isEmpty()) {
        c.execute(QStringLiteral("ANALYZE"));
        return;
    }
    for (const QString& t : tables)
        if (!plain(t).isEmpty()) c.execute(QStringLiteral("ANALYZE %1").arg(t));
}

QStringList Statistics::analyzeUnanalysed(db::Connection& c) {
    if (c.engine() != db::Engine::PostgreSQL) return {};
    // pg_stats shows what the server's own user may read, which is every table of its schema.
    const data::Packet candidates = c.select(
        QStringLiteral("SELECT k.relname FROM pg_class k JOIN pg_namespace n ON n.oid = k.relnamespace "
                       "WHERE n.nspname = current_schema() AND k.relkind = 'r' AND NOT EXISTS (SELECT 1 FROM "
                       "pg_stats s WHERE s.schemaname = n.nspname AND s.tablename = k.relname) ORDER BY "
                       "k.relname"));
    QStringList analysed;
    for (const VariantArray& row : candidates.rows) {
        const QString table = plain(row[0].toString());
        if (table.isEmpty()) continue;
        // LIMIT 1 makes the count 0 or 1 without reading the whole table. Empty tables are passed
        // over: ANALYZE leaves no pg_stats rows for them, so they would turn up again on each
        // call.
        if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM %1 LIMIT 1) x").arg(table))
                .toInt() == 0)
            continue;
        c.execute(QStringLiteral("ANALYZE %1").arg(table));
        // The catalog holds unquoted names in lower case; the answer gives them in upper case,
        // "sv_versi" as "SV_VERSI".
        analysed << table.toUpper();
    }
    return analysed;
}

}  // namespace veltra::schema

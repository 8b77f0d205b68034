// Schema versions and upgrades: the one schema file makes the same tables on both engines; a
// database made by the schema of an earlier version (the files kept in
// tests/server/schema_history) is migrated step by step, keeps every row it had, gains what came
// since and tabulates as a fresh database of the same data does; a step that fails leaves the
// database at the last whole step; `serve` refuses a database of another version.
#include "platform/db/connection.h"
#include "platform/error.h"
#include "server/schema/migrations.h"
#include "server/schema/schema_loader.h"
#include "support/appserver_fixture.h"
#include "support/postgres_server.h"
#include "support/server_process.h"
#include "support/testenv.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

namespace veltra::test {
namespace {

using db::Connection;
using db::DatabaseUrl;
using db::Engine;
using schema::Migrations;
using schema::MigrationStep;
using schema::SchemaLoader;

// The server program of the same build tree as these tests, so the commands tested match the
// schema code linked in here.
QString appserver() {
    return QDir(binaryDir()).filePath(QStringLiteral("server/veltra-appserver"));
}

// A fresh empty database of the engine; empty (with the reason) when it cannot run here.
QString emptyDatabase(Engine engine, const QString& name, QString* reason) {
    // SQLite needs no server: a path in a directory of its own is enough, and the reason stays
    // untouched. PostgreSQL can fail twice, when no server is available and when the database
    // cannot be created, and both give an empty URL with the reason filled in.
    if (engine == Engine::SQLite)
        return QStringLiteral("sqlite:") + QDir(tempDir(name)).filePath(QStringLiteral("db.sqlite"));
    PostgresServer& pg = PostgresServer::instance();
    if (!pg.available()) {
        *reason = pg.reason();
        return QString();
    }
    const QString url = pg.createDatabase(name);
    if (url.isEmpty()) *reason = pg.reason();
    return url;
}

// Reads the whole result into memory, each row as a list in select order, and binds the values to
// the question marks by position. A statement that fails to prepare or to run throws an Error
// whose message is the SQL text, so a broken catalog query is not mistaken for an empty one.
QList<QVariantList> query(Connection& c, const QString& sql, const QVariantList& values = {}) {
    QSqlQuery q(c.database());
    q.setForwardOnly(true);
    if (!q.prepare(sql)) throw Error(sql);
    for (const QVariant& v : values) q.addBindValue(v);
    if (!q.exec()) throw Error(sql);
    QList<QVariantList> rows;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < q.record().count(); ++i) row << q.value(i);
        rows << row;
    }
    return rows;
}

// Brings the type names of both engines to one spelling. PostgreSQL's "character varying(40)"
// becomes VARCHAR(40), as SQLite repeats it from the schema file. The order counts: replacing
// CHARACTER first would turn CHARACTER VARYING into CHAR VARYING, which the longer rule no longer
// matches.
QString canonicalType(QString t) {
    t = t.simplified().toUpper();
    t.replace(QStringLiteral("CHARACTER VARYING"), QStringLiteral("VARCHAR"));
    t.replace(QStringLiteral("CHARACTER"), QStringLiteral("CHAR"));
    t.replace(QStringLiteral("TIMESTAMP WITHOUT TIME ZONE"), QStringLiteral("TIMESTAMP"));
    t.replace(QStringLiteral("BYTEA"), QStringLiteral("BLOB"));
    // Dropping every blank makes "NUMERIC(18, 2)" equal to "NUMERIC(18,2)", but it also glues
    // DOUBLE PRECISION together, so that name is put back afterwards.
    t.remove(QLatin1Char(' ')).replace(QStringLiteral("DOUBLEPRECISION"), QStringLiteral("DOUBLE PRECISION"));
    return t;
}

// PostgreSQL shows defaults with casts and either engine may show parentheses. The casts go first:
// "(0)::numeric" ends in a letter, and only once it is "(0)" can the loop strip it to "0". A
// column without a default gives an empty text.
QString canonicalDefault(QString d) {
    static const QRegularExpression cast(QStringLiteral("::[a-z ]+"));
    d.remove(cast);
    while (d.startsWith(QLatin1Char('(')) && d.endsWith(QLatin1Char(')'))) d = d.mid(1, d.size() - 2);
    return d;
}

// Names are upper-cased before sorting, so both engines give the same list in the same order
// although PostgreSQL stores unquoted names in lower case. The internal tables of SQLite are left
// out.
QStringList tablesOf(Connection& c) {
    QStringList tables;
    const QString sql =
        c.engine() == Engine::SQLite
            ? QStringLiteral(
                  "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'")
            : QStringLiteral(
                  "SELECT table_name FROM information_schema.tables WHERE table_schema = "
                  "current_schema() AND table_type = 'BASE TABLE'");
    for (const QVariantList& r : query(c, sql)) tables << r[0].toString().toUpper();
    std::sort(tables.begin(), tables.end());
    return tables;
}

// column name -> canonical type, in the table's order
QList<QPair<QString, QString>> columnsOf(Connection& c, const QString& table) {
    QList<QPair<QString, QString>> columns;
    // PostgreSQL needs the name in lower case to find it in its catalog. The conditions on attnum
    // and attisdropped leave out system columns and dropped ones, which stay in pg_attribute after
    // an ALTER TABLE. For a table that does not exist the cast to regclass fails, while SQLite
    // just returns no rows.
    const QString sql = c.engine() == Engine::SQLite
                            ? QStringLiteral("SELECT name, type FROM pragma_table_info(?) ORDER BY cid")
                            : QStringLiteral(
                                  "SELECT attname, format_type(atttypid, atttypmod) FROM pg_attribute "
                                  "WHERE attrelid = CAST(LOWER(?) AS regclass) AND attnum > 0 AND NOT "
                                  "attisdropped ORDER BY attnum");
    for (const QVariantList& r : query(c, sql, {table}))
        columns << qMakePair(r[0].toString().toUpper(), canonicalType(r[1].toString()));
    return columns;
}

// What the catalog says of the database, one sorted line per table, column, key and index. Index
// columns are compared as sets: the movement date indexes lead with another column per engine.
QStringList shapeOf(Connection& c) {
    // Both branches must build the same line for the same thing, because the callers compare the
    // lists as plain text. A line has its table's name in it, so it keeps its meaning after the
    // final sort.
    QStringList lines;
    for (const QString& t : tablesOf(c)) {
        lines << QStringLiteral("TABLE ") + t;
        if (c.engine() == Engine::SQLite) {
            QStringList key(8);
            int keyColumns = 0;
            for (const QVariantList& r :
                 query(c,
                       QStringLiteral(
                           "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)"),
                       {t})) {
                // The pk value is 0 for a column outside the key and otherwise its place in the
                // key, counted from 1. SQLite can report a key column as nullable, while
                // PostgreSQL makes every key column NOT NULL, so the line below counts it as NOT
                // NULL in either case.
                const bool pk = r[4].toInt() > 0;
                lines << QStringLiteral("%1.%2 %3 %4 DEFAULT %5")
                             .arg(t, r[0].toString().toUpper(), canonicalType(r[1].toString()),
                                  r[2].toInt() || pk ? QStringLiteral("NOT NULL") : QStringLiteral("NULL"),
                                  canonicalDefault(r[3].toString()));
                if (pk) {
                    key[r[4].toInt() - 1] = r[0].toString().toUpper();
                    ++keyColumns;
                }
            }
            // Written even when the table has no key; the line then ends after KEY, and the
            // PostgreSQL branch adds the same line for such tables.
            lines << QStringLiteral("%1 KEY %2")
                         .arg(t, QStringList(key.mid(0, keyColumns)).join(QLatin1Char(',')));
            for (const QVariantList& ix :
                 query(c, QStringLiteral("SELECT name, \"unique\", origin FROM pragma_index_list(?)"), {t})) {
                QStringList cols;
                for (const QVariantList& col : query(
                         c, QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"), {ix[0]}))
                    cols << col[0].toString().toUpper();
                const QString origin = ix[2].toString();
                // The index behind a primary key is already covered by the KEY line, and not every
                // SQLite key has one.
                if (origin == QLatin1String("pk")) continue;
                // An index made by a UNIQUE constraint has a name generated by the engine, so the
                // line gives its columns without the name. They stay in their declared order,
                // unlike those of a plain index.
                if (origin == QLatin1String("u")) {
                    lines << QStringLiteral("%1 UNIQUE %2").arg(t, cols.join(QLatin1Char(',')));
                    continue;
                }
                std::sort(cols.begin(), cols.end());
                lines << QStringLiteral("INDEX %1 ON %2 (%3)%4")
                             .arg(ix[0].toString().toUpper(), t, cols.join(QLatin1Char(',')),
                                  ix[1].toInt() ? QStringLiteral(" UNIQUE") : QString());
            }
        } else {
            // The left join keeps the columns without a default, whose expression comes as null
            // and ends as an empty text. No order is asked for, since the lines are sorted at the
            // end.
            for (const QVariantList& r :
                 query(c,
                       QStringLiteral("SELECT a.attname, format_type(a.atttypid, a.atttypmod), "
                                      "a.attnotnull, pg_get_expr(d.adbin, d.adrelid) FROM "
                                      "pg_attribute a LEFT JOIN pg_attrdef d ON d.adrelid = "
                                      "a.attrelid AND d.adnum = a.attnum WHERE a.attrelid = "
                                      "CAST(LOWER(?) AS regclass) AND a.attnum > 0 AND NOT "
                                      "a.attisdropped"),
                       {t}))
                lines << QStringLiteral("%1.%2 %3 %4 DEFAULT %5")
                             .arg(t, r[0].toString().toUpper(), canonicalType(r[1].toString()),
                                  r[2].toBool() ? QStringLiteral("NOT NULL") : QStringLiteral("NULL"),
                                  canonicalDefault(r[3].toString()));
            // Gives for each index its name, whether it is the primary key, whether it is unique,
            // whether a UNIQUE constraint owns it, and its columns joined by commas. The
            // ordinality keeps the columns in index order; a plain join with pg_attribute would
            // not promise it.
            for (const QVariantList& ix : query(
                     c,
                     QStringLiteral(
                         "SELECT i.relname, x.indisprimary, x.indisunique, EXISTS (SELECT 1 FROM "
                         "pg_constraint k "
                         "WHERE k.conindid = x.indexrelid AND k.contype = 'u'), array_to_string(ARRAY(SELECT "
                         "a.attname FROM unnest(x.indkey) WITH ORDINALITY u(n, o) JOIN pg_attribute a ON "
                         "a.attrelid "
                         "= x.indrelid AND a.attnum = u.n ORDER BY u.o), ',') FROM pg_index x JOIN pg_class "
                         "i ON "
                         "i.oid = x.indexrelid WHERE x.indrelid = CAST(LOWER(?) AS regclass)"),
                     {t})) {
                QStringList cols = ix[4].toString().toUpper().split(QLatin1Char(','));
                // The primary key is tested first because its index is unique as well. Next come
                // the constraints, and what remains is an index with a name of its own, which the
                // schema chose and which can be compared.
                if (ix[1].toBool()) {
                    lines << QStringLiteral("%1 KEY %2").arg(t, cols.join(QLatin1Char(',')));
                    continue;
                }
                if (ix[3].toBool()) {
                    lines << QStringLiteral("%1 UNIQUE %2").arg(t, cols.join(QLatin1Char(',')));
                    continue;
                }
                std::sort(cols.begin(), cols.end());
                lines << QStringLiteral("INDEX %1 ON %2 (%3)%4")
                             .arg(ix[0].toString().toUpper(), t, cols.join(QLatin1Char(',')),
                                  ix[2].toBool() ? QStringLiteral(" UNIQUE") : QString());
            }
            // tables without a key say so, as SQLite's lines do
            if (std::none_of(lines.cbegin(), lines.cend(),
                             [&](const QString& l) { return l.startsWith(t + QStringLiteral(" KEY ")); }))
                lines << t + QStringLiteral(" KEY ");
        }
    }
    // Sorting takes the order of columns out of the comparison. A column added by ALTER TABLE
    // stands last in its table, while a fresh schema may have it anywhere.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The schema of an earlier version, as its own loader ran it: the engine's file, then version 1.
void makeEarlierSchema(Connection& c, const QString& commit) {
    // The folder is named by the commit and has one file per engine.
    const QString file =
        QDir(sourceDir())
            .filePath(QStringLiteral("tests/server/schema_history/%1/%2.sql")
                          .arg(commit, c.engine() == Engine::SQLite ? QStringLiteral("sqlite")
                                                                    : QStringLiteral("postgres")));
    QFile f(file);
    // A failed ASSERT leaves this function but not the test that called it. The caller goes on
    // with an empty database and fails at its next check.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    // The tables and the version record are committed together, so the database does not end up
    // with tables but no version.
    db::Transaction tx(c);
    for (const QString& s : SchemaLoader::splitStatements(QString::fromUtf8(f.readAll()))) c.execute(s);
    // Migrations start from the recorded version: 1 here, so the first step to run is the one of
    // version 2.
    Migrations::record(c, 1);
    tx.commit();
}

// Copies every row of the tables both databases have, in the columns both have.
void copyRows(Connection& from, Connection& to) {
    // The tables are taken from the target, and those the source lacks are passed over. Nothing is
    // emptied first, so the target is expected to have no rows that clash with the copied ones.
    const QStringList source = tablesOf(from);
    db::Transaction tx(to);
    for (const QString& t : tablesOf(to)) {
        // SV_VERSI is left as each database has it, so copying data does not touch what the schema
        // code recorded there.
        if (!source.contains(t) || t == QLatin1String("SV_VERSI")) continue;
        QStringList targetColumns;
        // The names are gathered to keep just the columns on both sides. A column only the source
        // has is dropped, and one only the target has gets its default, which lets rows go from a
        // newer schema to an older one and back.
        for (const auto& [name, type] : columnsOf(to, t)) targetColumns << name;
        QStringList columns;
        for (const auto& [name, type] : columnsOf(from, t))
            if (targetColumns.contains(name)) columns << name;
        // Prepared once per table and run for each row. The same column list builds the SELECT and
        // the INSERT, so value i of a row belongs to question mark i.
        QSqlQuery insert(to.database());
        ASSERT_TRUE(insert.prepare(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(t, columns.join(QLatin1Char(',')),
                     QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(',')))));
        for (const QVariantList& row :
             query(from, QStringLiteral("SELECT %1 FROM %2").arg(columns.join(','), t))) {
            for (int i = 0; i < row.size(); ++i) insert.bindValue(i, row[i]);
            // Leaves before the commit below when a row is refused, naming the table in the
            // failure.
            ASSERT_TRUE(insert.exec()) << t.toStdString();
        }
    }
    tx.commit();
}

// table -> its rows in the given columns, each value in one text form, sorted
QMap<QString, QStringList> rowsOf(Connection& c,
                                  const QMap<QString, QList<QPair<QString, QString>>>& columns) {
    // The caller chooses the columns, so the same call before and after a migration reads the same
    // ones, although the tables have gained others by then.
    QMap<QString, QStringList> all;
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        QStringList names;
        for (const auto& [name, type] : it.value()) names << name;
        QStringList rows;
        for (const QVariantList& row :
             query(c, QStringLiteral("SELECT %1 FROM %2").arg(names.join(QLatin1Char(',')), it.key()))) {
            QStringList values;
            for (int i = 0; i < row.size(); ++i) {
                const QVariant& v = row[i];
                // The type comes from the caller's map and not from the database. A column retyped
                // in between is therefore still written by the rule of its old type.
                const QString type = it.value()[i].second;
                // Engines return the same value in different forms, so each is brought to one
                // text. Numbers are written with 15 significant digits, so 1234.50 and 1234.5 both
                // give "1234.5"; dates are written to the second; other texts lose their outer
                // blanks, among them the padding of CHAR columns.
                if (v.isNull())
                    values << QStringLiteral("NULL");
                else if (type.startsWith(QLatin1String("NUMERIC")) ||
                         type == QLatin1String("DOUBLE PRECISION"))
                    values << QString::number(v.toDouble(), 'g', 15);
                else if (v.typeId() == QMetaType::QDateTime)
                    values << v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                else
                    values << v.toString().trimmed();
            }
            rows << values.join(QLatin1Char('|'));
        }
        // A SELECT without ORDER BY promises no order, and a migration may rebuild a table, so the
        // rows are compared sorted.
        std::sort(rows.begin(), rows.end());
        all.insert(it.key(), rows);
    }
    return all;
}

// The exit code stays at -1 until the program has finished, so a server that did not start or a
// run that timed out fails the caller's check for 0.
struct Tabulated {
    int exitCode = -1;
    QString output;
    QMap<QString, QByteArray> csv;  // file name -> contents
    QStringList files;
};

// vnmvadar tabulates March 2024 of company 1 against a `serve` of the database.
Tabulated tabulate(const QString& url, const QString& name) {
    Tabulated t;
    // Lives until the function returns, so the server is there for the whole run. A port of 0
    // means that it did not start.
    ServerProcess server(url);
    if (server.port() == 0) return t;
    const QString out = tempDir(name);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELTRA_PASSWORD"), kAppPassword);
    p.setProcessEnvironment(env);
    // With an empty standard input a program that asks for something gets the end of the input at
    // once and does not wait until the time limit.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(QDir(binaryDir()).filePath(QStringLiteral("apps/vnmvadar")),
            {QStringLiteral("tabulate"), QStringLiteral("--server"), server.computerName(),
             QStringLiteral("--user"), QStringLiteral("SUPERVIS"), QStringLiteral("--company"),
             QStringLiteral("1"), QStringLiteral("--from"), QStringLiteral("2024-03-01"),
             QStringLiteral("--to"), QStringLiteral("2024-03-31"), QStringLiteral("--out"), out});
    // Four minutes at most. After that the result goes back as it is, with the exit code -1 and no
    // files.
    if (!p.waitForFinished(240000)) return t;
    t.exitCode = p.exitCode();
    t.output = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    t.files = QDir(out).entryList(QDir::Files, QDir::Name);
    // Every file name is kept, but contents are read from the .csv files alone: other output is
    // compared by name and not byte by byte.
    for (const QString& f : t.files) {
        if (!f.endsWith(QLatin1String(".csv"))) continue;
        QFile file(QDir(out).filePath(f));
        if (file.open(QIODevice::ReadOnly)) t.csv.insert(f, file.readAll());
    }
    return t;
}

// An earlier schema, by its folder under schema_history, and the engine to build it on.
struct UpgradeCase {
    const char* commit;
    Engine engine;
};

// GoogleTest allows letters, digits and underscores in these names, which gives for example
// 47c377c_sqlite.
std::string caseName(const ::testing::TestParamInfo<UpgradeCase>& info) {
    return std::string(info.param.commit) + (info.param.engine == Engine::SQLite ? "_sqlite" : "_postgres");
}

class SchemaUpgrade : public ::testing::TestWithParam<UpgradeCase> {};

TEST_P(SchemaUpgrade, MigratedKeepsEveryRowGainsTheNewColumnsAndTabulatesAsAFreshDatabase) {
    const UpgradeCase& uc = GetParam();
    // Commit and engine go into every database and folder name, so the cases do not share any.
    const QString tag = QStringLiteral("up_%1_%2").arg(QLatin1String(uc.commit)).arg(int(uc.engine));
    QString reason;
    const QString oldUrl = emptyDatabase(uc.engine, tag + QStringLiteral("_old"), &reason);
    // Not having the engine is a reason to skip. Once the first database could be made, failing to
    // make the second is an error, hence the ASSERT after it.
    if (oldUrl.isEmpty()) GTEST_SKIP() << reason.toStdString();
    const QString freshUrl = emptyDatabase(uc.engine, tag + QStringLiteral("_fresh"), &reason);
    ASSERT_FALSE(freshUrl.isEmpty()) << reason.toStdString();

    // The demo's rows, as far as the earlier schema has columns for them.
    Connection demo(DatabaseUrl::parse(demoDatabaseUrl(ServerDb::SQLite)));
    Connection old(DatabaseUrl::parse(oldUrl));
    // The demo has the current schema, so copyRows leaves out whatever the earlier one has no
    // place for.
    makeEarlierSchema(old, QLatin1String(uc.commit));
    copyRows(demo, old);
    // Taken before migrating: these are the columns whose values must be the same afterwards.
    QMap<QString, QList<QPair<QString, QString>>> oldColumns;
    for (const QString& t : tablesOf(old))
        if (t != QLatin1String("SV_VERSI")) oldColumns.insert(t, columnsOf(old, t));
    const auto before = rowsOf(old, oldColumns);
    // Guards the comparisons below, which would also hold for a copy that brought no rows.
    ASSERT_GT(before.value(QStringLiteral("NM_ACUMU")).size(), 1000);

    // A fresh database of the same data.
    Connection fresh(DatabaseUrl::parse(freshUrl));
    SchemaLoader::load(fresh);
    // Copied from the old database and not from the demo. The values lost on the way to the
    // earlier schema are thus missing here too, and new columns hold their defaults in both
    // databases, so the two tabulations can be compared.
    copyRows(old, fresh);

    // Refused until migrated, by the loader and by serve.
    EXPECT_EQ(SchemaLoader::version(old), 1);
    try {
        SchemaLoader::requireCurrent(old);
        ADD_FAILURE() << "an old database passed";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("La base de datos está en la versión 1; ejecute veltra-appserver migrate"));
    }
    // Loading the full schema is refused as well: it does not write over a database that already
    // has an older version.
    EXPECT_THROW(SchemaLoader::load(old), Error);

    QStringList done;
    const auto reports =
        Migrations::apply(old, Migrations::steps(), [&](const schema::StepReport& r) { done << r.name; });
    // Steps begin at version 2, so there is one fewer than the version number; a program at
    // version 4 would apply steps 2, 3 and 4. The callback must have been told of each of them.
    EXPECT_EQ(reports.size(), SchemaLoader::kVersion - 1);
    EXPECT_EQ(done.size(), reports.size());
    EXPECT_EQ(SchemaLoader::version(old), SchemaLoader::kVersion);
    EXPECT_NO_THROW(SchemaLoader::requireCurrent(old));

    // Every row it had, value for value; the tables, columns, types, keys and indexes of a fresh one.
    EXPECT_EQ(rowsOf(old, oldColumns), before);
    // Compared as one text with a line per item, so that a failure shows the lines that differ
    // instead of two long lists.
    EXPECT_EQ(shapeOf(old).join(QLatin1Char('\n')).toStdString(),
              shapeOf(fresh).join(QLatin1Char('\n')).toStdString());
    EXPECT_TRUE(Migrations::columnExists(old, QStringLiteral("NM_CONCE"), QStringLiteral("UNI_CONC")));
    EXPECT_TRUE(Migrations::columnExists(old, QStringLiteral("SV_SESIO"), QStringLiteral("RMT_PADR")));

    // Migrating again does nothing.
    EXPECT_TRUE(Migrations::apply(old, Migrations::steps()).isEmpty());

    // Both databases go through the real server and the real program, which also uses the columns
    // the migration added.
    const Tabulated a = tabulate(oldUrl, tag + QStringLiteral("_run_old"));
    const Tabulated b = tabulate(freshUrl, tag + QStringLiteral("_run_fresh"));
    ASSERT_EQ(a.exitCode, 0) << a.output.toStdString();
    ASSERT_EQ(b.exitCode, 0) << b.output.toStdString();
    EXPECT_EQ(a.files, b.files);
    // Without this, two runs that wrote no .csv at all would count as equal.
    ASSERT_FALSE(a.csv.isEmpty());
    EXPECT_EQ(a.csv, b.csv);
}

// Both earlier schemas on both engines; the PostgreSQL cases skip where no server is available.
INSTANTIATE_TEST_SUITE_P(EarlierSchemas, SchemaUpgrade,
                         ::testing::Values(UpgradeCase{"47c377c", Engine::SQLite},
                                           UpgradeCase{"47c377c", Engine::PostgreSQL},
                                           UpgradeCase{"aaab801", Engine::SQLite},
                                           UpgradeCase{"aaab801", Engine::PostgreSQL}),
                         caseName);

// For the tests that need an engine but always start from the same earlier schema.
class SchemaEngines : public ::testing::TestWithParam<Engine> {};

// A step that fails midway leaves nothing of itself: the database stays at the last whole step.
TEST_P(SchemaEngines, AStepThatFailsMidwayLeavesTheDatabaseAtTheLastWholeStep) {
    QString reason;
    const QString url = emptyDatabase(GetParam(), QStringLiteral("halfway_%1").arg(int(GetParam())), &reason);
    if (url.isEmpty()) GTEST_SKIP() << reason.toStdString();
    Connection c(DatabaseUrl::parse(url));
    makeEarlierSchema(c, QStringLiteral("47c377c"));
    // A row that the failing step below tries to change, to show later that the change was undone.
    c.execute(
        QStringLiteral("INSERT INTO GN_PROGR (COD_PROG, NOM_PROG, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES "
                       "('VNmVadar', 'Virevevo de Zevez', 'U', '2024-01-01 00:00:00', 'A')"));

    const QString folder = tempDir(QStringLiteral("halfway_steps_%1").arg(int(GetParam())));
    // The first real step is copied to the folder as version 2, so there is a whole step to keep
    // before the one that fails. The number and the name in the file name are what the error
    // message and the callback report.
    const QList<MigrationStep> real = Migrations::steps();
    ASSERT_FALSE(real.isEmpty());
    QFile two(QDir(folder).filePath(QStringLiteral("0002_%1.sql").arg(real.first().name)));
    ASSERT_TRUE(two.open(QIODevice::WriteOnly));
    two.write(real.first().text.toUtf8());
    // Closing writes out what is still buffered; stepsIn reads the folder afterwards.
    two.close();
    QFile three(QDir(folder).filePath(QStringLiteral("0003_fails_midway.sql")));
    ASSERT_TRUE(three.open(QIODevice::WriteOnly));
    // Creating the table and updating the row both work, so there is something to undo when the
    // last statement fails on a table that does not exist.
    three.write(
        "CREATE TABLE GN_MEDIO (COD_MEDI INTEGER NOT NULL PRIMARY KEY);\n"
        "UPDATE GN_PROGR SET NOM_PROG = 'cambiado';\n"
        "-- @unless-column GN_PROGR.NOM_PROG\n"
        "ALTER TABLE GN_PROGR ADD COLUMN NOM_PROG VARCHAR(10);\n"
        "INSERT INTO GN_NO_EXISTE VALUES (1);\n");
    three.close();

    QStringList applied;
    try {
        Migrations::apply(c, Migrations::stepsIn(folder),
                          [&](const schema::StepReport& r) { applied << r.name; });
        ADD_FAILURE() << "the failing step passed";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("El paso 3 (fails_midway) no se aplicó")))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("sigue en la versión 2")))
            << e.message().toStdString();
    }
    // The callback hears of step 2 and not of step 3: a step is reported once it is whole.
    EXPECT_EQ(applied, QStringList{real.first().name});
    EXPECT_EQ(SchemaLoader::version(c), 2);
    // The column comes from step 2, which stays in place. The table and the changed name come from
    // step 3, and neither remains.
    EXPECT_TRUE(Migrations::columnExists(c, QStringLiteral("NM_CONCE"), QStringLiteral("UNI_CONC")));
    EXPECT_FALSE(c.tableExists(QStringLiteral("GN_MEDIO")));
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT NOM_PROG FROM GN_PROGR")).toString(),
              QStringLiteral("Virevevo de Zevez"));
    // the program's own steps go on from there
    Migrations::apply(c, Migrations::steps());
    // The failed attempt left a usable database: the regular steps go on from version 2 to the
    // end.
    EXPECT_EQ(SchemaLoader::version(c), SchemaLoader::kVersion);
}

// A retype keeps every value: one the new type would change stops the step, the value untouched.
// SQLite keeps a NUMERIC(18,2) value as it is given, so there it passes unchanged.
TEST_P(SchemaEngines, AnAmountTheNewTypeWouldRoundStopsTheStepAndStaysAsItWas) {
    QString reason;
    const QString url = emptyDatabase(GetParam(), QStringLiteral("retype_%1").arg(int(GetParam())), &reason);
    if (url.isEmpty()) GTEST_SKIP() << reason.toStdString();
    Connection c(DatabaseUrl::parse(url));
    makeEarlierSchema(c, QStringLiteral("47c377c"));
    // The amount has three decimals, one more than NUMERIC(18,2) holds. As 0.125 is exact in
    // binary, the comparison at the end can ask for the very same value.
    c.execute(QStringLiteral(
        "INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, NRO_CONT, IND_ACTI, SUE_BASI, COD_CARG, FEC_INGR, "
        "ACT_USUA, "
        "ACT_HORA, ACT_ESTA) VALUES (1, 7, '1', 'A', 1234.125, 'X', '2020-01-01 00:00:00', 'U', '2020-01-01 "
        "00:00:00', 'A')"));
    const bool postgres = GetParam() == Engine::PostgreSQL;
    if (postgres) {
        try {
            Migrations::apply(c, Migrations::steps());
            ADD_FAILURE() << "a sub-cent amount was retyped";
        } catch (const Error& e) {
            // The message names the table and the column, so whoever runs the migration can find
            // the amount.
            EXPECT_TRUE(e.message().contains(QStringLiteral("NM_CONTR.SUE_BASI")))
                << e.message().toStdString();
        }
        // The version is still 1 and the column that step 2 adds is missing, so the retype stopped
        // that step as a whole.
        EXPECT_EQ(SchemaLoader::version(c), 1);
        EXPECT_FALSE(Migrations::columnExists(c, QStringLiteral("NM_CONCE"), QStringLiteral("UNI_CONC")));
    } else {
        Migrations::apply(c, Migrations::steps());
        EXPECT_EQ(SchemaLoader::version(c), SchemaLoader::kVersion);
    }
    // Holds on both engines: on PostgreSQL because the step was undone, on SQLite because the
    // value is kept as given.
    EXPECT_DOUBLE_EQ(c.scalar(QStringLiteral("SELECT SUE_BASI FROM NM_CONTR")).toDouble(), 1234.125);
}

// The one schema file makes the same tables, columns, types, keys and indexes on both engines.
TEST(SchemaShape, BothEnginesEndWithTheSameTablesColumnsTypesAndKeys) {
    QString reason;
    // PostgreSQL is asked for first because it alone can be missing; SQLite needs nothing beyond a
    // directory.
    const QString pgUrl = emptyDatabase(Engine::PostgreSQL, QStringLiteral("shape_pg"), &reason);
    if (pgUrl.isEmpty()) GTEST_SKIP() << reason.toStdString();
    Connection lite(DatabaseUrl::parse(emptyDatabase(Engine::SQLite, QStringLiteral("shape_lite"), &reason)));
    Connection pg(DatabaseUrl::parse(pgUrl));
    SchemaLoader::load(lite);
    SchemaLoader::load(pg);
    const QStringList a = shapeOf(lite), b = shapeOf(pg);
    // Two empty lists would be equal too, so the catalog has to give a good number of lines first.
    EXPECT_GT(a.size(), 300);
    EXPECT_EQ(a.join(QLatin1Char('\n')).toStdString(), b.join(QLatin1Char('\n')).toStdString());
}

INSTANTIATE_TEST_SUITE_P(Engines, SchemaEngines, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         [](const ::testing::TestParamInfo<Engine>& i) {
                             // Names the cases by engine in the test report, not by index.
                             return std::string(i.param == Engine::SQLite ? "sqlite" : "postgres");
                         });

TEST(SchemaSteps, OneFilePerVersionAndTheLastIsTheProgramsVersion) {
    const QList<MigrationStep> steps = Migrations::steps();
    ASSERT_FALSE(steps.isEmpty());
    for (int i = 0; i < steps.size(); ++i) {
        // Version 1 is the starting schema and has no step, so the step at index 0 is version 2,
        // the next 3, and so on without gaps or repeats.
        EXPECT_EQ(steps[i].version, i + 2) << steps[i].name.toStdString();
        // Every step is parsed here, so a mistake in a marker shows up without running a
        // migration.
        EXPECT_NO_THROW(Migrations::parse(steps[i].text)) << steps[i].name.toStdString();
    }
    // Raising the program's version without adding a step, or the other way round, fails here.
    EXPECT_EQ(steps.last().version, SchemaLoader::kVersion);
    // A step text that parse must refuse, and a part of the message that says why.
    struct Bad {
        const char* text;
        const char* message;
    };
    // In order: a marker that does not exist, a marker with no statement after it, a type with
    // more SQL behind it, and a column given without its table or the reverse, where TABLE.COLUMN
    // is expected.
    for (const Bad& b : {Bad{"-- @drop-everything\nSELECT 1;", "marca desconocida"},
                         Bad{"SELECT 1;\n-- @sqlite\n", "sin sentencia"},
                         Bad{"-- @retype NM_CONTR.SUE_BASI NUMERIC(18,2); DROP TABLE X\n", "tipo no válido"},
                         Bad{"-- @unless-column NM_CONTR\nSELECT 1;", "TABLA.COLUMNA"}}) {
        try {
            Migrations::parse(QString::fromUtf8(b.text));
            ADD_FAILURE() << b.text;
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(b.message))) << e.message().toStdString();
        }
    }
}

// The programs: migrate says what it did; serve refuses an older and a newer database.
TEST(SchemaCommands, MigrateSaysWhatItDidAndServeRefusesAnotherVersion) {
    QString reason;
    const QString url = emptyDatabase(Engine::SQLite, QStringLiteral("commands"), &reason);
    {
        // The block closes the connection before the server program opens the same file.
        Connection c(DatabaseUrl::parse(url));
        makeEarlierSchema(c, QStringLiteral("47c377c"));
    }
    // Gives the exit code, or -1 when the program crashed or did not end within a minute. In the
    // latter case the two texts keep what the previous run left in them.
    const auto run = [](const QStringList& args, QString* out, QString* err) {
        QProcess p;
        p.start(appserver(), args);
        if (!p.waitForFinished(60000)) return -1;
        *out = QString::fromUtf8(p.readAllStandardOutput());
        *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    QString out, err;
    // Port 0 lets the system choose a free one, so the test does not depend on a fixed port.
    const QStringList serve{QStringLiteral("serve"),
                            QStringLiteral("--db"),
                            url,
                            QStringLiteral("--listen"),
                            QStringLiteral("127.0.0.1:0"),
                            QStringLiteral("--files"),
                            tempDir(QStringLiteral("cmd_files"))};
    // The refusal must be an exit with code 1. If serve took the database it would keep running
    // until the time limit, and the result would be -1.
    EXPECT_EQ(run(serve, &out, &err), 1);
    EXPECT_TRUE(err.contains(
        QStringLiteral("La base de datos está en la versión 1; ejecute veltra-appserver migrate")))
        << err.toStdString();

    EXPECT_EQ(run({QStringLiteral("migrate"), QStringLiteral("--db"), url}, &out, &err), 0)
        << err.toStdString();
    // One line per step is expected, from version 2 up to the program's own.
    for (int v = 2; v <= SchemaLoader::kVersion; ++v)
        EXPECT_TRUE(out.contains(QStringLiteral("Paso %1 (").arg(v))) << out.toStdString();
    EXPECT_TRUE(
        out.contains(QStringLiteral("La base de datos está en la versión %1").arg(SchemaLoader::kVersion)))
        << out.toStdString();
    // Migrating a current database is no error: it says that there is nothing to do and ends with
    // 0.
    EXPECT_EQ(run({QStringLiteral("migrate"), QStringLiteral("--db"), url}, &out, &err), 0);
    EXPECT_TRUE(out.contains(QStringLiteral("ya está en la versión %1").arg(SchemaLoader::kVersion)))
        << out.toStdString();

    {
        Connection c(DatabaseUrl::parse(url));
        // Records a version one above the program's, as a later program would leave it; the tables
        // do not change.
        Migrations::record(c, SchemaLoader::kVersion + 1);
    }
    EXPECT_EQ(run(serve, &out, &err), 1);
    EXPECT_TRUE(err.contains(
        QStringLiteral("La base de datos está en la versión %1, más nueva que la de este programa")
            .arg(SchemaLoader::kVersion + 1)))
        << err.toStdString();
    // migrate does not go backwards either: a newer database is refused here as serve refuses it.
    EXPECT_EQ(run({QStringLiteral("migrate"), QStringLiteral("--db"), url}, &out, &err), 1);

    EXPECT_EQ(run({QStringLiteral("--version")}, &out, &err), 0);
    EXPECT_TRUE(out.startsWith(QStringLiteral("veltra-appserver ")));
    EXPECT_TRUE(out.contains(
        QStringLiteral("Versión del esquema de la base de datos: %1").arg(SchemaLoader::kVersion)))
        << out.toStdString();
}

// Every program names its version, its build's commit and the schema version it works with.
TEST(Versions, EveryProgramPrintsItsVersionCommitAndSchemaVersion) {
    for (const char* program :
         {"server/veltra-appserver", "apps/vnmvadar", "apps/veltra-host", "apps/veltra-gallery"}) {
        const QString exe = QDir(binaryDir()).filePath(QLatin1String(program));
        // A program that was not built is a failure and not a skip, but the loop goes on so that
        // the others are still checked.
        if (!QFile::exists(exe)) {
            ADD_FAILURE() << program << " is not built";
            continue;
        }
        QProcess p;
        p.start(exe, {QStringLiteral("--version")});
        ASSERT_TRUE(p.waitForFinished(30000)) << program;
        EXPECT_EQ(p.exitCode(), 0) << program;
        const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
        // Checked before the lines are used by index; output with fewer lines stops the test here
        // instead of reading past the end of the list.
        ASSERT_GE(lines.size(), 3) << program;
        EXPECT_EQ(lines[0], QFileInfo(exe).fileName() + QStringLiteral(" 1.0.0")) << program;
        // The commit is twelve hexadecimal digits, or "desconocido" for a build that does not know
        // its commit.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Compilación: ([0-9a-f]{12}|desconocido)$"))
                        .match(lines[1])
                        .hasMatch())
            << lines[1].toStdString();
        // Compared with the version linked into this test, so a program left over from an earlier
        // schema version is noticed.
        EXPECT_EQ(lines[2],
                  QStringLiteral("Versión del esquema de la base de datos: %1").arg(SchemaLoader::kVersion));
    }
}

}  // namespace
}  // namespace veltra::test

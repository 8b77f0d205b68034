/*
 * Turns numbered SQL files into ordered steps, parses each step's text into statements with their
 * marks, and applies them to a database one version at a time. Control runs from the reading of a
 * folder through apply, which parses a step, runs its entries and records its version inside one
 * transaction, so the recorded version and the tables move together. Running an entry either
 * executes its SQL in the engine's words or retypes a column, and an entry whose engine or state
 * does not fit is counted as skipped. The version comes from SchemaLoader, which in turn uses
 * parse, run and record to create a new schema.
 */
#include "server/schema/migrations.h"

#include "platform/db/schema_dialect.h"
#include "platform/error.h"
#include "server/schema/schema_loader.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <map>

namespace veltra::schema {

namespace {

using data::FieldType;

// The leading digits become the version and the rest the name: "0003_add_index.sql" gives 3 and
// "add_index".
const QRegularExpression& stepName() {
    static const QRegularExpression re(QStringLiteral("^(\\d+)_(\\w+)\\.sql$"));
    return re;
}

QList<MigrationStep> readSteps(const QString& folder) {
    // The map orders the steps by number, not by file name: "10_b.sql" lists before "2_a.sql", yet
    // step 2 comes out first. apply relies on this ascending order.
    std::map<int, MigrationStep> byVersion;
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        const auto m = stepName().match(file);
        if (!m.hasMatch())
            throw Error(QStringLiteral("El paso de migración %1 no se llama NNNN_nombre.sql").arg(file));
        MigrationStep step;
        step.version = m.captured(1).toInt();
        step.name = m.captured(2);
        // Compares numbers, not spellings, so "0003_a.sql" and "3_b.sql" clash here instead of one
        // silently replacing the other.
        if (byVersion.count(step.version))
            throw Error(QStringLiteral("Dos pasos de migración llevan el número %1").arg(step.version));
        QFile f(QDir(folder).filePath(file));
        if (!f.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("No se pudo leer el paso de migración %1").arg(f.fileName()));
        step.text = QString::fromUtf8(f.readAll());
        byVersion[step.version] = step;
    }
    QList<MigrationStep> steps;
    for (auto& [version, step] : byVersion) steps << step;
    return steps;
}

// Names and types come from the steps in the repository; still, only plain ones reach the text.
void checkName(const QString& name, int line) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plain.match(name).hasMatch())
        throw Error(QStringLiteral("Línea %1: nombre no válido \"%2\"").arg(line).arg(name));
}

// The type is pasted into ALTER TABLE, CREATE TABLE and CAST, where a bound value cannot stand.
// Words may be followed by one pair of parentheses with one or two numbers: "DOUBLE PRECISION" and
// "numeric(18, 2)" pass, while text after the parentheses is refused.
void checkType(const QString& type, int line) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z ]*(\\(\\d+(,\\s*\\d+)?\\))?$"));
    if (!plain.match(type).hasMatch())
        throw Error(QStringLiteral("Línea %1: tipo no válido \"%2\"").arg(line).arg(type));
}

// One spelling per type, so that what the catalog says compares with what a step asks for.
QString canonicalType(QString type) {
    type = type.simplified().toUpper();
    type.replace(QStringLiteral(" ("), QStringLiteral("("));
    type.replace(QStringLiteral(", "), QStringLiteral(","));
    // The longer name has to go first: replacing CHARACTER before it would turn "CHARACTER
    // VARYING(40)" into "CHAR VARYING(40)", which equals no spelling of VARCHAR(40).
    type.replace(QStringLiteral("CHARACTER VARYING"), QStringLiteral("VARCHAR"));
    type.replace(QStringLiteral("CHARACTER"), QStringLiteral("CHAR"));
    type.replace(QStringLiteral("TIMESTAMP WITHOUT TIME ZONE"), QStringLiteral("TIMESTAMP"));
    return type;
}

// Exactly one dot is accepted, so a name with a schema in front raises.
QPair<QString, QString> tableColumn(const QString& text, int line) {
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 2) throw Error(QStringLiteral("Línea %1: se esperaba TABLA.COLUMNA").arg(line));
    checkName(parts[0], line);
    checkName(parts[1], line);
    return {parts[0], parts[1]};
}

db::Params stringParams(const QString& table, const QString& column) {
    return {{QStringLiteral("T"), FieldType::String, Variant(table)},
            {QStringLiteral("C"), FieldType::String, Variant(column)}};
}

// SQLite cannot change a column's type: the table is made again with the new declaration and its
// rows copied over as they are, then its indexes.
void rebuildSqliteTable(db::Connection& c, const QString& table, const QString& column,
                        const QString& oldType, const QString& newType) {
    const db::Params t{{QStringLiteral("T"), FieldType::String, Variant(table)}};
    const QString create =
        c.scalar(QStringLiteral(
                     "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = :T COLLATE NOCASE"),
                 t)
            .toString();
    // Read before the table is dropped, because SQLite drops its indexes with it. Indexes without
    // SQL text are those SQLite makes itself for UNIQUE and PRIMARY KEY; the new CREATE TABLE
    // brings them back.
    const data::Packet indexes = c.select(
        QStringLiteral(
            "SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = :T COLLATE NOCASE AND "
            "sql IS NOT NULL"),
        t);
    const QRegularExpression head(
        QStringLiteral("^\\s*CREATE\\s+TABLE\\s+(IF\\s+NOT\\s+EXISTS\\s+)?\"?%1\"?\\s*\\(")
            .arg(QRegularExpression::escape(table)),
        QRegularExpression::CaseInsensitiveOption);
    // Finds the column's name and old type right after an opening parenthesis or a comma. The
    // lookahead demands that the type ends there, so an old type INT does not match the start of
    // INTEGER. A space within the type matches any run of white space, as the catalog and the
    // CREATE text may differ in it.
    const QRegularExpression declaration(
        QStringLiteral("([(,]\\s*)%1\\s+%2(?=[\\s,)])")
            .arg(QRegularExpression::escape(column),
                 QRegularExpression::escape(oldType).replace(QStringLiteral("\\ "), QStringLiteral("\\s+"))),
        QRegularExpression::CaseInsensitiveOption);
    const QString scratch = table + QStringLiteral("__PASO");
    QString made = create;
    const auto h = head.match(made);
    const auto d = declaration.match(made);
    if (!h.hasMatch() || !d.hasMatch())
        throw Error(QStringLiteral("No se reconoce la declaración de %1.%2").arg(table, column));
    // The column is replaced before the head because both positions were taken from the unchanged
    // text: the column stands later, so editing it leaves the head's offsets valid, while the
    // other order would shift the column's. The captured separator is put back, and whatever
    // follows the type, such as NOT NULL, stays.
    made.replace(d.capturedStart(), d.capturedLength(), d.captured(1) + column + QLatin1Char(' ') + newType);
    made.replace(h.capturedStart(), h.capturedLength(), QStringLiteral("CREATE TABLE %1 (").arg(scratch));
    c.execute(made);
    // SELECT * pairs columns by position, which holds because the new table keeps the old one's
    // column order.
    c.execute(QStringLiteral("INSERT INTO %1 SELECT * FROM %2").arg(scratch, table));
    c.execute(QStringLiteral("DROP TABLE %1").arg(table));
    // The old name is free only after the drop. The index statements name the original table, so
    // they can run only after this rename.
    c.execute(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(scratch, table));
    for (const VariantArray& row : indexes.rows) c.execute(row[0].toString());
}

// Whether the step's change is already there: applies or skips the retype.
bool retype(db::Connection& c, const ScriptEntry& e) {
    // The engine's own spelling is kept as it is: the SQLite rebuild looks for it in the CREATE
    // TABLE text, and only the comparison below uses canonical forms.
    const QString declared = Migrations::declaredType(c, e.retypeTable, e.retypeColumn);
    if (declared.isEmpty())
        throw Error(QStringLiteral("La columna %1.%2 no existe").arg(e.retypeTable, e.retypeColumn));
    // A catalog type "numeric(18,2)" and a requested "NUMERIC(18, 2)" both become "NUMERIC(18,2)",
    // so a second run of the step changes nothing.
    if (canonicalType(declared) == canonicalType(e.retypeType)) return false;
    // the new type must hold every value as it is
    const int changed =
        c.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 IS NOT NULL AND NOT (CAST(%2 AS %3) = %2)")
                     .arg(e.retypeTable, e.retypeColumn, e.retypeType))
            .toInt();
    // Counted before either engine's change, so a refusal leaves the column untouched. On
    // PostgreSQL, 1.239 cast to NUMERIC(18,2) gives 1.24, differs from the stored value and is
    // counted; NULLs are left out.
    if (changed > 0)
        throw Error(QStringLiteral("%1 valores de %2.%3 no caben tal cual en %4")
                        .arg(changed)
                        .arg(e.retypeTable, e.retypeColumn, e.retypeType));
    if (c.engine() == db::Engine::PostgreSQL)
        c.execute(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3")
                      .arg(e.retypeTable, e.retypeColumn, e.retypeType));
    else
        rebuildSqliteTable(c, e.retypeTable, e.retypeColumn, declared, e.retypeType);
    return true;
}

}  // namespace

QList<MigrationStep> Migrations::steps() {
    return readSteps(QStringLiteral(":/schema/steps"));
}

QList<MigrationStep> Migrations::stepsIn(const QString& folder) {
    return readSteps(folder);
}

// Works line by line: ordinary lines gather in a buffer, and a mark line first turns that buffer
// into entries. Marks collect in 'pending' until the next statement takes them. A comment that is
// not a mark goes into the buffer and is dropped when the statements are split.
QList<ScriptEntry> Migrations::parse(const QString& text) {
    static const QRegularExpression mark(QStringLiteral("^\\s*--\\s*@([a-z-]+)\\s*(.*?)\\s*$"));
    QList<ScriptEntry> entries;
    ScriptEntry pending;
    bool marked = false;
    QString buffer;
    int bufferLine = 0;
    const auto flush = [&] {
        const QStringList statements = SchemaLoader::splitStatements(buffer);
        buffer.clear();
        for (int i = 0; i < statements.size(); ++i) {
            ScriptEntry e;
            if (i == 0 && marked) {
                e = pending;
                pending = ScriptEntry();
                marked = false;
            } else {
                e.line = bufferLine;
            }
            e.sql = statements[i];
            entries << e;
        }
    };
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int n = 0; n < lines.size(); ++n) {
        const int line = n + 1;
        const auto m = mark.match(lines[n]);
        if (!m.hasMatch()) {
            // Moves on over blank lines, so messages point to the first line that holds text.
            if (buffer.trimmed().isEmpty()) bufferLine = line;
            buffer += lines[n] + QLatin1Char('\n');
            continue;
        }
        // The text above belongs to earlier marks, so it must be closed before this mark is added.
        // A mark therefore also ends a statement that lacks its semicolon, and cannot stand in the
        // middle of one.
        flush();
        // Marks in a row share one entry, which reports the line of the first.
        if (!marked) pending.line = line;
        marked = true;
        const QString kind = m.captured(1);
        const QString args = m.captured(2);
        if (kind == QLatin1String("sqlite") || kind == QLatin1String("postgres")) {
            pending.engine = kind;
        } else if (kind == QLatin1String("unless-column")) {
            const auto [table, column] = tableColumn(args, line);
            pending.unlessColumns << table + QLatin1Char('.') + column;
        } else if (kind == QLatin1String("retype")) {
            // Only the first space divides, since a type may hold spaces: "TABLA.COLUMNA
            // NUMERIC(18, 2)" splits at index 13 and leaves "NUMERIC(18, 2)".
            const qsizetype space = args.indexOf(QLatin1Char(' '));
            if (space < 0) throw Error(QStringLiteral("Línea %1: @retype TABLA.COLUMNA TIPO").arg(line));
            const auto [table, column] = tableColumn(args.left(space), line);
            const QString type = args.mid(space + 1).trimmed();
            checkType(type, line);
            pending.retypeTable = table;
            pending.retypeColumn = column;
            pending.retypeType = type;
            // Complete without a statement, so it is added at once with any engine or column marks
            // gathered before it; clearing 'pending' keeps those marks from the next statement.
            entries << pending;
            pending = ScriptEntry();
            marked = false;
        } else {
            throw Error(QStringLiteral("Línea %1: marca desconocida @%2").arg(line).arg(kind));
        }
    }
    flush();
    // Marks still waiting at the end of the text have nothing to govern, so the script is refused.
    if (marked) throw Error(QStringLiteral("Línea %1: una marca sin sentencia detrás").arg(pending.line));
    return entries;
}

StepReport Migrations::run(db::Connection& c, const QList<ScriptEntry>& entries) {
    StepReport report;
    const QString engine =
        c.engine() == db::Engine::SQLite ? QStringLiteral("sqlite") : QStringLiteral("postgres");
    for (const ScriptEntry& e : entries) {
        if (!e.engine.isEmpty() && e.engine != engine) {
            ++report.skipped;
            continue;
        }
        // Starts false without column marks, so an unmarked entry always goes on. With marks,
        // every column must exist for a skip: if one of two is missing, the statement runs.
        bool present = !e.unlessColumns.isEmpty();
        for (const QString& tc : e.unlessColumns) {
            const QStringList parts = tc.split(QLatin1Char('.'));
            present = present && columnExists(c, parts[0], parts[1]);
        }
        if (present) {
            ++report.skipped;
            continue;
        }
        try {
            if (!e.retypeTable.isEmpty()) {
                if (retype(c, e))
                    ++report.applied;
                else
                    ++report.skipped;
                continue;
            }
            c.execute(db::schemaDialect(c.engine(), e.sql));
            ++report.applied;
        } catch (const Error& error) {
            // Adds the script line and raises again; the remaining entries do not run, and undoing
            // the earlier ones is left to the caller's transaction.
            throw Error(QStringLiteral("línea %1: %2").arg(e.line).arg(error.message()));
        }
    }
    return report;
}

// Adds a row per version and keeps the earlier ones; SchemaLoader::version reads the highest. Call
// it in the transaction that makes the change, or the two could part.
void Migrations::record(db::Connection& c, int version) {
    QSqlQuery q = c.prepare(
        QStringLiteral("INSERT INTO SV_VERSI (NUM_VERS, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (?, ?, ?, ?)"));
    q.addBindValue(version);
    q.addBindValue(QStringLiteral("VELTRA"));
    q.addBindValue(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    q.addBindValue(QStringLiteral("A"));
    db::Connection::exec(q, QStringLiteral("SV_VERSI"));
}

QList<StepReport> Migrations::apply(db::Connection& c, const QList<MigrationStep>& steps,
                                    const std::function<void(const StepReport&)>& done) {
    QList<StepReport> reports;
    int current = SchemaLoader::version(c);
    // Zero stands both for a missing version table and for an empty one; steps only build on an
    // existing schema.
    if (current == 0)
        throw Error(QStringLiteral("La base de datos %1 no tiene el esquema del servidor: ejecute "
                                   "\"veltra-appserver init\"")
                        .arg(c.url().display()));
    for (const MigrationStep& step : steps) {
        if (step.version <= current) continue;
        // Steps must follow without a gap. At version 3 with steps 4 and 6, step 4 is applied and
        // stays committed, then 6 raises because 5 is missing.
        if (step.version != current + 1)
            throw Error(
                QStringLiteral("Falta el paso de migración %1; la base de datos sigue en la versión %2")
                    .arg(current + 1)
                    .arg(current));
        try {
            // Parsed before the transaction opens, so a malformed step never touches the database.
            const QList<ScriptEntry> entries = parse(step.text);
            db::Transaction tx(c);
            StepReport report = run(c, entries);
            record(c, step.version);
            tx.commit();
            report.version = step.version;
            report.name = step.name;
            reports << report;
            // Moves only after the commit, so when a step fails the message below names the
            // version that is really recorded.
            current = step.version;
            if (done) done(report);
        } catch (const Error& e) {
            throw Error(
                QStringLiteral("El paso %1 (%2) no se aplicó: %3. La base de datos sigue en la versión %4.")
                    .arg(step.version)
                    .arg(step.name, e.message())
                    .arg(current));
        }
    }
    return reports;
}

bool Migrations::columnExists(db::Connection& c, const QString& table, const QString& column) {
    // SQLite allows a column without a declared type, for which declaredType returns an empty
    // text; the count tells such a column from a missing one.
    return !declaredType(c, table, column).isEmpty() ||
           (c.engine() == db::Engine::SQLite &&
            c.scalar(
                 QStringLiteral("SELECT COUNT(*) FROM pragma_table_info(:T) WHERE UPPER(name) = UPPER(:C)"),
                 stringParams(table, column))
                    .toInt() > 0);
}

// Returns an empty text when the table or column is missing.
QString Migrations::declaredType(db::Connection& c, const QString& table, const QString& column) {
    if (c.engine() == db::Engine::SQLite) {
        const Variant v =
            c.scalar(QStringLiteral("SELECT type FROM pragma_table_info(:T) WHERE UPPER(name) = UPPER(:C)"),
                     stringParams(table, column));
        return v.isEmptyOrNull() ? QString() : v.toString();
    }
    // PostgreSQL folds unquoted names to lower case, hence LOWER on both values. Dropped columns
    // keep a row in pg_attribute and system columns have numbers below 1, so both are filtered
    // out. format_type with the modifier keeps the size, as in "numeric(18,2)".
    const Variant v = c.scalar(
        QStringLiteral(
            "SELECT format_type(a.atttypid, a.atttypmod) FROM pg_attribute a JOIN pg_class k ON k.oid = "
            "a.attrelid JOIN pg_namespace n ON n.oid = k.relnamespace WHERE n.nspname = current_schema() "
            "AND k.relname = LOWER(:T) AND a.attname = LOWER(:C) AND a.attnum > 0 AND NOT "
            "a.attisdropped"),
        stringParams(table, column));
    return v.isEmptyOrNull() ? QString() : v.toString();
}

}  // namespace veltra::schema

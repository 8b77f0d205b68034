#include "qbe/clause_writer.h"

#include "qbe/criteria_grammar.h"

namespace veltra::qbe {

namespace {

QList<OfferedColumn> offeredColumns(const QList<CriteriaRow>& rows, int n, const QString& prefix) {
    QList<OfferedColumn> out;
    for (int r = 0; r < n; ++r) {
        const QString& c = rows[r].campo;
        out << OfferedColumn{c, c.contains('.') ? c : prefix + c, rows[r].tipo.trimmed().toUpper()};
    }
    return out;
}

}  // namespace

QString columnPrefix(const QString& tabla) {
    const QString t = tabla.trimmed();
    if (t.isEmpty() || t == QLatin1String(".")) return {};
    if (tabla.contains('.')) return tabla;
    return tabla + '.';
}

bool holdsDateMask(const QString& text, QChar dateSeparator) {
    const QString u = text.toUpper();
    for (int i = 0; i < u.size(); ++i) {
        if (u[i] != dateSeparator) continue;
        auto isMask = [&](int j) {
            return j >= 0 && j < u.size() && (u[j] == 'Y' || u[j] == 'M' || u[j] == 'D');
        };
        if (isMask(i - 1) || isMask(i + 1)) return true;
    }
    return false;
}

QString orderByClause(const QStringList& sortEntries, const CriteriaCompiler& compiler) {
    QStringList items;
    for (const QString& entry : sortEntries) {
        QString column;
        QString direction;
        if (entry.contains(QLatin1String("- ASC"))) {
            column = entry.left(entry.size() - 6);
            direction = QStringLiteral(" ASC");
        } else if (entry.contains(QLatin1String("- DESC"))) {
            column = entry.left(entry.size() - 7);
            direction = QStringLiteral(" DESC");
        } else {
            continue;
        }
        items << compiler.sortColumn(column, entry) + direction;
    }
    if (items.isEmpty()) return {};
    return QStringLiteral(" order by ") + items.join(',');
}

WrittenClause writeClause(const QList<CriteriaRow>& rows, int cantCampos, const QStringList& sortEntries,
                          const ClauseOptions& options) {
    const QString prefix = columnPrefix(options.tabla);
    const int n = std::clamp<int>(cantCampos, 0, int(rows.size()));
    const QList<OfferedColumn> offered = offeredColumns(rows, n, prefix);
    CriteriaCompiler compiler(offered);
    compiler.setDateFormat(options.dateFormat);
    QString sql;
    bool written = false;
    for (int r = 0; r < n; ++r) {
        const CriteriaRow& row = rows[r];
        const QString label = row.descripcion.trimmed().isEmpty() ? row.campo : row.descripcion;
        const QString condition =
            compiler.criterion(row.expresion, row.tipo, offered[r].reference, label, options.placeholder);
        if (condition.isEmpty()) continue;
        // The connector goes in with its condition, so an empty row never leaves it dangling.
        if (options.clauswhere == 1 && !written)
            sql += QStringLiteral(" where ") + " " + condition;
        else
            sql += QStringLiteral(" and ") + condition;
        written = true;
    }
    sql += orderByClause(sortEntries, compiler);
    return {sql, compiler.params()};
}

void checkCriteria(const QList<CriteriaRow>& rows, const ClauseOptions& options) {
    writeClause(rows, int(rows.size()), {}, options);
}

}  // namespace veltra::qbe

// The condition clause the query-by-example dialog writes from the criteria grid: one condition
// per typed criterion, read through the criteria grammar by the field's type letter, every value
// a bound parameter, and the ORDER BY part from the sort list over the offered columns only.
// Pure functions over the grid's text; they read the process-wide format settings (date
// separator, decimal separator), so call them from the main thread.
#pragma once

#include "platform/data/provider_interface.h"
#include "qbe/qbe_types.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace veltra::qbe {

class CriteriaCompiler;

// One row of the criteria grid.
struct CriteriaRow {
    QString descripcion;  // DESCRIPCION
    QString expresion;    // EXPRESION QBE
    QString tipo;         // TIPO
    QString campo;        // CAMPO
};

// What the clause depends on beyond the rows.
struct ClauseOptions {
    int clauswhere = 0;     // 1: the first condition opens with " where "
    QString tabla{};        // gStTabla: qualifier for unqualified columns
    QString placeholder{};  // FStFormatoSesion: the untouched date cell
    QString dateFormat{};   // FStFormatoFecha: how picked dates are written
};

// A clause and the values its parameters (":QBE1", ...) take.
struct WrittenClause {
    QString sql;
    QList<data::ParamValue> params;
};

// The qualifier prefix for unqualified column names ("A." from "A" or "A.").
QString columnPrefix(const QString& tabla);
// The upper-cased text holds a piece of a date mask: the date separator next to Y, M or D.
bool holdsDateMask(const QString& text, QChar dateSeparator);

// The clause: conditions joined by " where " / " and ", then " order by ..." from the sort list.
// Raises CriterionError (criteria_grammar.h) for the first criterion the grammar refuses.
WrittenClause writeClause(const QList<CriteriaRow>& rows, int cantCampos, const QStringList& sortEntries,
                          const ClauseOptions& options);
// Every criterion of the rows checked, nothing written; raises CriterionError.
void checkCriteria(const QList<CriteriaRow>& rows, const ClauseOptions& options);
// The ORDER BY part alone, its columns checked by `compiler`; empty without a usable entry.
QString orderByClause(const QStringList& sortEntries, const CriteriaCompiler& compiler);

}  // namespace veltra::qbe

// The condition clause the query-by-example dialog writes from the criteria grid: one comparison
// per typed criterion, by the field's type letter, and the ORDER BY part from the sort list.
// Pure functions over the grid's text; they read the process-wide format settings (date
// separator, decimal separator), so call them from the main thread.
#pragma once

#include "qbe/qbe_types.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace veltra::qbe {

// One row of the criteria grid.
struct CriteriaRow {
    QString descripcion;  // DESCRIPCION
    QString expresion;    // EXPRESION QBE
    QString tipo;         // TIPO
    QString campo;        // CAMPO
};

// What the clause depends on beyond the rows.
struct ClauseOptions {
    int clauswhere = 0;   // 1: the first condition opens with " where "
    QString tabla;        // gStTabla: qualifier for unqualified columns
    QString placeholder;  // FStFormatoSesion: the untouched date cell
};

// The qualifier prefix for unqualified column names ("A." from "A" or "A.").
QString columnPrefix(const QString& tabla);
// The upper-cased text holds a piece of a date mask: the date separator next to Y, M or D.
bool holdsDateMask(const QString& text, QChar dateSeparator);
// The text holds one of the statement words that a criterion may never carry.
bool holdsStatementWord(const QString& text);

// The condition for one criterion, without its connector; empty when the criterion contributes
// nothing.
QString criterionCondition(const CriteriaRow& row, const QString& prefix, const QString& placeholder);
// The clause: conditions joined by " where " / " and ", then " order by ..." from the sort list.
QString writeClause(const QList<CriteriaRow>& rows, int cantCampos, const QStringList& sortEntries,
                    const ClauseOptions& options);
// The ORDER BY part alone; empty without a usable entry.
QString orderByClause(const QStringList& sortEntries, const QString& prefix);

}  // namespace veltra::qbe

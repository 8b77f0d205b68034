// One condition of the filter page (contract and employee filters) written into a WHERE clause
// through the criteria grammar, its values bound, and the quoting of SQL text literals for the
// fixed texts of the statements. Pure functions; safe from any thread.
#pragma once

#include <QString>

namespace veltra::qbe {

class CriteriaCompiler;

// x between single quotes, every single quote inside doubled.
QString quotedSql(const QString& x);

// Appends " AND (...)" comparing pStTabla.pStCampo with the typed value; nothing for a blank
// value. Text columns compare case-insensitively with LIKE; a digit-led value is an equality
// (a date for the date columns); an operator leads a condition of the grammar. The values become
// parameters of `compiler`; a value the grammar refuses raises CriterionError naming `label`.
void AsignarValorCampo(const QString& pStTabla, QString& pStWhere, const QString& pStCampo,
                       const QString& pStValor, CriteriaCompiler& compiler, const QString& label);

}  // namespace veltra::qbe

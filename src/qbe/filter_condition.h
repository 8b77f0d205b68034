// One condition of the filter page (contract and employee filters) written into a WHERE clause,
// and the quoting of SQL text literals that every clause writer of the selection uses.
// Pure functions; safe from any thread.
#pragma once

#include <QString>

namespace veltra::qbe {

// x between single quotes, every single quote inside doubled.
QString quotedSql(const QString& x);

// Appends " AND (...)" comparing pStTabla.pStCampo with the typed value; nothing for a blank
// value. Text columns compare case-insensitively with LIKE; a digit-led value is an equality
// (quoted for the date columns); anything else is a condition fragment appended as typed.
void AsignarValorCampo(const QString& pStTabla, QString& pStWhere, const QString& pStCampo,
                       const QString& pStValor);

}  // namespace veltra::qbe

// Reading a base SELECT statement the way the query-by-example component needs it: the qualifier
// of its first table, whether that table has an alias, whether the FROM clause lists several
// tables or mentions the contract and employee tables, and the select-list names of a join.
// Pure functions over text; safe from any thread.
#pragma once

#include <QString>
#include <QStringList>

namespace veltra::qbe {

// What CalificarQry learns from a base statement.
struct StatementAnalysis {
    QString tabEmpr;       // GStTabEmpr: alias of the first table, else its name
    bool exJoin = false;   // FExJoin: the FROM part holds a comma
    bool exAlias = false;  // FExAlias: the first table carries an alias
    bool nmContr = false;  // FBoNmContr
    bool biEmple = false;  // FBoBiEmple
    QStringList campos;    // FCampos: last word of each select item (joins only)
};

StatementAnalysis CalificarQry(const QString& commandText);

// From the first "FROM" to the end, cut before a following "WHERE" (case-insensitive); empty
// when the statement has no FROM.
QString fromPart(const QString& commandText);

// The pieces of a base statement that the join statements are assembled from.
struct StatementPieces {
    QString selectList;  // between SELECT and the first FROM, trimmed
    QString fromList;    // after FROM up to its WHERE (or the end), trimmed, without the keyword
    QString where;       // the condition after the WHERE keyword, trimmed; empty without one
};
StatementPieces splitStatement(const QString& commandText);

// The name under which the FROM list lets SQL refer to `table`: its alias, the table's own name
// when it has none, empty when the list does not name it.
QString qualifierOf(const QString& fromList, const QString& table);
// The first table's name and qualifier in a FROM list.
QString firstTableName(const QString& fromList);
QString firstTableQualifier(const QString& fromList);

}  // namespace veltra::qbe

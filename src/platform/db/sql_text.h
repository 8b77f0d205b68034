// The statement text as the db layer reads it: named parameters (":NAME", matched without regard
// to case) turned into positional markers so that SQLite and PostgreSQL bind the same way, and the
// check that a text holds one statement only. Quotes, quoted names, comments, PostgreSQL's escape
// strings, dollar quotes and "::" casts are skipped. Pure functions; thread-safe.
#pragma once

#include <QString>
#include <QStringList>

namespace veltra::db {

struct PositionalSql {
    QString sql;        // every :NAME replaced by ?
    QStringList names;  // the name of each marker, in order (a name used twice appears twice)
};

PositionalSql toPositional(const QString& sql);
// The same with PostgreSQL's numbered markers ($1, $2, ...): the text the database receives.
PositionalSql toNumbered(const QString& sql);
// More than one statement: a ";" outside quotes and comments followed by anything but blanks
// and comments.
bool hasSeveralStatements(const QString& sql);

}  // namespace veltra::db

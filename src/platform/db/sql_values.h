// How values cross into and out of the databases: date-times as 'YYYY-MM-DD HH:MM:SS' text (the
// way SQLite stores them and both engines accept them), and the packet field type a column's
// declared type stands for. Pure functions; thread-safe.
#pragma once

#include "platform/data/packet.h"
#include "platform/datetime.h"

#include <QString>

namespace veltra::db {

QString dateTimeText(dt::TDateTime v);  // "2024-01-31 13:05:00"
// Reads "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS[.zzz]]" (a "T" also separates) or "HH:MM[:SS]".
bool parseDateTimeText(const QString& text, dt::TDateTime& out);

// An SQLite declared type ("VARCHAR(30)", "TIMESTAMP", "NUMERIC(15,2)") as a field type and size.
data::FieldType sqliteFieldType(const QString& declaredType, int& size);
// A PostgreSQL type by its oid.
data::FieldType postgresFieldType(int oid);

}  // namespace veltra::db

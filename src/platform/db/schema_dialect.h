// The two engines' words for the server's schema. The schema and its migration steps are written
// once, in SQLite's words; PostgreSQL says BYTEA for BLOB and makes a self-numbering key an
// identity column.
#pragma once

#include "platform/db/database_url.h"

#include <QString>

namespace veltra::db {

// The text of a schema script as the engine must read it.
QString schemaDialect(Engine engine, const QString& text);

}  // namespace veltra::db

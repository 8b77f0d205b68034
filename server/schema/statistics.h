// The planner's statistics of the server's tables. PostgreSQL plans from them, and a table that
// holds rows but was never analysed is planned as if it held almost none: a freshly loaded
// database then picks plans thousands of times slower than the same database analysed (until
// autovacuum, if it runs, gets there). SQLite plans these statements well without them, so only
// PostgreSQL is analysed.
// Stateless; each call works on the connection it is given, outside a transaction.
#pragma once

#include "platform/db/connection.h"

#include <QStringList>

namespace veltra::schema {

class Statistics {
  public:
    // Analyses the tables after a bulk load (every table of the schema when the list is empty).
    static void analyze(db::Connection& c, const QStringList& tables = {});
    // The tables that hold rows but have no statistics: analysed, and named in the answer.
    static QStringList analyzeUnanalysed(db::Connection& c);
};

}  // namespace veltra::schema

/*
 * Stores the limits as settings of one role in one database, where sessions opened afterwards pick
 * them up.
 */
#include "server/app/reader_bounds.h"

#include "platform/db/connection.h"
#include "platform/error.h"

namespace veltra::server {

void ReaderBounds::apply(db::Connection& c, const QString& role, const QString& database) const {
    const auto quoted = [](const QString& name) {
        return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
               QLatin1Char('"');
    };
    const QString r = quoted(role), d = quoted(database);
    // A workMemMb of 32 is written as '32MB'.
    c.execute(QStringLiteral("ALTER ROLE %1 IN DATABASE %2 SET work_mem = '%3MB'").arg(r, d).arg(workMemMb));
    // only a superuser may set temp_file_limit, and a failed statement would end the transaction
    const bool superuser =
        c.scalar(QStringLiteral("SELECT rolsuper FROM pg_roles WHERE rolname = current_user")).toBool();
    // For any other user the statement is skipped and the role keeps whatever temp_file_limit
    // already applies to it.
    if (superuser)
        c.execute(QStringLiteral("ALTER ROLE %1 IN DATABASE %2 SET temp_file_limit = '%3MB'")
                      .arg(r, d)
                      .arg(tempFileMb));
}

}  // namespace veltra::server

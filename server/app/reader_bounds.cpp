#include "server/app/reader_bounds.h"

#include "platform/db/connection.h"
#include "platform/error.h"

namespace veltra::server {

void ReaderBounds::apply(const QString& ownerUrl, const QString& role) const {
    db::Connection c(db::DatabaseUrl::parse(ownerUrl));
    const QString r =
        QLatin1Char('"') + QString(role).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    const QString database = c.scalar(QStringLiteral("SELECT current_database()")).toString();
    const QString d = QLatin1Char('"') + QString(database).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                      QLatin1Char('"');
    c.execute(QStringLiteral("ALTER ROLE %1 IN DATABASE %2 SET work_mem = '%3MB'").arg(r, d).arg(workMemMb));
    c.execute(QStringLiteral("ALTER ROLE %1 IN DATABASE %2 SET temp_file_limit = '%3MB'")
                  .arg(r, d)
                  .arg(tempFileMb));
}

}  // namespace veltra::server

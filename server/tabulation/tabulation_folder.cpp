/*
 * Tracks a run's folders in two places: SV_RUTAS says which belong to the run and user, and a mark
 * file inside a folder says it is closed. openFolders() combines both, forRun() reuses or creates
 * a folder on that answer, and close() changes the answer for later calls.
 */
#include "server/tabulation/tabulation_folder.h"

#include "server/files/run_folder_store.h"

#include <QDir>
#include <QFile>

namespace veltra::server::tabulation {

using data::FieldType;

QStringList TabulationFolder::openFolders(db::Connection& c, const QString& user, int run) {
    const data::Packet p =
        c.select(QStringLiteral("SELECT RUT_SERV FROM SV_RUTAS WHERE RMT_IPRO = :RUN "
                                "AND UPPER(RTRIM(COD_USUA)) = :USUA ORDER BY FEC_CREA, RUT_SERV"),
                 {{QStringLiteral("RUN"), FieldType::Integer, run},
                  {QStringLiteral("USUA"), FieldType::String, user.trimmed().toUpper()}});
    QStringList out;
    for (const VariantArray& r : p.rows) {
        const QString folder = r[0].toString().trimmed();
        // A registered folder that is gone from the disk is skipped just like a closed one, so
        // forRun() creates a new one in its place.
        if (QDir(folder).exists() && !QFile::exists(QDir(folder).filePath(kClosedMark))) out << folder;
    }
    return out;
}

QString TabulationFolder::forRun(db::Connection& c, const RunFolderStore& store, const QString& user, int run,
                                 const QString& program) {
    db::Transaction t(c);
    // The lock lasts until the transaction ends, so the commit must come after create(). Of two
    // workers starting together, the second waits here and then finds the first one's folder.
    if (c.engine() == db::Engine::PostgreSQL)
        c.select(QStringLiteral("SELECT pg_advisory_xact_lock(4713, :RUN)"),
                 {{QStringLiteral("RUN"), FieldType::Integer, run}});
    const QStringList open = openFolders(c, user, run);
    // The list is ordered by creation, so last() is the newest open folder.
    const QString folder = open.isEmpty() ? store.create(c, user, run, program) : open.last();
    t.commit();
    return folder;
}

void TabulationFolder::close(const QString& folder) {
    // Opening for writing is enough to create the mark; openFolders() tests only that it exists,
    // so closing twice changes nothing.
    QFile mark(QDir(folder).filePath(kClosedMark));
    if (mark.open(QIODevice::WriteOnly)) mark.close();
}

}  // namespace veltra::server::tabulation

namespace veltra::server::tabulation {

// Does not close the folder: openFolders() keeps returning it until close() runs. Truncating
// leaves a single notice however often this is called.
void TabulationFolder::markCancelled(const QString& folder) {
    QFile mark(QDir(folder).filePath(kCancelledMark));
    if (!mark.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    mark.write(
        QStringLiteral("Proceso cancelado: los documentos de esta carpeta no cubren toda la selección.\n")
            .toUtf8());
}

}  // namespace veltra::server::tabulation

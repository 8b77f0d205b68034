// Writes 100,000 process log entries through GrabarLog on SQLite, in cache mode (batches of 50)
// and in direct mode, and prints rows per second for each. Direct mode keeps one growing text per
// run key, so it is measured with the entries of each key spread the way workers produce them
// (100 entries per thread number) and, apart, with every entry on one key.
#include "library/dtm_gn_libre.h"
#include "platform/db/connection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

using namespace veltra;
using veltra::library::TDtmGnLibre;

namespace {

const char* kTables[] = {
    "CREATE TABLE GN_PROGR (COD_PROG CHAR(8) NOT NULL PRIMARY KEY, NOM_PROG VARCHAR(80), ACT_USUA CHAR(8), "
    "ACT_HORA TIMESTAMP, ACT_ESTA CHAR(1))",
    "CREATE TABLE GN_DLOGE (ACT_USUA CHAR(8) NOT NULL, ACT_HORA TIMESTAMP NOT NULL, ACT_ESTA CHAR(1) NOT "
    "NULL, "
    "COD_EMPR SMALLINT NOT NULL, RMT_LOGP INTEGER NOT NULL, COD_USUA CHAR(8) NOT NULL, COD_PROG CHAR(8) NOT "
    "NULL, "
    "FEC_PROC TIMESTAMP, RMT_ERRO INTEGER PRIMARY KEY AUTOINCREMENT, RMT_THRD INTEGER NOT NULL DEFAULT 0, "
    "TXT_ERRO TEXT)",
    "CREATE INDEX GN_DLOGE_RUN ON GN_DLOGE (COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, RMT_THRD)",
    "INSERT INTO GN_PROGR VALUES ('VNmVadar', 'Virevevo de Zevez', 'ADMIN', '2024-01-01 00:00:00', 'A')",
};

// Entries per second for `entries` GrabarLog calls; a new thread number every `perKey` entries.
double run(db::Connection& c, int session, bool cache, int entries, int perKey) {
    TDtmGnLibre m;
    m.gStCodUsua = QStringLiteral("ADMIN");
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < entries; ++i) {
        if (i % perKey == 0) {
            if (cache) m.AplicarLogCache();
            const int thread = i / perKey;
            if (cache)
                m.InicLogCache(QStringLiteral("VNmVadar"), 1, session, &c, QStringLiteral("ADMIN"), 45292.0,
                               QString(), thread);
            else
                m.InicLog(QStringLiteral("VNmVadar"), 1, session, &c, QStringLiteral("ADMIN"), 45292.0,
                          QString(), thread);
        }
        m.GrabarLog(i, QStringLiteral("Empleado %1 sin contrato vigente en el periodo").arg(i));
    }
    m.AplicarLogCache();
    return entries / (t.nsecsElapsed() / 1e9);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    db::DatabaseUrl url;
    url.engine = db::Engine::SQLite;
    url.path = dir.filePath(QStringLiteral("log.db"));
    db::Connection c(url);
    for (const char* sql : kTables) c.execute(QString::fromLatin1(sql));

    const double cache = run(c, 1, true, 100000, 100000);
    std::printf("cache mode,  100000 entries, one key:          %10.0f rows/s\n", cache);
    const double direct = run(c, 2, false, 100000, 100);
    std::printf("direct mode, 100000 entries, 100 per key:      %10.0f entries/s (%.1fx slower than cache)\n",
                direct, cache / direct);
    const double single = run(c, 3, false, 5000, 5000);
    std::printf(
        "direct mode,   5000 entries, all on one key:   %10.0f entries/s (the text grows with each entry)\n",
        single);
    return 0;
}

// A tabulation test server per database kind (the demo database of the application server
// fixture, the tabulation's functions registered, mail passwords opened with the fixture's key)
// and a client that runs a tabulation the way the process client does: the employee statement
// of the form, its rows split into ranges by position, one worker session per range calling
// GenerarReporte at the same time, then &CerrarProceso from the form's session.
#pragma once

#include "platform/db/connection.h"
#include "support/appserver_fixture.h"

#include <gtest/gtest.h>
#include <QDate>
#include <nlohmann/json.hpp>

namespace veltra::test {

struct TabulationCase {
    QDate fecInic{2024, 3, 1}, fecFina{2024, 3, 31};
    int codProt = -1;
    QString tipNomi = QStringLiteral("'N','V','D','A','C','X','E','P'");
    int origen = 1;
    bool envMail = false;
    QString asunto, mensaje;
    int company = 1;
    QString sql;              // a hand-made statement instead of the form's
    int knownRows = -1;       // its rows, when counting them would cost too much
    QString selectionParams;  // the criteria's values, as the client sends them

    std::string json() const;
    QString statement() const;  // the form's employee statement with the company condition
};

struct WorkerAnswer {
    int code = 1;
    QString error;
    VariantArray output;
    nlohmann::ordered_json summary;
    QString ruta;
    int regproc = 0;
    bool cancelled = false;
    QString xmlErrors, log;
};

struct TabulationOutcome {
    QList<WorkerAnswer> workers;
    int contracts = 0;  // rows of the employee statement
    double devengos = 0, deducciones = 0;
    qint64 movimientos = 0;
    int processed = 0;
    QString ruta;
    int runNumber = 0;
    AppServerFixture::Call close;
    QStringList files;  // the run folder's files after the close, as the server lists them (paths)

    QStringList names() const;                // their file names
    QString path(const QString& name) const;  // the listed path of that name; empty when none
};

// nullptr (and the reason) when the database cannot run here.
AppServerFixture* tabulationServer(ServerDb kind, QString* reason);
db::Connection& testDb(AppServerFixture& f);
QString selfServiceDir();  // the servers' self-service folder

// A test over one database kind's tabulation server; skipped, with the reason, where that
// database cannot run here.
class TabulationServerTest : public ::testing::TestWithParam<ServerDb> {
  protected:
    void SetUp() override {
        QString reason;
        server = tabulationServer(GetParam(), &reason);
        if (!server) GTEST_SKIP() << reason.toStdString();
    }
    AppServerFixture* server = nullptr;
};

TabulationOutcome runTabulation(AppServerFixture& f, const TabulationCase& c, int workers, bool debug = false,
                                const std::function<void(rpc::DCOMConnection&, int run)>& beforeWorkers = {});

// The movements' totals by an aggregate of their own (earnings, deductions, movements).
struct SqlTotals {
    double devengos = 0, deducciones = 0;
    qint64 movimientos = 0;
    int contratos = 0;
};
SqlTotals sqlTotals(db::Connection& c, const TabulationCase& t);

}  // namespace veltra::test

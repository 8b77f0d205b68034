// The payments tabulation's functions of the Generic dispatch: GenerarReporte (a worker's range
// of a run), GenerarReporteWeb (one employee's statement into the server's self-service
// folder), PingServicio (is an http or https address answering), a close hook of the run:
// after the control function has closed the run, the workers' parts become the run's spreadsheet
// and CSV; and PendientesProceso / ReintentarProceso, the retry of a run that ended with errors.
// Register before the server starts; the functions then run on request threads.
#pragma once

#include <QByteArray>
#include <QString>

namespace veltra::server {

class AppServer;

namespace tabulation {

struct TabulationSettings {
    QByteArray serverKey;    // opens mailbox passwords; empty: the server's key file, when needed
    QString selfServiceDir;  // empty: <VELTRA_ROOT>/server/selfservice
    int pingTimeoutSeconds = 5;
    QString locale = QStringLiteral("es_CO");  // number formats of statements, sheets and summaries
    bool combinedStatements = true;            // the close also joins every statement into one file
    // The test servers' hooks (as --test-functions gives them): VELTRA_PRUEBA_FALLA_POSICION makes
    // the range that holds that record position fail its first attempt.
    bool testHooks = false;
};

void registerTabulationFunctions(AppServer& server, TabulationSettings settings = {});

// What the two functions that do not need a run do, callable on their own.
// PingServicio: 0 and an empty text when the address answers, else 1 and the reason.
int pingServicio(const QString& url, int timeoutSeconds, QString& error);

}  // namespace tabulation
}  // namespace veltra::server

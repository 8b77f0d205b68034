// One worker's share of a payments tabulation (GenerarReporte): the contracts of its range of
// the client's employee statement, their movements loaded in one query, a pay statement (PDF)
// per contract in the run's folder, mailed to the employee when asked, the worker's part of the
// tabulation, progress in the run's registration (ProgressPacer: every <%__PROGRESSBUFFER%>
// contracts, a few times a second at most) and the
// cancellation mark checked between contracts. A contract that fails (its document, its mail) is
// an error row of the run, kept in GN_DLOGE (cache mode, the worker's thread number) and sent
// back as <%XMLERRORS%>; the run goes on. Only contracts of the session's company are processed:
// any other row of the statement is an error row. A statement that answers more rows than the
// company has contracts, or runs out of time, ends the worker with an error row; a cancellation
// ends it even while the statement executes, and a folder left by a cancelled worker says so.
// One TabulationRun per call, on its request thread.
#pragma once

#include "server/generic/generic_registry.h"
#include "server/tabulation/tabulation_request.h"

#include <QByteArray>

namespace veltra::server::tabulation {

struct TabulationEnvironment {
    QString readerUrl;  // where clients' statements run; empty: the session's database, read-only
    db::ColumnList deniedColumns;
    QByteArray serverKey;                      // opens the senders' mailbox passwords
    QString locale = QStringLiteral("es_CO");  // the installation's number formats
    int statementTimeoutMs = 0;                // the employee statement's time limit; 0: none
    bool combinedStatements = true;            // keep the statements' pages for the run's one file
    // A retry of a recorded run (RunRecord): its number and folder; 0 and empty for a first attempt.
    int retryOf = 0;
    QString folder;
    // Test servers only: the range holding this record position fails its first attempt.
    int testFailPosition = 0;
    // Test servers only: the range holding this position waits while this file is there.
    int testHoldPosition = 0;
    QString testHoldFile;
};

class TabulationRun {
  public:
    static GenericResult run(GenericContext& ctx, const VariantArray& input,
                             const TabulationEnvironment& env);

    // "SalarioDia" of the program's settings file kept on the server for the company.
    static bool salarioDia(db::Connection& c, const QString& program, int company);
};

}  // namespace veltra::server::tabulation

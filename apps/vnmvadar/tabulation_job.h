// One run of the payments tabulation from the command line, driven through the very engine of
// the tabulation form (forms::NmVadar): the form's show with the session values the host would
// pass (login, permissions, company, default dates and prototype, settings file), the options
// typed into the form's parameters, the selection dialog played by EmployeeSelection, then the
// accept button and the end of the run with the form's own messages, the download answered by
// --out. What a batch job adds: refusals become the program's error, the summary lines before
// the run, the run's error rows on the error output and the exit status, and, after errors, the
// run's number and the order that retries it. With --run (`vnmvadar retry`), the run's retry
// instead: the same show, then the pending ranges and mails, then the files as a run's end.
// Main thread only; the process client's workers are the only other threads.
#pragma once

#include "vnmvadar/tabulate_options.h"

#include <QString>
#include <QTextStream>

namespace veltra::forms {
class NmVadar;
}

namespace vnmvadar {

class ConsoleDialogs;

// The session values the host would pass to the module.
struct SessionValues {
    QString server;       // gStParSrv
    QString protocol;     // gStProtocolo
    QString alias;        // gStAliasCnx
    QString user;         // gStParUsu
    QString password;     // gStParPas
    QString companyText;  // gStParEmp: company and user-type letter
};

class TabulationJob {
  public:
    enum Exit { Ok = 0, Failed = 1, Cancelled = 130 };

    TabulationJob(const SessionValues& session, const TabulateOptions& options, QTextStream& out);
    // Raises veltra::Error for what stops the run before it starts (login, rights, validation,
    // selection), for a failed download and for a server that stopped answering during the run
    // ("El servidor no responde desde hace N s", after the stall time-out); answers the exit
    // status otherwise.
    Exit run();

    // The text as the date edit would hold it: an ISO date in the short date format, anything else
    // as typed (the parameter check then reports it).
    static QString editText(const QString& typed);
    static QString terminalText(const QString& text);

  private:
    // `retry --run N`: the run's pending ranges and mails, then its files as a run's end offers them.
    Exit retry(veltra::forms::NmVadar& engine, ConsoleDialogs& dialogs);
    // The order that retries the run, with this session's options.
    QString retryCommand(int run) const;

    const SessionValues& v_;
    const TabulateOptions& o_;
    QTextStream& out_;
};

}  // namespace vnmvadar

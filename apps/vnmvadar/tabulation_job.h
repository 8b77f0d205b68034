// One run of the payments tabulation from the command line, step by step as the form does it: the
// data module on the session's connection, the company's default dates and prototype, the
// settings file's "SalarioDia", the employee statement with the company condition and the
// selection criteria, then acceptance (the JSON parameter document, setConsulta,
// Procesar("GenerarReporte") with the terminal progress bar) and the end of the run (the form's
// outcome message with the elapsed time, the download of the server folder).
// Main thread only; the process client's workers are the only other threads.
#pragma once

#include "vnmvadar/tabulate_options.h"

#include <QString>
#include <QTextStream>

namespace vnmvadar {

class ProgramSession;

class TabulationJob {
  public:
    enum Exit { Ok = 0, Failed = 1, Cancelled = 130 };

    TabulationJob(ProgramSession& session, const TabulateOptions& options, QTextStream& out);
    // Raises veltra::Error for what stops the run before it starts (validation, selection, login)
    // and for a failed download; answers the exit status otherwise.
    Exit run();

    // The month of a date as the form's two date edits show it.
    static QString firstDayText(const QDate& d);
    static QString lastDayText(const QDate& d);
    // The text as the date edit would hold it: an ISO date in the short date format, anything else
    // as typed (the parameter check then reports it).
    static QString editText(const QString& typed);
    // Terminal text: every CR LF or lone CR becomes a line feed.
    static QString terminalText(const QString& text);

  private:
    ProgramSession& session_;
    const TabulateOptions& o_;
    QTextStream& out_;
    QString fecInic_, fecFina_;  // the date edits' texts
    QString codProt_;            // the prototype code box
};

}  // namespace vnmvadar

// What `vnmvadar tabulate` is asked for: the session values the host would pass (server, protocol,
// alias, user, company and user type), the parameters of the payments tabulation form (dates,
// payroll types, source, prototype, mail, salary per day), the employee criteria (QBE criteria or
// a saved query) and the local folder for the files. The password is not an option: it comes from
// the environment, a file or a prompt (password_source.h).
// Pure parsing; thread-safe.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace vnmvadar {

struct TabulateOptions {
    QString server = QStringLiteral("127.0.0.1:7250");
    QString protocol = QStringLiteral("DCOM");
    QString alias = QStringLiteral("VELTRA");
    QString user;
    int company = 1;
    QString userType = QStringLiteral("C");
    QString passwordFile;

    QString from, to;  // as typed; empty: the month of the company's latest payroll
    QString types = QStringLiteral("NVDACXEP");
    int source = 1;                // 0 pre-payroll, 1 accumulated payroll
    std::optional<int> prototype;  // absent: the company's default prototype; -1: none
    std::optional<QString> mailSubject;
    QString mailText;
    std::optional<bool> salarioDia;  // absent: as the settings file says

    QStringList where;  // "COLUMN criterion", each one a cell of the selection grid
    QString query;      // a saved query of the selection dialog

    QString out;                      // empty: the files stay on the server
    bool overwrite = false;           // files of the same names in out are replaced
    std::optional<int> workers;       // absent: as many as the session allows; never more
    std::optional<int> stallSeconds;  // absent: VELTRA_STALL_TIMEOUT_S, else 120
    bool debug = false;
    bool help = false;

    // `retry`: the run to finish (its number as `tabulate` printed it) and whether to go on when
    // the data of its pending ranges changed since their first attempt.
    std::optional<int> run;
    bool allowChanged = false;

    // The company and permission text the host would pass: the company and the user-type letter.
    QString companyText() const { return QString::number(company) + userType; }
};

class TabulateOptionsParser {
  public:
    // args: the words after "tabulate" (or after "retry", which takes the session and output
    // options, --run and --allow-changed, and none of the run's parameters). Raises veltra::Error
    // with the text to show.
    static TabulateOptions parse(const QStringList& args, bool retry = false);
    static QString help();
    static QString retryHelp();
};

// The program's overall usage text.
QString usage();

}  // namespace vnmvadar

// The pay statement of one contract as a document: the company (name and tax number), the
// employee, identification, contract, position, cost centre, period and payroll types, one line
// per concept and the totals with the net pay, Spanish labels and amounts in the format settings
// given. The PDF is drawn at fixed positions in the standard Helvetica fonts (report::SimplePdf):
// a run writes one per contract, and laying out HTML with embedded fonts cost twenty times the
// rest of a contract's work. The same content is also given as HTML for previews.
// StatementHeader is read once per run; writing documents is reentrant, several worker threads
// may write theirs at the same time.
#pragma once

#include "platform/db/connection.h"
#include "platform/fmt.h"
#include "server/tabulation/pay_statement.h"
#include "server/tabulation/tabulation_request.h"

#include <QHash>

namespace veltra::report {
class SimplePdf;
}

namespace veltra::server::tabulation {

struct StatementHeader {
    QString nomEmpr;
    double nitEmpr = 0;
    QHash<int, QString> costCentres;  // COD_CCOS -> NOM_CCOS
    QDate fecInic, fecFina;
    QString tiposNomina;  // names of the payroll types
    bool salarioDia = false;
    fmt::FormatSettings format;

    // The company's row and cost centres; raises when the company does not exist.
    static StatementHeader load(db::Connection& c, int company, const TabulationRequest& request);
};

class StatementDocument {
  public:
    static QString html(const StatementHeader& header, const PayStatement& statement);
    // Draws the statement on new pages of pdf; the concept table flows over as many as it needs,
    // its heading repeated on each.
    static void write(const StatementHeader& header, const PayStatement& statement, report::SimplePdf& pdf);
    // Raises veltra::Error naming the file when it cannot be written.
    static void writePdf(const StatementHeader& header, const PayStatement& statement, const QString& path);
    // "Desprendible_<identification>_<contract>.pdf", with only letters, digits, "-" and "_".
    static QString fileName(const ContractRow& contract);
    // The picture "#,##0.00" (formatFloat's text, without its interpreter).
    static QString amount(double v, const fmt::FormatSettings& s);
    // The picture "#,##0.##" for quantities, the same way.
    static QString quantity(double v, const fmt::FormatSettings& s);
};

}  // namespace veltra::server::tabulation

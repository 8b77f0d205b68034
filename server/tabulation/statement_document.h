// The pay statement of one contract as a document: the company (name and tax number), the
// employee, identification, contract, position, cost centre, period and payroll types, one line
// per concept and the totals with the net pay, Spanish labels and amounts in the format settings
// given. The HTML is laid out to PDF with QTextDocument and QPdfWriter (report::htmlToPdf), which
// needs the process's QGuiApplication (the offscreen platform is enough).
// StatementHeader is read once per run; writing documents is reentrant, several worker threads
// may write theirs at the same time.
#pragma once

#include "platform/db/connection.h"
#include "platform/fmt.h"
#include "server/tabulation/pay_statement.h"
#include "server/tabulation/tabulation_request.h"

#include <QHash>

namespace veltra::server::tabulation {

struct StatementHeader {
    QString nomEmpr;
    double nitEmpr = 0;
    QHash<int, QString> costCentres;  // COD_CCOS -> NOM_CCOS
    QDate fecInic, fecFina;
    QString tiposNomina;              // names of the payroll types
    bool salarioDia = false;
    fmt::FormatSettings format;

    // The company's row and cost centres; raises when the company does not exist.
    static StatementHeader load(db::Connection& c, int company, const TabulationRequest& request);
};

class StatementDocument {
public:
    static QString html(const StatementHeader& header, const PayStatement& statement);
    // Raises veltra::Error naming the file when it cannot be written, or when the process has no
    // QGuiApplication to lay the document out with.
    static void writePdf(const StatementHeader& header, const PayStatement& statement, const QString& path);
    // "Desprendible_<identification>_<contract>.pdf", with only letters, digits, "-" and "_".
    static QString fileName(const ContractRow& contract);
    static QString amount(double v, const fmt::FormatSettings& s);  // "#,##0.00"
};

}  // namespace veltra::server::tabulation

// The pay statement of one contract as a document: the company (name and tax number with its
// check digit), the employee, identification, contract, position, cost centre, base salary,
// period, payment and issue dates and payroll types, one line per concept with its quantity and
// unit, and the totals with the net pay, Spanish labels and amounts in the installation's format
// settings. The PDF is drawn at fixed positions in the standard Helvetica fonts
// (report::SimplePdf): a run writes one per contract, and laying out HTML with embedded fonts
// cost twenty times the rest of a contract's work. A statement with a text outside WinAnsi (a
// name in Greek, Cyrillic, Polish) is drawn the same way by report::CairoPdf with an embedded
// Unicode font instead. The same content is also given as HTML for previews.
// StatementHeader is read once per run; writing documents is reentrant, several worker threads
// may write theirs at the same time.
#pragma once

#include "platform/db/connection.h"
#include "platform/fmt.h"
#include "server/tabulation/output_texts.h"
#include "server/tabulation/pay_statement.h"
#include "server/tabulation/tabulation_request.h"

#include <QHash>
#include <memory>

namespace veltra::report {
class SimplePdf;
class CairoPdf;
}  // namespace veltra::report

namespace veltra::server::tabulation {

struct StatementLabels;  // the fixed texts, ready to draw

struct StatementHeader {
    int codEmpr = 0;
    QString nomEmpr;
    double nitEmpr = 0;               // the tax number; 0 when the company has none
    QString nit;                      // nitEmpr as "900.123.456-8" in the format settings; empty without one
    QHash<int, QString> costCentres;  // COD_CCOS -> NOM_CCOS
    QDate fecInic, fecFina;
    QDate fecExpe;        // the issue date: the day the run writes it
    QString tiposNomina;  // names of the payroll types
    bool salarioDia = false;
    bool borrador = false;  // a pre-payroll run: every page is marked as a draft
    QString prototipo;      // "Excluye el prototipo 1 – Aportes de ley"; empty without exclusion
    QStringList excluidos;  // "code name" of the prototype's concepts
    int codProt = -1;
    QString nomProt;
    fmt::FormatSettings format;
    OutputTexts texts;                              // the company's language; Spanish without one
    std::shared_ptr<const StatementLabels> labels;  // built from texts; the Spanish ones when unset
    QString currencySymbol = QStringLiteral("$");
    bool symbolFirst = true;  // "$ 1.000,00" rather than "1.000,00 €"

    // The company's row and cost centres; raises when the company does not exist.
    static StatementHeader load(db::Connection& c, int company, const TabulationRequest& request,
                                const fmt::FormatSettings& format = fmt::settings());
    // The format, symbol and its place of a locale ("es_CO"); the tax number's text follows.
    void setLocale(const QLocale& locale);
    // The company's language for every text of its statements (the payroll types included).
    void setTexts(const OutputTexts& texts);
    // The prototype's text and concepts; both stay empty for -1 or a prototype without concepts.
    void loadPrototype(db::Connection& c, int company, int codProt);
    // The payment method's name for its code ("T" Transferencia); the code itself when unknown.
    static QString paymentMethod(const QString& code);

  private:
    void prototypeText();
};

class StatementDocument {
  public:
    static QString html(const StatementHeader& header, const PayStatement& statement);
    // Draws the statement on new pages of pdf; the concept table flows over as many as it needs,
    // its heading repeated on each.
    static void write(const StatementHeader& header, const PayStatement& statement, report::SimplePdf& pdf);
    static void write(const StatementHeader& header, const PayStatement& statement, report::CairoPdf& pdf);
    // Whether every text of the statement can be drawn in the standard fonts.
    static bool fitsStandardFonts(const StatementHeader& header, const PayStatement& statement);
    // Raises veltra::Error naming the file when it cannot be written.
    static void writePdf(const StatementHeader& header, const PayStatement& statement, const QString& path);
    // The same; pages gets the document's SimplePdf pages, or stays empty when it was drawn with
    // the embedded font.
    static void writePdf(const StatementHeader& header, const PayStatement& statement, const QString& path,
                         QList<QByteArray>& pages);
    // "Desprendible_<empresa>_<fuente>_<yyyymmdd>-<yyyymmdd>_<employee>_<contract>.pdf", with
    // only letters, digits, "-" and "_"; <fuente> is "acumulados" or "prenomina".
    static QString fileName(const ContractRow& contract, const QDate& fecInic, const QDate& fecFina,
                            int origen);
    // "Desprendibles_<empresa>_<fuente>_<yyyymmdd>-<yyyymmdd>.pdf": every statement of a run.
    static QString combinedFileName(int company, const QDate& fecInic, const QDate& fecFina, int origen);
    // The quantity column of a line: the quantity and unit of a concept with a unit; for one
    // without, the rate of its movements when they all have the same one; else nothing.
    static QString quantityText(const ConceptLine& line, const fmt::FormatSettings& s);
    // The picture "#,##0.00" (formatFloat's text, without its interpreter).
    static QString amount(double v, const fmt::FormatSettings& s);
    // The picture "#,##0.##" for quantities, the same way.
    static QString quantity(double v, const fmt::FormatSettings& s);
    // An amount with the currency symbol in its place.
    static QString money(Cents v, const StatementHeader& h);
    // The tax number grouped in thousands, a hyphen and its check digit.
    static QString nitText(double nit, const fmt::FormatSettings& s);
    // The check digit of a tax number: weights 3, 7, 13, 17, ... 71 from the rightmost digit,
    // the sum modulo 11, a remainder of 0 or 1 kept and any other taken from 11.
    static int nitCheckDigit(const QString& digits);
};

}  // namespace veltra::server::tabulation

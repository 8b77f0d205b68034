/*
 * Turns the tabulation's parameter document into typed values, leaving parsing and checks to
 * TabulationDocument so that both sides share one set of rules.
 */
#include "server/tabulation/tabulation_request.h"

#include "protocol/tabulation_document.h"

namespace veltra::server::tabulation {

using protocol::TabulationDocument;

QString TabulationRequest::sourceTable() const {
    // Only 0 selects the pre-payroll; other values read NM_ACUMU. The names are constants, so no
    // text of the document reaches the SQL here.
    return origen == 0 ? QStringLiteral("NM_PRENO") : QStringLiteral("NM_ACUMU");
}

QString TabulationRequest::tipNomiName(const QString& letter) {
    return TabulationDocument::tipNomiName(letter);
}

QString TabulationRequest::tipNomiNames() const {
    QStringList out;
    for (const QString& l : tipNomi) out << tipNomiName(l);
    return out.join(QStringLiteral(", "));
}

QStringList TabulationRequest::parseTipNomi(const QString& list) {
    return TabulationDocument::parseTipNomi(list);
}

QDate TabulationRequest::parseDate(const QString& text) {
    return TabulationDocument::parseDate(text);
}

TabulationRequest TabulationRequest::parse(const QString& json) {
    const TabulationDocument doc = TabulationDocument::parse(json);
    TabulationRequest r;
    r.fecInic = dt::toQDate(doc.fecInic);
    r.fecFina = dt::toQDate(doc.fecFina);
    r.codProt = doc.codProt;
    // The quoted list is split into letters: "'N','V'" gives N and V, in that order.
    r.tipNomi = parseTipNomi(doc.tipNomi);
    r.envMail = doc.envMail;
    r.maiAsun = doc.maiAsun;
    r.maiMens = doc.maiMens;
    r.origen = doc.origen;
    return r;
}

}  // namespace veltra::server::tabulation

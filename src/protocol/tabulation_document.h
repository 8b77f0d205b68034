// The JSON parameter document of a payments tabulation run, as the form writes it and the server
// reads it: dates, prototype, payroll type list, mail choice and texts, the self-service employee
// when simulating, and the data source; keys in the form's order, serialised compactly.
// parse() holds the checks that keep the document's texts out of the server's statements: the
// payroll types must be the known letters and the source one of the two tables.
// A plain value; toJson() and parse() are pure and thread-safe.
#pragma once

#include "platform/datetime.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace veltra::protocol {

struct TabulationDocument {
    dt::TDateTime fecInic = 0;  // 0 when unreadable: written as ""
    dt::TDateTime fecFina = 0;
    int codProt = -1;  // -1: no concept is excluded
    QString tipNomi;   // quoted letters joined by ",": "'N','V'"
    bool envMail = false;
    QString maiAsun, maiMens;  // empty unless mailing
    // Only when simulating the self-service report: the first selected employee.
    std::optional<double> codEmpl;
    QString nroCont;
    int origen = 1;  // 0 pre-payroll (NM_PRENO), 1 accumulated payroll (NM_ACUMU)

    QString toJson() const;
    // Raises veltra::Error with the form's own texts for a document it would not have sent.
    static TabulationDocument parse(const QString& json);

    // The payroll type list as the form writes it ("'N','V'"); raises on anything else.
    static QStringList parseTipNomi(const QString& list);
    static QDate parseDate(const QString& text);        // "yyyy-mm-dd"; raises
    static QString tipNomiName(const QString& letter);  // the Spanish name; empty when unknown
};

}  // namespace veltra::protocol

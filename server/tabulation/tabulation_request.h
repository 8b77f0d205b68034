// What a tabulation run is asked for: the tabulation's parameter document (protocol/) read into the
// values the server's statements bind (dates, prototype, payroll types, source table, mail texts);
// the document's own checks keep its texts out of the statements.
// A plain value; parse() is a pure function and thread-safe.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace veltra::server::tabulation {

struct TabulationRequest {
    QDate fecInic, fecFina;
    int codProt = -1;     // -1: no concept is excluded
    QStringList tipNomi;  // payroll type letters, in the order given
    bool envMail = false;
    QString maiAsun, maiMens;
    int origen = 1;  // 0 pre-payroll (NM_PRENO), 1 accumulated payroll (NM_ACUMU)

    QString sourceTable() const;
    // The Spanish names of the chosen payroll types, joined by ", ".
    QString tipNomiNames() const;

    // Raises veltra::Error with the form's own texts for a document it would not have sent.
    static TabulationRequest parse(const QString& json);
    // The payroll type list as the form writes it ("'N','V'"); raises on anything else.
    static QStringList parseTipNomi(const QString& list);
    static QDate parseDate(const QString& text);  // "yyyy-mm-dd"; raises
    static QString tipNomiName(const QString& letter);
};

}  // namespace veltra::server::tabulation

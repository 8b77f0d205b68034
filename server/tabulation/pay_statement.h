// The figures of one employee contract over a tabulation's period: who and where (from the row of
// the employee statement), one line per concept with its quantity, earnings and deductions, and
// the totals. Amounts are the sums of the chosen movements (VAL_CONC is always positive; the
// concept's kind, D earning or R deduction, tells which column it adds to).
// Plain values; safe to copy between threads.
#pragma once

#include <QList>
#include <QString>

namespace veltra::server::tabulation {

struct ContractRow {
    int codEmpr = 0;
    double codEmpl = 0;
    QString nroCont;  // trimmed
    QString nomEmpl, apeEmpl, relEmpl;
    int codCcos = 0;
    QString codCarg, nomCarg;
    double sueBasi = 0;

    QString fullName() const;  // names and surnames
};

struct ConceptLine {
    int codConc = 0;
    QString nomConc;
    QChar tipConc;  // 'D' or 'R'
    double cantidad = 0;
    double devengo = 0;
    double deduccion = 0;
    int movimientos = 0;
};

struct PayStatement {
    ContractRow contract;
    QList<ConceptLine> lines;  // by concept code, earnings before deductions of the same code
    double devengos = 0, deducciones = 0;
    int movimientos = 0;

    double neto() const { return devengos - deducciones; }
    double salarioDia() const { return contract.sueBasi / 30.0; }  // commercial month
};

}  // namespace veltra::server::tabulation

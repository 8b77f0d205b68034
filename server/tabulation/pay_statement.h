// The figures of one employee contract over a tabulation's period: who and where (from the row of
// the employee statement), one line per concept with its quantity, earnings and deductions, and
// the totals. Amounts are the sums of the chosen movements in cents (VAL_CONC is always
// positive; the concept's kind, D earning or R deduction, tells which column it adds to).
// Plain values; safe to copy between threads.
#pragma once

#include "server/tabulation/money.h"

#include <QDate>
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
    Cents sueBasi = 0;

    QString fullName() const;  // names and surnames
};

struct ConceptLine {
    int codConc = 0;
    QString nomConc;
    QChar tipConc;   // 'D' or 'R'
    QString unidad;  // the concept's unit of quantity ("Días", "Horas"); empty when it has none
    double cantidad = 0;
    Cents devengo = 0;
    Cents deduccion = 0;
    int movimientos = 0;
    double tasa = 0;  // the quantity of each movement, when they all have the same one
    bool tasaUnica = false;
};

struct PayStatement {
    ContractRow contract;
    QList<ConceptLine> lines;  // by concept code, earnings before deductions of the same code
    Cents devengos = 0, deducciones = 0;
    int movimientos = 0;
    QDate fechaPago;         // the latest payment date of the movements; invalid when there are none
    QDate fecIngr, fecReti;  // hire and termination dates of the contract (FEC_RETI may be unset)
    QString forPago;         // the payment method's code (NM_CONTR.FOR_PAGO)
    bool excluidos = false;  // the run's prototype left out movements of this contract

    Cents neto() const { return devengos - deducciones; }
    // commercial month, rounded to the cent
    Cents salarioDia() const { return Cents(std::llround(double(contract.sueBasi) / 30.0)); }
};

}  // namespace veltra::server::tabulation

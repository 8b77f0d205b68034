// The JSON parameter document that the payments tabulation form hands to "GenerarReporte": dates,
// prototype, payroll type list, mail choice and texts, the self-service employee when simulating,
// and the data source, keys in the form's order, serialised compactly.
// Pure; thread-safe.
#pragma once

#include "platform/datetime.h"

#include <QString>
#include <optional>

namespace veltra::forms {

struct TabulationDocument {
    dt::TDateTime fecInic = 0;  // 0 when unreadable: written as ""
    dt::TDateTime fecFina = 0;
    int codProt = -1;
    QString tipNomi;  // quoted letters joined by ","
    bool envMail = false;
    QString maiAsun, maiMens;  // empty unless mailing
    // Only when simulating the self-service report: the first selected employee.
    std::optional<double> codEmpl;
    QString nroCont;
    int origen = 1;  // 0 pre-payroll, 1 accumulated payroll

    QString toJson() const;
};

}  // namespace veltra::forms

// The JSON parameter document that the payments tabulation form hands to "GenerarReporte": dates,
// prototype, payroll type list, mail choice and texts, and the data source, keys in the form's
// order, serialised compactly. The self-service simulation's keys never appear: the command line
// does not simulate.
// Pure; thread-safe.
#pragma once

#include "platform/datetime.h"

#include <QString>

namespace vnmvadar {

struct TabulationDocument {
    veltra::dt::TDateTime fecInic = 0;  // 0 when unreadable: written as ""
    veltra::dt::TDateTime fecFina = 0;
    int codProt = -1;
    QString tipNomi;  // quoted letters joined by ","
    bool envMail = false;
    QString maiAsun, maiMens;  // empty unless mailing
    int origen = 1;            // 0 pre-payroll, 1 accumulated payroll

    QString toJson() const;
};

}  // namespace vnmvadar

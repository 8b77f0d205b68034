// GenerarReporteWeb: the pay statement of one employee contract over a period, from the
// accumulated payroll, written to the server's self-service folder (one folder per company); the
// answer's element 0 is the file's path. The client's own folder (element 6 of the input) names
// a place on the client's machine and is not used on the server.
// Input: [COD_EMPL, NRO_CONT, initial date "yyyy-mm-dd", final date, prototype, payroll type list, folder].
// One call per request thread.
#pragma once

#include "platform/db/sqlite_functions.h"
#include "server/generic/generic_registry.h"

namespace veltra::server::tabulation {

class StatementReportWeb {
  public:
    static GenericResult run(GenericContext& ctx, const VariantArray& input, const QString& folder,
                             const QString& readerUrl, const db::ColumnList& deniedColumns,
                             const QString& locale = QStringLiteral("es_CO"));
};

}  // namespace veltra::server::tabulation

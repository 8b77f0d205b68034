// The picture of a run, written beside its spreadsheet when the run closes:
// "Resumen_<empresa>_<fuente>_<yyyymmdd>-<yyyymmdd>.pdf" with the company, period, source and excluded
// prototype (and its concepts listed), the counts (contracts, employees, errors), the totals, and two bar
// charts in shades of grey that print well in black and white: the total of each concept (earnings and
// deductions told apart) and the net pay of each cost centre. Drawn with report::CairoPdf, so any name
// prints. Plain functions; one thread per call.
#pragma once

#include "platform/fmt.h"
#include "server/tabulation/tabulation_sheet.h"

namespace veltra::server::tabulation {

class RunSummary {
  public:
    static QString fileName(const SheetRun& run);
    // Raises veltra::Error naming the file when it cannot be written.
    static void writePdf(const TabulationSheet& sheet, const QString& companyName,
                         const fmt::FormatSettings& format, const QString& path);
};

}  // namespace veltra::server::tabulation

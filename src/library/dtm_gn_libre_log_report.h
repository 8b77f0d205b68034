// The error report of a run as a document: the HTML body (company header with its logo, title,
// definition line, then the local entries and the server's entries, bold tags kept as bold, odd
// lines shaded) and its page setup (letter, 10 mm margins, page/date/time line on top, program,
// user and product lines at the foot). A plain value, rendered by a print preview or to PDF.
#pragma once

#include "library/report_component.h"
#include "platform/report/pdf_writer.h"

#include <QString>

namespace veltra::library {

struct RptErroresDocument {
    QString html;
    report::PageSetup setup;
    VentanaPreview ventana;  // the preview window's caption and buttons
};

// The text of one entry as HTML: escaped, with its <b> and </b> tags kept as formatting.
QString entradaHtml(const QString& entrada);

}  // namespace veltra::library

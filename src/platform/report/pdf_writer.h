// Reports as HTML (the subset QTextDocument lays out) rendered to PDF, page by page, with a
// header and footer line on each page ("{page}" and "{pages}" are replaced by the numbers).
// Needs a QGuiApplication (the offscreen platform is enough). Reentrant: each thread may render
// its own documents at the same time.
#pragma once

#include <QByteArray>
#include <QMarginsF>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QString>

namespace veltra::report {

struct PageSetup {
    QPageSize::PageSizeId size = QPageSize::Letter;
    bool landscape = false;
    QMarginsF marginsMm{15, 15, 15, 15};
    QString title;   // the document's title in the PDF's information
    QString header;  // drawn at the top of every page; empty: none
    QString footer;  // drawn at the bottom of every page; empty: none
    int resolution = 300;
};

// The PDF bytes of the document.
QByteArray htmlToPdf(const QString& html, const PageSetup& setup = {});
// Writes the PDF to path; raises veltra::Error naming the file when it cannot be written.
void writeHtmlToPdf(const QString& html, const QString& path, const PageSetup& setup = {});

// Paints the document's pages onto a paged device already set up (a PDF writer, a printer),
// with the header and footer lines; answers the page count. Raises when the device cannot be
// painted on.
int paintPages(const QString& html, const PageSetup& setup, QPagedPaintDevice& device);

// Escapes text for HTML (&, <, >, quotes); line breaks become <br>.
QString htmlEscape(const QString& text);

}  // namespace veltra::report

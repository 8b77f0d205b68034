// The print preview of the error report: the document's pages on the printer's paper with the
// page line on top and the program and user lines at the foot, with buttons to print it, export it
// to PDF and close. installRptErroresPreview() makes it the way TDtmGnLibre shows its report.
// Threading: GUI thread only.
#pragma once

#include "library/dtm_gn_libre_log_report.h"

#include <QDialog>

class QPrinter;
class QPrintPreviewWidget;

namespace veltra::library {

class TFrmRptErroresPreview : public QDialog {
    Q_OBJECT

  public:
    explicit TFrmRptErroresPreview(RptErroresDocument document, QWidget* parent = nullptr);
    ~TFrmRptErroresPreview() override;

    const RptErroresDocument& document() const { return document_; }
    QPrintPreviewWidget* preview() const { return preview_; }
    // Writes the report as PDF; raises veltra::Error naming the file when it cannot be written.
    void exportPdf(const QString& fileName) const;
    // Lays the document out on printer's pages and paints them; answers the number of pages.
    static int paint(const RptErroresDocument& document, QPrinter& printer);

  private:
    void askAndExport();

    RptErroresDocument document_;
    std::unique_ptr<QPrinter> printer_;
    QPrintPreviewWidget* preview_ = nullptr;  // owned by the dialog (Qt parent)
};

// Shows every error report of TDtmGnLibre in this preview, modally.
void installRptErroresPreview();

}  // namespace veltra::library

#include "library/widgets/frm_rpt_errores_preview.h"

#include "library/dtm_gn_libre.h"
#include "platform/error.h"
#include "platform/report/pdf_writer.h"
#include "platform/ui/dialogs.h"

#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

namespace veltra::library {

TFrmRptErroresPreview::TFrmRptErroresPreview(RptErroresDocument document, QWidget* parent)
    : QDialog(parent),
      document_(std::move(document)),
      printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    setWindowTitle(document_.ventana.caption.isEmpty() ? document_.setup.title : document_.ventana.caption);
    if (document_.ventana.soloMenuSistema)
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint);
    printer_->setPageSize(QPageSize(document_.setup.size));
    printer_->setPageOrientation(document_.setup.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer_->setPageMargins(document_.setup.marginsMm, QPageLayout::Millimeter);

    preview_ = new QPrintPreviewWidget(printer_.get(), this);
    connect(preview_, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter* p) { paint(document_, *p); });

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* print = buttons->addButton(QStringLiteral("Imprimir"), QDialogButtonBox::ActionRole);
    QPushButton* pdf = buttons->addButton(QStringLiteral("Exportar a PDF"), QDialogButtonBox::ActionRole);
    buttons->addButton(QStringLiteral("Cerrar"), QDialogButtonBox::RejectRole);
    connect(print, &QPushButton::clicked, this, [this] {
        QPrintDialog dialog(printer_.get(), this);
        if (dialog.exec() == QDialog::Accepted) paint(document_, *printer_);
    });
    connect(pdf, &QPushButton::clicked, this, &TFrmRptErroresPreview::askAndExport);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(preview_);
    layout->addWidget(buttons);
    resize(900, 700);
}

TFrmRptErroresPreview::~TFrmRptErroresPreview() = default;

void TFrmRptErroresPreview::exportPdf(const QString& fileName) const {
    report::writeHtmlToPdf(document_.html, fileName, document_.setup);
}

void TFrmRptErroresPreview::askAndExport() {
    // the program's picker: in Spanish, in the documents or the last folder used
    ui::FileDialogOptions o;
    o.title = QStringLiteral("Exportar a PDF");
    o.filter = QStringLiteral("Documentos PDF|*.pdf");
    o.defaultExt = QStringLiteral("pdf");
    QString file;
    if (!ui::dialogs().SaveFile(o, file)) return;
    try {
        exportPdf(file);
    } catch (const Error& e) {
        ui::dialogs().MessageBox(e.message(), windowTitle(), ui::mtError);
    }
}

int TFrmRptErroresPreview::paint(const RptErroresDocument& document, QPrinter& printer) {
    // called from the preview's and the print dialog's signals: a device that cannot be painted
    // on draws nothing rather than throwing out of a slot
    try {
        return report::paintPages(document.html, document.setup, printer);
    } catch (const Error&) {
        return 0;
    }
}

void installRptErroresPreview() {
    TDtmGnLibre::setReportPresenter([](const RptErroresDocument& document) {
        TFrmRptErroresPreview preview(document);
        preview.exec();
    });
}

}  // namespace veltra::library

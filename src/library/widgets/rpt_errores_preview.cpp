#include "library/widgets/rpt_errores_preview.h"

#include "library/dtm_gn_libre.h"
#include "platform/error.h"

#include <QAbstractTextDocumentLayout>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

namespace veltra::library {

namespace {

QString fill(QString pattern, int page, int pages) {
    return pattern.replace(QStringLiteral("{page}"), QString::number(page)).replace(QStringLiteral("{pages}"), QString::number(pages));
}

}  // namespace

TFrmRptErroresPreview::TFrmRptErroresPreview(RptErroresDocument document, QWidget* parent)
    : QDialog(parent), document_(std::move(document)), printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    setWindowTitle(document_.setup.title);
    printer_->setPageSize(QPageSize(document_.setup.size));
    printer_->setPageOrientation(document_.setup.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer_->setPageMargins(document_.setup.marginsMm, QPageLayout::Millimeter);

    preview_ = new QPrintPreviewWidget(printer_.get(), this);
    connect(preview_, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* p) { paint(document_, *p); });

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
    const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Exportar a PDF"), QString(),
                                                      QStringLiteral("Documentos PDF (*.pdf)"));
    if (file.isEmpty()) return;
    try {
        exportPdf(file);
    } catch (const Error& e) {
        QMessageBox::critical(this, windowTitle(), e.message());
    }
}

int TFrmRptErroresPreview::paint(const RptErroresDocument& document, QPrinter& printer) {
    QPainter painter;
    if (!painter.begin(&printer)) return 0;
    const QRectF area = printer.pageLayout().paintRectPixels(printer.resolution());
    const qreal scale = printer.resolution() / 72.0;
    const qreal band = 14 * scale;
    const qreal bodyHeight = area.height() - 2 * band;

    QTextDocument doc;
    doc.setDocumentMargin(0);
    doc.setHtml(document.html);
    doc.setPageSize(QSizeF(area.width() / scale, bodyHeight / scale));
    const int pages = qMax(1, doc.pageCount());
    QFont small;
    small.setPointSizeF(8);
    for (int p = 0; p < pages; ++p) {
        if (p > 0) printer.newPage();
        painter.save();
        painter.setFont(small);
        painter.drawText(QRectF(0, 0, area.width(), band), Qt::AlignLeft | Qt::AlignVCenter,
                         fill(document.setup.header, p + 1, pages));
        painter.drawText(QRectF(0, area.height() - band, area.width(), band), Qt::AlignRight | Qt::AlignVCenter,
                         fill(document.setup.footer, p + 1, pages));
        painter.translate(0, band);
        painter.scale(scale, scale);
        const qreal pageHeight = bodyHeight / scale;
        painter.translate(0, -p * pageHeight);
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.clip = QRectF(0, p * pageHeight, area.width() / scale, pageHeight);
        painter.setClipRect(ctx.clip);
        doc.documentLayout()->draw(&painter, ctx);
        painter.restore();
    }
    painter.end();
    return pages;
}

void installRptErroresPreview() {
    TDtmGnLibre::setReportPresenter([](const RptErroresDocument& document) {
        TFrmRptErroresPreview preview(document);
        preview.exec();
    });
}

}  // namespace veltra::library

#include "platform/report/pdf_writer.h"

#include "platform/error.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

namespace veltra::report {

namespace {

QString fill(const QString& pattern, int page, int pages) {
    QString s = pattern;
    return s.replace("{page}", QString::number(page)).replace("{pages}", QString::number(pages));
}

void render(const QString& html, QIODevice* device, const PageSetup& setup) {
    QPdfWriter writer(device);
    writer.setResolution(setup.resolution);
    writer.setPageSize(QPageSize(setup.size));
    writer.setPageOrientation(setup.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    writer.setPageMargins(setup.marginsMm, QPageLayout::Millimeter);
    writer.setTitle(setup.title);
    writer.setCreator(QStringLiteral("Veltra"));
    paintPages(html, setup, writer);
}

}  // namespace

QByteArray htmlToPdf(const QString& html, const PageSetup& setup) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    render(html, &buffer, setup);
    return bytes;
}

void writeHtmlToPdf(const QString& html, const QString& path, const PageSetup& setup) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) throw Error("No fue posible escribir el archivo " + path);
    render(html, &file, setup);
    if (!file.commit()) throw Error("No fue posible escribir el archivo " + path);
}

int paintPages(const QString& html, const PageSetup& setup, QPagedPaintDevice& device) {
    QPainter painter;
    if (!painter.begin(&device)) throw Error(QStringLiteral("No fue posible iniciar el documento PDF"));
    const int resolution = device.logicalDpiY();
    const QRectF page = device.pageLayout().paintRectPixels(resolution);
    const QRectF area(0, 0, page.width(), page.height());

    // the document is laid out in points; scale to the device's resolution
    const qreal scale = resolution / 72.0;
    QFont small;
    small.setPointSizeF(8);
    const qreal bandHeight = (setup.header.isEmpty() && setup.footer.isEmpty()) ? 0 : 14 * scale;
    const qreal bodyTop = setup.header.isEmpty() ? 0 : bandHeight;
    const qreal bodyHeight = area.height() - bodyTop - (setup.footer.isEmpty() ? 0 : bandHeight);

    QTextDocument doc;
    doc.setDocumentMargin(0);
    doc.setHtml(html);
    doc.setPageSize(QSizeF(area.width() / scale, bodyHeight / scale));
    const int pages = qMax(1, doc.pageCount());

    for (int p = 0; p < pages; ++p) {
        if (p > 0) device.newPage();
        painter.save();
        painter.setFont(small);
        if (!setup.header.isEmpty())
            painter.drawText(QRectF(0, 0, area.width(), bandHeight), Qt::AlignLeft | Qt::AlignVCenter,
                             fill(setup.header, p + 1, pages));
        if (!setup.footer.isEmpty())
            painter.drawText(QRectF(0, area.height() - bandHeight, area.width(), bandHeight),
                             Qt::AlignRight | Qt::AlignVCenter, fill(setup.footer, p + 1, pages));
        painter.translate(0, bodyTop);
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

QString htmlEscape(const QString& text) {
    QString s = text.toHtmlEscaped();
    s.replace("\r\n", "<br>").replace('\n', "<br>").replace('\r', "<br>");
    return s;
}

}  // namespace veltra::report

#include "server/tabulation/run_summary.h"

#include "platform/report/cairo_pdf.h"
#include "server/tabulation/statement_document.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <functional>

namespace veltra::server::tabulation {

using report::CairoPdf;
using report::StandardFont;

namespace {

constexpr double kMargin = 40;

struct Bar {
    QString label;
    Cents value = 0;
    bool deduction = false;
};

QString amountText(Cents v, const fmt::FormatSettings& f) {
    return StatementDocument::amount(fromCents(v), f);
}

// Draws a titled horizontal bar chart from y; answers the y below it. Bars flow onto new pages.
double barChart(CairoPdf& pdf, double y, const QString& title, const QList<Bar>& bars,
                const fmt::FormatSettings& f, const std::function<void()>& newPage) {
    const double width = pdf.pageSize().width(), bottom = pdf.pageSize().height() - kMargin;
    const double labelWidth = 190, valueWidth = 90;
    const double barLeft = kMargin + labelWidth, barSpan = width - kMargin - valueWidth - barLeft;
    const double row = 14;
    if (y + 40 > bottom) {
        newPage();
        y = kMargin;
    }
    pdf.setGray(0).setFont(StandardFont::HelveticaBold, 11).drawText(kMargin, y + 11, title);
    y += 22;
    Cents largest = 1;
    for (const Bar& b : bars) largest = std::max(largest, b.value < 0 ? -b.value : b.value);
    pdf.setFont(StandardFont::Helvetica, 8);
    for (const Bar& b : bars) {
        if (y + row > bottom) {
            newPage();
            y = kMargin;
        }
        const double magnitude = double(b.value < 0 ? -b.value : b.value) / double(largest);
        pdf.setGray(0).drawElided(kMargin, y + 9.5, b.label, labelWidth - 8);
        pdf.setGray(b.deduction ? 0.62 : 0.3)
            .fillRect(QRectF(barLeft, y + 2, std::max(0.5, barSpan * magnitude), row - 4));
        pdf.setGray(0).drawText(width - kMargin, y + 9.5, amountText(b.value, f), CairoPdf::Align::Right);
        y += row;
    }
    return y + 12;
}

}  // namespace

QString RunSummary::fileName(const SheetRun& run) {
    return TabulationSheet::baseName(QStringLiteral("Resumen"), run) + QStringLiteral(".pdf");
}

void RunSummary::writePdf(const TabulationSheet& sheet, const QString& companyName,
                          const fmt::FormatSettings& f, const QString& path) {
    QMap<qint64, Bar> concepts;  // by concept key, in code order
    QMap<QString, Cents> centres;
    QSet<qint64> employees;
    Cents devengos = 0, deducciones = 0;
    for (const SheetRow& r : sheet.rows()) {
        for (auto v = r.valores.cbegin(); v != r.valores.cend(); ++v) concepts[v.key()].value += *v;
        centres[r.centroCostos.isEmpty() ? sheet.texts().tr(QStringLiteral("(sin centro de costos)"))
                                         : r.centroCostos] += r.neto();
        employees.insert(qint64(r.codEmpl));
        devengos += r.devengos;
        deducciones += r.deducciones;
    }
    QList<Bar> conceptBars;
    for (auto it = concepts.begin(); it != concepts.end(); ++it) {
        const SheetConcept c = sheet.concepts().value(it.key());
        const bool ded = c.tipConc == QLatin1Char('R');
        conceptBars << Bar{
            QStringLiteral("%1 %2%3").arg(c.codConc).arg(
                c.nomConc, ded ? QLatin1Char(' ') + sheet.texts().tr(QStringLiteral("(Ded.)")) : QString()),
            ded ? -it->value : it->value, ded};
    }
    QList<Bar> centreBars;
    for (auto it = centres.cbegin(); it != centres.cend(); ++it) centreBars << Bar{it.key(), *it, false};

    CairoPdf pdf;
    pdf.setTitle(sheet.texts().tr(QStringLiteral("Resumen del Tabulado de Pagos")) + QStringLiteral(" - ") +
                 companyName)
        .setCreator(QStringLiteral("Veltra"));
    const SheetTitle& title = sheet.title();
    const auto tr = [&](const char* text) { return sheet.texts().tr(QString::fromUtf8(text)); };
    const double width = pdf.pageSize().width();
    const auto newPage = [&] {
        pdf.newPage();
        if (!title.borrador) return;
        pdf.setGray(0.85)
            .setFont(StandardFont::HelveticaBold, 34)
            .drawText(width / 2, pdf.pageSize().height() / 2, tr("PRENÓMINA – BORRADOR"),
                      CairoPdf::Align::Center)
            .setGray(0);
    };
    newPage();
    double y = kMargin;
    pdf.setFont(StandardFont::HelveticaBold, 15)
        .drawText(width / 2, y + 15, tr("Resumen del Tabulado de Pagos"), CairoPdf::Align::Center);
    y += 24;
    const SheetRun& run = sheet.run();
    pdf.setFont(StandardFont::Helvetica, 10)
        .drawText(width / 2, y + 10, companyName, CairoPdf::Align::Center);
    y += 15;
    pdf.drawText(width / 2, y + 10,
                 tr("Período: %1 a %2")
                     .arg(run.fecInic.toString(QStringLiteral("dd/MM/yyyy")),
                          run.fecFina.toString(QStringLiteral("dd/MM/yyyy"))),
                 CairoPdf::Align::Center);
    y += 15;
    if (!title.fuente.isEmpty()) {
        pdf.drawText(width / 2, y + 10,
                     tr("Fuente:") + QLatin1Char(' ') + title.fuente +
                         (title.borrador ? QStringLiteral(" – ") + tr("BORRADOR") : QString()),
                     CairoPdf::Align::Center);
        y += 15;
    }
    if (!title.prototipo.isEmpty()) {
        pdf.drawText(width / 2, y + 10, title.prototipo, CairoPdf::Align::Center);
        y += 15;
    }
    y += 11;

    const QList<QPair<QString, QString>> figures{
        {tr("Contratos"), QString::number(sheet.rowCount())},
        {tr("Empleados"), QString::number(employees.size())},
        {tr("Errores"), QString::number(sheet.errores())},
        {tr("Total Devengos"), amountText(devengos, f)},
        {tr("Total Deducciones"), amountText(deducciones, f)},
        {title.excluidos.isEmpty() ? tr("Neto a Pagar") : tr("Neto tabulado"),
         amountText(devengos - deducciones, f)}};
    const double boxWidth = (width - 2 * kMargin) / 3;
    for (int i = 0; i < figures.size(); ++i) {
        const double x = kMargin + (i % 3) * boxWidth, top = y + (i / 3) * 40;
        pdf.setGray(0.8).strokeRect(QRectF(x + 2, top, boxWidth - 4, 34), 0.8).setGray(0);
        pdf.setFont(StandardFont::Helvetica, 8).drawText(x + 8, top + 12, figures[i].first);
        pdf.setFont(StandardFont::HelveticaBold, 11).drawText(x + 8, top + 27, figures[i].second);
    }
    y += 92;
    y = barChart(pdf, y, tr("Totales por Concepto"), conceptBars, f, newPage);
    y = barChart(pdf, y, tr("Neto por Centro de Costos"), centreBars, f, newPage);
    if (!title.excluidos.isEmpty()) {
        // what the totals above leave out, said plainly
        const double bottom = pdf.pageSize().height() - kMargin;
        if (y + 40 > bottom) {
            newPage();
            y = kMargin;
        }
        pdf.setGray(0)
            .setFont(StandardFont::HelveticaBold, 11)
            .drawText(kMargin, y + 11, tr("Conceptos excluidos (%1)").arg(title.prototipo));
        y += 22;
        pdf.setFont(StandardFont::Helvetica, 9);
        for (const QString& c : title.excluidos) {
            if (y + 13 > bottom) {
                newPage();
                y = kMargin;
                pdf.setGray(0).setFont(StandardFont::Helvetica, 9);
            }
            pdf.drawElided(kMargin + 10, y + 9.5, c, width - 2 * kMargin - 10);
            y += 13;
        }
    }
    pdf.save(path);
}

}  // namespace veltra::server::tabulation

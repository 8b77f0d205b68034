#include "server/tabulation/statement_document.h"

#include "platform/error.h"
#include "platform/report/pdf_writer.h"

#include <QGuiApplication>

namespace veltra::server::tabulation {

using data::FieldType;
using report::htmlEscape;

namespace {

QString date(const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

QString safePart(const QString& text) {
    QString out;
    for (QChar ch : text.trimmed())
        out += (ch.unicode() < 128 && (ch.isLetterOrNumber() || ch == QLatin1Char('-'))) ? ch : QLatin1Char('_');
    return out.isEmpty() ? QStringLiteral("_") : out;
}

QString row(const QString& label, const QString& value) {
    return QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>").arg(htmlEscape(label), htmlEscape(value));
}

}  // namespace

StatementHeader StatementHeader::load(db::Connection& c, int company, const TabulationRequest& request) {
    StatementHeader h;
    const data::Packet e = c.select(QStringLiteral("SELECT NOM_EMPR, NIT_EMPR FROM GN_EMPRE WHERE COD_EMPR = :EMPR"),
                                    {{QStringLiteral("EMPR"), FieldType::SmallInt, company}});
    if (e.rows.isEmpty()) throw Error(QStringLiteral("No existe la empresa %1 en el Maestro de Empresas").arg(company));
    h.nomEmpr = e.rows[0][0].toString().trimmed();
    h.nitEmpr = e.rows[0][1].isEmptyOrNull() ? 0 : e.rows[0][1].toDouble();
    const data::Packet cc = c.select(QStringLiteral("SELECT COD_CCOS, NOM_CCOS FROM GN_CCOST WHERE COD_EMPR = :EMPR"),
                                     {{QStringLiteral("EMPR"), FieldType::SmallInt, company}});
    for (const VariantArray& r : cc.rows) h.costCentres.insert(r[0].toInt(), r[1].toString().trimmed());
    h.fecInic = request.fecInic;
    h.fecFina = request.fecFina;
    h.tiposNomina = request.tipNomiNames();
    h.format = fmt::settings();
    return h;
}

QString StatementDocument::amount(double v, const fmt::FormatSettings& s) {
    return fmt::formatFloat(QStringLiteral("#,##0.00"), v, s);
}

QString StatementDocument::fileName(const ContractRow& contract) {
    return QStringLiteral("Desprendible_%1_%2.pdf").arg(safePart(QString::number(contract.codEmpl, 'f', 0)), safePart(contract.nroCont));
}

QString StatementDocument::html(const StatementHeader& h, const PayStatement& s) {
    const ContractRow& k = s.contract;
    const auto money = [&](double v) { return amount(v, h.format); };
    QString out;
    out.reserve(4096);
    out += QStringLiteral("<html><body style=\"font-family: 'DejaVu Sans'; font-size: 9pt;\">");
    out += QStringLiteral("<h2 align=\"center\">%1</h2>").arg(htmlEscape(h.nomEmpr));
    out += QStringLiteral("<p align=\"center\">NIT: %1</p>").arg(htmlEscape(fmt::formatFloat(QStringLiteral("#,##0"), h.nitEmpr, h.format)));
    out += QStringLiteral("<h3 align=\"center\">Desprendible de Pago</h3>");
    out += QStringLiteral("<table cellspacing=\"0\" cellpadding=\"2\">");
    out += row(QStringLiteral("Empleado:"), k.fullName());
    out += row(QStringLiteral("Identificación:"), k.relEmpl.isEmpty() ? QString::number(k.codEmpl, 'f', 0) : k.relEmpl);
    out += row(QStringLiteral("Contrato:"), k.nroCont);
    out += row(QStringLiteral("Cargo:"), k.nomCarg.isEmpty() ? k.codCarg : k.nomCarg);
    const QString ccos = h.costCentres.value(k.codCcos);
    out += row(QStringLiteral("Centro de Costos:"), ccos.isEmpty() ? QString::number(k.codCcos)
                                                                  : QStringLiteral("%1 - %2").arg(k.codCcos).arg(ccos));
    out += row(QStringLiteral("Período:"), date(h.fecInic) + QStringLiteral(" a ") + date(h.fecFina));
    out += row(QStringLiteral("Tipos de Nómina:"), h.tiposNomina);
    if (h.salarioDia) {
        out += row(QStringLiteral("Sueldo Básico:"), money(k.sueBasi));
        out += row(QStringLiteral("Salario Día:"), money(s.salarioDia()));
    }
    out += QStringLiteral("</table><br/>");
    out += QStringLiteral(
        "<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"3\">"
        "<tr bgcolor=\"#e9e9e9\"><th>Código</th><th>Concepto</th><th>Cantidad</th><th>Devengos</th><th>Deducciones</th></tr>");
    for (const ConceptLine& l : s.lines) {
        out += QStringLiteral("<tr><td>%1</td><td>%2</td><td align=\"right\">%3</td><td align=\"right\">%4</td>"
                              "<td align=\"right\">%5</td></tr>")
                   .arg(l.codConc)
                   .arg(htmlEscape(l.nomConc), fmt::formatFloat(QStringLiteral("#,##0.##"), l.cantidad, h.format),
                        l.devengo != 0 ? money(l.devengo) : QString(), l.deduccion != 0 ? money(l.deduccion) : QString());
    }
    out += QStringLiteral("<tr><td></td><td><b>Totales</b></td><td></td><td align=\"right\"><b>%1</b></td>"
                          "<td align=\"right\"><b>%2</b></td></tr></table>")
               .arg(money(s.devengos), money(s.deducciones));
    out += QStringLiteral("<p><b>Neto a Pagar: %1</b></p>").arg(money(s.neto()));
    out += QStringLiteral("</body></html>");
    return out;
}

void StatementDocument::writePdf(const StatementHeader& header, const PayStatement& statement, const QString& path) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw Error(QStringLiteral("El servidor no puede generar documentos PDF: falta la aplicación gráfica (plataforma offscreen)"));
    report::PageSetup setup;
    setup.title = QStringLiteral("Desprendible de Pago - ") + statement.contract.fullName();
    setup.resolution = 72;
    setup.marginsMm = QMarginsF(12, 12, 12, 12);
    report::writeHtmlToPdf(html(header, statement), path, setup);
}

}  // namespace veltra::server::tabulation

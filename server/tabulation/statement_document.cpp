#include "server/tabulation/statement_document.h"

#include "platform/error.h"
#include "platform/report/cairo_pdf.h"
#include "platform/report/pdf_writer.h"
#include "platform/report/simple_pdf.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace veltra::server::tabulation {

using data::FieldType;
using report::CairoPdf;
using report::htmlEscape;
using report::SimplePdf;
using report::StandardFont;

namespace {

QString date(const QDate& d) {
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

QString safePart(const QString& text) {
    QString out;
    for (QChar ch : text.trimmed())
        out +=
            (ch.unicode() < 128 && (ch.isLetterOrNumber() || ch == QLatin1Char('-'))) ? ch : QLatin1Char('_');
    return out.isEmpty() ? QStringLiteral("_") : out;
}

// "#,##0.00" and its kin ("#,##0.##", "#,##0") without the picture interpreter, for the dozens of
// amounts of a statement: the value read to 18 significant digits and rounded half away from zero,
// as formatFloat does; the text in ASCII with ',' and '.' standing for the separators. Answers 0
// for what it leaves to formatFloat (values of 1E15 or more, infinities, NaN).
struct Picture {
    const char* text;
    int minDecimals, maxDecimals;
};
constexpr Picture kAmount{"#,##0.00", 2, 2};
constexpr Picture kQuantity{"#,##0.##", 0, 2};
constexpr Picture kWhole{"#,##0", 0, 0};

int plainNumber(double v, const Picture& picture, char* out) {
    const int minDecimals = picture.minDecimals, maxDecimals = picture.maxDecimals;
    if (!std::isfinite(v) || std::fabs(v) >= 1e15) return 0;
    char digits[20];
    int count = 0, exponent = 0;  // v = 0.digits x 10^exponent
    if (v != 0) {
        char buf[40];
        const char* end =
            std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 17).ptr;
        const char* p = buf;
        for (; p < end && *p != 'e'; ++p)
            if (*p != '.') digits[count++] = *p;
        int e = 0;
        std::from_chars(p + (p[1] == '+' ? 2 : 1), end, e);
        exponent = e + 1;
        const int keep = exponent + maxDecimals;
        if (keep < 0) {
            count = 0;
        } else if (keep < count) {
            const bool up = digits[keep] >= '5';
            count = keep;
            if (up) {
                int i = keep - 1;
                while (i >= 0 && digits[i] == '9') digits[i--] = '0';
                if (i < 0) {
                    std::memmove(digits + 1, digits, size_t(count));
                    digits[0] = '1';
                    ++count;
                    ++exponent;
                } else {
                    ++digits[i];
                }
            }
        }
        while (count > 0 && digits[count - 1] == '0') --count;
    }
    char* p = out;
    // a value that rounds to zero loses its sign
    if (v < 0 && count > 0) *p++ = '-';
    const auto digitAt = [&](int index) { return index >= 0 && index < count ? digits[index] : '0'; };
    if (count == 0 || exponent <= 0) {
        *p++ = '0';
    } else {
        for (int q = exponent - 1; q >= 0; --q) {
            *p++ = digitAt(exponent - 1 - q);
            if (q > 0 && q % 3 == 0) *p++ = ',';
        }
    }
    int shown = minDecimals;
    if (count > 0)
        for (int k = maxDecimals; k > shown; --k)
            if (exponent - 1 + k < count) {
                shown = k;
                break;
            }
    if (shown > 0) {
        *p++ = '.';
        for (int k = 1; k <= shown; ++k) *p++ = count > 0 ? digitAt(exponent - 1 + k) : '0';
    }
    return int(p - out);
}

// The separators of the format settings, as QChars and as WinAnsi bytes.
struct Separators {
    QChar thousands, decimals;
    char thousandsByte, decimalsByte;

    explicit Separators(const fmt::FormatSettings& s)
        : thousands(s.thousandSeparator),
          decimals(s.decimalSeparator),
          thousandsByte(report::winAnsiChar(s.thousandSeparator.unicode())),
          decimalsByte(report::winAnsiChar(s.decimalSeparator.unicode())) {}
};

QString numberText(double v, const Picture& picture, const fmt::FormatSettings& s) {
    char buf[48];
    const int n = plainNumber(v, picture, buf);
    if (n == 0) return fmt::formatFloat(QLatin1String(picture.text), v, s);
    QString out;
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        if (buf[i] == ',') {
            if (!s.thousandSeparator.isNull()) out += s.thousandSeparator;
        } else {
            out += buf[i] == '.' ? s.decimalSeparator : QChar(QLatin1Char(buf[i]));
        }
    }
    return out;
}

// The same in WinAnsi, appended to out.
void appendNumber(QByteArray& out, double v, const Picture& picture, const Separators& sep,
                  const fmt::FormatSettings& s) {
    char buf[48];
    const int n = plainNumber(v, picture, buf);
    if (n == 0) {
        report::appendWinAnsi(out, numberText(v, picture, s));
        return;
    }
    char bytes[48];
    char* p = bytes;
    for (int i = 0; i < n; ++i) {
        if (buf[i] == ',') {
            if (!sep.thousands.isNull()) *p++ = sep.thousandsByte;
        } else {
            *p++ = buf[i] == '.' ? sep.decimalsByte : buf[i];
        }
    }
    out.append(bytes, p - bytes);
}

QString quantityWithUnit(const ConceptLine& l, const fmt::FormatSettings& s) {
    return StatementDocument::quantityText(l, s);
}

QString row(const QString& label, const QString& value) {
    return QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>").arg(htmlEscape(label), htmlEscape(value));
}

}  // namespace

StatementHeader StatementHeader::load(db::Connection& c, int company, const TabulationRequest& request,
                                      const fmt::FormatSettings& format) {
    StatementHeader h;
    h.format = format;
    const data::Packet e =
        c.select(QStringLiteral("SELECT NOM_EMPR, NIT_EMPR FROM GN_EMPRE WHERE COD_EMPR = :EMPR"),
                 {{QStringLiteral("EMPR"), FieldType::SmallInt, company}});
    if (e.rows.isEmpty())
        throw Error(QStringLiteral("No existe la empresa %1 en el Maestro de Empresas").arg(company));
    h.codEmpr = company;
    h.nomEmpr = e.rows[0][0].toString().trimmed();
    if (!e.rows[0][1].isEmptyOrNull() && e.rows[0][1].toDouble() > 0) {
        h.nitEmpr = e.rows[0][1].toDouble();
        h.nit = StatementDocument::nitText(h.nitEmpr, h.format);
    }
    const data::Packet cc =
        c.select(QStringLiteral("SELECT COD_CCOS, NOM_CCOS FROM GN_CCOST WHERE COD_EMPR = :EMPR"),
                 {{QStringLiteral("EMPR"), FieldType::SmallInt, company}});
    for (const VariantArray& r : cc.rows) h.costCentres.insert(r[0].toInt(), r[1].toString().trimmed());
    h.fecInic = request.fecInic;
    h.fecFina = request.fecFina;
    h.fecExpe = QDate::currentDate();
    h.tiposNomina = request.tipNomiNames();
    h.borrador = request.origen == 0;
    h.loadPrototype(c, company, request.codProt);
    return h;
}

void StatementHeader::loadPrototype(db::Connection& c, int company, int codProt) {
    prototipo.clear();
    excluidos.clear();
    if (codProt < 0) return;
    const db::Params params{{QStringLiteral("EMPR"), FieldType::SmallInt, company},
                            {QStringLiteral("PROT"), FieldType::SmallInt, codProt}};
    const data::Packet k =
        c.select(QStringLiteral(
                     "SELECT P.COD_CONC, C.NOM_CONC FROM NM_PROTO P LEFT JOIN NM_CONCE C ON C.COD_EMPR = "
                     "P.COD_EMPR AND C.COD_CONC = P.COD_CONC WHERE P.COD_EMPR = :EMPR AND P.COD_PROT = :PROT "
                     "ORDER BY P.COD_CONC"),
                 params);
    if (k.rows.isEmpty()) return;  // a prototype without concepts excludes nothing
    for (const VariantArray& r : k.rows)
        excluidos << QStringLiteral("%1 %2")
                         .arg(r[0].toInt())
                         .arg(r[1].isEmptyOrNull() ? QString() : r[1].toString().trimmed());
    const Variant name = c.scalar(
        QStringLiteral("SELECT NOM_PROT FROM NM_TPROT WHERE COD_EMPR = :EMPR AND COD_PROT = :PROT"), params);
    this->codProt = codProt;
    nomProt = name.isEmptyOrNull() ? QString() : name.toString().trimmed();
    prototypeText();
}

void StatementHeader::prototypeText() {
    if (excluidos.isEmpty()) return;
    prototipo = texts.tr(QStringLiteral("Excluye el prototipo %1")).arg(codProt);
    if (!nomProt.isEmpty()) prototipo += QStringLiteral(" – ") + nomProt;
}

void StatementHeader::setTexts(const OutputTexts& t) {
    texts = t;
    labels = std::make_shared<const StatementLabels>(texts);
    tiposNomina = texts.list(tiposNomina);
    prototypeText();
}

QString StatementHeader::paymentMethod(const QString& code) {
    const QString c = code.trimmed().toUpper();
    if (c == QLatin1String("T")) return QStringLiteral("Transferencia");
    if (c == QLatin1String("C")) return QStringLiteral("Cheque");
    if (c == QLatin1String("E")) return QStringLiteral("Efectivo");
    if (c == QLatin1String("B") || c == QLatin1String("S")) return QStringLiteral("Consignación bancaria");
    return code.trimmed();
}

void StatementHeader::setLocale(const QLocale& locale) {
    format = fmt::settingsFromLocale(locale);
    currencySymbol = locale.currencySymbol(QLocale::CurrencySymbol);
    if (currencySymbol.isEmpty()) currencySymbol = QStringLiteral("$");
    const QString sample = locale.toCurrencyString(1.0);
    symbolFirst = sample.indexOf(currencySymbol) <= 0 || sample.indexOf(currencySymbol) < sample.indexOf('1');
    if (nitEmpr > 0) nit = StatementDocument::nitText(nitEmpr, format);
}

QString StatementDocument::money(Cents v, const StatementHeader& h) {
    const QString n = amount(fromCents(v), h.format);
    return h.symbolFirst ? h.currencySymbol + QLatin1Char(' ') + n : n + QLatin1Char(' ') + h.currencySymbol;
}

int StatementDocument::nitCheckDigit(const QString& digits) {
    static const int weights[15] = {3, 7, 13, 17, 19, 23, 29, 37, 41, 43, 47, 53, 59, 67, 71};
    int sum = 0;
    for (int i = 0; i < digits.size() && i < 15; ++i)
        sum += digits[digits.size() - 1 - i].digitValue() * weights[i];
    const int r = sum % 11;
    return r <= 1 ? r : 11 - r;
}

QString StatementDocument::nitText(double nit, const fmt::FormatSettings& s) {
    const QString digits = QString::number(nit, 'f', 0);
    QString grouped;
    for (int i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0 && !s.thousandSeparator.isNull())
            grouped += s.thousandSeparator;
        grouped += digits[i];
    }
    return grouped + QLatin1Char('-') + QString::number(nitCheckDigit(digits));
}

QString StatementDocument::amount(double v, const fmt::FormatSettings& s) {
    return numberText(v, kAmount, s);
}

QString StatementDocument::quantity(double v, const fmt::FormatSettings& s) {
    return numberText(v, kQuantity, s);
}

QString StatementDocument::fileName(const ContractRow& contract, const QDate& fecInic, const QDate& fecFina,
                                    int origen) {
    const auto day = [](const QDate& d) { return d.toString(QStringLiteral("yyyyMMdd")); };
    return QStringLiteral("Desprendible_%1_%2_%3-%4_%5_%6.pdf")
        .arg(QString::number(contract.codEmpr),
             origen == 0 ? QStringLiteral("prenomina") : QStringLiteral("acumulados"), day(fecInic),
             day(fecFina), safePart(QString::number(contract.codEmpl, 'f', 0)), safePart(contract.nroCont));
}

QString StatementDocument::combinedFileName(int company, const QDate& fecInic, const QDate& fecFina,
                                            int origen) {
    const auto day = [](const QDate& d) { return d.toString(QStringLiteral("yyyyMMdd")); };
    return QStringLiteral("Desprendibles_%1_%2_%3-%4.pdf")
        .arg(QString::number(company),
             origen == 0 ? QStringLiteral("prenomina") : QStringLiteral("acumulados"), day(fecInic),
             day(fecFina));
}

QString StatementDocument::quantityText(const ConceptLine& l, const fmt::FormatSettings& s) {
    if (!l.unidad.isEmpty())
        return l.cantidad == 0 ? quantity(0, s) : quantity(l.cantidad, s) + QLatin1Char(' ') + l.unidad;
    // a rate (a percentage, a factor) added over several movements means nothing
    if (l.movimientos <= 1) return l.cantidad == 0 ? QString() : quantity(l.cantidad, s);
    return l.tasaUnica && l.tasa != 0 ? quantity(l.tasa, s) : QString();
}

bool StatementDocument::fitsStandardFonts(const StatementHeader& h, const PayStatement& s) {
    const ContractRow& k = s.contract;
    for (const QString* t : {&h.nomEmpr, &h.tiposNomina, &k.nomEmpl, &k.apeEmpl, &k.relEmpl, &k.nroCont,
                             &k.codCarg, &k.nomCarg, &h.currencySymbol, &h.prototipo})
        if (!report::fitsWinAnsi(*t)) return false;
    if (!report::fitsWinAnsi(h.costCentres.value(k.codCcos))) return false;
    for (const ConceptLine& l : s.lines)
        if (!report::fitsWinAnsi(l.nomConc) || !report::fitsWinAnsi(l.unidad)) return false;
    return true;
}

QString StatementDocument::html(const StatementHeader& h, const PayStatement& s) {
    const ContractRow& k = s.contract;
    const auto money = [&](Cents v) { return amount(fromCents(v), h.format); };
    QString out;
    out.reserve(4096);
    out += QStringLiteral("<html><body style=\"font-family: 'DejaVu Sans'; font-size: 9pt;\">");
    out += QStringLiteral("<h2 align=\"center\">%1</h2>").arg(htmlEscape(h.nomEmpr));
    out += QStringLiteral("<p align=\"center\">NIT: %1</p>").arg(htmlEscape(h.nit));
    out += QStringLiteral("<h3 align=\"center\">Desprendible de Pago</h3>");
    out += QStringLiteral("<table cellspacing=\"0\" cellpadding=\"2\">");
    out += row(QStringLiteral("Empleado:"), k.fullName());
    out += row(QStringLiteral("Identificación:"),
               k.relEmpl.isEmpty() ? QString::number(k.codEmpl, 'f', 0) : k.relEmpl);
    out += row(QStringLiteral("Contrato:"), k.nroCont);
    out += row(QStringLiteral("Cargo:"), k.nomCarg.isEmpty() ? k.codCarg : k.nomCarg);
    const QString ccos = h.costCentres.value(k.codCcos);
    out +=
        row(QStringLiteral("Centro de Costos:"),
            ccos.isEmpty() ? QString::number(k.codCcos) : QStringLiteral("%1 - %2").arg(k.codCcos).arg(ccos));
    out += row(QStringLiteral("Período:"), date(h.fecInic) + QStringLiteral(" a ") + date(h.fecFina));
    out += row(QStringLiteral("Fecha de Pago:"), date(s.fechaPago.isValid() ? s.fechaPago : h.fecFina));
    out += row(QStringLiteral("Tipos de Nómina:"), h.tiposNomina);
    out += row(QStringLiteral("Sueldo Básico:"), money(k.sueBasi));
    if (h.salarioDia) out += row(QStringLiteral("Salario Día:"), money(s.salarioDia()));
    out += row(QStringLiteral("Fecha de Expedición:"), date(h.fecExpe));
    if (s.fecIngr.isValid()) out += row(QStringLiteral("Fecha de Ingreso:"), date(s.fecIngr));
    if (s.fecReti.isValid() && s.fecReti >= h.fecInic && s.fecReti <= h.fecFina)
        out += row(QStringLiteral("Fecha de Retiro:"), date(s.fecReti));
    if (!s.forPago.isEmpty())
        out += row(QStringLiteral("Forma de Pago:"), StatementHeader::paymentMethod(s.forPago));
    if (!h.prototipo.isEmpty()) out += row(QString(), h.prototipo);
    out += QStringLiteral("</table><br/>");
    out += QStringLiteral(
        "<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"3\">"
        "<tr "
        "bgcolor=\"#e9e9e9\"><th>Código</th><th>Concepto</th><th>Cantidad</th><th>Devengos</"
        "th><th>Deducciones</th></tr>");
    for (const ConceptLine& l : s.lines) {
        out += QStringLiteral(
                   "<tr><td>%1</td><td>%2</td><td align=\"right\">%3</td><td align=\"right\">%4</td>"
                   "<td align=\"right\">%5</td></tr>")
                   .arg(l.codConc)
                   .arg(htmlEscape(l.nomConc), quantityWithUnit(l, h.format),
                        l.devengo != 0 ? money(l.devengo) : QString(),
                        l.deduccion != 0 ? money(l.deduccion) : QString());
    }
    out += QStringLiteral(
               "<tr><td></td><td><b>Totales</b></td><td></td><td align=\"right\"><b>%1</b></td>"
               "<td align=\"right\"><b>%2</b></td></tr></table>")
               .arg(money(s.devengos), money(s.deducciones));
    const bool tabulado = s.excluidos && !h.prototipo.isEmpty();
    out += QStringLiteral("<p><b>%1: %2</b></p>")
               .arg(tabulado ? QStringLiteral("Neto tabulado") : QStringLiteral("Neto a Pagar"),
                    htmlEscape(StatementDocument::money(s.neto(), h)));
    if (tabulado)
        out += QStringLiteral("<p>El neto tabulado no incluye los conceptos que excluye el prototipo.</p>");
    out += QStringLiteral("<p>Recibí conforme: ______________________________</p>");
    out += QStringLiteral("</body></html>");
    return out;
}

namespace {

// The statement on Letter paper with 12 mm margins, in points.
constexpr double kMargin = 34;
constexpr double kBodySize = 9;
constexpr double kRow = 14;         // a row of the concept table
constexpr double kLabelRow = 12.5;  // a row of the employee's data

// The concept table's columns: left edges, the last one the table's right edge.
struct Columns {
    double codigo, concepto, cantidad, devengos, deducciones, end;
};

// The statement's fixed texts in WinAnsi, converted once for the process.
enum Label {
    kEmpleado,
    kIdentificacion,
    kContrato,
    kCargo,
    kCentro,
    kSueldo,
    kSalarioDia,
    kPeriodo,
    kPago,
    kTipos,
    kExpedicion,
    kIngreso,
    kRetiro,
    kFormaPago,
    kLabels
};
}  // namespace

// The statement's fixed texts in WinAnsi, converted once per company's language.
struct StatementLabels {
    QByteArray heading[5], data[kLabels], totales, neto, netoTabulado, nit, recibi, borrador;
    QString dataText[kLabels], recibiText, titulo, tituloBorrador, pagina, nota;
    const OutputTexts* texts = nullptr;

    explicit StatementLabels(const OutputTexts& tr) {
        const char16_t* h[5] = {u"Código", u"Concepto", u"Cantidad", u"Devengos", u"Deducciones"};
        for (int i = 0; i < 5; ++i) heading[i] = report::toWinAnsi(tr.tr(QString::fromUtf16(h[i])));
        const char16_t* d[kLabels] = {u"Empleado:",
                                      u"Identificación:",
                                      u"Contrato:",
                                      u"Cargo:",
                                      u"Centro de Costos:",
                                      u"Sueldo Básico:",
                                      u"Salario Día:",
                                      u"Período:",
                                      u"Fecha de Pago:",
                                      u"Tipos de Nómina:",
                                      u"Fecha de Expedición:",
                                      u"Fecha de Ingreso:",
                                      u"Fecha de Retiro:",
                                      u"Forma de Pago:"};
        for (int i = 0; i < kLabels; ++i) {
            dataText[i] = tr.tr(QString::fromUtf16(d[i]));
            data[i] = report::toWinAnsi(dataText[i]);
        }
        const auto w = [&](const char16_t* text) {
            return report::toWinAnsi(tr.tr(QString::fromUtf16(text)));
        };
        totales = w(u"Totales");
        neto = w(u"Neto a Pagar:") + ' ';
        netoTabulado = w(u"Neto tabulado:") + ' ';
        nit = w(u"NIT:") + ' ';
        recibiText = tr.tr(QStringLiteral("Recibí conforme:"));
        recibi = report::toWinAnsi(recibiText);
        borrador = w(u"PRENÓMINA – BORRADOR");
        titulo = tr.tr(QStringLiteral("Desprendible de Pago"));
        tituloBorrador = titulo + QStringLiteral(" – ") + tr.tr(QStringLiteral("PRENÓMINA – BORRADOR"));
        pagina = tr.tr(QStringLiteral("Página %1 de %2"));
        nota = tr.tr(QStringLiteral("El neto tabulado no incluye los conceptos que excluye el prototipo."));
    }
};

namespace {

const StatementLabels& spanishLabels() {
    static const OutputTexts none;
    static const StatementLabels l(none);
    return l;
}

// The text broken at blanks into lines of at most width points in the pdf's current font, at
// most maxLines of them (the last one cut with "..." when even they are not enough).
template <class Pdf>
QStringList wrapped(const Pdf& pdf, const QString& text, double width, int maxLines) {
    if (pdf.textWidth(text) <= width) return {text};
    QStringList lines;
    QString line;
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString candidate = line.isEmpty() ? words[i] : line + QLatin1Char(' ') + words[i];
        if (line.isEmpty() || pdf.textWidth(candidate) <= width) {
            line = candidate;
            continue;
        }
        lines << line;
        line = words[i];
        if (lines.size() == maxLines - 1) {
            for (qsizetype j = i + 1; j < words.size(); ++j) line += QLatin1Char(' ') + words[j];
            break;
        }
    }
    lines << pdf.elided(line, width);
    return lines;
}

template <class Pdf>
void rowRules(Pdf& pdf, const Columns& c, double top) {
    for (const double x : {c.codigo, c.concepto, c.cantidad, c.devengos, c.deducciones, c.end})
        pdf.drawLine(x, top, x, top + kRow);
    pdf.drawLine(c.codigo, top + kRow, c.end, top + kRow);
}

// The three figures of a row, right-aligned in their columns.
template <class Pdf>
void rowFigures(Pdf& pdf, const Columns& c, double base, QByteArrayView cantidad, QByteArrayView devengos,
                QByteArrayView deducciones) {
    pdf.drawWinAnsi(c.devengos - 3, base, cantidad, SimplePdf::Align::Right);
    pdf.drawWinAnsi(c.deducciones - 3, base, devengos, SimplePdf::Align::Right);
    pdf.drawWinAnsi(c.end - 3, base, deducciones, SimplePdf::Align::Right);
}

template <class Pdf>
double tableHeading(Pdf& pdf, const StatementLabels& t, const Columns& c, double top) {
    pdf.setGray(0.914).fillRect(QRectF(c.codigo, top, c.end - c.codigo, kRow)).setGray(0);
    pdf.drawLine(c.codigo, top, c.end, top);
    pdf.setFont(StandardFont::HelveticaBold, kBodySize);
    const double base = top + kRow - 4;
    const double lefts[5] = {c.codigo, c.concepto, c.cantidad, c.devengos, c.deducciones};
    const double rights[5] = {c.concepto, c.cantidad, c.devengos, c.deducciones, c.end};
    for (int i = 0; i < 5; ++i)
        pdf.drawWinAnsi((lefts[i] + rights[i]) / 2, base, t.heading[i], SimplePdf::Align::Center);
    rowRules(pdf, c, top);
    pdf.setFont(StandardFont::Helvetica, kBodySize);
    return top + kRow;
}

// dd/MM/yyyy without a locale lookup.
void appendDate(QByteArray& out, const QDate& d) {
    if (!d.isValid()) return;
    char buf[16];
    const auto two = [](char* p, int v) {
        p[0] = char('0' + v / 10);
        p[1] = char('0' + v % 10);
    };
    two(buf, d.day());
    buf[2] = '/';
    two(buf + 3, d.month());
    buf[5] = '/';
    const int year = d.year();
    char* end = buf + 6;
    if (year >= 0 && year < 1000) {
        // four digits always, as the Qt pattern writes them
        for (int div = 1000; div > 0; div /= 10) *end++ = char('0' + year / div % 10);
    } else {
        end = std::to_chars(end, buf + sizeof buf, year).ptr;
    }
    out.append(buf, end - buf);
}

void appendInt(QByteArray& out, qint64 v) {
    char buf[24];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr - buf);
}

void appendMoney(QByteArray& out, Cents v, const Separators& sep, const StatementHeader& h) {
    if (h.symbolFirst) {
        report::appendWinAnsi(out, h.currencySymbol);
        out += ' ';
    }
    appendNumber(out, fromCents(v), kAmount, sep, h.format);
    if (!h.symbolFirst) {
        out += ' ';
        report::appendWinAnsi(out, h.currencySymbol);
    }
}

template <class Pdf>
void drawStatement(const StatementHeader& h, const PayStatement& s, Pdf& pdf) {
    const ContractRow& k = s.contract;
    const StatementLabels& t = h.labels ? *h.labels : spanishLabels();
    const Separators sep(h.format);
    const double width = pdf.pageSize().width();
    const double bottom = pdf.pageSize().height() - kMargin;
    const double centre = width / 2;
    const double right = width - kMargin;
    // each text is put together here in WinAnsi and drawn from it
    QByteArray text;
    text.reserve(256);
    const auto reset = [&text]() -> QByteArray& {
        text.truncate(0);
        return text;
    };

    // The employee's data in two columns, who on the left and when and how on the right, each
    // label's column as wide as its widest label in the font it is drawn in.
    const double half = (right - kMargin) * 0.6;
    const double x2 = kMargin + half;
    pdf.setFont(StandardFont::HelveticaBold, kBodySize);
    const auto widest = [&](std::initializer_list<Label> list) {
        double w = 0;
        for (const Label l : list) w = std::max(w, pdf.textWidth(t.dataText[l]));
        return w + 6;
    };
    const double labelWidth =
        widest({kEmpleado, kIdentificacion, kContrato, kCargo, kCentro, kSueldo, kSalarioDia, kTipos});
    const double rightLabelWidth = widest({kPeriodo, kPago, kExpedicion, kIngreso, kRetiro, kFormaPago});
    pdf.setFont(StandardFont::Helvetica, kBodySize);
    const double leftValueWidth = half - labelWidth - 8, rightValueWidth = right - x2 - rightLabelWidth;
    const auto ccos = h.costCentres.constFind(k.codCcos);
    const QString centro = ccos != h.costCentres.cend() && !ccos->isEmpty()
                               ? QStringLiteral("%1 - %2").arg(k.codCcos).arg(*ccos)
                               : QString::number(k.codCcos);
    // long names go on to a second line rather than lose their surnames
    const QStringList nombre = wrapped(pdf, k.fullName(), leftValueWidth, 2);
    const QStringList cargo = wrapped(pdf, k.nomCarg.isEmpty() ? k.codCarg : k.nomCarg, leftValueWidth, 2);
    const QStringList centros = wrapped(pdf, centro, leftValueWidth, 2);
    const bool retiro = s.fecReti.isValid() && s.fecReti >= h.fecInic && s.fecReti <= h.fecFina;
    const QString formaPago =
        s.forPago.isEmpty() ? QString() : h.texts.tr(StatementHeader::paymentMethod(s.forPago));
    const QStringList tipos = wrapped(pdf, h.tiposNomina, right - kMargin - labelWidth, 2);

    const auto label = [&](double x, double row, Label index) {
        pdf.setFont(StandardFont::HelveticaBold, kBodySize).drawWinAnsi(x, row + 9, t.data[index]);
        pdf.setFont(StandardFont::Helvetica, kBodySize);
    };
    const auto values = [&](double row, const QStringList& lines) {
        for (qsizetype i = 0; i < lines.size(); ++i)
            pdf.drawText(kMargin + labelWidth, row + 9 + double(i) * kLabelRow, lines[i]);
        return row + double(lines.size()) * kLabelRow;
    };
    const auto valueBytes = [&](double x, double row, QByteArrayView v) {
        if (x < x2)
            pdf.drawElidedWinAnsi(kMargin + labelWidth, row + 9, v, leftValueWidth);
        else
            pdf.drawElidedWinAnsi(x2 + rightLabelWidth, row + 9, v, rightValueWidth);
    };

    // Everything above the concept table, drawn on every page: answers the y below it.
    const auto header = [&](bool draw) {
        double y = kMargin;
        if (draw) {
            if (h.borrador) {
                // under everything else: a light mark across the middle of the page
                pdf.setGray(0.85).setFont(StandardFont::HelveticaBold, 34);
                pdf.drawWinAnsi(centre, pdf.pageSize().height() / 2, t.borrador, SimplePdf::Align::Center);
                pdf.setGray(0);
            }
            pdf.setFont(StandardFont::HelveticaBold, 14)
                .drawText(centre, y + 14, h.nomEmpr, SimplePdf::Align::Center);
        }
        y += 22;
        if (draw && !h.nit.isEmpty()) {
            reset() += t.nit;
            report::appendWinAnsi(text, h.nit);
            pdf.setFont(StandardFont::Helvetica, kBodySize)
                .drawWinAnsi(centre, y + 9, text, SimplePdf::Align::Center);
        }
        y += 18;
        if (draw) {
            pdf.setFont(StandardFont::HelveticaBold, 11)
                .drawText(centre, y + 11, h.borrador ? t.tituloBorrador : t.titulo, SimplePdf::Align::Center);
            pdf.setFont(StandardFont::Helvetica, kBodySize);
        }
        y += 24;
        const double top = y;
        double left = top;
        const auto leftRow = [&](Label l, const QStringList& lines) {
            if (draw) {
                label(kMargin, left, l);
                values(left, lines);
            }
            left += double(lines.size()) * kLabelRow;
        };
        leftRow(kEmpleado, nombre);
        leftRow(kIdentificacion, {k.relEmpl.isEmpty() ? QString::number(k.codEmpl, 'f', 0) : k.relEmpl});
        leftRow(kContrato, {pdf.elided(k.nroCont, leftValueWidth)});
        leftRow(kCargo, cargo);
        leftRow(kCentro, centros);
        if (draw) {
            label(kMargin, left, kSueldo);
            appendMoney(reset(), k.sueBasi, sep, h);
            valueBytes(kMargin, left, text);
        }
        left += kLabelRow;
        if (h.salarioDia) {
            if (draw) {
                label(kMargin, left, kSalarioDia);
                appendMoney(reset(), s.salarioDia(), sep, h);
                valueBytes(kMargin, left, text);
            }
            left += kLabelRow;
        }

        double rightY = top;
        const auto dateRow = [&](Label l, const QDate& d) {
            if (draw) {
                label(x2, rightY, l);
                appendDate(reset(), d);
                valueBytes(x2, rightY, text);
            }
            rightY += kLabelRow;
        };
        if (draw) {
            label(x2, rightY, kPeriodo);
            appendDate(reset(), h.fecInic);
            text.append(" a ", 3);
            appendDate(text, h.fecFina);
            valueBytes(x2, rightY, text);
        }
        rightY += kLabelRow;
        dateRow(kPago, s.fechaPago.isValid() ? s.fechaPago : h.fecFina);
        dateRow(kExpedicion, h.fecExpe);
        if (s.fecIngr.isValid()) dateRow(kIngreso, s.fecIngr);
        if (retiro) dateRow(kRetiro, s.fecReti);
        if (!formaPago.isEmpty()) {
            if (draw) {
                label(x2, rightY, kFormaPago);
                pdf.drawElided(x2 + rightLabelWidth, rightY + 9, formaPago, rightValueWidth);
            }
            rightY += kLabelRow;
        }
        // the payroll types may name all eight: a row of the page's whole width
        y = std::max(left, rightY);
        if (draw) {
            label(kMargin, y, kTipos);
            for (qsizetype i = 0; i < tipos.size(); ++i)
                pdf.drawText(kMargin + labelWidth, y + 9 + double(i) * kLabelRow, tipos[i]);
        }
        y += double(tipos.size()) * kLabelRow;
        if (!h.prototipo.isEmpty()) {
            if (draw) pdf.drawElided(kMargin, y + 9, h.prototipo, right - kMargin);
            y += kLabelRow;
        }
        return y + 12;
    };

    const Columns c{kMargin, kMargin + 48, right - 250, right - 180, right - 90, right};
    const double nameWidth = c.cantidad - c.concepto - 6;
    const bool tabulado = s.excluidos && !h.prototipo.isEmpty();
    // the totals, the net pay, its note and the signature stay together after the last line
    const double closing = kRow + 10 + 18 + (tabulado ? kLabelRow : 0) + 48;
    const double tableTop = header(false);
    // The pages the statement takes, known before drawing so that each can say "Página 1 de 2".
    int pages = 1;
    {
        double y = tableTop + kRow;
        for (qsizetype i = 0; i < s.lines.size(); ++i) {
            if (y + kRow > bottom - 12) {
                ++pages;
                y = tableTop + kRow;
            }
            y += kRow;
        }
        if (y + closing > bottom - 12) ++pages;
    }
    int page = 0;
    const auto startPage = [&] {
        pdf.newPage();
        ++page;
        if (pages > 1) {
            pdf.setFont(StandardFont::Helvetica, 8)
                .drawText(centre, bottom + 4, t.pagina.arg(page).arg(pages), SimplePdf::Align::Center);
            pdf.setFont(StandardFont::Helvetica, kBodySize);
        }
        return header(true);
    };
    double y = tableHeading(pdf, t, c, startPage());
    QByteArray cantidad, devengo, deduccion;
    cantidad.reserve(32);
    devengo.reserve(32);
    deduccion.reserve(32);
    for (const ConceptLine& l : s.lines) {
        if (y + kRow > bottom - 12) y = tableHeading(pdf, t, c, startPage());
        const double base = y + kRow - 4;
        appendInt(reset(), l.codConc);
        pdf.drawWinAnsi(c.codigo + 3, base, text);
        pdf.drawElided(c.concepto + 3, base, l.nomConc, nameWidth);
        cantidad.truncate(0);
        devengo.truncate(0);
        deduccion.truncate(0);
        if (!l.unidad.isEmpty()) {
            appendNumber(cantidad, l.cantidad, kQuantity, sep, h.format);
            if (l.cantidad != 0) {
                cantidad += ' ';
                report::appendWinAnsi(cantidad, h.texts.isEmpty() ? l.unidad : h.texts.tr(l.unidad));
            }
        } else if (l.movimientos <= 1 ? l.cantidad != 0 : l.tasaUnica && l.tasa != 0) {
            appendNumber(cantidad, l.movimientos <= 1 ? l.cantidad : l.tasa, kQuantity, sep, h.format);
        }
        if (l.devengo != 0) appendNumber(devengo, fromCents(l.devengo), kAmount, sep, h.format);
        if (l.deduccion != 0) appendNumber(deduccion, fromCents(l.deduccion), kAmount, sep, h.format);
        rowFigures(pdf, c, base, cantidad, devengo, deduccion);
        rowRules(pdf, c, y);
        y += kRow;
    }
    if (y + closing > bottom - 12) {
        y = startPage();
        pdf.drawLine(c.codigo, y, c.end, y);
    }
    pdf.setFont(StandardFont::HelveticaBold, kBodySize);
    const double base = y + kRow - 4;
    pdf.drawWinAnsi(c.concepto + 3, base, t.totales);
    devengo.truncate(0);
    deduccion.truncate(0);
    appendNumber(devengo, fromCents(s.devengos), kAmount, sep, h.format);
    appendNumber(deduccion, fromCents(s.deducciones), kAmount, sep, h.format);
    rowFigures(pdf, c, base, QByteArrayView(), devengo, deduccion);
    rowRules(pdf, c, y);
    y += kRow + 10;
    // the net pay in a framed box, readable on a black-and-white print
    reset() += tabulado ? t.netoTabulado : t.neto;
    appendMoney(text, s.neto(), sep, h);
    pdf.strokeRect(QRectF(kMargin, y, (right - kMargin) / 2, 18), 0.8);
    pdf.drawWinAnsi(kMargin + 6, y + 12.5, text);
    pdf.setFont(StandardFont::Helvetica, kBodySize);
    y += 18;
    if (tabulado) {
        pdf.setFont(StandardFont::Helvetica, 8).drawElided(kMargin, y + 10, t.nota, right - kMargin);
        pdf.setFont(StandardFont::Helvetica, kBodySize);
        y += kLabelRow;
    }
    // room to sign under the net pay
    y += 34;
    pdf.setFont(StandardFont::HelveticaBold, kBodySize).drawWinAnsi(kMargin, y, t.recibi);
    pdf.setFont(StandardFont::Helvetica, kBodySize);
    pdf.setFont(StandardFont::HelveticaBold, kBodySize);
    const double line = kMargin + pdf.textWidth(t.recibiText) + 14;
    pdf.setFont(StandardFont::Helvetica, kBodySize);
    pdf.drawLine(line, y + 1, line + 220, y + 1);
}

}  // namespace

void StatementDocument::write(const StatementHeader& h, const PayStatement& s, SimplePdf& pdf) {
    drawStatement(h, s, pdf);
}

void StatementDocument::write(const StatementHeader& h, const PayStatement& s, CairoPdf& pdf) {
    drawStatement(h, s, pdf);
}

void StatementDocument::writePdf(const StatementHeader& header, const PayStatement& statement,
                                 const QString& path) {
    QList<QByteArray> pages;
    writePdf(header, statement, path, pages);
}

void StatementDocument::writePdf(const StatementHeader& header, const PayStatement& statement,
                                 const QString& path, QList<QByteArray>& pages) {
    pages.clear();
    const QString title = QStringLiteral("Desprendible de Pago - ") + statement.contract.fullName();
    if (fitsStandardFonts(header, statement)) {
        SimplePdf pdf;
        pdf.setTitle(title).setCreator(QStringLiteral("Veltra"));
        write(header, statement, pdf);
        pdf.save(path);
        pages = pdf.pages();
        return;
    }
    CairoPdf pdf;
    pdf.setTitle(title).setCreator(QStringLiteral("Veltra"));
    write(header, statement, pdf);
    pdf.save(path);
}

}  // namespace veltra::server::tabulation

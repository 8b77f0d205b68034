#include "server/tabulation/tabulation_sheet.h"

#include "platform/error.h"
#include "platform/sys.h"

#include <xlsxwriter.h>
#include <QDir>
#include <QFile>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <future>
#include <vector>

namespace veltra::server::tabulation {

using Json = nlohmann::ordered_json;

namespace {

std::string utf8(const QString& s) {
    return s.toStdString();
}
QString qs(const Json& j) {
    return j.is_string() ? QString::fromStdString(j.get<std::string>()) : QString();
}

QString csvField(const QString& s) {
    if (!s.contains(QLatin1Char(';')) && !s.contains(QLatin1Char('"')) && !s.contains(QLatin1Char('\n')) &&
        !s.contains(QLatin1Char('\r')))
        return s;
    return QLatin1Char('"') + QString(s).replace(QLatin1String("\""), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

// Cents as "-1234.56" with the given decimal separator, exactly (no floating point on the way).
QString csvCents(Cents v, QChar decimal) {
    const Cents a = v < 0 ? -v : v;
    return QStringLiteral("%1%2%3%4")
        .arg(v < 0 ? QStringLiteral("-") : QString())
        .arg(a / 100)
        .arg(decimal)
        .arg(int(a % 100), 2, 10, QLatin1Char('0'));
}

QString csvQuantity(double v, QChar decimal) {
    QString t = QString::number(v, 'f', 2);
    while (t.endsWith(QLatin1Char('0'))) t.chop(1);
    if (t.endsWith(QLatin1Char('.'))) t.chop(1);
    return t.replace(QLatin1Char('.'), decimal);
}

QString dateKey(const QDate& d) {
    return d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")) : QStringLiteral("00000000");
}

// One cell of a row: a text, a whole number, cents or a quantity; empty when absent.
struct Cell {
    enum Kind { Empty, Text, Whole, Amount, Quantity } kind = Empty;
    QString text;
    double number = 0;
    Cents cents = 0;
};

Cell text(const QString& t) {
    Cell c;
    c.kind = Cell::Text;
    c.text = t;
    return c;
}
Cell amount(Cents v) {
    Cell c;
    c.kind = Cell::Amount;
    c.cents = v;
    return c;
}

}  // namespace

QString TabulationSheet::conceptKey(int codConc, QChar tipConc) {
    return QStringLiteral("%1%2").arg(codConc, 9, 10, QLatin1Char('0')).arg(tipConc);
}

QString TabulationSheet::safeText(const QString& t) {
    if (t.isEmpty()) return t;
    const QChar f = t.front();
    if (f == QLatin1Char('=') || f == QLatin1Char('+') || f == QLatin1Char('-') || f == QLatin1Char('@') ||
        f == QLatin1Char('\t') || f == QLatin1Char('\r'))
        return QLatin1Char('\'') + t;
    return t;
}

QString TabulationSheet::baseName(const QString& prefix, const SheetRun& run) {
    return QStringLiteral("%1_%2_%3-%4")
        .arg(prefix)
        .arg(run.codEmpr)
        .arg(dateKey(run.fecInic), dateKey(run.fecFina));
}

void TabulationSheet::add(const PayStatement& s, const QString& centroCostos) {
    SheetRow r;
    r.codEmpl = s.contract.codEmpl;
    r.identificacion = s.contract.relEmpl;
    r.nroCont = s.contract.nroCont;
    r.apeEmpl = s.contract.apeEmpl;
    r.nomEmpl = s.contract.nomEmpl;
    r.centroCostos = centroCostos;
    r.cargo = s.contract.nomCarg.isEmpty() ? s.contract.codCarg : s.contract.nomCarg;
    r.salarioDia = s.salarioDia();
    for (const ConceptLine& l : s.lines) {
        const QString k = conceptKey(l.codConc, l.tipConc);
        auto c = concepts_.find(k);
        if (c == concepts_.end()) c = concepts_.insert(k, {l.codConc, l.tipConc, l.nomConc, l.unidad, false});
        r.valores[k] += l.devengo - l.deduccion;
        if (!c->unidad.isEmpty()) r.cantidades[k] += l.cantidad;
    }
    r.devengos = s.devengos;
    r.deducciones = s.deducciones;
    rows_ << std::move(r);
    markBothKinds();
}

void TabulationSheet::markBothKinds() {
    for (auto it = concepts_.begin(); it != concepts_.end(); ++it) {
        const QChar other = it->tipConc == QLatin1Char('R') ? QLatin1Char('D') : QLatin1Char('R');
        it->bothKinds = concepts_.contains(conceptKey(it->codConc, other));
    }
}

void TabulationSheet::merge(const TabulationSheet& other) {
    salarioDia_ = salarioDia_ || other.salarioDia_;
    if (run_.codEmpr == 0) run_ = other.run_;
    errores_ += other.errores_;
    for (auto it = other.concepts_.cbegin(); it != other.concepts_.cend(); ++it)
        if (!concepts_.contains(it.key())) concepts_.insert(it.key(), it.value());
    rows_ += other.rows_;
    markBothKinds();
}

void TabulationSheet::sort() {
    std::stable_sort(rows_.begin(), rows_.end(), [](const SheetRow& a, const SheetRow& b) {
        if (a.codEmpl != b.codEmpl) return a.codEmpl < b.codEmpl;
        return QStringView(a.nroCont).compare(QStringView(b.nroCont), Qt::CaseSensitive) < 0;
    });
}

QList<TabulationSheet::Column> TabulationSheet::columns() const {
    QList<Column> c{{Column::Whole, QStringLiteral("Código Empleado"), 16},
                    {Column::Text, QStringLiteral("Identificación"), 15},
                    {Column::Text, QStringLiteral("Contrato"), 12},
                    {Column::Text, QStringLiteral("Apellidos"), 24},
                    {Column::Text, QStringLiteral("Nombres"), 24},
                    {Column::Text, QStringLiteral("Centro de Costos"), 22},
                    {Column::Text, QStringLiteral("Cargo"), 26}};
    if (salarioDia_) c << Column{Column::Amount, QStringLiteral("Salario Día"), 14};
    for (const SheetConcept& k : concepts_) {
        const QString name = QStringLiteral("%1 %2").arg(k.codConc).arg(k.nomConc);
        if (!k.unidad.isEmpty())
            c << Column{Column::Quantity, QStringLiteral("%1 (%2)").arg(name, k.unidad), 0};
        const QString kind = !k.bothKinds                    ? QString()
                             : k.tipConc == QLatin1Char('R') ? QStringLiteral(" (Ded.)")
                                                             : QStringLiteral(" (Dev.)");
        c << Column{Column::Amount, name + kind, 0};
    }
    c << Column{Column::Amount, QStringLiteral("Total Devengos"), 0}
      << Column{Column::Amount, QStringLiteral("Total Deducciones"), 0}
      << Column{Column::Amount, QStringLiteral("Neto a Pagar"), 0};
    // a heading wraps over two lines at most; figures of up to a thousand million fit in 16
    for (Column& col : c)
        if (col.width == 0) col.width = std::clamp(double(col.heading.size()) / 2 + 3, 14.0, 24.0);
    return c;
}

QStringList TabulationSheet::headings() const {
    QStringList h;
    for (const Column& c : columns()) h << c.heading;
    return h;
}

QString TabulationSheet::partPath(const QString& folder, int first, int last) {
    return QDir(folder).filePath(
        QStringLiteral(".tabulado_%1_%2.json").arg(first, 9, 10, QLatin1Char('0')).arg(last));
}

void TabulationSheet::savePart(const QString& path) const {
    Json doc;
    doc["salarioDia"] = salarioDia_;
    doc["empresa"] = run_.codEmpr;
    doc["desde"] = utf8(dateKey(run_.fecInic));
    doc["hasta"] = utf8(dateKey(run_.fecFina));
    doc["errores"] = errores_;
    Json concepts = Json::array();
    for (auto it = concepts_.cbegin(); it != concepts_.cend(); ++it)
        concepts.push_back({{"clave", utf8(it.key())},
                            {"codigo", it->codConc},
                            {"tipo", utf8(QString(it->tipConc))},
                            {"nombre", utf8(it->nomConc)},
                            {"unidad", utf8(it->unidad)}});
    doc["conceptos"] = std::move(concepts);
    Json rows = Json::array();
    for (const SheetRow& r : rows_) {
        Json valores = Json::object(), cantidades = Json::object();
        for (auto v = r.valores.cbegin(); v != r.valores.cend(); ++v) valores[utf8(v.key())] = v.value();
        for (auto v = r.cantidades.cbegin(); v != r.cantidades.cend(); ++v)
            cantidades[utf8(v.key())] = v.value();
        rows.push_back({{"empl", r.codEmpl},
                        {"iden", utf8(r.identificacion)},
                        {"cont", utf8(r.nroCont)},
                        {"ape", utf8(r.apeEmpl)},
                        {"nom", utf8(r.nomEmpl)},
                        {"ccos", utf8(r.centroCostos)},
                        {"carg", utf8(r.cargo)},
                        {"sdia", r.salarioDia},
                        {"dev", r.devengos},
                        {"ded", r.deducciones},
                        {"valores", std::move(valores)},
                        {"cantidades", std::move(cantidades)}});
    }
    doc["filas"] = std::move(rows);
    const std::string text = doc.dump();
    if (!sys::writeFileReplacing(path, QByteArray(text.data(), qsizetype(text.size()))))
        throw Error(QStringLiteral("No se pudo escribir el archivo \"%1\"").arg(path));
}

TabulationSheet TabulationSheet::loadPart(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("No se pudo leer el archivo \"%1\"").arg(path));
    try {
        const Json doc = Json::parse(f.readAll().toStdString());
        TabulationSheet s(doc.value("salarioDia", false));
        s.run_.codEmpr = doc.value("empresa", 0);
        s.run_.fecInic = QDate::fromString(qs(doc.value("desde", Json())), QStringLiteral("yyyyMMdd"));
        s.run_.fecFina = QDate::fromString(qs(doc.value("hasta", Json())), QStringLiteral("yyyyMMdd"));
        s.errores_ = doc.value("errores", 0);
        for (const Json& c : doc.at("conceptos")) {
            const QString tip = qs(c.at("tipo"));
            s.concepts_.insert(qs(c.at("clave")),
                               {c.at("codigo").get<int>(), tip.isEmpty() ? QLatin1Char('D') : tip.front(),
                                qs(c.at("nombre")), qs(c.value("unidad", Json())), false});
        }
        for (const Json& j : doc.at("filas")) {
            SheetRow r;
            r.codEmpl = j.at("empl").get<double>();
            r.identificacion = qs(j.value("iden", Json()));
            r.nroCont = qs(j.at("cont"));
            r.apeEmpl = qs(j.at("ape"));
            r.nomEmpl = qs(j.at("nom"));
            r.centroCostos = qs(j.at("ccos"));
            r.cargo = qs(j.at("carg"));
            r.salarioDia = j.at("sdia").get<Cents>();
            r.devengos = j.at("dev").get<Cents>();
            r.deducciones = j.at("ded").get<Cents>();
            for (auto v = j.at("valores").begin(); v != j.at("valores").end(); ++v)
                r.valores.insert(QString::fromStdString(v.key()), v.value().get<Cents>());
            if (j.contains("cantidades"))
                for (auto v = j.at("cantidades").begin(); v != j.at("cantidades").end(); ++v)
                    r.cantidades.insert(QString::fromStdString(v.key()), v.value().get<double>());
            s.rows_ << std::move(r);
        }
        s.markBothKinds();
        return s;
    } catch (const std::exception& e) {
        throw Error(QStringLiteral("El archivo \"%1\" no es una parte del tabulado: %2")
                        .arg(path, QString::fromUtf8(e.what())));
    }
}

bool TabulationSheet::mergeParts(const QString& folder, TabulationSheet& into) {
    const QFileInfoList parts = QDir(folder).entryInfoList({QStringLiteral(".tabulado_*.json")},
                                                           QDir::Files | QDir::Hidden, QDir::Name);
    // Each worker's part is read on a thread of its own; they are merged in name order, so the
    // result is the one a serial read gives.
    std::vector<std::future<TabulationSheet>> loads;
    loads.reserve(parts.size());
    for (const QFileInfo& p : parts)
        loads.push_back(
            std::async(std::launch::async, [path = p.absoluteFilePath()] { return loadPart(path); }));
    for (auto& l : loads) into.merge(l.get());
    for (const QFileInfo& p : parts) QFile::remove(p.absoluteFilePath());
    into.sort();
    return !parts.isEmpty();
}

namespace {

// The cells of one row, column by column, in the order of the headings.
QList<Cell> cellsOf(const SheetRow& r, const QMap<QString, SheetConcept>& concepts, bool salarioDia) {
    QList<Cell> out;
    Cell empl;
    empl.kind = Cell::Whole;
    empl.number = r.codEmpl;
    out << empl << text(r.identificacion) << text(r.nroCont) << text(r.apeEmpl) << text(r.nomEmpl)
        << text(r.centroCostos) << text(r.cargo);
    if (salarioDia) out << amount(r.salarioDia);
    for (auto k = concepts.cbegin(); k != concepts.cend(); ++k) {
        if (!k->unidad.isEmpty()) {
            Cell q;
            const auto v = r.cantidades.constFind(k.key());
            if (v != r.cantidades.cend()) {
                q.kind = Cell::Quantity;
                q.number = *v;
            }
            out << q;
        }
        const auto v = r.valores.constFind(k.key());
        out << (v == r.valores.cend() ? Cell() : amount(*v));
    }
    out << amount(r.devengos) << amount(r.deducciones) << amount(r.neto());
    return out;
}

// The "Totales" row: column sums of the numeric cells other than the employee code, added to as
// each row is written.
struct Totals {
    QList<Cell> cells;
    explicit Totals(int width) : cells(width) { cells[0] = text(QStringLiteral("Totales")); }
    void add(const QList<Cell>& row) {
        for (int c = 1; c < row.size(); ++c) {
            if (row[c].kind == Cell::Amount) {
                cells[c].kind = Cell::Amount;
                cells[c].cents += row[c].cents;
            } else if (row[c].kind == Cell::Quantity) {
                cells[c].kind = Cell::Quantity;
                cells[c].number += row[c].number;
            }
        }
    }
};

}  // namespace

void TabulationSheet::writeXlsx(const QString& path) const {
    const QString temp = path + QStringLiteral(".tmp");
    const QByteArray file = QFile::encodeName(temp);
    lxw_workbook* wb = workbook_new(file.constData());
    if (!wb) throw Error(QStringLiteral("No se pudo escribir el archivo \"%1\"").arg(path));
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Tabulado");
    lxw_format* heading = workbook_add_format(wb);
    format_set_bold(heading);
    format_set_text_wrap(heading);
    format_set_align(heading, LXW_ALIGN_VERTICAL_CENTER);
    format_set_bottom(heading, LXW_BORDER_THIN);
    lxw_format* money = workbook_add_format(wb);
    format_set_num_format(money, "#,##0.00");
    lxw_format* quantity = workbook_add_format(wb);
    format_set_num_format(quantity, "#,##0.##");
    lxw_format* whole = workbook_add_format(wb);
    format_set_num_format(whole, "0");
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    format_set_top(bold, LXW_BORDER_THIN);
    lxw_format* boldMoney = workbook_add_format(wb);
    format_set_bold(boldMoney);
    format_set_top(boldMoney, LXW_BORDER_THIN);
    format_set_num_format(boldMoney, "#,##0.00");
    lxw_format* boldQuantity = workbook_add_format(wb);
    format_set_bold(boldQuantity);
    format_set_top(boldQuantity, LXW_BORDER_THIN);
    format_set_num_format(boldQuantity, "#,##0.##");

    const QList<Column> cols = columns();
    for (int c = 0; c < cols.size(); ++c) {
        worksheet_write_string(ws, 0, lxw_col_t(c), utf8(cols[c].heading).c_str(), heading);
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), cols[c].width, nullptr);
    }
    worksheet_set_row(ws, 0, 30, nullptr);
    worksheet_freeze_panes(ws, 1, 2);
    const auto write = [&](lxw_row_t row, int c, const Cell& cell, bool total) {
        switch (cell.kind) {
            case Cell::Empty:
                if (total) worksheet_write_blank(ws, row, lxw_col_t(c), bold);
                break;
            case Cell::Text:
                worksheet_write_string(ws, row, lxw_col_t(c), utf8(safeText(cell.text)).c_str(),
                                       total ? bold : nullptr);
                break;
            case Cell::Whole:
                worksheet_write_number(ws, row, lxw_col_t(c), cell.number, whole);
                break;
            case Cell::Amount:
                worksheet_write_number(ws, row, lxw_col_t(c), fromCents(cell.cents),
                                       total ? boldMoney : money);
                break;
            case Cell::Quantity:
                worksheet_write_number(ws, row, lxw_col_t(c), cell.number, total ? boldQuantity : quantity);
                break;
        }
    };
    lxw_row_t row = 1;
    Totals totals(int(cols.size()));
    for (const SheetRow& r : rows_) {
        const QList<Cell> cells = cellsOf(r, concepts_, salarioDia_);
        for (int c = 0; c < cells.size(); ++c) write(row, c, cells[c], false);
        totals.add(cells);
        ++row;
    }
    for (int c = 0; c < totals.cells.size(); ++c) write(row, c, totals.cells[c], true);
    worksheet_autofilter(ws, 0, 0, row - 1, lxw_col_t(cols.size() - 1));
    const lxw_error rc = workbook_close(wb);
    if (rc != LXW_NO_ERROR) {
        QFile::remove(temp);
        throw Error(QStringLiteral("No se pudo escribir el archivo \"%1\": %2")
                        .arg(path, QString::fromUtf8(lxw_strerror(rc))));
    }
    QFile::remove(path);
    if (!QFile::rename(temp, path))
        throw Error(QStringLiteral("No se pudo escribir el archivo \"%1\"").arg(path));
}

void TabulationSheet::writeCsv(const QString& path) const {
    QString out = QString(QChar(0xFEFF));
    const auto line = [&](const QList<Cell>& cells) {
        QStringList fields;
        for (const Cell& c : cells) {
            switch (c.kind) {
                case Cell::Empty:
                    fields << QString();
                    break;
                case Cell::Text:
                    fields << csvField(safeText(c.text));
                    break;
                case Cell::Whole:
                    fields << QString::number(c.number, 'f', 0);
                    break;
                case Cell::Amount:
                    fields << csvCents(c.cents, decimal_);
                    break;
                case Cell::Quantity:
                    fields << csvQuantity(c.number, decimal_);
                    break;
            }
        }
        out += fields.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    };
    QList<Cell> head;
    for (const QString& h : headings()) head << text(h);
    line(head);
    Totals totals(int(head.size()));
    for (const SheetRow& r : rows_) {
        const QList<Cell> cells = cellsOf(r, concepts_, salarioDia_);
        line(cells);
        totals.add(cells);
    }
    line(totals.cells);
    if (!sys::writeFileReplacing(path, out.toUtf8()))
        throw Error(QStringLiteral("No se pudo escribir el archivo \"%1\"").arg(path));
}

}  // namespace veltra::server::tabulation

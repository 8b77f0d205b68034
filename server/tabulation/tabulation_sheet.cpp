#include "server/tabulation/tabulation_sheet.h"

#include "platform/error.h"

#include <xlsxwriter.h>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <nlohmann/json.hpp>

#include <algorithm>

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

QString csvNumber(double v) {
    return QString::number(v, 'f', 2);
}

}  // namespace

QString TabulationSheet::conceptKey(int codConc, QChar tipConc) {
    return QStringLiteral("%1%2").arg(codConc, 9, 10, QLatin1Char('0')).arg(tipConc);
}

void TabulationSheet::add(const PayStatement& s, const QString& centroCostos) {
    SheetRow r;
    r.codEmpl = s.contract.codEmpl;
    r.nroCont = s.contract.nroCont;
    r.apeEmpl = s.contract.apeEmpl;
    r.nomEmpl = s.contract.nomEmpl;
    r.centroCostos = centroCostos;
    r.cargo = s.contract.nomCarg.isEmpty() ? s.contract.codCarg : s.contract.nomCarg;
    r.salarioDia = s.salarioDia();
    for (const ConceptLine& l : s.lines) {
        const QString k = conceptKey(l.codConc, l.tipConc);
        if (!concepts_.contains(k)) concepts_.insert(k, {l.codConc, l.tipConc, l.nomConc});
        r.valores[k] += l.devengo - l.deduccion;
    }
    r.devengos = s.devengos;
    r.deducciones = s.deducciones;
    rows_ << std::move(r);
}

void TabulationSheet::merge(const TabulationSheet& other) {
    salarioDia_ = salarioDia_ || other.salarioDia_;
    for (auto it = other.concepts_.cbegin(); it != other.concepts_.cend(); ++it)
        if (!concepts_.contains(it.key())) concepts_.insert(it.key(), it.value());
    rows_ += other.rows_;
}

void TabulationSheet::sort() {
    std::stable_sort(rows_.begin(), rows_.end(), [](const SheetRow& a, const SheetRow& b) {
        if (a.codEmpl != b.codEmpl) return a.codEmpl < b.codEmpl;
        return QStringView(a.nroCont).compare(QStringView(b.nroCont), Qt::CaseSensitive) < 0;
    });
}

QStringList TabulationSheet::headings() const {
    QStringList h{QStringLiteral("Identificación"),   QStringLiteral("Contrato"),
                  QStringLiteral("Apellidos"),        QStringLiteral("Nombres"),
                  QStringLiteral("Centro de Costos"), QStringLiteral("Cargo")};
    if (salarioDia_) h << QStringLiteral("Salario Día");
    for (const SheetConcept& c : concepts_) h << QStringLiteral("%1 %2").arg(c.codConc).arg(c.nomConc);
    h << QStringLiteral("Total Devengos") << QStringLiteral("Total Deducciones")
      << QStringLiteral("Neto a Pagar");
    return h;
}

QString TabulationSheet::partPath(const QString& folder, int first, int last) {
    return QDir(folder).filePath(
        QStringLiteral(".tabulado_%1_%2.json").arg(first, 9, 10, QLatin1Char('0')).arg(last));
}

void TabulationSheet::savePart(const QString& path) const {
    Json doc;
    doc["salarioDia"] = salarioDia_;
    Json concepts = Json::array();
    for (auto it = concepts_.cbegin(); it != concepts_.cend(); ++it)
        concepts.push_back({{"clave", utf8(it.key())},
                            {"codigo", it->codConc},
                            {"tipo", utf8(QString(it->tipConc))},
                            {"nombre", utf8(it->nomConc)}});
    doc["conceptos"] = std::move(concepts);
    Json rows = Json::array();
    for (const SheetRow& r : rows_) {
        Json valores = Json::object();
        for (auto v = r.valores.cbegin(); v != r.valores.cend(); ++v) valores[utf8(v.key())] = v.value();
        rows.push_back({{"empl", r.codEmpl},
                        {"cont", utf8(r.nroCont)},
                        {"ape", utf8(r.apeEmpl)},
                        {"nom", utf8(r.nomEmpl)},
                        {"ccos", utf8(r.centroCostos)},
                        {"carg", utf8(r.cargo)},
                        {"sdia", r.salarioDia},
                        {"dev", r.devengos},
                        {"ded", r.deducciones},
                        {"valores", std::move(valores)}});
    }
    doc["filas"] = std::move(rows);
    QSaveFile f(path);
    const std::string text = doc.dump();
    if (!f.open(QIODevice::WriteOnly) || f.write(text.data(), qint64(text.size())) != qint64(text.size()) ||
        !f.commit())
        throw Error(QStringLiteral("No se pudo escribir el archivo \"%1\"").arg(path));
}

TabulationSheet TabulationSheet::loadPart(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("No se pudo leer el archivo \"%1\"").arg(path));
    Json doc;
    try {
        doc = Json::parse(f.readAll().toStdString());
        TabulationSheet s(doc.value("salarioDia", false));
        for (const Json& c : doc.at("conceptos")) {
            const QString tip = qs(c.at("tipo"));
            s.concepts_.insert(qs(c.at("clave")),
                               {c.at("codigo").get<int>(), tip.isEmpty() ? QLatin1Char('D') : tip.front(),
                                qs(c.at("nombre"))});
        }
        for (const Json& j : doc.at("filas")) {
            SheetRow r;
            r.codEmpl = j.at("empl").get<double>();
            r.nroCont = qs(j.at("cont"));
            r.apeEmpl = qs(j.at("ape"));
            r.nomEmpl = qs(j.at("nom"));
            r.centroCostos = qs(j.at("ccos"));
            r.cargo = qs(j.at("carg"));
            r.salarioDia = j.at("sdia").get<double>();
            r.devengos = j.at("dev").get<double>();
            r.deducciones = j.at("ded").get<double>();
            for (auto v = j.at("valores").begin(); v != j.at("valores").end(); ++v)
                r.valores.insert(QString::fromStdString(v.key()), v.value().get<double>());
            s.rows_ << std::move(r);
        }
        return s;
    } catch (const std::exception& e) {
        throw Error(QStringLiteral("El archivo \"%1\" no es una parte del tabulado: %2")
                        .arg(path, QString::fromUtf8(e.what())));
    }
}

bool TabulationSheet::mergeParts(const QString& folder, TabulationSheet& into) {
    const QFileInfoList parts = QDir(folder).entryInfoList({QStringLiteral(".tabulado_*.json")},
                                                           QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& p : parts) into.merge(loadPart(p.absoluteFilePath()));
    for (const QFileInfo& p : parts) QFile::remove(p.absoluteFilePath());
    into.sort();
    return !parts.isEmpty();
}

void TabulationSheet::writeXlsx(const QString& path) const {
    const QString temp = path + QStringLiteral(".tmp");
    const QByteArray file = QFile::encodeName(temp);
    lxw_workbook* wb = workbook_new(file.constData());
    if (!wb) throw Error(QStringLiteral("No se pudo escribir el archivo \"%1\"").arg(path));
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Tabulado");
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format* money = workbook_add_format(wb);
    format_set_num_format(money, "#,##0.00");
    lxw_format* boldMoney = workbook_add_format(wb);
    format_set_bold(boldMoney);
    format_set_num_format(boldMoney, "#,##0.00");
    lxw_format* whole = workbook_add_format(wb);
    format_set_num_format(whole, "0");

    const QStringList h = headings();
    for (int c = 0; c < h.size(); ++c) worksheet_write_string(ws, 0, lxw_col_t(c), utf8(h[c]).c_str(), bold);
    worksheet_freeze_panes(ws, 1, 2);
    const int fixed = salarioDia_ ? 7 : 6;
    QList<double> totals(h.size(), 0.0);
    lxw_row_t row = 1;
    for (const SheetRow& r : rows_) {
        worksheet_write_number(ws, row, 0, r.codEmpl, whole);
        worksheet_write_string(ws, row, 1, utf8(r.nroCont).c_str(), nullptr);
        worksheet_write_string(ws, row, 2, utf8(r.apeEmpl).c_str(), nullptr);
        worksheet_write_string(ws, row, 3, utf8(r.nomEmpl).c_str(), nullptr);
        worksheet_write_string(ws, row, 4, utf8(r.centroCostos).c_str(), nullptr);
        worksheet_write_string(ws, row, 5, utf8(r.cargo).c_str(), nullptr);
        if (salarioDia_) worksheet_write_number(ws, row, 6, r.salarioDia, money);
        int c = fixed;
        for (auto k = concepts_.cbegin(); k != concepts_.cend(); ++k, ++c) {
            const auto v = r.valores.constFind(k.key());
            if (v == r.valores.cend()) continue;
            worksheet_write_number(ws, row, lxw_col_t(c), *v, money);
            totals[c] += *v;
        }
        const double tail[3] = {r.devengos, r.deducciones, r.neto()};
        for (int t = 0; t < 3; ++t, ++c) {
            worksheet_write_number(ws, row, lxw_col_t(c), tail[t], money);
            totals[c] += tail[t];
        }
        ++row;
    }
    worksheet_write_string(ws, row, 0, "Totales", bold);
    for (int c = fixed; c < h.size(); ++c)
        worksheet_write_number(ws, row, lxw_col_t(c), totals[c], boldMoney);
    worksheet_set_column(ws, 0, 1, 14, nullptr);
    worksheet_set_column(ws, 2, 5, 24, nullptr);
    worksheet_set_column(ws, lxw_col_t(fixed), lxw_col_t(h.size() - 1), 16, nullptr);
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
    QString text = QString(QChar(0xFEFF));
    const QStringList h = headings();
    QStringList line;
    for (const QString& c : h) line << csvField(c);
    text += line.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    for (const SheetRow& r : rows_) {
        line = {
            QString::number(r.codEmpl, 'f', 0), csvField(r.nroCont), csvField(r.apeEmpl), csvField(r.nomEmpl),
            csvField(r.centroCostos),           csvField(r.cargo)};
        if (salarioDia_) line << csvNumber(r.salarioDia);
        for (auto k = concepts_.cbegin(); k != concepts_.cend(); ++k) {
            const auto v = r.valores.constFind(k.key());
            line << (v == r.valores.cend() ? QString() : csvNumber(*v));
        }
        line << csvNumber(r.devengos) << csvNumber(r.deducciones) << csvNumber(r.neto());
        text += line.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    }
    QSaveFile f(path);
    const QByteArray bytes = text.toUtf8();
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw Error(QStringLiteral("No se pudo escribir el archivo \"%1\"").arg(path));
}

}  // namespace veltra::server::tabulation

#include "server/tabulation/tabulation_sheet.h"

#include "platform/error.h"
#include "platform/sys.h"

#include <QDir>
#include <QFile>
#include <nlohmann/json.hpp>

#include <algorithm>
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

QString dateKey(const QDate& d) {
    return d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")) : QStringLiteral("00000000");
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

}  // namespace veltra::server::tabulation

/*
 * Turns the JSON text of a tabulation request into checked plain values. parse() fetches each text
 * or number through textOf() and intOf(), passes dates and payroll types to their own parsers, and
 * stops with an Error at the first field that fails, so it never returns a half-checked request.
 * The table in tipNomiName() gives the display names and is also the list of accepted letters.
 */
#include "server/tabulation/tabulation_request.h"

#include "platform/error.h"

#include <nlohmann/json.hpp>

#include <climits>
#include <cmath>

namespace veltra::server::tabulation {

namespace {

using Json = nlohmann::ordered_json;

const QString kFaltanFechas = QStringLiteral("No ingresado el rango de fechas...");
const QString kRangoInvertido = QStringLiteral(
    "Se encontró una inconsistencia en el rango de fecha:\rLa Fecha Inicial no puede ser mayor a la Fecha "
    "Final");
const QString kSinTipos = QStringLiteral("Debe seleccionar por lo menos un tipo de nómina...");

// A missing key and a JSON null both give an empty text, so the caller decides whether the field
// is required: parseDate() and parseTipNomi() refuse an empty text, while the mail texts accept
// it.
QString textOf(const Json& doc, const char* key) {
    const auto it = doc.find(key);
    if (it == doc.end() || it->is_null()) return QString();
    if (!it->is_string())
        throw Error(
            QStringLiteral("El parámetro \"%1\" del proceso debe ser un texto").arg(QLatin1String(key)));
    return QString::fromStdString(it->get<std::string>());
}

// Missing or null gives the fallback. A fraction is cut towards zero, so 3.7 gives 3; 2147483647
// is accepted and 2147483648 raises.
int intOf(const Json& doc, const char* key, int fallback) {
    const auto it = doc.find(key);
    if (it == doc.end() || it->is_null()) return fallback;
    if (!it->is_number())
        throw Error(
            QStringLiteral("El parámetro \"%1\" del proceso debe ser un número").arg(QLatin1String(key)));
    const double v = it->get<double>();
    // outside int a conversion would be undefined: such a value is no code of this system
    if (!std::isfinite(v) || v <= double(INT_MIN) - 1 || v >= double(INT_MAX) + 1)
        throw Error(
            QStringLiteral("El parámetro \"%1\" del proceso está fuera de rango").arg(QLatin1String(key)));
    return int(v);
}

}  // namespace

// Only fixed table names leave here, never text from the request. Any origen but 0 selects
// NM_ACUMU; parse() has already limited it to 0 or 1.
QString TabulationRequest::sourceTable() const {
    return origen == 0 ? QStringLiteral("NM_PRENO") : QStringLiteral("NM_ACUMU");
}

// An empty answer means an unknown letter, and parseTipNomi() relies on that to reject it.
QString TabulationRequest::tipNomiName(const QString& letter) {
    static const QList<QPair<QString, QString>> names{
        {"N", "Normal"},    {"V", "Vacaciones"},          {"D", "Definitiva"},  {"A", "Adicional"},
        {"C", "Cesantías"}, {"X", "Primas Extralegales"}, {"E", "Extranómina"}, {"P", "Primas"}};
    for (const auto& [l, n] : names)
        if (l == letter) return n;
    return QString();
}

QString TabulationRequest::tipNomiNames() const {
    QStringList out;
    for (const QString& l : tipNomi) out << tipNomiName(l);
    return out.join(QStringLiteral(", "));
}

// Traced: "'N', 'V','N'" splits into three parts, each is trimmed and unquoted, and the repeated N
// is dropped, leaving N and V. A trailing comma leaves an empty part, which raises.
QStringList TabulationRequest::parseTipNomi(const QString& list) {
    QStringList letters;
    if (list.trimmed().isEmpty()) throw Error(kSinTipos);
    for (const QString& part : list.split(QLatin1Char(','))) {
        const QString p = part.trimmed();
        const bool quoted = p.size() == 3 && p.front() == QLatin1Char('\'') && p.back() == QLatin1Char('\'');
        const QString letter = quoted ? p.mid(1, 1) : QString();
        if (letter.isEmpty() || tipNomiName(letter).isEmpty())
            throw Error(QStringLiteral("Tipo de nómina no válido: %1").arg(p));
        if (!letters.contains(letter)) letters << letter;
    }
    return letters;
}

QDate TabulationRequest::parseDate(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) throw Error(kFaltanFechas);
    // Impossible days fail as well as wrong formats: "2024-02-30" gives an invalid date.
    const QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid()) throw Error(QStringLiteral("Inconsistencia en el formato de las fechas..."));
    return d;
}

TabulationRequest TabulationRequest::parse(const QString& json) {
    Json doc;
    try {
        doc = Json::parse(json.toStdString());
    } catch (const std::exception& e) {
        throw Error(QStringLiteral("El documento de parámetros del proceso no es JSON válido: %1")
                        .arg(QString::fromUtf8(e.what())));
    }
    if (!doc.is_object())
        throw Error(QStringLiteral("El documento de parámetros del proceso no es un objeto JSON"));
    TabulationRequest r;
    r.fecInic = parseDate(textOf(doc, "fec_inic"));
    r.fecFina = parseDate(textOf(doc, "fec_fina"));
    // Equal dates pass, so a range of a single day is allowed.
    if (r.fecInic > r.fecFina) throw Error(kRangoInvertido);
    r.codProt = intOf(doc, "cod_prot", -1);
    r.tipNomi = parseTipNomi(textOf(doc, "tip_nomi"));
    if (const auto it = doc.find("env_mail"); it != doc.end() && !it->is_null()) {
        if (!it->is_boolean())
            throw Error(QStringLiteral("El parámetro \"env_mail\" del proceso debe ser verdadero o falso"));
        r.envMail = it->get<bool>();
    }
    r.maiAsun = textOf(doc, "mai_asun");
    r.maiMens = textOf(doc, "mai_mens");
    r.origen = intOf(doc, "origen", 1);
    if (r.origen != 0 && r.origen != 1)
        throw Error(QStringLiteral("Fuente de datos no válida: %1").arg(r.origen));
    return r;
}

}  // namespace veltra::server::tabulation

#include "protocol/tabulation_document.h"

#include "platform/error.h"

#include <nlohmann/json.hpp>

#include <climits>
#include <cmath>

namespace veltra::protocol {

namespace {

using Json = nlohmann::ordered_json;

// the document's keys, in the order the form writes them
constexpr const char* kFecInic = "fec_inic";
constexpr const char* kFecFina = "fec_fina";
constexpr const char* kCodProt = "cod_prot";
constexpr const char* kTipNomi = "tip_nomi";
constexpr const char* kEnvMail = "env_mail";
constexpr const char* kMaiAsun = "mai_asun";
constexpr const char* kMaiMens = "mai_mens";
constexpr const char* kMaiTerc = "mai_terc";
constexpr const char* kCodEmpl = "cod_empl";
constexpr const char* kNroCont = "nro_cont";
constexpr const char* kOrigen = "origen";

const QString kFaltanFechas = QStringLiteral("No ingresado el rango de fechas...");
const QString kRangoInvertido = QStringLiteral(
    "Se encontró una inconsistencia en el rango de fecha:\rLa Fecha Inicial no puede ser mayor a la Fecha "
    "Final");
const QString kSinTipos = QStringLiteral("Debe seleccionar por lo menos un tipo de nómina...");

// "yyyy-mm-dd"; empty outside the calendar and for the empty date
std::string dateText(dt::TDateTime v) {
    if (!std::isfinite(v) || v <= -693594.0 || v >= 2958466.0) return {};
    const dt::DateParts d = dt::decodeDate(v);
    if (d.year == 1899) return {};
    return QStringLiteral("%1-%2-%3")
        .arg(d.year, 4, 10, QLatin1Char('0'))
        .arg(d.month, 2, 10, QLatin1Char('0'))
        .arg(d.day, 2, 10, QLatin1Char('0'))
        .toStdString();
}

QString textOf(const Json& doc, const char* key) {
    const auto it = doc.find(key);
    if (it == doc.end() || it->is_null()) return QString();
    if (!it->is_string())
        throw Error(
            QStringLiteral("El parámetro \"%1\" del proceso debe ser un texto").arg(QLatin1String(key)));
    return QString::fromStdString(it->get<std::string>());
}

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

QString TabulationDocument::toJson() const {
    Json doc = Json::object();
    doc[kFecInic] = dateText(fecInic);
    doc[kFecFina] = dateText(fecFina);
    doc[kCodProt] = std::int64_t(codProt);
    doc[kTipNomi] = tipNomi.toStdString();
    doc[kEnvMail] = envMail;
    doc[kMaiAsun] = envMail ? maiAsun.toStdString() : std::string();
    doc[kMaiMens] = envMail ? maiMens.toStdString() : std::string();
    doc[kMaiTerc] = std::string();
    if (codEmpl) {
        // Identifications are whole numbers kept in a float column: written without a fraction.
        const double c = *codEmpl;
        if (c == double(qint64(c)))
            doc[kCodEmpl] = std::int64_t(c);
        else
            doc[kCodEmpl] = c;
        doc[kNroCont] = nroCont.toStdString();
    }
    doc[kOrigen] = std::int64_t(origen);
    return QString::fromStdString(doc.dump(-1, ' ', false, Json::error_handler_t::replace));
}

QString TabulationDocument::tipNomiName(const QString& letter) {
    static const QList<QPair<QString, QString>> names{
        {"N", "Normal"},    {"V", "Vacaciones"},          {"D", "Definitiva"},  {"A", "Adicional"},
        {"C", "Cesantías"}, {"X", "Primas Extralegales"}, {"E", "Extranómina"}, {"P", "Primas"}};
    for (const auto& [l, n] : names)
        if (l == letter) return n;
    return QString();
}

QStringList TabulationDocument::parseTipNomi(const QString& list) {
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

QDate TabulationDocument::parseDate(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) throw Error(kFaltanFechas);
    const QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid()) throw Error(QStringLiteral("Inconsistencia en el formato de las fechas..."));
    return d;
}

TabulationDocument TabulationDocument::parse(const QString& json) {
    Json doc;
    try {
        doc = Json::parse(json.toStdString());
    } catch (const std::exception& e) {
        throw Error(QStringLiteral("El documento de parámetros del proceso no es JSON válido: %1")
                        .arg(QString::fromUtf8(e.what())));
    }
    if (!doc.is_object())
        throw Error(QStringLiteral("El documento de parámetros del proceso no es un objeto JSON"));
    TabulationDocument r;
    const QDate inic = parseDate(textOf(doc, kFecInic));
    const QDate fina = parseDate(textOf(doc, kFecFina));
    if (inic > fina) throw Error(kRangoInvertido);
    r.fecInic = dt::fromQDate(inic);
    r.fecFina = dt::fromQDate(fina);
    r.codProt = intOf(doc, kCodProt, -1);
    r.tipNomi = textOf(doc, kTipNomi);
    parseTipNomi(r.tipNomi);
    if (const auto it = doc.find(kEnvMail); it != doc.end() && !it->is_null()) {
        if (!it->is_boolean())
            throw Error(QStringLiteral("El parámetro \"env_mail\" del proceso debe ser verdadero o falso"));
        r.envMail = it->get<bool>();
    }
    r.maiAsun = textOf(doc, kMaiAsun);
    r.maiMens = textOf(doc, kMaiMens);
    if (const auto it = doc.find(kCodEmpl); it != doc.end() && it->is_number()) {
        r.codEmpl = it->get<double>();
        r.nroCont = textOf(doc, kNroCont);
    }
    r.origen = intOf(doc, kOrigen, 1);
    if (r.origen != 0 && r.origen != 1)
        throw Error(QStringLiteral("Fuente de datos no válida: %1").arg(r.origen));
    return r;
}

}  // namespace veltra::protocol

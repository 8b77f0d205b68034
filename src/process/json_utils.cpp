#include "process/json_utils.h"

#include <cmath>

namespace veltra {

namespace {

using Json = TJsonUtils::Json;

bool usable(const Json* o) {
    return o && o->is_object();
}

std::string key(const QString& k) {
    return k.toStdString();
}

// A name set again leaves its old place and goes to the end: the document reads in the order the
// values were last given.
Json& fresh(Json* o, const QString& k) {
    const std::string name = key(k);
    o->erase(name);
    return (*o)[name];
}

}  // namespace

void TJsonUtils::SetStr(Json* pObj, const QString& pKey, const QString& pValue, TAddOptions pOptions,
                        const QString& pDefault) {
    if (!usable(pObj)) return;
    if (!pValue.isEmpty()) {
        fresh(pObj, pKey) = pValue.toStdString();
    } else if (pOptions.testFlag(aoOmiteVacios)) {
        pObj->erase(key(pKey));
    } else if (pOptions.testFlag(aoVacioEsNulo)) {
        fresh(pObj, pKey) = nullptr;
    } else {
        fresh(pObj, pKey) = pDefault.toStdString();
    }
}

void TJsonUtils::SetNumber(Json* pObj, const QString& pPath, double pValor) {
    if (!usable(pObj)) return;
    fresh(pObj, pPath) = pValor;
}

void TJsonUtils::SetNumber(Json* pObj, const QString& pPath, qint64 pValor) {
    if (!usable(pObj)) return;
    fresh(pObj, pPath) = std::int64_t(pValor);
}

void TJsonUtils::SetBool(Json* pObj, const QString& pKey, bool AValue) {
    if (!usable(pObj)) return;
    fresh(pObj, pKey) = AValue;
}

QString TJsonUtils::EncodeDate(dt::TDateTime pDate) {
    // 0001-01-01 up to 9999-12-31 have calendar dates
    if (!std::isfinite(pDate) || pDate <= -693594.0 || pDate >= 2958466.0) return QString();
    const dt::DateParts d = dt::decodeDate(pDate);
    if (d.year == 1899) return QString();
    return QStringLiteral("%1-%2-%3")
        .arg(d.year, 4, 10, QLatin1Char('0'))
        .arg(d.month, 2, 10, QLatin1Char('0'))
        .arg(d.day, 2, 10, QLatin1Char('0'));
}

void TJsonUtils::setDate(Json* pObj, const QString& pKey, dt::TDateTime pValue) {
    SetStr(pObj, pKey, EncodeDate(pValue));
}

QString TJsonUtils::ToJSON(const Json* pObj) {
    if (!pObj) return QString();
    return QString::fromStdString(pObj->dump(-1, ' ', false, Json::error_handler_t::replace));
}

}  // namespace veltra

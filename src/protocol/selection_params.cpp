#include "protocol/selection_params.h"

#include "platform/datetime.h"
#include "platform/error.h"

#include <QDateTime>
#include <QRegularExpression>
#include <nlohmann/json.hpp>

namespace veltra::protocol {

using data::FieldType;
using Json = nlohmann::ordered_json;

namespace {

const char* typeName(FieldType t) {
    switch (t) {
        case FieldType::LargeInt:
            return "LargeInt";
        case FieldType::Float:
            return "Float";
        case FieldType::DateTime:
            return "DateTime";
        default:
            return "String";
    }
}

Error malformed() {
    return Error(QStringLiteral("Los parámetros de la selección no son válidos"));
}

}  // namespace

bool isSelectionParam(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^QB[EF][0-9]+$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(name).hasMatch();
}

QString encodeSelectionParams(const QList<data::ParamValue>& params) {
    Json list = Json::array();
    for (const data::ParamValue& p : params) {
        if (!isSelectionParam(p.name)) continue;
        Json value;
        if (p.value.isEmptyOrNull()) {
            value = nullptr;
        } else if (p.dataType == FieldType::LargeInt) {
            value = p.value.toInt64();
        } else if (p.dataType == FieldType::Float) {
            value = p.value.toDouble();
        } else if (p.dataType == FieldType::DateTime) {
            value = dt::toQDateTime(p.value.toDateTime())
                        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                        .toStdString();
        } else {
            value = p.value.toString().toStdString();
        }
        list.push_back(Json::array({p.name.toStdString(), typeName(p.dataType), value}));
    }
    return QString::fromStdString(list.dump());
}

QString encodeSelectionParams(const data::Params& params) {
    return encodeSelectionParams(params.toParamValues());
}

QList<data::ParamValue> decodeSelectionParams(const QString& text) {
    if (text.trimmed().isEmpty()) return {};
    const Json list = Json::parse(text.toStdString(), nullptr, false);
    if (!list.is_array() || list.size() > size_t(kMaxSelectionParams * 2)) throw malformed();
    QList<data::ParamValue> out;
    for (const Json& item : list) {
        if (!item.is_array() || item.size() != 3 || !item[0].is_string() || !item[1].is_string())
            throw malformed();
        data::ParamValue p;
        p.name = QString::fromStdString(item[0].get<std::string>());
        if (!isSelectionParam(p.name)) throw malformed();
        const std::string type = item[1].get<std::string>();
        const Json& v = item[2];
        if (type == "LargeInt" && v.is_number_integer()) {
            p.dataType = FieldType::LargeInt;
            p.value = Variant(std::int64_t(v.get<std::int64_t>()));
        } else if (type == "Float" && v.is_number()) {
            p.dataType = FieldType::Float;
            p.value = Variant(v.get<double>());
        } else if (type == "DateTime" && v.is_string()) {
            const QDateTime d = QDateTime::fromString(QString::fromStdString(v.get<std::string>()),
                                                      QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (!d.isValid()) throw malformed();
            p.dataType = FieldType::DateTime;
            p.value = Variant::date(dt::fromQDateTime(d));
        } else if (type == "String" && v.is_string()) {
            p.dataType = FieldType::String;
            p.value = Variant(QString::fromStdString(v.get<std::string>()));
        } else if (v.is_null() &&
                   (type == "String" || type == "LargeInt" || type == "Float" || type == "DateTime")) {
            p.dataType = FieldType::String;
            p.value = Variant::null();
        } else {
            throw malformed();
        }
        out << p;
    }
    return out;
}

}  // namespace veltra::protocol

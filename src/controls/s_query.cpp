#include "controls/s_query.h"

#include "platform/error.h"

namespace veltra {

SQuery& SQuery::setSQL(const QString& text) {
    sql_ = text.split(QLatin1Char('\n'));
    return *this;
}

SQuery& SQuery::ParamByName(const QString& name, const Variant& value, data::FieldType type) {
    for (data::ParamValue& p : params_) {
        if (p.name.compare(name, Qt::CaseInsensitive) == 0) {
            p.value = value;
            p.dataType = type;
            return *this;
        }
    }
    params_ << data::ParamValue{name, type, value};
    return *this;
}

db::Connection& SQuery::connection() {
    if (!connection_) throw Error(QStringLiteral("La consulta no tiene una conexión a la base de datos"));
    return *connection_;
}

Variant SQuery::ParamValue(const QString& name) const {
    for (const data::ParamValue& p : params_)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0) return p.value;
    return Variant();
}

const data::Packet& SQuery::Open() {
    active_ = false;
    result_ = connection().select(sql_.join(QLatin1Char('\n')), params_);
    active_ = true;
    return result_;
}

qint64 SQuery::ExecSQL() {
    return connection().execute(sql_.join(QLatin1Char('\n')), params_);
}

}  // namespace veltra

#include "platform/data/params.h"

#include "platform/error.h"

namespace veltra::data {

Param::Param(const QString& name, FieldType dataType, ParamType paramType)
    : name_(name), dataType_(dataType), paramType_(paramType) {}

Param& Param::setName(const QString& v) {
    name_ = v;
    return *this;
}
Param& Param::setDataType(FieldType v) {
    dataType_ = v;
    return *this;
}
Param& Param::setParamType(ParamType v) {
    paramType_ = v;
    return *this;
}
Param& Param::setValue(const Variant& v) {
    value_ = v;
    return *this;
}
Param& Param::Clear() {
    value_ = Variant();
    return *this;
}

QString Param::AsString() const {
    return value_.isEmptyOrNull() ? QString() : value_.toString();
}
Param& Param::setAsString(const QString& v) {
    dataType_ = FieldType::String;
    value_ = v;
    return *this;
}
std::int32_t Param::AsInteger() const {
    return value_.isEmptyOrNull() ? 0 : value_.toInt();
}
Param& Param::setAsInteger(std::int32_t v) {
    dataType_ = FieldType::Integer;
    value_ = Variant(v);
    return *this;
}
std::int64_t Param::AsLargeInt() const {
    return value_.isEmptyOrNull() ? 0 : value_.toInt64();
}
Param& Param::setAsLargeInt(std::int64_t v) {
    dataType_ = FieldType::LargeInt;
    value_ = Variant(v);
    return *this;
}
double Param::AsFloat() const {
    return value_.isEmptyOrNull() ? 0.0 : value_.toDouble();
}
Param& Param::setAsFloat(double v) {
    dataType_ = FieldType::Float;
    value_ = Variant(v);
    return *this;
}
dt::TDateTime Param::AsDateTime() const {
    return value_.isEmptyOrNull() ? 0.0 : value_.toDateTime();
}
Param& Param::setAsDateTime(dt::TDateTime v) {
    dataType_ = FieldType::DateTime;
    value_ = Variant::date(v);
    return *this;
}
Param& Param::setAsDate(dt::TDateTime v) {
    dataType_ = FieldType::Date;
    value_ = Variant::date(v);
    return *this;
}
bool Param::AsBoolean() const {
    return value_.isEmptyOrNull() ? false : value_.toBool();
}
Param& Param::setAsBoolean(bool v) {
    dataType_ = FieldType::Boolean;
    value_ = Variant(v);
    return *this;
}

Params::Params(const Params& other) {
    *this = other;
}

Params& Params::operator=(const Params& other) {
    if (this == &other) return *this;
    items_.clear();
    for (const auto& p : other.items_) items_.push_back(std::make_unique<Param>(*p));
    return *this;
}

Param& Params::CreateParam(FieldType dataType, const QString& name, ParamType paramType) {
    items_.push_back(std::make_unique<Param>(name, dataType, paramType));
    return *items_.back();
}

Params& Params::Clear() {
    items_.clear();
    return *this;
}

Params& Params::Remove(const QString& name) {
    std::erase_if(items_, [&](const auto& p) { return p->Name().compare(name, Qt::CaseInsensitive) == 0; });
    return *this;
}

Param* Params::FindParam(const QString& name) {
    for (auto& p : items_)
        if (p->Name().compare(name, Qt::CaseInsensitive) == 0) return p.get();
    return nullptr;
}

const Param* Params::FindParam(const QString& name) const {
    return const_cast<Params*>(this)->FindParam(name);
}

Param& Params::ParamByName(const QString& name) {
    if (Param* p = FindParam(name)) return *p;
    throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
}

const Param& Params::ParamByName(const QString& name) const {
    return const_cast<Params*>(this)->ParamByName(name);
}

Variant Params::ParamValues(const QString& names) const {
    const QStringList list = names.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (list.size() == 1) return ParamByName(list[0].trimmed()).Value();
    VariantArray out;
    for (const auto& n : list) out.push_back(ParamByName(n.trimmed()).Value());
    return Variant(out);
}

QList<ParamValue> Params::toParamValues() const {
    QList<ParamValue> out;
    out.reserve(int(items_.size()));
    for (const auto& p : items_) out.push_back(p->toParamValue());
    return out;
}

Params& Params::assign(const QList<ParamValue>& values) {
    items_.clear();
    for (const auto& v : values) CreateParam(v.dataType, v.name).setValue(v.value);
    return *this;
}

}  // namespace veltra::data

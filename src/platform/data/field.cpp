#include "platform/data/field.h"

#include "platform/data/client_dataset.h"
#include "platform/error.h"
#include "platform/fmt.h"

namespace veltra::data {

Field::Field(ClientDataSet& dataSet, const FieldDef& def, bool persistent)
    : dataSet_(&dataSet), def_(def), persistent_(persistent) {}

bool Field::IsText() const {
    switch (def_.DataType) {
        case FieldType::String:
        case FieldType::FixedChar:
        case FieldType::WideString:
        case FieldType::Memo:
            return true;
        default:
            return false;
    }
}

bool Field::IsNumeric() const {
    switch (def_.DataType) {
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::LargeInt:
        case FieldType::Float:
        case FieldType::Currency:
            return true;
        default:
            return false;
    }
}

bool Field::IsDateTime() const {
    return def_.DataType == FieldType::Date || def_.DataType == FieldType::Time ||
           def_.DataType == FieldType::DateTime;
}

int Field::Index() const {
    for (int i = 0; i < dataSet_->FieldCount(); ++i)
        if (&dataSet_->Fields(i) == this) return i;
    return -1;
}

Field& Field::setRequired(bool v) {
    def_.Required = v;
    return *this;
}
Field& Field::setReadOnly(bool v) {
    def_.ReadOnly = v;
    return *this;
}
Field& Field::setDisplayLabel(const QString& v) {
    def_.DisplayLabel = v;
    return *this;
}
Field& Field::setVisible(bool v) {
    def_.Visible = v;
    return *this;
}
Field& Field::setTag(int v) {
    def_.Tag = v;
    return *this;
}
Field& Field::setDisplayWidth(int v) {
    def_.DisplayWidth = v;
    return *this;
}
Field& Field::setDisplayFormat(const QString& v) {
    def_.DisplayFormat = v;
    return *this;
}
Field& Field::setEditFormat(const QString& v) {
    def_.EditFormat = v;
    return *this;
}

int Field::DisplayWidth() const {
    if (def_.DisplayWidth > 0) return def_.DisplayWidth;
    switch (def_.DataType) {
        case FieldType::String:
        case FieldType::FixedChar:
        case FieldType::WideString:
            return def_.Size > 0 ? def_.Size : 20;
        case FieldType::SmallInt:
            return 6;
        case FieldType::Integer:
            return 11;
        case FieldType::LargeInt:
            return 15;
        case FieldType::Boolean:
            return 5;
        case FieldType::Date:
        case FieldType::Time:
            return 10;
        case FieldType::DateTime:
            return 18;
        default:
            return 10;
    }
}

Variant Field::Value() const {
    return dataSet_->fieldValue(*this);
}
void Field::setValue(const Variant& v) {
    if (!OnValidate && !OnChange) {
        dataSet_->setFieldValue(*this, v);
        return;
    }
    const Variant before = Value();
    dataSet_->setFieldValue(*this, v);
    if (OnValidate) {
        const Variant written = Value();
        try {
            OnValidate(*this);
        } catch (...) {
            // a handler that cleared or replaced the value keeps its own value
            if (Value() == written) dataSet_->setFieldValue(*this, before);
            throw;
        }
    }
    if (OnChange) OnChange(*this);
}
bool Field::IsNull() const {
    return Value().isEmptyOrNull();
}
Variant Field::OldValue() const {
    return dataSet_->oldFieldValue(*this);
}

QString Field::AsString() const {
    const Variant v = Value();
    if (v.isEmptyOrNull()) return QString();
    if (def_.DataType == FieldType::Blob) return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

void Field::setAsString(const QString& v) {
    if (IsText()) {
        setValue(v);
        return;
    }
    if (v.isEmpty()) {
        setValue(Variant::null());
        return;
    }
    switch (def_.DataType) {
        case FieldType::SmallInt:
        case FieldType::Integer:
            setValue(fmt::strToInt(v.trimmed()));
            break;
        case FieldType::LargeInt: {
            qint64 i = 0;
            if (!fmt::tryStrToInt64(v.trimmed(), i))
                throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(v));
            setValue(Variant(i));
            break;
        }
        case FieldType::Float:
            setValue(fmt::strToFloat(v));
            break;
        case FieldType::Currency:
            setValue(Variant::currency(fmt::strToFloat(v)));
            break;
        case FieldType::Date:
            setValue(Variant::date(fmt::strToDate(v)));
            break;
        case FieldType::Time:
            setValue(Variant::date(fmt::strToTime(v)));
            break;
        case FieldType::DateTime:
            setValue(Variant::date(fmt::strToDateTime(v)));
            break;
        case FieldType::Boolean: {
            const QString s = v.trimmed();
            if (QStringLiteral("True").startsWith(s, Qt::CaseInsensitive))
                setValue(true);
            else if (QStringLiteral("False").startsWith(s, Qt::CaseInsensitive))
                setValue(false);
            else
                throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(v));
            break;
        }
        case FieldType::Blob:
            setValue(v.toUtf8());
            break;
        default:
            setValue(v);
            break;
    }
}

std::int32_t Field::AsInteger() const {
    const Variant v = Value();
    if (v.isEmptyOrNull()) return 0;
    if (v.isString()) return fmt::strToInt(v.toString().trimmed());
    return v.toInt();
}
void Field::setAsInteger(std::int32_t v) {
    setValue(Variant(int(v)));
}

std::int64_t Field::AsLargeInt() const {
    const Variant v = Value();
    if (v.isEmptyOrNull()) return 0;
    if (v.isString()) {
        qint64 i = 0;
        if (!fmt::tryStrToInt64(v.toString().trimmed(), i))
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(v.toString()));
        return i;
    }
    return v.toInt64();
}
void Field::setAsLargeInt(std::int64_t v) {
    setValue(Variant(v));
}

double Field::AsFloat() const {
    const Variant v = Value();
    if (v.isEmptyOrNull()) return 0.0;
    if (v.isString()) return fmt::strToFloat(v.toString());
    if (v.type() == VarType::Date) return v.toDateTime();
    return v.toDouble();
}
void Field::setAsFloat(double v) {
    setValue(Variant(v));
}

double Field::AsCurrency() const {
    return AsFloat();
}
void Field::setAsCurrency(double v) {
    setValue(Variant::currency(v));
}

dt::TDateTime Field::AsDateTime() const {
    const Variant v = Value();
    if (v.isEmptyOrNull()) return 0.0;
    if (v.isString()) return fmt::strToDateTime(v.toString());
    return v.toDateTime();
}
void Field::setAsDateTime(dt::TDateTime v) {
    setValue(Variant::date(v));
}

bool Field::AsBoolean() const {
    const Variant v = Value();
    if (v.isEmptyOrNull()) return false;
    return v.toBool();
}
void Field::setAsBoolean(bool v) {
    setValue(Variant(v));
}

QByteArray Field::AsBytes() const {
    const Variant v = Value();
    if (v.isEmptyOrNull()) return {};
    if (v.isString()) return v.toString().toUtf8();
    return v.toByteArray();
}
void Field::setAsBytes(const QByteArray& v) {
    if (IsText())
        setValue(QString::fromUtf8(v));
    else
        setValue(v);
}

QString Field::DisplayText() const {
    const Variant v = Value();
    if (def_.DataType == FieldType::Memo)
        return v.isEmptyOrNull() ? QStringLiteral("(memo)") : QStringLiteral("(MEMO)");
    if (def_.DataType == FieldType::Blob)
        return v.isEmptyOrNull() ? QStringLiteral("(blob)") : QStringLiteral("(BLOB)");
    if (v.isEmptyOrNull()) return QString();
    if (!def_.DisplayFormat.isEmpty()) {
        if (IsNumeric()) return fmt::formatFloat(def_.DisplayFormat, v.toDouble());
        if (IsDateTime()) return fmt::formatDateTime(def_.DisplayFormat, v.toDateTime());
    }
    return AsString();
}

QString Field::Text() const {
    const Variant v = Value();
    if (v.isEmptyOrNull()) return QString();
    if (IsNumeric() && !def_.EditFormat.isEmpty()) return fmt::formatFloat(def_.EditFormat, v.toDouble());
    return AsString();
}

void Field::setText(const QString& v) {
    setAsString(v);
}

}  // namespace veltra::data

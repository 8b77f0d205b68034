// Params: the named parameters of a client dataset's command, sent to its provider with the
// command text as [name, dataType, value]. A parameter is cleared (Unassigned) until a value is
// given. Values only; same thread as their owner.
#pragma once

#include "platform/data/provider_interface.h"
#include "platform/datetime.h"
#include "platform/variant.h"

#include <QList>
#include <QString>
#include <memory>
#include <vector>

namespace veltra::data {

enum class ParamType : std::uint8_t { Unknown, Input, Output, InputOutput, Result };

class Param {
  public:
    Param() = default;
    Param(const QString& name, FieldType dataType, ParamType paramType = ParamType::Input);

    const QString& Name() const { return name_; }
    Param& setName(const QString& v);
    FieldType DataType() const { return dataType_; }
    Param& setDataType(FieldType v);
    ParamType GetParamType() const { return paramType_; }
    Param& setParamType(ParamType v);

    const Variant& Value() const { return value_; }
    Param& setValue(const Variant& v);
    // Cleared: no value given (Unassigned). Null is a value given as Null.
    bool IsCleared() const { return value_.isUnassigned(); }
    bool IsNull() const { return value_.isEmptyOrNull(); }
    Param& Clear();

    QString AsString() const;
    Param& setAsString(const QString& v);  // also sets the type to String
    std::int32_t AsInteger() const;
    Param& setAsInteger(std::int32_t v);  // Integer
    std::int64_t AsLargeInt() const;
    Param& setAsLargeInt(std::int64_t v);  // LargeInt
    double AsFloat() const;
    Param& setAsFloat(double v);  // Float
    dt::TDateTime AsDateTime() const;
    Param& setAsDateTime(dt::TDateTime v);  // DateTime
    Param& setAsDate(dt::TDateTime v);      // Date
    bool AsBoolean() const;
    Param& setAsBoolean(bool v);  // Boolean

    ParamValue toParamValue() const { return {name_, dataType_, value_}; }

  private:
    QString name_;
    FieldType dataType_ = FieldType::String;
    ParamType paramType_ = ParamType::Input;
    Variant value_;
};

class Params {
  public:
    Params() = default;
    Params(const Params& other);
    Params& operator=(const Params& other);

    // Adds a parameter and returns it; the reference stays valid until it is removed.
    Param& CreateParam(FieldType dataType, const QString& name, ParamType paramType = ParamType::Input);
    Params& Clear();
    Params& Remove(const QString& name);
    int Count() const { return int(items_.size()); }
    bool isEmpty() const { return items_.empty(); }
    Param& operator[](int i) { return *items_.at(i); }
    const Param& operator[](int i) const { return *items_.at(i); }
    // Without regard to case; ParamByName raises "Parameter 'X' not found".
    Param* FindParam(const QString& name);
    const Param* FindParam(const QString& name) const;
    Param& ParamByName(const QString& name);
    const Param& ParamByName(const QString& name) const;
    // The value of one parameter, or an array of the values of several ";"-separated names.
    Variant ParamValues(const QString& names) const;

    QList<ParamValue> toParamValues() const;
    // Replaces the list by parameters built from values as they travel.
    Params& assign(const QList<ParamValue>& values);

  private:
    std::vector<std::unique_ptr<Param>> items_;
};

}  // namespace veltra::data

// Variant: the automation variant that every value crossing to the application server travels in.
// Kinds and conversions follow the original platform: numeric text converts to numbers, other text
// fails with a conversion error; Null converts to empty text; Boolean to text is True/False and to
// a number -1/0; a Date converts to text with the short date format, omitting a zero time.
// A Variant is a value: copying it copies arrays too (copy on write). Not thread-safe to share a
// single instance for writing; copies may go to other threads freely.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <memory>
#include <variant>

namespace veltra {

enum class VarType : std::uint8_t {
    Unassigned,
    Null,
    SmallInt,
    Integer,
    Int64,
    Double,
    Currency,
    Date,
    Boolean,
    String,
    ByteArray,
    Array,
};

class Variant;
// One-dimensional, zero-based variant array.
using VariantArray = QList<Variant>;

class Variant {
  public:
    Variant() = default;  // Unassigned
    Variant(int v) : type_(VarType::Integer), v_(std::int64_t(v)) {}
    Variant(std::int64_t v) : type_(VarType::Int64), v_(v) {}
    Variant(long long v) : type_(VarType::Int64), v_(std::int64_t(v)) {}
    Variant(double v) : type_(VarType::Double), v_(v) {}
    Variant(bool v) : type_(VarType::Boolean), v_(v) {}
    Variant(const QString& v) : type_(VarType::String), v_(v) {}
    Variant(QString&& v) : type_(VarType::String), v_(std::move(v)) {}
    Variant(const char* v) : type_(VarType::String), v_(QString::fromUtf8(v)) {}
    Variant(const QByteArray& v) : type_(VarType::ByteArray), v_(v) {}
    Variant(const VariantArray& v);
    Variant(VariantArray&& v);

    static Variant null();
    static Variant smallInt(std::int16_t v);
    // Currency is fixed point with four decimals, as on the original platform.
    static Variant currency(double v);
    static Variant currencyScaled(std::int64_t tenThousandths);
    // A date-time as days since 1899-12-30, the fraction the time of day.
    static Variant date(double v);
    // An array of n Unassigned elements.
    static Variant array(int n);

    VarType type() const { return type_; }
    bool isUnassigned() const { return type_ == VarType::Unassigned; }
    bool isNull() const { return type_ == VarType::Null; }
    // Unassigned or Null: "no value".
    bool isEmptyOrNull() const { return type_ == VarType::Unassigned || type_ == VarType::Null; }
    bool isArray() const { return type_ == VarType::Array; }
    bool isString() const { return type_ == VarType::String; }
    bool isNumeric() const;  // an integer kind, Double or Currency
    bool isOrdinal() const;  // an integer kind or Boolean

    // Conversions; each raises veltra::Error with the platform's message when impossible
    // ("Could not convert variant of type (Null) into type (Integer)"; out of range: "Range check
    // error while converting variant of type (Double) into type (Integer)"). Reals become integers
    // rounded half to even; text is read under the format settings in force.
    QString toString() const;
    std::int32_t toInt() const;
    std::int64_t toInt64() const;
    double toDouble() const;
    bool toBool() const;
    double toDateTime() const;
    QByteArray toByteArray() const;
    std::int64_t currencyScaled() const;  // Currency only: the value in ten-thousandths

    // Arrays. arrayLength() is 0 for anything that is not an array.
    int arrayLength() const;
    const VariantArray& toArray() const;  // raises when not an array
    VariantArray& array();                // raises when not an array; detaches a shared copy
    const Variant& operator[](int i) const;
    Variant& operator[](int i);

    // The platform's variant comparison: numbers by value (numeric text converted), texts by
    // code point, Null equal only to Null and smaller than any value. Raises when the two cannot be
    // compared (text that is not a number against a number, arrays).
    int compare(const Variant& other) const;
    // compare() == 0, except that values which cannot be compared are unequal: never raises.
    bool operator==(const Variant& other) const;
    bool operator!=(const Variant& other) const { return !(*this == other); }
    // Same kind and same value, with no conversion at all (for tests and change detection).
    bool identical(const Variant& other) const;

    // The platform's name of a kind, as conversion errors show it ("Integer", "UnicodeString", ...).
    static QString typeName(VarType t);
    QString typeName() const { return typeName(type_); }

  private:
    Variant(VarType t) : type_(t) {}
    [[noreturn]] void castError(VarType to) const;
    const QString* str() const { return std::get_if<QString>(&v_); }

    // Integers, Currency (scaled) and Date share storage with their nearest C++ kind.
    VarType type_ = VarType::Unassigned;
    std::variant<std::monostate, std::int64_t, double, bool, QString, QByteArray,
                 std::shared_ptr<VariantArray>>
        v_;
};

// Length of a variant array: 0 when V is Unassigned or not an array (Null included).
int mvGetArrayLength(const Variant& v);
// A new array with bounds 0..n, that is n + 1 Unassigned elements.
Variant mvCreateArray(int n);

}  // namespace veltra

/*
 * Implements a value that carries its type at run time and converts on demand. The type tag says
 * how the stored value is to be read: the integer kinds and Currency share a 64-bit integer,
 * Double and Date share a double. Conversions switch on the tag and raise Error when the type has
 * no reading in the target or the number does not fit. Comparison first settles Null, arrays and
 * bytes, then picks a common form for the two sides. Arrays are held through a shared pointer and
 * copied only when a shared one is about to be changed.
 */
#include "platform/variant.h"

#include "platform/error.h"
#include "platform/fmt.h"

#include <cmath>
#include <limits>

namespace veltra {

namespace {

QString couldNotConvert(VarType from, VarType to) {
    return QStringLiteral("Could not convert variant of type (%1) into type (%2)")
        .arg(Variant::typeName(from), Variant::typeName(to));
}

[[noreturn]] void rangeError(VarType from, VarType to) {
    throw Error(QStringLiteral("Range check error while converting variant of type (%1) into type (%2)")
                    .arg(Variant::typeName(from), Variant::typeName(to)));
}

[[noreturn]] void notArray() {
    throw Error(QStringLiteral("Variant is not an array"));
}

[[noreturn]] void outOfBounds() {
    throw Error(QStringLiteral("Variant or safe array index out of bounds"));
}

[[noreturn]] void invalidOperation() {
    throw Error(QStringLiteral("Invalid variant operation"));
}

// Currency is left out although it is also stored as an integer: its count is in ten-thousandths,
// so comparing it directly with a plain integer would set 1 against 10000.
bool isIntegerKind(VarType t) {
    return t == VarType::SmallInt || t == VarType::Integer || t == VarType::Int64;
}

// The platform rounds a real to an integer half to even (the processor's default rounding).
double roundHalfEven(double v) {
    // Follows the floating-point rounding mode in force, by default to nearest with ties to even:
    // 2.5 gives 2 and 3.5 gives 4.
    return std::nearbyint(v);
}

// Text read as a number: an integer first (hex allowed, as Val reads it), then a real under the
// decimal separator in force.
bool textToDouble(const QString& s, double& out) {
    qint64 i = 0;
    if (fmt::tryStrToInt64(s, i)) {
        out = double(i);
        return true;
    }
    return fmt::tryStrToFloat(s, out);
}

// A false result has two meanings: overflow tells a number too large for 64 bits from text that is
// no number, and callers raise a different error for each.
bool textToInt64(const QString& s, std::int64_t& out, bool& overflow) {
    overflow = false;
    qint64 i = 0;
    if (fmt::tryStrToInt64(s, i)) {
        out = i;
        return true;
    }
    double d = 0;
    if (!fmt::tryStrToFloat(s, d)) return false;
    d = roundHalfEven(d);
    // Converting an out-of-range double to an integer is undefined, so the range is checked first.
    // The upper bound is exclusive because 2^63 itself does not fit, and the negated form also
    // rejects NaN.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) {
        overflow = true;
        return false;
    }
    out = std::int64_t(d);
    return true;
}

}  // namespace

// The elements are copied once into a shared array; array() separates the holders when one of them
// asks to write.
Variant::Variant(const VariantArray& v) : type_(VarType::Array), v_(std::make_shared<VariantArray>(v)) {}
Variant::Variant(VariantArray&& v)
    : type_(VarType::Array), v_(std::make_shared<VariantArray>(std::move(v))) {}

Variant Variant::null() {
    return Variant(VarType::Null);
}

Variant Variant::smallInt(std::int16_t v) {
    Variant r(VarType::SmallInt);
    // The value is stored as 64 bits like the other integer kinds; only the type tag remembers
    // that it is a SmallInt.
    r.v_ = std::int64_t(v);
    return r;
}

Variant Variant::currency(double v) {
    // The amount is kept as a whole number of ten-thousandths: 12.34567 becomes 123456.7 and is
    // stored as 123457.
    const double scaled = roundHalfEven(v * 10000.0);
    if (!(scaled >= -9223372036854775808.0 && scaled < 9223372036854775808.0))
        rangeError(VarType::Double, VarType::Currency);
    return currencyScaled(std::int64_t(scaled));
}

// Takes the count as already scaled: 15000 means 1.5. No rounding or range check is needed.
Variant Variant::currencyScaled(std::int64_t tenThousandths) {
    Variant r(VarType::Currency);
    r.v_ = tenThousandths;
    return r;
}

Variant Variant::date(double v) {
    Variant r(VarType::Date);
    r.v_ = v;
    return r;
}

Variant Variant::array(int n) {
    // A negative length gives an empty array.
    return Variant(VariantArray(qMax(0, n)));
}

bool Variant::isNumeric() const {
    return isIntegerKind(type_) || type_ == VarType::Double || type_ == VarType::Currency;
}

bool Variant::isOrdinal() const {
    return isIntegerKind(type_) || type_ == VarType::Boolean;
}

// Always throws, which is why conversions can end with this call and have no return value after
// it.
void Variant::castError(VarType to) const {
    throw Error(couldNotConvert(type_, to));
}

QString Variant::toString() const {
    switch (type_) {
        case VarType::Unassigned:
        case VarType::Null:
            // Null reads as empty text here, whereas the numeric conversions raise an error for
            // it.
            return QString();
        case VarType::SmallInt:
        case VarType::Integer:
        case VarType::Int64:
            return QString::number(std::get<std::int64_t>(v_));
        case VarType::Double:
            return fmt::floatToStr(std::get<double>(v_));
        case VarType::Currency:
            // Formats the scaled integer directly, without a detour through a double that could
            // lose digits of large amounts.
            return fmt::currToStrScaled(std::get<std::int64_t>(v_));
        case VarType::Date:
            return fmt::dateTimeToStr(std::get<double>(v_));
        case VarType::Boolean:
            return std::get<bool>(v_) ? QStringLiteral("True") : QStringLiteral("False");
        case VarType::String:
            return *str();
        case VarType::ByteArray:
        case VarType::Array:
            break;
    }
    castError(VarType::String);
}

std::int64_t Variant::toInt64() const {
    switch (type_) {
        case VarType::Unassigned:
            return 0;
        case VarType::SmallInt:
        case VarType::Integer:
        case VarType::Int64:
            return std::get<std::int64_t>(v_);
        case VarType::Currency: {
            // ten-thousandths to units, half to even
            const std::int64_t c = std::get<std::int64_t>(v_);
            // Division truncates toward zero and the remainder keeps the sign, hence the two
            // mirrored tests. 25000 (2.5) gives q = 2, r = 5000 and stays 2 because q is even;
            // 35000 gives 4, and -35000 gives -4.
            std::int64_t q = c / 10000, r = c % 10000;
            if (r > 5000 || (r == 5000 && (q & 1))) ++q;
            if (r < -5000 || (r == -5000 && (q & 1))) --q;
            return q;
        }
        case VarType::Double:
        case VarType::Date: {
            const double d = roundHalfEven(std::get<double>(v_));
            if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
                rangeError(type_, VarType::Int64);
            return std::int64_t(d);
        }
        case VarType::Boolean:
            return std::get<bool>(v_) ? -1 : 0;
        case VarType::String: {
            std::int64_t out = 0;
            bool overflow = false;
            if (textToInt64(*str(), out, overflow)) return out;
            // Text holding a number that is too large is a range error; text that is no number
            // falls through to the cast error.
            if (overflow) rangeError(type_, VarType::Int64);
            break;
        }
        default:
            break;
    }
    castError(VarType::Int64);
}

std::int32_t Variant::toInt() const {
    switch (type_) {
        case VarType::Null:
        case VarType::ByteArray:
        case VarType::Array:
            // Raised here instead of through toInt64, so that the message names Integer as the
            // target. The text case repeats the parsing for the same reason.
            castError(VarType::Integer);
        case VarType::String: {
            std::int64_t out = 0;
            bool overflow = false;
            if (!textToInt64(*str(), out, overflow)) {
                if (overflow) rangeError(type_, VarType::Integer);
                castError(VarType::Integer);
            }
            if (out < std::numeric_limits<std::int32_t>::min() ||
                out > std::numeric_limits<std::int32_t>::max())
                rangeError(type_, VarType::Integer);
            return std::int32_t(out);
        }
        default: {
            // Converts to 64 bits first and then narrows: a Double of 3000000000 passes toInt64
            // but exceeds 2147483647, so it raises a range error.
            const std::int64_t v = toInt64();
            if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
                rangeError(type_, VarType::Integer);
            return std::int32_t(v);
        }
    }
}

double Variant::toDouble() const {
    switch (type_) {
        case VarType::Unassigned:
            return 0;
        case VarType::SmallInt:
        case VarType::Integer:
        case VarType::Int64:
            return double(std::get<std::int64_t>(v_));
        case VarType::Currency:
            // The stored 12345 becomes 1.2345. Use currencyScaled() where the exact amount
            // matters.
            return double(std::get<std::int64_t>(v_)) / 10000.0;
        case VarType::Double:
        case VarType::Date:
            return std::get<double>(v_);
        case VarType::Boolean:
            return std::get<bool>(v_) ? -1.0 : 0.0;
        case VarType::String: {
            double d = 0;
            if (textToDouble(*str(), d)) return d;
            break;
        }
        default:
            break;
    }
    castError(VarType::Double);
}

bool Variant::toBool() const {
    switch (type_) {
        case VarType::Unassigned:
            return false;
        case VarType::SmallInt:
        case VarType::Integer:
        case VarType::Int64:
        case VarType::Currency:
            // Currency can be tested unscaled, since any nonzero count is a nonzero amount: 0.0001
            // is stored as 1 and reads as true.
            return std::get<std::int64_t>(v_) != 0;
        case VarType::Double:
        case VarType::Date:
            return std::get<double>(v_) != 0;
        case VarType::Boolean:
            return std::get<bool>(v_);
        case VarType::String: {
            const QString& s = *str();
            // The two words are accepted in any letter case before the text is tried as a number,
            // so "0" is false and "2" is true.
            if (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
            if (s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
            double d = 0;
            if (textToDouble(s, d)) return d != 0;
            break;
        }
        default:
            break;
    }
    castError(VarType::Boolean);
}

double Variant::toDateTime() const {
    switch (type_) {
        case VarType::Unassigned:
            return 0;
        case VarType::String: {
            dt::TDateTime v = 0;
            if (fmt::tryStrToDateTime(*str(), v)) return v;
            castError(VarType::Date);
        }
        case VarType::Null:
        case VarType::ByteArray:
        case VarType::Array:
            castError(VarType::Date);
        default:
            // Numbers are taken unchanged as date values; an Int64 of 2 gives 2.0.
            return toDouble();
    }
}

// Bytes are not converted from other types: apart from Unassigned, which gives an empty array,
// everything else is an error.
QByteArray Variant::toByteArray() const {
    if (type_ == VarType::ByteArray) return std::get<QByteArray>(v_);
    if (type_ == VarType::Unassigned) return QByteArray();
    castError(VarType::ByteArray);
}

std::int64_t Variant::currencyScaled() const {
    switch (type_) {
        case VarType::Currency:
            return std::get<std::int64_t>(v_);
        case VarType::SmallInt:
        case VarType::Integer:
        case VarType::Int64: {
            const std::int64_t v = std::get<std::int64_t>(v_);
            // Checked before multiplying, because signed overflow is undefined. The largest whole
            // amount that fits is 922337203685477.
            if (v > std::numeric_limits<std::int64_t>::max() / 10000 ||
                v < std::numeric_limits<std::int64_t>::min() / 10000)
                rangeError(type_, VarType::Currency);
            return v * 10000;
        }
        case VarType::Null:
        case VarType::ByteArray:
        case VarType::Array:
            castError(VarType::Currency);
        default: {
            // The remaining types go through a double and are rounded to ten-thousandths, so True
            // gives -10000 and Unassigned gives 0.
            const double scaled = roundHalfEven(toDouble() * 10000.0);
            if (!(scaled >= -9223372036854775808.0 && scaled < 9223372036854775808.0))
                rangeError(type_, VarType::Currency);
            return std::int64_t(scaled);
        }
    }
}

int Variant::arrayLength() const {
    // Anything that is not an array has length 0 and raises no error, unlike toArray().
    return type_ == VarType::Array ? int(std::get<std::shared_ptr<VariantArray>>(v_)->size()) : 0;
}

const VariantArray& Variant::toArray() const {
    if (type_ != VarType::Array) notArray();
    return *std::get<std::shared_ptr<VariantArray>>(v_);
}

// Gives write access to the elements. Use the reference before this Variant is copied again, since
// a later copy shares the same array and would see writes made through it.
VariantArray& Variant::array() {
    if (type_ != VarType::Array) notArray();
    auto& p = std::get<std::shared_ptr<VariantArray>>(v_);
    // copy on write: another Variant still sees the elements as they were
    if (p.use_count() > 1) p = std::make_shared<VariantArray>(*p);
    return *p;
}

const Variant& Variant::operator[](int i) const {
    const VariantArray& a = toArray();
    if (i < 0 || i >= a.size()) outOfBounds();
    return a[i];
}

Variant& Variant::operator[](int i) {
    if (type_ != VarType::Array) notArray();
    // The index is checked before array() is called, so a bad index does not cause a copy. A valid
    // one separates a shared array even if the caller only reads.
    if (i < 0 || i >= arrayLength()) outOfBounds();
    return array()[i];
}

namespace {

// Reduces an ordering to -1, 0 or 1 using only the less-than operator, so it serves numbers and
// byte arrays alike.
template <typename T>
int cmp(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

int compareDoubles(double a, double b) {
    return cmp(a, b);
}

}  // namespace

// The order of the tests matters: each one relies on the types settled before it, and the numeric
// comparison at the end takes whatever is left. Conversions on the way may raise Error.
int Variant::compare(const Variant& other) const {
    const VarType a = type_, b = other.type_;
    // Null equals only Null and sorts before everything else, arrays included, so this comes
    // before the tests that reject arrays.
    if (a == VarType::Null || b == VarType::Null) {
        if (a == b) return 0;
        return a == VarType::Null ? -1 : 1;
    }
    if (a == VarType::Array || b == VarType::Array) invalidOperation();
    if (a == VarType::ByteArray || b == VarType::ByteArray) {
        // Bytes can be ordered only against bytes.
        if (a != b) invalidOperation();
        return cmp(std::get<QByteArray>(v_), std::get<QByteArray>(other.v_));
    }
    if (a == VarType::Unassigned && b == VarType::Unassigned) return 0;
    const bool aText = a == VarType::String || a == VarType::Unassigned;
    const bool bText = b == VarType::String || b == VarType::Unassigned;
    if (aText && bText) {
        // Unassigned reads as empty text next to text
        const QString l = toString(), r = other.toString();
        // The string comparison promises only a sign, so cmp brings it to -1, 0 or 1.
        return cmp(QStringView(l).compare(QStringView(r), Qt::CaseSensitive), 0);
    }
    if (a == VarType::Boolean && b == VarType::Boolean) {
        // Between two Booleans False sorts before True, although True counts as -1 beside a
        // number.
        return cmp(int(std::get<bool>(v_)), int(std::get<bool>(other.v_)));
    }
    if (a == VarType::Boolean || b == VarType::Boolean) {
        // text next to a Boolean reads as a Boolean; numbers as -1 / 0
        const Variant& t = a == VarType::Boolean ? other : *this;
        if (t.type_ == VarType::String) return cmp(int(toBool()), int(other.toBool()));
    }
    // One Date is enough to make both sides dates, so text beside it is parsed as a date and not
    // as a number.
    if (a == VarType::Date || b == VarType::Date) return compareDoubles(toDateTime(), other.toDateTime());
    // Integers are compared without going through doubles, which cannot tell 9007199254740993 from
    // 9007199254740992.
    if (isIntegerKind(a) && isIntegerKind(b))
        return cmp(std::get<std::int64_t>(v_), std::get<std::int64_t>(other.v_));
    if (a == VarType::Currency && b == VarType::Currency)
        return cmp(std::get<std::int64_t>(v_), std::get<std::int64_t>(other.v_));
    // Mixed kinds meet as doubles: the text "10" is greater than the integer 9, although as text
    // it would sort before "9". Text that is no number raises Error.
    return compareDoubles(toDouble(), other.toDouble());
}

bool Variant::operator==(const Variant& other) const {
    try {
        return compare(other) == 0;
    } catch (const Error&) {
        // Values that cannot be compared count as different. This includes any two arrays, even
        // with the same elements; identical() is the test that looks inside them.
        return false;
    }
}

// Stricter than operator==, as nothing is converted: Integer 1 and Double 1.0 are equal but not
// identical.
bool Variant::identical(const Variant& other) const {
    if (type_ != other.type_) return false;
    if (type_ == VarType::Array) {
        // Elements are compared one by one, nested arrays by recursion, because comparing the
        // shared pointers would only tell whether both sides hold the same array object.
        const VariantArray& l = toArray();
        const VariantArray& r = other.toArray();
        if (l.size() != r.size()) return false;
        for (qsizetype i = 0; i < l.size(); ++i)
            if (!l[i].identical(r[i])) return false;
        return true;
    }
    return v_ == other.v_;
}

// These names appear in the conversion and range error messages, so changing one changes the text
// users see.
QString Variant::typeName(VarType t) {
    switch (t) {
        case VarType::Unassigned:
            return QStringLiteral("Empty");
        case VarType::Null:
            return QStringLiteral("Null");
        case VarType::SmallInt:
            return QStringLiteral("Smallint");
        case VarType::Integer:
            return QStringLiteral("Integer");
        case VarType::Int64:
            return QStringLiteral("Int64");
        case VarType::Double:
            return QStringLiteral("Double");
        case VarType::Currency:
            return QStringLiteral("Currency");
        case VarType::Date:
            return QStringLiteral("Date");
        case VarType::Boolean:
            return QStringLiteral("Boolean");
        case VarType::String:
            return QStringLiteral("UnicodeString");
        case VarType::ByteArray:
            return QStringLiteral("Array Byte");
        case VarType::Array:
            return QStringLiteral("Array Variant");
    }
    return QString();
}

int mvGetArrayLength(const Variant& v) {
    return v.arrayLength();
}

// The argument is the highest index and not the count: 2 gives three elements, 0 to 2, and -1
// gives an empty array.
Variant mvCreateArray(int n) {
    return Variant::array(n + 1);
}

}  // namespace veltra

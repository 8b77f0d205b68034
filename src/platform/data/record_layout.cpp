#include "platform/data/record_layout.h"

#include "platform/error.h"
#include "platform/fmt.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace veltra::data {

namespace {

RecordLayout::Cell cellOf(FieldType t) {
    using C = RecordLayout::Cell;
    switch (t) {
        case FieldType::String:
        case FieldType::FixedChar:
        case FieldType::WideString:
        case FieldType::Memo:
            return C::Text;
        case FieldType::Blob:
            return C::Bytes;
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::LargeInt:
            return C::Int;
        case FieldType::Currency:
            return C::Currency;
        case FieldType::Float:
        case FieldType::Date:
        case FieldType::Time:
        case FieldType::DateTime:
            return C::Real;
        case FieldType::Boolean:
            return C::Bool;
    }
    return C::Text;
}

template <typename T>
T load(const char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
void store(char* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

[[noreturn]] void notInteger(const Variant& v) {
    throw Error(QStringLiteral("'%1' is not a valid integer value").arg(v.toString()));
}

}  // namespace

RecordLayout::RecordLayout(const QList<PacketField>& fields) {
    for (const auto& f : fields) {
        cells_.push_back(cellOf(f.type));
        types_.push_back(f.type);
    }
    fixed_ = ((count() + 7) / 8 + 7) & ~7;
}

// Text given to a number or date column converts as the platform's field text does.
static Variant fromText(const QString& text, FieldType t) {
    const QString s = text.trimmed();
    switch (t) {
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::LargeInt: {
            qint64 i = 0;
            if (!fmt::tryStrToInt64(s, i))
                throw Error(QStringLiteral("'%1' is not a valid integer value").arg(text));
            return Variant(i);
        }
        case FieldType::Float:
        case FieldType::Currency:
            return Variant(fmt::strToFloat(s));
        case FieldType::Date:
            return Variant::date(fmt::strToDate(s));
        case FieldType::Time:
            return Variant::date(fmt::strToTime(s));
        case FieldType::DateTime:
            return Variant::date(fmt::strToDateTime(s));
        default:
            return Variant(text);
    }
}

Variant RecordLayout::coerce(const Variant& in, int c) const {
    if (in.isEmptyOrNull()) return Variant::null();
    const FieldType t = types_[c];
    const Variant v =
        in.isString() && cells_[c] != Cell::Text && cells_[c] != Cell::Bytes && cells_[c] != Cell::Bool
            ? fromText(in.toString(), t)
            : in;
    switch (t) {
        case FieldType::String:
        case FieldType::FixedChar:
        case FieldType::WideString:
        case FieldType::Memo:
            return v.isString() ? v : Variant(v.toString());
        case FieldType::Blob:
            return v.type() == VarType::ByteArray ? v : Variant(v.toByteArray());
        case FieldType::SmallInt: {
            const std::int64_t i = v.toInt64();
            if (i < -32768 || i > 32767) notInteger(v);
            return Variant::smallInt(std::int16_t(i));
        }
        case FieldType::Integer: {
            const std::int64_t i = v.toInt64();
            if (i < std::numeric_limits<std::int32_t>::min() || i > std::numeric_limits<std::int32_t>::max())
                notInteger(v);
            return Variant(int(i));
        }
        case FieldType::LargeInt:
            return Variant(std::int64_t(v.toInt64()));
        case FieldType::Currency:
            return v.type() == VarType::Currency ? v : Variant::currency(v.toDouble());
        case FieldType::Float:
            return Variant(v.toDouble());
        case FieldType::Date:
        case FieldType::Time:
        case FieldType::DateTime:
            return Variant::date(v.toDateTime());
        case FieldType::Boolean:
            return Variant(v.toBool());
    }
    return v;
}

QByteArray RecordLayout::encode(const VariantArray& values) const {
    const int n = count();
    // first pass: convert and size the variable part
    qsizetype varSize = 0;
    std::vector<QString> texts;
    std::vector<QByteArray> blobs;
    texts.reserve(n);
    for (int c = 0; c < n; ++c) {
        const Variant& v = c < values.size() ? values[c] : Variant::null();
        if (v.isEmptyOrNull()) continue;
        if (cells_[c] == Cell::Text) {
            texts.push_back(v.isString() ? v.toString() : v.toString());
            varSize += texts.back().size() * 2;
        } else if (cells_[c] == Cell::Bytes) {
            blobs.push_back(v.toByteArray());
            varSize += (blobs.back().size() + 1) & ~qsizetype(1);
        }
    }
    const qsizetype total = fixed_ + 8 * qsizetype(n) + varSize;
    if (total > std::numeric_limits<std::uint32_t>::max()) throw Error(QStringLiteral("Record too large"));
    QByteArray row(total, '\0');
    char* base = row.data();
    std::uint32_t at = std::uint32_t(fixed_ + 8 * n);
    std::size_t ti = 0, bi = 0;
    for (int c = 0; c < n; ++c) {
        const Variant& v = c < values.size() ? values[c] : Variant::null();
        char* s = base + fixed_ + 8 * c;
        if (v.isEmptyOrNull()) {
            base[c >> 3] = char(uchar(base[c >> 3]) | (1u << (c & 7)));
            continue;
        }
        switch (cells_[c]) {
            case Cell::Text: {
                const QString& t = texts[ti++];
                const auto len = std::uint32_t(t.size() * 2);
                store(s, at);
                store(s + 4, len);
                std::memcpy(base + at, t.utf16(), len);
                at += len;
                break;
            }
            case Cell::Bytes: {
                const QByteArray& b = blobs[bi++];
                const auto len = std::uint32_t(b.size());
                store(s, at);
                store(s + 4, len);
                std::memcpy(base + at, b.constData(), len);
                at += (len + 1) & ~1u;
                break;
            }
            case Cell::Int: {
                const bool direct = (v.type() == VarType::Int64 && types_[c] == FieldType::LargeInt) ||
                                    (v.type() == VarType::Integer && types_[c] != FieldType::SmallInt);
                store(s, std::int64_t(direct ? v.toInt64() : coerce(v, c).toInt64()));
                break;
            }
            case Cell::Currency:
                store(s, std::int64_t(v.type() == VarType::Currency ? v.currencyScaled()
                                                                    : coerce(v, c).currencyScaled()));
                break;
            case Cell::Real:
                if (types_[c] == FieldType::Float)
                    store(s, v.type() == VarType::Double ? v.toDouble() : coerce(v, c).toDouble());
                else
                    store(s, v.type() == VarType::Date ? v.toDateTime() : coerce(v, c).toDateTime());
                break;
            case Cell::Bool:
                store(s, std::int64_t(v.toBool() ? 1 : 0));
                break;
        }
    }
    return row;
}

QStringView RecordLayout::text(const QByteArray& row, int c) const {
    if (isNull(row, c)) return {};
    const char* s = slot(row, c);
    const auto off = load<std::uint32_t>(s);
    const auto len = load<std::uint32_t>(s + 4);
    return QStringView(reinterpret_cast<const char16_t*>(row.constData() + off), len / 2);
}

QByteArray RecordLayout::bytes(const QByteArray& row, int c) const {
    if (isNull(row, c)) return {};
    const char* s = slot(row, c);
    const auto off = load<std::uint32_t>(s);
    const auto len = load<std::uint32_t>(s + 4);
    return QByteArray(row.constData() + off, len);
}

std::int64_t RecordLayout::integer(const QByteArray& row, int c) const {
    if (cells_[c] == Cell::Real) return std::int64_t(load<double>(slot(row, c)));
    return load<std::int64_t>(slot(row, c));
}

double RecordLayout::real(const QByteArray& row, int c) const {
    switch (cells_[c]) {
        case Cell::Real:
            return load<double>(slot(row, c));
        case Cell::Currency:
            return double(load<std::int64_t>(slot(row, c))) / 10000.0;
        case Cell::Int:
        case Cell::Bool:
            return double(load<std::int64_t>(slot(row, c)));
        default:
            return 0.0;
    }
}

Variant RecordLayout::value(const QByteArray& row, int c) const {
    if (isNull(row, c)) return Variant::null();
    const char* s = slot(row, c);
    switch (types_[c]) {
        case FieldType::String:
        case FieldType::FixedChar:
        case FieldType::WideString:
        case FieldType::Memo:
            return Variant(text(row, c).toString());
        case FieldType::Blob:
            return Variant(bytes(row, c));
        case FieldType::SmallInt:
            return Variant::smallInt(std::int16_t(load<std::int64_t>(s)));
        case FieldType::Integer:
            return Variant(int(load<std::int64_t>(s)));
        case FieldType::LargeInt:
            return Variant(load<std::int64_t>(s));
        case FieldType::Currency:
            return Variant::currencyScaled(load<std::int64_t>(s));
        case FieldType::Float:
            return Variant(load<double>(s));
        case FieldType::Date:
        case FieldType::Time:
        case FieldType::DateTime:
            return Variant::date(load<double>(s));
        case FieldType::Boolean:
            return Variant(load<std::int64_t>(s) != 0);
    }
    return Variant::null();
}

VariantArray RecordLayout::decode(const QByteArray& row) const {
    VariantArray out;
    out.reserve(count());
    for (int c = 0; c < count(); ++c) out.push_back(value(row, c));
    return out;
}

int RecordLayout::compare(const QByteArray& a, const QByteArray& b, int c) const {
    const bool na = isNull(a, c), nb = isNull(b, c);
    if (na || nb) return na == nb ? 0 : (na ? -1 : 1);
    switch (cells_[c]) {
        case Cell::Text: {
            const int r = text(a, c).compare(text(b, c), Qt::CaseSensitive);
            return r < 0 ? -1 : (r > 0 ? 1 : 0);
        }
        case Cell::Bytes: {
            const int r = bytes(a, c).compare(bytes(b, c));
            return r < 0 ? -1 : (r > 0 ? 1 : 0);
        }
        case Cell::Int:
        case Cell::Currency:
        case Cell::Bool: {
            const auto x = load<std::int64_t>(slot(a, c)), y = load<std::int64_t>(slot(b, c));
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        case Cell::Real: {
            const double x = load<double>(slot(a, c)), y = load<double>(slot(b, c));
            return x < y ? -1 : (x > y ? 1 : 0);
        }
    }
    return 0;
}

}  // namespace veltra::data

#include "platform/cbor/variant_cbor.h"

#include "platform/datetime.h"
#include "platform/error.h"

#include <QtCore/qcborcommon.h>
#include <QDateTime>
#include <cmath>
#include <limits>

namespace veltra::cbor {

namespace {

constexpr quint64 kInt32Max = quint64(std::numeric_limits<qint32>::max());
constexpr quint64 kInt64Max = quint64(std::numeric_limits<qint64>::max());

Variant readDate(CborReader& r, quint64 tag) {
    if (tag == quint64(QCborKnownTags::UnixTime_t)) {
        const CborReader::Head h = r.readHead();
        double seconds = 0;
        if (h.major == CborReader::Unsigned) {
            seconds = double(qint64(h.value));
        } else if (h.major == CborReader::Negative) {
            seconds = double(-1 - qint64(h.value));
        } else if (CborReader::isFloat(h)) {
            seconds = CborReader::floatValue(h);
        } else {
            cborError(QStringLiteral("a date (tag 1) that is not a number"));
        }
        if (!std::isfinite(seconds)) cborError(QStringLiteral("a date (tag 1) that is not finite"));
        return Variant::date(dt::fromUnixSeconds(seconds));
    }
    // tag 0: RFC 3339 text
    if (!r.isText()) cborError(QStringLiteral("a date (tag 0) that is not text"));
    const QString text = readCborText(r);
    QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!when.isValid()) cborError(QStringLiteral("'%1' is not an RFC 3339 date").arg(text));
    return Variant::date(dt::fromUnixSeconds(double(when.toMSecsSinceEpoch()) / 1000.0));
}

}  // namespace

void writeVariant(CborWriter& w, const Variant& v) {
    switch (v.type()) {
        case VarType::Unassigned:
            w.appendUndefined();
            break;
        case VarType::Null:
            w.appendNull();
            break;
        case VarType::Boolean:
            w.appendBool(v.toBool());
            break;
        case VarType::SmallInt:
        case VarType::Integer:
        case VarType::Int64:
            w.appendInteger(qint64(v.toInt64()));
            break;
        case VarType::Double:
            w.appendDouble(v.toDouble());
            break;
        case VarType::Currency:
            w.appendDouble(double(v.currencyScaled()) / 10000.0);
            break;
        case VarType::Date:
            w.appendTag(quint64(QCborKnownTags::UnixTime_t)).appendDouble(dt::toUnixSeconds(v.toDateTime()));
            break;
        case VarType::String:
            w.appendText(v.toString());
            break;
        case VarType::ByteArray:
            w.appendBytes(v.toByteArray());
            break;
        case VarType::Array: {
            const VariantArray& items = v.toArray();
            w.startArray(quint64(items.size()));
            for (const auto& item : items) writeVariant(w, item);
            break;
        }
    }
}

Variant readVariant(CborReader& r, int depth) {
    if (depth > kCborMaxDepth) cborError(QStringLiteral("nesting deeper than %1").arg(kCborMaxDepth));
    const CborReader::Head h = r.readHead();
    switch (h.major) {
        case CborReader::Unsigned:
            if (h.value > kInt64Max) cborError(QStringLiteral("integer out of range"));
            if (h.value <= kInt32Max) return Variant(int(h.value));
            return Variant(qint64(h.value));
        case CborReader::Negative: {
            if (h.value > kInt64Max) cborError(QStringLiteral("integer out of range"));
            const qint64 value = -1 - qint64(h.value);
            if (value >= std::numeric_limits<qint32>::min()) return Variant(int(value));
            return Variant(value);
        }
        case CborReader::Text:
            return Variant(r.readTextBody(h));
        case CborReader::Bytes: {
            QByteArray scratch;
            const QByteArrayView body = r.readStringBody(h, scratch, "bytes");
            return Variant(h.indefinite ? scratch : body.toByteArray());
        }
        case CborReader::Array: {
            r.checkCount(h, "an array");
            VariantArray items;
            if (!h.indefinite) items.reserve(qsizetype(h.value));
            CborReader::Container c = CborReader::open(h);
            while (r.next(c)) items.push_back(readVariant(r, depth + 1));
            if (!c.closed) cborError(QStringLiteral("truncated array"));
            return Variant(std::move(items));
        }
        case CborReader::Map:
            cborError(QStringLiteral("a map where a value was expected"));
        case CborReader::Tag:
            if (h.value == quint64(QCborKnownTags::UnixTime_t) ||
                h.value == quint64(QCborKnownTags::DateTimeString))
                return readDate(r, h.value);
            return readVariant(r, depth + 1);  // other tags add nothing a Variant can keep
        case CborReader::Simple:
            if (CborReader::isFloat(h)) return Variant(CborReader::floatValue(h));
            switch (h.value) {
                case 20:
                    return Variant(false);
                case 21:
                    return Variant(true);
                case 22:
                    return Variant::null();
                case 23:
                    return Variant();
                default:
                    cborError(QStringLiteral("simple value %1").arg(h.value));
            }
    }
    cborError(QStringLiteral("truncated input"));
}

void skipCborValue(CborReader& r, int depth) {
    if (depth > kCborMaxDepth) cborError(QStringLiteral("nesting deeper than %1").arg(kCborMaxDepth));
    if (r.isMap() || r.isArray()) {
        const bool map = r.isMap();
        const CborReader::Head h = r.readHead();
        r.checkCount(h, map ? "a map" : "an array");
        CborReader::Container c = CborReader::open(h);
        while (r.next(c)) {
            skipCborValue(r, depth + 1);
            if (map) skipCborValue(r, depth + 1);
        }
        if (!c.closed) cborError(map ? QStringLiteral("truncated map") : QStringLiteral("truncated array"));
        return;
    }
    if (r.isMajor(CborReader::Tag)) {
        (void)r.readHead();
        skipCborValue(r, depth + 1);
        return;
    }
    (void)readVariant(r, depth);
}

QByteArray encodeVariant(const Variant& v) {
    QByteArray out;
    CborWriter w(out);
    writeVariant(w, v);
    return out;
}

Variant decodeVariant(const QByteArray& bytes) {
    CborReader r(bytes);
    Variant v = readVariant(r);
    if (!r.atEnd()) cborError(QStringLiteral("bytes after the value"));
    return v;
}

}  // namespace veltra::cbor

#include "platform/data/variant_cbor.h"

#include "platform/datetime.h"
#include "platform/error.h"

#include <QBuffer>
#include <QDateTime>
#include <QIODevice>
#include <QStringDecoder>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>
#include <limits>

namespace veltra::data {

void cborError(const QString& what) { throw Error(QStringLiteral("Invalid CBOR data: %1").arg(what)); }

qint64 cborBytesLeft(const QCborStreamReader& r) {
    if (QIODevice* dev = r.device()) return dev->size() - r.currentOffset();
    return -1;
}

namespace {

void checkLength(QCborStreamReader& r, const char* what) {
    if (!r.isLengthKnown()) return;
    const qint64 left = cborBytesLeft(r);
    if (left >= 0 && r.length() > quint64(left))
        cborError(QStringLiteral("%1 of %2 bytes with %3 left").arg(QLatin1String(what)).arg(r.length()).arg(left));
}

void checkReader(QCborStreamReader& r) {
    if (r.lastError() != QCborError::NoError) cborError(r.lastError().toString());
}

Variant readDate(QCborStreamReader& r, QCborTag tag, int depth) {
    if (tag == QCborTag(QCborKnownTags::UnixTime_t)) {
        double seconds = 0;
        if (r.isInteger()) {
            seconds = double(r.toInteger());
        } else if (r.isDouble()) {
            seconds = r.toDouble();
        } else if (r.isFloat()) {
            seconds = r.toFloat();
        } else if (r.isFloat16()) {
            seconds = float(r.toFloat16());
        } else {
            cborError(QStringLiteral("a date (tag 1) that is not a number"));
        }
        r.next();
        if (!std::isfinite(seconds)) cborError(QStringLiteral("a date (tag 1) that is not finite"));
        return Variant::date(dt::fromUnixSeconds(seconds));
    }
    // tag 0: RFC 3339 text
    if (!r.isString()) cborError(QStringLiteral("a date (tag 0) that is not text"));
    const QString text = readCborText(r);
    QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!when.isValid()) cborError(QStringLiteral("'%1' is not an RFC 3339 date").arg(text));
    (void)depth;
    return Variant::date(dt::fromUnixSeconds(double(when.toMSecsSinceEpoch()) / 1000.0));
}

}  // namespace

namespace {

// The raw bytes of a text or byte string, chunk by chunk straight into `out`: no QString or
// QByteArray per chunk, and no allocation beyond what the input really holds.
template <typename Buffer>
void readStringBytes(QCborStreamReader& r, Buffer& out, const char* what) {
    qsizetype used = 0;
    for (;;) {
        const qsizetype chunk = std::max<qsizetype>(r.currentStringChunkSize(), 0);
        const qint64 left = cborBytesLeft(r);
        if (left >= 0 && chunk > left)
            cborError(QStringLiteral("%1 of %2 bytes with %3 left").arg(QLatin1String(what)).arg(chunk).arg(left));
        out.resize(used + chunk);
        const auto result = r.readStringChunk(out.data() + used, chunk);
        if (result.status == QCborStreamReader::Error) checkReader(r), cborError(QStringLiteral("truncated %1").arg(QLatin1String(what)));
        if (result.status == QCborStreamReader::EndOfString) break;
        used += result.data;
    }
    out.resize(used);
}

// UTF-8 to UTF-16, refusing malformed input as the reader's own text decoding does. The
// converter marks malformed bytes with U+FFFD, so only a text that shows one is checked strictly.
QString fromUtf8Checked(const char* p, qsizetype n) {
    QString out = QString::fromUtf8(p, n);
    if (out.contains(QChar::ReplacementCharacter)) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        (void)decoder.decode(QByteArrayView(p, n));
        if (decoder.hasError()) cborError(QStringLiteral("a text that is not UTF-8"));
    }
    return out;
}

// The text as UTF-8 straight into the stream, without the temporary byte array of
// QCborStreamWriter::append(QStringView). Text of the Basic Multilingual Plane has one UTF-8 form,
// so the bytes are the same; a text with surrogates goes the writer's own way.
void appendText(QCborStreamWriter& w, QStringView s) {
    QVarLengthArray<char, 256> utf8(s.size() * 3);
    char* out = utf8.data();
    for (const QChar ch : s) {
        const char16_t u = ch.unicode();
        if (u < 0x80) {
            *out++ = char(u);
        } else if (u < 0x800) {
            *out++ = char(0xC0 | (u >> 6));
            *out++ = char(0x80 | (u & 0x3F));
        } else if (QChar::isSurrogate(u)) {
            w.append(s);
            return;
        } else {
            *out++ = char(0xE0 | (u >> 12));
            *out++ = char(0x80 | ((u >> 6) & 0x3F));
            *out++ = char(0x80 | (u & 0x3F));
        }
    }
    w.appendTextString(utf8.constData(), out - utf8.constData());
}

}  // namespace

QString readCborText(QCborStreamReader& r) {
    if (!r.isString()) cborError(QStringLiteral("text expected"));
    checkLength(r, "a text");
    QVarLengthArray<char, 256> utf8;
    readStringBytes(r, utf8, "text");
    return fromUtf8Checked(utf8.constData(), utf8.size());
}

QByteArray readCborBytes(QCborStreamReader& r) {
    if (!r.isByteArray()) cborError(QStringLiteral("bytes expected"));
    checkLength(r, "a byte string");
    QByteArray out;
    readStringBytes(r, out, "bytes");
    return out;
}

void writeVariant(QCborStreamWriter& w, const Variant& v) {
    switch (v.type()) {
    case VarType::Unassigned: w.append(QCborSimpleType::Undefined); break;
    case VarType::Null: w.append(nullptr); break;
    case VarType::Boolean: w.append(v.toBool()); break;
    case VarType::SmallInt:
    case VarType::Integer:
    case VarType::Int64: w.append(qint64(v.toInt64())); break;
    case VarType::Double: w.append(v.toDouble()); break;
    case VarType::Currency: w.append(double(v.currencyScaled()) / 10000.0); break;
    case VarType::Date:
        w.append(QCborKnownTags::UnixTime_t);
        w.append(dt::toUnixSeconds(v.toDateTime()));
        break;
    case VarType::String: appendText(w, v.toString()); break;
    case VarType::ByteArray: w.append(v.toByteArray()); break;
    case VarType::Array: {
        const VariantArray& items = v.toArray();
        w.startArray(quint64(items.size()));
        for (const auto& item : items) writeVariant(w, item);
        w.endArray();
        break;
    }
    }
}

Variant readVariant(QCborStreamReader& r, int depth) {
    checkReader(r);
    if (depth > kCborMaxDepth) cborError(QStringLiteral("nesting deeper than %1").arg(kCborMaxDepth));
    switch (r.type()) {
    case QCborStreamReader::UnsignedInteger: {
        const quint64 u = r.toUnsignedInteger();
        r.next();
        if (u > quint64(std::numeric_limits<qint64>::max())) cborError(QStringLiteral("integer out of range"));
        if (u <= quint64(std::numeric_limits<qint32>::max())) return Variant(int(u));
        return Variant(qint64(u));
    }
    case QCborStreamReader::NegativeInteger: {
        const quint64 n = quint64(r.toNegativeInteger());  // Qt gives the absolute value
        r.next();
        if (n == 0 || n - 1 > quint64(std::numeric_limits<qint64>::max())) cborError(QStringLiteral("integer out of range"));
        const qint64 value = -qint64(n - 1) - 1;
        if (value >= std::numeric_limits<qint32>::min()) return Variant(int(value));
        return Variant(value);
    }
    case QCborStreamReader::Float16: {
        const double d = float(r.toFloat16());
        r.next();
        return Variant(d);
    }
    case QCborStreamReader::Float: {
        const double d = r.toFloat();
        r.next();
        return Variant(d);
    }
    case QCborStreamReader::Double: {
        const double d = r.toDouble();
        r.next();
        return Variant(d);
    }
    case QCborStreamReader::String: return Variant(readCborText(r));
    case QCborStreamReader::ByteArray: return Variant(readCborBytes(r));
    case QCborStreamReader::Array: {
        checkLength(r, "an array");
        VariantArray items;
        if (!r.enterContainer()) checkReader(r), cborError(QStringLiteral("truncated array"));
        while (r.hasNext()) items.push_back(readVariant(r, depth + 1));
        checkReader(r);
        if (!r.leaveContainer()) checkReader(r), cborError(QStringLiteral("truncated array"));
        return Variant(std::move(items));
    }
    case QCborStreamReader::Map: cborError(QStringLiteral("a map where a value was expected"));
    case QCborStreamReader::Tag: {
        const QCborTag tag = r.toTag();
        r.next();
        checkReader(r);
        if (tag == QCborTag(QCborKnownTags::UnixTime_t) || tag == QCborTag(QCborKnownTags::DateTimeString))
            return readDate(r, tag, depth);
        return readVariant(r, depth + 1);  // other tags add nothing a Variant can keep
    }
    case QCborStreamReader::SimpleType: {
        const QCborSimpleType s = r.toSimpleType();
        r.next();
        switch (s) {
        case QCborSimpleType::False: return Variant(false);
        case QCborSimpleType::True: return Variant(true);
        case QCborSimpleType::Null: return Variant::null();
        case QCborSimpleType::Undefined: return Variant();
        default: cborError(QStringLiteral("simple value %1").arg(int(s)));
        }
    }
    case QCborStreamReader::Invalid:
    default:
        checkReader(r);
        cborError(QStringLiteral("truncated input"));
    }
}

QByteArray encodeVariant(const Variant& v) {
    QByteArray out;
    QCborStreamWriter w(&out);
    writeVariant(w, v);
    return out;
}

Variant decodeVariant(const QByteArray& bytes) {
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QCborStreamReader r(&buffer);
    Variant v = readVariant(r);
    checkReader(r);
    if (r.currentOffset() != bytes.size()) cborError(QStringLiteral("bytes after the value"));
    return v;
}

}  // namespace veltra::data

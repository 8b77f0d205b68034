/*
 * Converts Variant values to CBOR bytes and back. Decoding starts with readHead, which consumes an
 * item's header and leaves the reader on its body; readVariant then picks how to read the body
 * from the major type and calls itself for array items and for tags it drops. Encoding runs the
 * other way: writeVariant picks the append call, and lengths, counts, tags and integers go out
 * through head. The reader's position is the state the reading functions share, so a header must
 * be read exactly once before its body. Errors leave through cborError as exceptions, after which
 * the reader may stand in the middle of an item.
 */
#include "platform/data/variant_cbor.h"

#include "platform/datetime.h"
#include "platform/error.h"

#include <QtCore/qcborcommon.h>
#include <QDateTime>
#include <cmath>
#include <cstring>
#include <limits>

namespace veltra::data {

// Callers rely on this not returning: the map case of readVariant, for one, has no return or break
// after it.
void cborError(const QString& what) {
    throw Error(QStringLiteral("Invalid CBOR data: %1").arg(what));
}

namespace {

// Both limits are unsigned because they are compared with a header's unsigned argument; a signed
// limit would mix signs in the comparison.
constexpr quint64 kInt32Max = quint64(std::numeric_limits<qint32>::max());
constexpr quint64 kInt64Max = quint64(std::numeric_limits<qint64>::max());

// The cast to quint8 matters where char is signed: a byte such as 0xFF would otherwise widen to
// all ones and overwrite the bytes already shifted in. The result holds at most eight bytes, so n
// must not exceed 8.
quint64 bigEndian(const char* p, int n) {
    quint64 v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | quint8(p[i]);
    return v;
}

// IEEE 754 half precision, as RFC 8949 decodes it.
double fromHalf(quint16 h) {
    // Exponent 0 holds zero and the subnormals, without the implicit leading bit; other finite
    // values add it as 1024. For 0xC000 the exponent is 16 and the mantissa 0, so 1024 * 2^(16-25)
    // = 2, and the sign bit makes it -2.
    const int exponent = (h >> 10) & 0x1F;
    const int mantissa = h & 0x3FF;
    double v;
    if (exponent == 0)
        v = std::ldexp(double(mantissa), -24);
    else if (exponent != 31)
        v = std::ldexp(double(mantissa + 1024), exponent - 25);
    else
        v = mantissa == 0 ? std::numeric_limits<double>::infinity()
                          : std::numeric_limits<double>::quiet_NaN();
    return (h & 0x8000) ? -v : v;
}

// Expects a header that isFloat accepts: info 25, 26 and 27 mean 16, 32 and 64 bits, and anything
// but the first two is taken as 64. The argument already holds the bits in host order, so memcpy
// reinterprets them without a numeric conversion.
double floatValue(const CborReader::Head& h) {
    if (h.info == 25) return fromHalf(quint16(h.value));
    if (h.info == 26) {
        const quint32 bits = quint32(h.value);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    double d;
    std::memcpy(&d, &h.value, sizeof d);
    return d;
}

bool isFloat(const CborReader::Head& h) {
    return h.major == CborReader::Simple && h.info >= 25 && h.info <= 27;
}

// A declared count of items: each takes at least a byte of what is left.
void checkCount(const CborReader& r, const CborReader::Head& h, const char* what) {
    if (!h.indefinite && h.value > quint64(r.bytesLeft()))
        cborError(QStringLiteral("%1 of %2 bytes with %3 left")
                      .arg(QLatin1String(what))
                      .arg(h.value)
                      .arg(r.bytesLeft()));
}

// UTF-8 to UTF-16, refusing malformed input. The converter marks malformed bytes with U+FFFD,
// so only a text that shows one is checked: well-formed UTF-8 comes back byte for byte.
QString fromUtf8Checked(QByteArrayView bytes) {
    // A genuine U+FFFD in the input also triggers the comparison, which is why finding the
    // character is not yet an error.
    QString out = QString::fromUtf8(bytes);
    if (out.contains(QChar::ReplacementCharacter) && QByteArrayView(out.toUtf8()) != bytes)
        cborError(QStringLiteral("a text that is not UTF-8"));
    return out;
}

// The scratch buffer may back the view that readStringBody returns, so the text has to be
// converted before this function ends.
QString textBody(CborReader& r, const CborReader::Head& h) {
    QByteArray scratch;
    return fromUtf8Checked(r.readStringBody(h, scratch, "text"));
}

// Called with the tag's header consumed and its content next. Tag 1 takes an integer or a float;
// the remaining path expects text, so callers pass only tag 0 or 1.
Variant readDate(CborReader& r, quint64 tag) {
    if (tag == quint64(QCborKnownTags::UnixTime_t)) {
        const CborReader::Head h = r.readHead();
        double seconds = 0;
        if (h.major == CborReader::Unsigned) {
            seconds = double(qint64(h.value));
        } else if (h.major == CborReader::Negative) {
            seconds = double(-1 - qint64(h.value));
        } else if (isFloat(h)) {
            seconds = floatValue(h);
        } else {
            cborError(QStringLiteral("a date (tag 1) that is not a number"));
        }
        // NaN and the infinities name no moment, and the rounding in fromUnixSeconds has no
        // meaningful result for them.
        if (!std::isfinite(seconds)) cborError(QStringLiteral("a date (tag 1) that is not finite"));
        return Variant::date(dt::fromUnixSeconds(seconds));
    }
    // tag 0: RFC 3339 text
    if (!r.isText()) cborError(QStringLiteral("a date (tag 0) that is not text"));
    const QString text = readCborText(r);
    QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!when.isValid()) cborError(QStringLiteral("'%1' is not an RFC 3339 date").arg(text));
    // The milliseconds since the epoch already include the text's offset:
    // 2024-01-01T02:00:00+02:00 becomes 1704067200 seconds, stored as 45292.0, which is midnight
    // UTC.
    return Variant::date(dt::fromUnixSeconds(double(when.toMSecsSinceEpoch()) / 1000.0));
}

}  // namespace

// Reads the header on a copy, so this reader does not move. It raises at the end of the data like
// readHead, and gives 0 for a string or container without a declared length; isLengthKnown tells
// that case from a real 0.
quint64 CborReader::peekLength() const {
    CborReader copy = *this;
    return copy.readHead().value;
}

CborReader::Head CborReader::readHead() {
    if (p_ == end_) cborError(QStringLiteral("truncated input"));
    const quint8 initial = quint8(*p_);
    // The top three bits are the major type, the low five either the argument itself (below 24) or
    // a code for where it is. The value stays 0 for an indefinite item.
    Head h{Major(initial >> 5), quint8(initial & 0x1F), 0, false};
    if (h.info < 24) {
        h.value = h.info;
        ++p_;
    } else if (h.info <= 27) {
        // Codes 24 to 27 mean 1, 2, 4 or 8 argument bytes. In 19 01 2C the code is 25, so two
        // bytes follow and the value is 300.
        const int n = 1 << (h.info - 24);
        // The initial byte is still counted in what is left, so n + 1 bytes are needed and exactly
        // n is already too few.
        if (end_ - p_ <= n) cborError(QStringLiteral("truncated input"));
        h.value = bigEndian(p_ + 1, n);
        p_ += 1 + n;
        // Simple values below 32 are not well-formed in the two-byte form; 0 to 23 have a one-byte
        // form and 24 to 31 are reserved.
        if (h.major == Simple && h.info == 24 && h.value < 32)
            cborError(QStringLiteral("simple value %1 in two bytes").arg(h.value));
    } else if (h.info == 31 && h.major >= Bytes && h.major <= Map) {
        h.indefinite = true;
        ++p_;
    } else if (h.info == 31 && h.major == Simple) {
        cborError(QStringLiteral("a break outside an indefinite item"));
    } else {
        cborError(QStringLiteral("reserved header byte 0x%1").arg(initial, 2, 16, QLatin1Char('0')));
    }
    return h;
}

// Call it right after readHead with that header. The returned view is valid only while the input,
// or for chunks the scratch buffer, stays alive and unchanged. A string of declared length leaves
// scratch untouched.
QByteArrayView CborReader::readStringBody(const Head& h, QByteArray& scratch, const char* what) {
    if (!h.indefinite) {
        if (h.value > quint64(end_ - p_))
            cborError(QStringLiteral("%1 of %2 bytes with %3 left")
                          .arg(QLatin1String(what))
                          .arg(h.value)
                          .arg(end_ - p_));
        const QByteArrayView body(p_, qsizetype(h.value));
        p_ += h.value;
        return body;
    }
    // chunks of the same kind, each of a declared length, up to the break
    scratch.clear();
    for (;;) {
        if (p_ == end_) cborError(QStringLiteral("truncated %1").arg(QLatin1String(what)));
        // The break has to be recognised before readHead, which treats 0xFF as an error.
        if (quint8(*p_) == 0xFF) {
            ++p_;
            return QByteArrayView(scratch);
        }
        const Head chunk = readHead();
        // Chunks cannot nest, and a text cannot contain byte chunks or the reverse.
        if (chunk.major != h.major || chunk.indefinite)
            cborError(QStringLiteral("a chunk of %1 of another kind").arg(QLatin1String(what)));
        if (chunk.value > quint64(end_ - p_))
            cborError(QStringLiteral("%1 of %2 bytes with %3 left")
                          .arg(QLatin1String(what))
                          .arg(chunk.value)
                          .arg(end_ - p_));
        scratch.append(p_, qsizetype(chunk.value));
        p_ += chunk.value;
    }
}

bool CborReader::readBool() {
    if (!isBool()) cborError(QStringLiteral("true or false expected"));
    // The check above guarantees one byte that is F4 or F5, so a single comparison decides and the
    // reader moves by one.
    return quint8(*p_++) == 0xF5;
}

qint64 CborReader::readInteger() {
    if (!isInteger()) cborError(QStringLiteral("an integer expected"));
    const Head h = readHead();
    // One limit serves both signs, since a negative item with argument n stands for -1 - n: the
    // largest accepted n gives exactly the lowest 64-bit integer.
    if (h.value > kInt64Max) cborError(QStringLiteral("integer out of range"));
    return h.major == Unsigned ? qint64(h.value) : -1 - qint64(h.value);
}

QString readCborText(CborReader& r) {
    // The type is checked before the header is consumed, so a mismatch raises with the reader
    // still on the item.
    if (!r.isText()) cborError(QStringLiteral("text expected"));
    return textBody(r, r.readHead());
}

QByteArray readCborBytes(CborReader& r) {
    if (!r.isMajor(CborReader::Bytes)) cborError(QStringLiteral("bytes expected"));
    QByteArray scratch;
    const CborReader::Head h = r.readHead();
    const QByteArrayView body = r.readStringBody(h, scratch, "bytes");
    // Either way the result owns its bytes: a declared-length body is copied out of the input, and
    // joined chunks are already in scratch.
    return h.indefinite ? scratch : body.toByteArray();
}

// Picks the narrowest form that holds v and writes the argument high byte first. For major type 0,
// 23 is the single byte 17, 24 becomes 18 18, and 300 becomes 19 01 2C. The buffer's nine bytes
// fit the widest case, one initial byte and eight of argument.
CborWriter& CborWriter::head(CborReader::Major m, quint64 v) {
    char buf[9];
    const char initial = char(quint8(m) << 5);
    int n;
    if (v < 24) {
        buf[0] = char(initial | char(v));
        n = 1;
    } else {
        const int width = v <= 0xFF ? 1 : v <= 0xFFFF ? 2 : v <= 0xFFFFFFFFu ? 4 : 8;
        buf[0] = char(initial | char(width == 1 ? 24 : width == 2 ? 25 : width == 4 ? 26 : 27));
        for (int i = 0; i < width; ++i) buf[1 + i] = char(v >> (8 * (width - 1 - i)));
        n = 1 + width;
    }
    out_.append(buf, n);
    return *this;
}

CborWriter& CborWriter::appendDouble(double d) {
    quint64 bits;
    // Taking the bits as an integer and shifting them out gives big-endian bytes on any host; 1.0
    // is written as FB 3F F0 and six zero bytes.
    std::memcpy(&bits, &d, sizeof bits);
    char buf[9];
    buf[0] = char(0xFB);
    for (int i = 0; i < 8; ++i) buf[1 + i] = char(bits >> (8 * (7 - i)));
    out_.append(buf, 9);
    return *this;
}

// UTF-8 straight into the output, its length counted first so that the head comes before it.
// Text of the Basic Multilingual Plane has one UTF-8 form; a text with surrogates goes Qt's way.
CborWriter& CborWriter::appendText(QStringView s) {
    qsizetype length = 0;
    for (const QChar ch : s) {
        const char16_t u = ch.unicode();
        // Nothing has been written yet, so leaving the counting pass here cannot leave half a text
        // in the output.
        if (QChar::isSurrogate(u)) {
            const QByteArray utf8 = s.toUtf8();
            head(CborReader::Text, quint64(utf8.size()));
            out_.append(utf8);
            return *this;
        }
        // This count and the branches of the writing loop must agree, or the declared length would
        // not match the bytes. U+00E9 counts 2 and is written C3 A9; U+20AC counts 3 and is
        // written E2 82 AC.
        length += u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
    }
    head(CborReader::Text, quint64(length));
    const qsizetype at = out_.size();
    out_.resize(at + length);
    // Taken after the resize, which may move the buffer.
    char* out = out_.data() + at;
    for (const QChar ch : s) {
        const char16_t u = ch.unicode();
        if (u < 0x80) {
            *out++ = char(u);
        } else if (u < 0x800) {
            *out++ = char(0xC0 | (u >> 6));
            *out++ = char(0x80 | (u & 0x3F));
        } else {
            *out++ = char(0xE0 | (u >> 12));
            *out++ = char(0x80 | ((u >> 6) & 0x3F));
            *out++ = char(0x80 | (u & 0x3F));
        }
    }
    return *this;
}

// Copies the characters unconverted and uses their number as the byte length, so a character above
// 0x7F would produce text that is not UTF-8.
CborWriter& CborWriter::appendKey(QLatin1StringView ascii) {
    head(CborReader::Text, quint64(ascii.size()));
    out_.append(ascii.data(), ascii.size());
    return *this;
}

CborWriter& CborWriter::appendBytes(QByteArrayView b) {
    head(CborReader::Bytes, quint64(b.size()));
    out_.append(b.data(), b.size());
    return *this;
}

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
            // The three integer types share one form, so their width is lost: a small Int64 reads
            // back as Integer.
            w.appendInteger(qint64(v.toInt64()));
            break;
        case VarType::Double:
            w.appendDouble(v.toDouble());
            break;
        case VarType::Currency:
            // Currency is held as an integer count of ten-thousandths, so 125000 is written as
            // 12.5. It reads back as Double, because nothing in the bytes marks it as currency.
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
    // The outermost value has depth 0, so a value inside 64 arrays or skipped tags is still read
    // and one more level raises.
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
            // An argument of 2147483647 means -2147483648, which still fits an Integer; the next
            // lower number becomes an Int64.
            if (value >= std::numeric_limits<qint32>::min()) return Variant(int(value));
            return Variant(value);
        }
        case CborReader::Text:
            return Variant(textBody(r, h));
        case CborReader::Bytes: {
            QByteArray scratch;
            const QByteArrayView body = r.readStringBody(h, scratch, "bytes");
            return Variant(h.indefinite ? scratch : body.toByteArray());
        }
        case CborReader::Array: {
            // Must come before the reserve, which would otherwise allocate whatever count the
            // input declares.
            checkCount(r, h, "an array");
            VariantArray items;
            if (!h.indefinite) items.reserve(qsizetype(h.value));
            CborReader::Container c = CborReader::open(h);
            while (r.next(c)) items.push_back(readVariant(r, depth + 1));
            // An array without a declared count ends this way when the data runs out before its
            // break. With a declared count, a missing item already raises in readHead.
            if (!c.closed) cborError(QStringLiteral("truncated array"));
            return Variant(std::move(items));
        }
        case CborReader::Map:
            cborError(QStringLiteral("a map where a value was expected"));
        case CborReader::Tag:
            if (h.value == quint64(QCborKnownTags::UnixTime_t) ||
                h.value == quint64(QCborKnownTags::DateTimeString))
                return readDate(r, h.value);
            // Tags count towards the depth as well, so a long run of them cannot recurse without
            // limit.
            return readVariant(r, depth + 1);  // other tags add nothing a Variant can keep
        case CborReader::Simple:
            // Floats must be handled before the switch, because their argument holds raw bits: the
            // half float 0x0014 would otherwise match 20 and read as false.
            if (isFloat(h)) return Variant(floatValue(h));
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

// Items other than arrays, maps and tags are decoded and thrown away, so malformed text or an
// unsupported simple value raises here too.
void skipCborValue(CborReader& r, int depth) {
    if (depth > kCborMaxDepth) cborError(QStringLiteral("nesting deeper than %1").arg(kCborMaxDepth));
    if (r.isMap() || r.isArray()) {
        const bool map = r.isMap();
        const CborReader::Head h = r.readHead();
        checkCount(r, h, map ? "a map" : "an array");
        CborReader::Container c = CborReader::open(h);
        // For a map, next counts pairs, so each round consumes a key and its value. A break in the
        // place of a value raises when that value is read.
        while (r.next(c)) {
            skipCborValue(r, depth + 1);
            if (map) skipCborValue(r, depth + 1);
        }
        if (!c.closed) cborError(map ? QStringLiteral("truncated map") : QStringLiteral("truncated array"));
        return;
    }
    // Tags are stepped over here because readVariant would refuse a map behind one.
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
    // A second item or stray bytes make the whole input invalid. Empty input has already raised in
    // readVariant.
    if (!r.atEnd()) cborError(QStringLiteral("bytes after the value"));
    return v;
}

}  // namespace veltra::data

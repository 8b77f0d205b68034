#include "platform/cbor/cbor_reader.h"

#include "platform/error.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace veltra::cbor {

void cborError(const QString& what) {
    throw Error(QStringLiteral("Invalid CBOR data: %1").arg(what));
}

namespace {

constexpr quint64 kInt64Max = quint64(std::numeric_limits<qint64>::max());

quint64 bigEndian(const char* p, int n) {
    quint64 v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | quint8(p[i]);
    return v;
}

// IEEE 754 half precision, as RFC 8949 decodes it.
double fromHalf(quint16 h) {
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

// UTF-8 to UTF-16, refusing malformed input. The converter marks malformed bytes with U+FFFD,
// so only a text that shows one is checked: well-formed UTF-8 comes back byte for byte.
QString fromUtf8Checked(QByteArrayView bytes) {
    QString out = QString::fromUtf8(bytes);
    if (out.contains(QChar::ReplacementCharacter) && QByteArrayView(out.toUtf8()) != bytes)
        cborError(QStringLiteral("a text that is not UTF-8"));
    return out;
}

}  // namespace

double CborReader::floatValue(const Head& h) {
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

void CborReader::checkCount(const Head& h, const char* what) const {
    if (!h.indefinite && h.value > quint64(bytesLeft()))
        cborError(QStringLiteral("%1 of %2 bytes with %3 left")
                      .arg(QLatin1String(what))
                      .arg(h.value)
                      .arg(bytesLeft()));
}

quint64 CborReader::peekLength() const {
    CborReader copy = *this;
    return copy.readHead().value;
}

CborReader::Head CborReader::readHead() {
    if (p_ == end_) cborError(QStringLiteral("truncated input"));
    const quint8 initial = quint8(*p_);
    Head h{Major(initial >> 5), quint8(initial & 0x1F), 0, false};
    if (h.info < 24) {
        h.value = h.info;
        ++p_;
    } else if (h.info <= 27) {
        const int n = 1 << (h.info - 24);
        if (end_ - p_ <= n) cborError(QStringLiteral("truncated input"));
        h.value = bigEndian(p_ + 1, n);
        p_ += 1 + n;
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
        if (quint8(*p_) == 0xFF) {
            ++p_;
            return QByteArrayView(scratch);
        }
        const Head chunk = readHead();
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
    return quint8(*p_++) == 0xF5;
}

qint64 CborReader::readInteger() {
    if (!isInteger()) cborError(QStringLiteral("an integer expected"));
    const Head h = readHead();
    if (h.value > kInt64Max) cborError(QStringLiteral("integer out of range"));
    return h.major == Unsigned ? qint64(h.value) : -1 - qint64(h.value);
}

QString CborReader::readTextBody(const Head& h) {
    QByteArray scratch;
    return fromUtf8Checked(readStringBody(h, scratch, "text"));
}

QString readCborText(CborReader& r) {
    if (!r.isText()) cborError(QStringLiteral("text expected"));
    return r.readTextBody(r.readHead());
}

QByteArray readCborBytes(CborReader& r) {
    if (!r.isMajor(CborReader::Bytes)) cborError(QStringLiteral("bytes expected"));
    QByteArray scratch;
    const CborReader::Head h = r.readHead();
    const QByteArrayView body = r.readStringBody(h, scratch, "bytes");
    return h.indefinite ? scratch : body.toByteArray();
}

}  // namespace veltra::cbor

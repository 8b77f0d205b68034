#include "platform/cbor/cbor_writer.h"

#include <cstring>

namespace veltra::cbor {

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
        if (QChar::isSurrogate(u)) {
            const QByteArray utf8 = s.toUtf8();
            head(CborReader::Text, quint64(utf8.size()));
            out_.append(utf8);
            return *this;
        }
        length += u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
    }
    head(CborReader::Text, quint64(length));
    const qsizetype at = out_.size();
    out_.resize(at + length);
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

}  // namespace veltra::cbor

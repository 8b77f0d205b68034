// A CBOR writer that appends to a byte array it does not own, in the shortest heads, as
// QCborStreamWriter writes them (the wire's bytes are pinned); floats always in 64 bits; arrays
// and maps of a declared length. A writer belongs to one thread, like its bytes.
#pragma once

#include "platform/cbor/cbor_reader.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1StringView>
#include <QStringView>

namespace veltra::cbor {

class CborWriter {
  public:
    explicit CborWriter(QByteArray& out) : out_(out) {}

    CborWriter& startArray(quint64 n) { return head(CborReader::Array, n); }
    CborWriter& startMap(quint64 n) { return head(CborReader::Map, n); }
    CborWriter& appendInteger(qint64 v) {
        return v >= 0 ? head(CborReader::Unsigned, quint64(v)) : head(CborReader::Negative, quint64(-1 - v));
    }
    CborWriter& appendDouble(double d);
    CborWriter& appendBool(bool b) { return appendByte(b ? 0xF5 : 0xF4); }
    CborWriter& appendNull() { return appendByte(0xF6); }
    CborWriter& appendUndefined() { return appendByte(0xF7); }
    CborWriter& appendTag(quint64 tag) { return head(CborReader::Tag, tag); }
    CborWriter& appendText(QStringView s);
    CborWriter& appendKey(QLatin1StringView ascii);  // a map key of plain ASCII
    CborWriter& appendBytes(QByteArrayView b);

  private:
    CborWriter& head(CborReader::Major m, quint64 v);
    CborWriter& appendByte(quint8 b) {
        out_.append(char(b));
        return *this;
    }

    QByteArray& out_;
};

}  // namespace veltra::cbor

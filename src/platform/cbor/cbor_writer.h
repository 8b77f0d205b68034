// The wire's CBOR writer: Qt's QCborStreamWriter appending to a byte array it does not own, with
// the wire's habits on top: floats always in 64 bits, arrays and maps of a declared length that
// close themselves when their last item is written (callers never end a container). A writer
// belongs to one thread, like its bytes.
#pragma once

#include "platform/cbor/cbor_reader.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCborStreamWriter>
#include <QLatin1StringView>
#include <QStringView>
#include <vector>

namespace veltra::cbor {

class CborWriter {
  public:
    explicit CborWriter(QByteArray& out) : w_(&out) {}

    CborWriter& startArray(quint64 n);
    CborWriter& startMap(quint64 n);  // n pairs: a key then its value, each an item
    CborWriter& appendInteger(qint64 v) {
        w_.append(v);
        return item();
    }
    CborWriter& appendDouble(double d) {
        w_.append(d);
        return item();
    }
    CborWriter& appendBool(bool b) {
        w_.append(b);
        return item();
    }
    CborWriter& appendNull() {
        w_.appendNull();
        return item();
    }
    CborWriter& appendUndefined() {
        w_.appendUndefined();
        return item();
    }
    // a tag qualifies the item that follows it: it is no item of its own
    CborWriter& appendTag(quint64 tag) {
        w_.append(QCborTag(tag));
        return *this;
    }
    CborWriter& appendText(QStringView s) {
        w_.append(s);
        return item();
    }
    CborWriter& appendKey(QLatin1StringView ascii) {  // a map key of plain ASCII
        w_.append(ascii);
        return item();
    }
    CborWriter& appendBytes(QByteArrayView b) {
        w_.appendByteString(b.data(), b.size());
        return item();
    }

  private:
    // One item written: the open containers it completes are closed, innermost first.
    CborWriter& item();

    struct Open {
        quint64 remaining;
        bool map;
    };
    QCborStreamWriter w_;
    std::vector<Open> open_;
};

}  // namespace veltra::cbor

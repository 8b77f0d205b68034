// CBOR encoding of Variant, the one codec of the wire and the CBOR data packet:
// Unassigned undefined, Null null, Boolean true/false, integers as integers (read back as Integer
// when they fit 32 bits, else Int64), Double and Currency as 64-bit floats, Date as tag 1 around
// a 64-bit float of Unix seconds (read as UTC; tag 0 RFC 3339 text is read too), String as text,
// ByteArray as bytes, Array as array. Writing goes through CborWriter, straight into the output
// bytes; reading through CborReader, straight over the bytes in memory; reading checks nesting depth and
// declared lengths against the bytes left, so hostile input cannot recurse or allocate without bound. Pure
// functions; thread-safe. A CborReader or CborWriter belongs to one thread, like its bytes.
#pragma once

#include "platform/variant.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

namespace veltra::data {

constexpr int kCborMaxDepth = 64;

[[noreturn]] void cborError(const QString& what);

// The items of one CBOR message, read in order from bytes it does not own (they must outlive it).
// Malformed or truncated input raises veltra::Error ("Invalid CBOR data: ...").
class CborReader {
  public:
    enum Major : quint8 {
        Unsigned = 0,
        Negative = 1,
        Bytes = 2,
        Text = 3,
        Array = 4,
        Map = 5,
        Tag = 6,
        Simple = 7
    };

    // An item's first bytes: its major type and argument (a length, a count, a number, a tag, a
    // simple value or a float's bits); 'indefinite' for strings and containers closed by a break.
    struct Head {
        Major major;
        quint8 info;
        quint64 value;
        bool indefinite;
    };

    // An open array or map: the items (pairs for a map) still to come.
    struct Container {
        quint64 left = 0;
        bool indefinite = false;
        bool closed = false;  // its end was reached: the count ran out or the break was read
    };

    explicit CborReader(QByteArrayView bytes)
        : begin_(bytes.data()), p_(bytes.data()), end_(bytes.data() + bytes.size()) {}

    qint64 offset() const { return p_ - begin_; }
    qint64 bytesLeft() const { return end_ - p_; }
    bool atEnd() const { return p_ == end_; }

    // What the next item is, without reading it (false at the end of the data).
    bool isMajor(Major m) const { return p_ != end_ && (quint8(*p_) >> 5) == m; }
    bool isText() const { return isMajor(Text); }
    bool isArray() const { return isMajor(Array); }
    bool isMap() const { return isMajor(Map); }
    bool isInteger() const { return isMajor(Unsigned) || isMajor(Negative); }
    bool isBool() const { return p_ != end_ && (quint8(*p_) == 0xF4 || quint8(*p_) == 0xF5); }
    // The declared length of the array, map or string that is next, when it has one.
    bool isLengthKnown() const {
        return p_ != end_ && quint8(*p_) >> 5 >= Bytes && quint8(*p_) >> 5 <= Map &&
               (quint8(*p_) & 0x1F) != 31;
    }
    quint64 peekLength() const;

    Head readHead();
    // Opens the array or map whose head was read; next() is true while another item follows.
    static Container open(const Head& h) { return Container{h.value, h.indefinite, false}; }
    bool next(Container& c) {
        if (c.indefinite) {
            if (p_ == end_) return false;
            if (quint8(*p_) != 0xFF) return true;
            ++p_;
            c.closed = true;
            return false;
        }
        if (c.left == 0) {
            c.closed = true;
            return false;
        }
        --c.left;
        return true;
    }
    // The bytes of the string whose head was read: a view of the input, or for a string sent in
    // chunks the chunks joined in 'scratch'. 'what' names it in errors ("text", "bytes").
    QByteArrayView readStringBody(const Head& h, QByteArray& scratch, const char* what);
    bool readBool();       // true/false, raises on anything else
    qint64 readInteger();  // an integer that fits 64 bits, raises on anything else

  private:
    const char* begin_;
    const char* p_;
    const char* end_;
};

// CBOR appended to a byte array it does not own, in the shortest heads, as QCborStreamWriter
// writes them (the wire's bytes are pinned); floats always in 64 bits; arrays and maps of a
// declared length.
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

void writeVariant(CborWriter& w, const Variant& v);
// Reads one value at the reader's position and advances past it; raises veltra::Error on
// malformed input. 'depth' counts the arrays and maps already open around it.
Variant readVariant(CborReader& r, int depth = 0);
// Steps over one item of any kind (maps included), with the same checks.
void skipCborValue(CborReader& r, int depth = 0);

QByteArray encodeVariant(const Variant& v);
Variant decodeVariant(const QByteArray& bytes);  // the whole input must be one value

// Helpers for codecs built on this one: a text or byte string read whole with its declared length
// checked; an error naming what was expected.
QString readCborText(CborReader& r);
QByteArray readCborBytes(CborReader& r);

}  // namespace veltra::data

// A CBOR reader straight over the bytes of one message in memory, item by item: heads, strings
// (views of the input, or chunks joined), containers of declared or indefinite length. Every
// declared length is checked against the bytes left, so hostile input cannot allocate without
// bound; malformed or truncated input raises veltra::Error ("Invalid CBOR data: ..."). The codecs
// of values and data packets are built on it. A reader belongs to one thread, like its bytes.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace veltra::cbor {

// The nesting depth readers accept: arrays and maps open around an item.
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
    // A float's head (half, single or double precision) and its value.
    static bool isFloat(const Head& h) { return h.major == Simple && h.info >= 25 && h.info <= 27; }
    static double floatValue(const Head& h);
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
    // The text of the string whose head was read, refused when it is not UTF-8.
    QString readTextBody(const Head& h);
    // A declared count of items against the bytes left: each item takes at least one.
    void checkCount(const Head& h, const char* what) const;
    bool readBool();       // true/false, raises on anything else
    qint64 readInteger();  // an integer that fits 64 bits, raises on anything else

  private:
    const char* begin_;
    const char* p_;
    const char* end_;
};

// A text or byte string read whole with its declared length checked; an error naming what was
// expected.
QString readCborText(CborReader& r);
QByteArray readCborBytes(CborReader& r);

}  // namespace veltra::cbor

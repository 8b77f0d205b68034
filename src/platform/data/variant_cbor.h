// CBOR encoding of Variant, the one codec of the wire and the CBOR data packet:
// Unassigned undefined, Null null, Boolean true/false, integers as integers (read back as Integer
// when they fit 32 bits, else Int64), Double and Currency as 64-bit floats, Date as tag 1 around
// a 64-bit float of Unix seconds (read as UTC; tag 0 RFC 3339 text is read too), String as text,
// ByteArray as bytes, Array as array. Reading checks nesting depth and declared lengths against
// the bytes left, so hostile input cannot recurse or allocate without bound.
// Pure functions; thread-safe.
#pragma once

#include "platform/variant.h"

#include <QByteArray>
#include <QCborStreamReader>
#include <QCborStreamWriter>

namespace veltra::data {

constexpr int kCborMaxDepth = 64;

void writeVariant(QCborStreamWriter& w, const Variant& v);
// Reads one value at the reader's position and advances past it; raises veltra::Error on
// malformed input. 'depth' counts the arrays and maps already open around it.
Variant readVariant(QCborStreamReader& r, int depth = 0);

QByteArray encodeVariant(const Variant& v);
Variant decodeVariant(const QByteArray& bytes);  // the whole input must be one value

// Helpers for codecs built on this one: a text or byte string read whole with its declared length
// checked; an error naming what was expected.
QString readCborText(QCborStreamReader& r);
QByteArray readCborBytes(QCborStreamReader& r);
[[noreturn]] void cborError(const QString& what);
// Bytes not read yet (for length checks); -1 when unknown.
qint64 cborBytesLeft(const QCborStreamReader& r);

}  // namespace veltra::data

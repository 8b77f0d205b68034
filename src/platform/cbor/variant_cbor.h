// CBOR encoding of Variant, the one codec of the wire and the CBOR data packet:
// Unassigned undefined, Null null, Boolean true/false, integers as integers (read back as Integer
// when they fit 32 bits, else Int64), Double and Currency as 64-bit floats, Date as tag 1 around
// a 64-bit float of Unix seconds (read as UTC; tag 0 RFC 3339 text is read too), String as text,
// ByteArray as bytes, Array as array. Written through CborWriter, read through CborReader with
// its checks and a nesting limit, so hostile input cannot recurse without bound.
// Pure functions; thread-safe.
#pragma once

#include "platform/cbor/cbor_reader.h"
#include "platform/cbor/cbor_writer.h"
#include "platform/variant.h"

#include <QByteArray>

namespace veltra::cbor {

void writeVariant(CborWriter& w, const Variant& v);
// Reads one value at the reader's position and advances past it; raises veltra::Error on
// malformed input. 'depth' counts the arrays and maps already open around it.
Variant readVariant(CborReader& r, int depth = 0);
// Steps over one item of any kind (maps included), with the same checks.
void skipCborValue(CborReader& r, int depth = 0);

QByteArray encodeVariant(const Variant& v);
Variant decodeVariant(const QByteArray& bytes);  // the whole input must be one value

}  // namespace veltra::cbor

// The CBOR data packet of the wire: a map {"fields": [{"name", "type", "size", "required",
// "readonly"}], "rows": [[...], ...]} and, for a delta or a packet with pending changes,
// "status": one text per row ("Unmodified", "Original", "Modified", "Inserted", "Deleted").
// Row values use the Variant codec and are read back into their field's type (a Date field's
// float becomes a Date, a Currency field's float a Currency). Unknown keys are skipped.
// Reading goes straight over the bytes in memory (CborReader). Pure functions; thread-safe.
#pragma once

#include "platform/cbor/variant_cbor.h"
#include "platform/data/packet.h"

#include <QByteArray>

namespace veltra::data {

void writePacket(cbor::CborWriter& w, const Packet& p);
// Raises veltra::Error ("Invalid data packet: ...") on malformed input.
Packet readPacket(cbor::CborReader& r, int depth = 0);

QByteArray encodePacket(const Packet& p);
Packet decodePacket(const QByteArray& bytes);

QString rowStatusName(RowStatus s);
bool rowStatusFromName(const QString& name, RowStatus& out);
// A value read from the wire in the form its field type keeps (raises when it cannot convert).
Variant coerceToFieldType(const Variant& v, FieldType t);

}  // namespace veltra::data

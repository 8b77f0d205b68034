// A data packet: the field list and rows that a provider sends and a client dataset holds, as a
// plain value. The XML packet of the original platform and the CBOR packet of the wire are two
// encodings of it; a delta of applied changes is a packet with a status per row.
// Values only: safe to copy to and read from any thread.
#pragma once

#include "platform/variant.h"

#include <QList>
#include <QString>

namespace veltra::data {

// The field types of the wire, by their wire names.
enum class FieldType : std::uint8_t {
    String,
    FixedChar,
    WideString,
    SmallInt,
    Integer,
    LargeInt,
    Float,
    Currency,
    Date,
    Time,
    DateTime,
    Boolean,
    Memo,
    Blob,
};

QString fieldTypeName(FieldType t);  // "String", "Integer", ...
// false when the name is not a wire type name (matched without regard to case)
bool fieldTypeFromName(const QString& name, FieldType& out);

struct PacketField {
    QString name;
    FieldType type = FieldType::String;
    int size = 0;  // characters for texts, 0 otherwise
    bool required = false;
    bool readOnly = false;
};

// How a row of a delta changed. A modification travels as two rows: the Original values, then a
// Modified row holding the new values of the changed fields and Unassigned for the others.
enum class RowStatus : std::uint8_t {
    Unmodified,
    Original,
    Modified,
    Inserted,
    Deleted,
};

struct Packet {
    QList<PacketField> fields;
    QList<VariantArray> rows;    // each row has fields.size() values
    QList<RowStatus> rowStatus;  // empty for plain data; one per row in a delta

    bool isDelta() const { return !rowStatus.isEmpty(); }
    int fieldIndex(const QString& name) const;  // without regard to case; -1 when absent
};

}  // namespace veltra::data

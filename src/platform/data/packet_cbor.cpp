/*
 * Turns a Packet into a CBOR map and back, checking structure, sizes and value types while
 * reading. writePacket sends the field list ahead of the rows, so readPacket can convert values to
 * their field's type as they arrive; when the keys come in another order, a final pass over the
 * rows does that work. enter and leave bracket the containers being read: the first checks the
 * kind and the stated length, the second that the container was closed. A fault raises an Error,
 * so the caller gets a complete packet or none.
 */
#include "platform/data/packet_cbor.h"

#include "platform/cbor/variant_cbor.h"
#include "platform/error.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace veltra::data {

using cbor::cborError;
using cbor::CborReader;
using cbor::CborWriter;
using cbor::kCborMaxDepth;
using cbor::readCborBytes;
using cbor::readCborText;
using cbor::readVariant;
using cbor::skipCborValue;
using cbor::writeVariant;

namespace {

// Limits on what the input may ask for: 1 << 24 allows a field size up to 16777216, and the 4096
// for fields also bounds the values of a row.
constexpr int kMaxFieldSize = 1 << 24;
constexpr int kMaxFields = 4096;

[[noreturn]] void packetError(const QString& what) {
    throw Error(QStringLiteral("Invalid data packet: %1").arg(what));
}

// An item takes at least one byte, so a stated count above the bytes left cannot be true: a row
// list claiming 1000000 items with 20 bytes left is refused here. readPacket relies on this when
// it reserves memory from the count. An indefinite container states no count and skips the test.
CborReader::Container enter(CborReader& r, bool map, const char* what) {
    if (map ? !r.isMap() : !r.isArray()) packetError(QStringLiteral("%1 expected").arg(QLatin1String(what)));
    const CborReader::Head h = r.readHead();
    if (!h.indefinite && h.value > quint64(r.bytesLeft()))
        packetError(QStringLiteral("%1 longer than the data").arg(QLatin1String(what)));
    return CborReader::open(h);
}

// Belongs after each loop over r.next(): a loop that ended without closing its container ran out
// of data.
void leave(const CborReader::Container& c, const char* what) {
    if (!c.closed) packetError(QStringLiteral("truncated %1").arg(QLatin1String(what)));
}

// A map key; a key that is not text is stepped over with its value by the caller.
QString readKey(CborReader& r, int depth) {
    if (r.isText()) return readCborText(r);
    // The null QString returned here matches no name the callers look for, so their last branch
    // skips the value as well and the reader stands at the next key.
    skipCborValue(r, depth);
    return QString();
}

bool readBool(CborReader& r, const QString& key) {
    if (!r.isBool()) packetError(QStringLiteral("'%1' is not true or false").arg(key));
    return r.readBool();
}

// Keys may come in any order, and a repeated key overwrites the earlier value. Only name and type
// are required; size stays 0 and both flags stay false when absent. depth is the nesting level of
// the map itself, so its contents count as depth + 1.
PacketField readField(CborReader& r, int depth) {
    PacketField f;
    bool named = false, typed = false;
    CborReader::Container map = enter(r, true, "a field map");
    while (r.next(map)) {
        const QString key = readKey(r, depth + 1);
        if (key == QLatin1String("name")) {
            if (!r.isText()) packetError(QStringLiteral("a field name that is not text"));
            f.name = readCborText(r);
            named = true;
        } else if (key == QLatin1String("type")) {
            if (!r.isText()) packetError(QStringLiteral("a field type that is not text"));
            const QString t = readCborText(r);
            if (!fieldTypeFromName(t, f.type)) packetError(QStringLiteral("unknown field type '%1'").arg(t));
            typed = true;
        } else if (key == QLatin1String("size")) {
            if (!r.isInteger()) packetError(QStringLiteral("a field size that is not an integer"));
            const qint64 size = r.readInteger();
            // The range is tested on the 64-bit value, so the cast to int below cannot cut it.
            if (size < 0 || size > kMaxFieldSize) packetError(QStringLiteral("field size %1").arg(size));
            f.size = int(size);
        } else if (key == QLatin1String("required")) {
            f.required = readBool(r, key);
        } else if (key == QLatin1String("readonly")) {
            f.readOnly = readBool(r, key);
        } else {
            skipCborValue(r, depth + 1);
        }
    }
    leave(map, "field map");
    if (!named || f.name.isEmpty()) packetError(QStringLiteral("a field without a name"));
    if (!typed) packetError(QStringLiteral("field '%1' without a type").arg(f.name));
    return f;
}

bool isInteger(const Variant& v) {
    return v.type() == VarType::SmallInt || v.type() == VarType::Integer || v.type() == VarType::Int64;
}

// A value read from the wire that is already in the form its field keeps (the common case).
bool keepsFieldType(const Variant& v, FieldType t) {
    if (v.isNull()) return true;
    switch (t) {
        case FieldType::String:
        case FieldType::FixedChar:
        case FieldType::WideString:
        case FieldType::Memo:
            return v.type() == VarType::String;
        case FieldType::Integer:
            return v.type() == VarType::Integer;  // the reader makes Integer only of 32-bit values
        case FieldType::LargeInt:
            return v.type() == VarType::Int64;
        case FieldType::Float:
            return v.type() == VarType::Double;
        case FieldType::Date:
        case FieldType::Time:
        case FieldType::DateTime:
            return v.type() == VarType::Date;
        case FieldType::Boolean:
            return v.type() == VarType::Boolean;
        case FieldType::Blob:
            return v.type() == VarType::ByteArray;
        // SmallInt and Currency fields end here, which sends their values through
        // coerceToFieldType: an Integer 7 still has to become a SmallInt 7, and a Double 1.5 a
        // Currency 1.5.
        default:
            return false;
    }
}

}  // namespace

// These texts are the wire form: writePacket sends them and rowStatusFromName compares against
// them, so changing one changes the format.
QString rowStatusName(RowStatus s) {
    switch (s) {
        case RowStatus::Unmodified:
            return QStringLiteral("Unmodified");
        case RowStatus::Original:
            return QStringLiteral("Original");
        case RowStatus::Modified:
            return QStringLiteral("Modified");
        case RowStatus::Inserted:
            return QStringLiteral("Inserted");
        case RowStatus::Deleted:
            return QStringLiteral("Deleted");
    }
    return QString();
}

// out is untouched when no name matches. readPacket passes a variable without a value, so the
// result must be tested before out is used.
bool rowStatusFromName(const QString& name, RowStatus& out) {
    for (RowStatus s : {RowStatus::Unmodified, RowStatus::Original, RowStatus::Modified, RowStatus::Inserted,
                        RowStatus::Deleted}) {
        if (name.compare(rowStatusName(s), Qt::CaseInsensitive) == 0) {
            out = s;
            return true;
        }
    }
    return false;
}

// Converts between number kinds only; texts, dates, Booleans and bytes must already have the kind
// of their field. 40000 is accepted for an Integer field but raises for a SmallInt field. A value
// already in its field's form comes back the same, so a second call does no harm.
Variant coerceToFieldType(const Variant& v, FieldType t) {
    if (v.isEmptyOrNull()) return v;
    const VarType k = v.type();
    // It throws and never returns; the Variant return type only lets it stand in the conditional
    // expressions and return statements below.
    auto wrong = [&]() -> Variant {
        throw Error(QStringLiteral("Invalid data packet: a %1 value in a %2 field")
                        .arg(v.typeName(), fieldTypeName(t)));
    };
    switch (t) {
        case FieldType::String:
        case FieldType::FixedChar:
        case FieldType::WideString:
        case FieldType::Memo:
            return k == VarType::String ? v : wrong();
        case FieldType::SmallInt: {
            if (!isInteger(v)) return wrong();
            const qint64 i = v.toInt64();
            if (i < -32768 || i > 32767) return wrong();
            return Variant::smallInt(std::int16_t(i));
        }
        case FieldType::Integer: {
            if (!isInteger(v)) return wrong();
            const qint64 i = v.toInt64();
            if (i < std::numeric_limits<qint32>::min() || i > std::numeric_limits<qint32>::max())
                return wrong();
            return Variant(int(i));
        }
        case FieldType::LargeInt:
            return isInteger(v) ? Variant(qint64(v.toInt64())) : wrong();
        case FieldType::Float:
            if (isInteger(v) || k == VarType::Double || k == VarType::Currency) return Variant(v.toDouble());
            return wrong();
        case FieldType::Currency:
            if (k == VarType::Currency) return v;
            if (isInteger(v) || k == VarType::Double) {
                const double d = v.toDouble();
                // Currency is a 64-bit count of ten-thousandths, which ends near 9.22e14; the
                // bound sits just below that so the scaling cannot overflow. NaN and the
                // infinities fail the first test.
                if (!std::isfinite(d) || std::fabs(d) > 9.2e14) return wrong();
                return Variant::currency(d);
            }
            return wrong();
        case FieldType::Date:
        case FieldType::Time:
        case FieldType::DateTime:
            return k == VarType::Date ? v : wrong();
        case FieldType::Boolean:
            return k == VarType::Boolean ? v : wrong();
        case FieldType::Blob:
            return k == VarType::ByteArray ? v : wrong();
    }
    return v;
}

void writePacket(CborWriter& w, const Packet& p) {
    // The count must equal the number of keys written below; status is the third and goes out for
    // a delta only.
    w.startMap(p.isDelta() ? 3 : 2);
    w.appendKey(QLatin1String("fields"));
    w.startArray(quint64(p.fields.size()));
    for (const auto& f : p.fields) {
        w.startMap(5);
        w.appendKey(QLatin1String("name"));
        w.appendText(f.name);
        w.appendKey(QLatin1String("type"));
        w.appendText(fieldTypeName(f.type));
        w.appendKey(QLatin1String("size"));
        w.appendInteger(f.size);
        w.appendKey(QLatin1String("required"));
        w.appendBool(f.required);
        w.appendKey(QLatin1String("readonly"));
        w.appendBool(f.readOnly);
    }
    // The rows must follow the field list, because readPacket types values on arrival only when it
    // already knows the fields.
    w.appendKey(QLatin1String("rows"));
    w.startArray(quint64(p.rows.size()));
    for (const auto& row : p.rows) {
        // The row's own length is sent without comparing it with the field list; readPacket is
        // where a mismatch raises.
        w.startArray(quint64(row.size()));
        for (const auto& v : row) writeVariant(w, v);
    }
    if (p.isDelta()) {
        w.appendKey(QLatin1String("status"));
        w.startArray(quint64(p.rowStatus.size()));
        for (RowStatus s : p.rowStatus) w.appendText(rowStatusName(s));
    }
}

// The packet map is at depth, its lists at depth + 1, rows and field maps at depth + 2 and row
// values at depth + 3. Change these offsets together when a level is added, since they carry the
// nesting count down to the value readers.
Packet readPacket(CborReader& r, int depth) {
    if (depth > kCborMaxDepth) cborError(QStringLiteral("nesting deeper than %1").arg(kCborMaxDepth));
    Packet p;
    bool haveFields = false, haveRows = false;
    // rows typed as they were read: the first faulty row, and whether any value was Unassigned
    struct Fault {
        int row;
        QString message;
    };
    bool rowsTyped = false, unassignedSeen = false;
    // Kept instead of thrown at once, so that broken structure found later, such as a truncated
    // list or a wrong status count, is reported first. The final pass gives the same order, as it
    // too runs after those checks.
    std::optional<Fault> firstFault;
    qsizetype typedFields = 0;
    CborReader::Container packetMap = enter(r, true, "a packet map");
    while (r.next(packetMap)) {
        const QString key = readKey(r, depth + 1);
        if (key == QLatin1String("fields")) {
            CborReader::Container list = enter(r, false, "the field list");
            while (r.next(list)) {
                // Tested before the push, so 4096 fields pass and the next one raises.
                if (p.fields.size() >= kMaxFields)
                    packetError(QStringLiteral("more than %1 fields").arg(kMaxFields));
                p.fields.push_back(readField(r, depth + 2));
            }
            leave(list, "field list");
            haveFields = true;
        } else if (key == QLatin1String("rows")) {
            // with the field list already read (as writers send it) values take their field's
            // type as they arrive, with no second pass over the rows
            rowsTyped = haveFields && p.rows.isEmpty();
            // Remembered because a later "fields" key can append more fields; the changed count
            // then sends the rows through the final pass. A second "rows" key has a like effect,
            // since rowsTyped is false once rows exist.
            typedFields = p.fields.size();
            CborReader::Container list = enter(r, false, "the row list");
            // enter has already limited this count to the bytes left, so the reservation stays in
            // proportion to the input.
            if (!list.indefinite) p.rows.reserve(qsizetype(list.left));
            const int n = p.fields.size();
            while (r.next(list)) {
                if (!r.isArray())
                    packetError(QStringLiteral("row %1 is not an array").arg(p.rows.size() + 1));
                CborReader::Container values = enter(r, false, "a row");
                VariantArray row;
                row.reserve(values.indefinite ? n
                                              : qsizetype(std::min<quint64>(values.left, kMaxFields + 1)));
                while (r.next(values)) {
                    // The test precedes the push, so a row can reach 4097 values, one more than
                    // the field limit, and the next value raises.
                    if (row.size() > kMaxFields)
                        packetError(QStringLiteral("row %1 is too long").arg(p.rows.size() + 1));
                    Variant v = readVariant(r, depth + 3);
                    const int c = int(row.size());
                    // c < n keeps an overlong row from indexing past the field list. After the
                    // first fault conversion stops, as the packet will be refused, but reading
                    // goes on to check the structure.
                    if (rowsTyped && !firstFault && c < n) {
                        // Whether Unassigned may stay depends on the row's status, and writers
                        // send the statuses after the rows. It is only noted here and settled once
                        // the whole map is read.
                        if (v.isUnassigned())
                            unassignedSeen = true;
                        else if (!keepsFieldType(v, p.fields[c].type)) {
                            try {
                                v = coerceToFieldType(v, p.fields[c].type);
                            } catch (const Error& e) {
                                firstFault = Fault{int(p.rows.size()), e.message()};
                            }
                        }
                    }
                    row.push_back(std::move(v));
                }
                leave(values, "row");
                // a row of the wrong length is its first fault, before any of its values
                if (rowsTyped && row.size() != n && (!firstFault || firstFault->row == p.rows.size()))
                    firstFault =
                        Fault{int(p.rows.size()),
                              QStringLiteral("Invalid data packet: row %1 has %2 values for %3 fields")
                                  .arg(p.rows.size() + 1)
                                  .arg(row.size())
                                  .arg(n)};
                p.rows.push_back(std::move(row));
            }
            leave(list, "row list");
            haveRows = true;
        } else if (key == QLatin1String("status")) {
            CborReader::Container list = enter(r, false, "the status list");
            while (r.next(list)) {
                if (!r.isText()) packetError(QStringLiteral("a row status that is not text"));
                const QString s = readCborText(r);
                RowStatus st;
                if (!rowStatusFromName(s, st)) packetError(QStringLiteral("unknown row status '%1'").arg(s));
                p.rowStatus.push_back(st);
            }
            leave(list, "status list");
        } else {
            skipCborValue(r, depth + 1);
        }
    }
    leave(packetMap, "packet map");
    if (!haveFields) packetError(QStringLiteral("no field list"));
    if (!haveRows) packetError(QStringLiteral("no row list"));
    // No statuses at all means plain data; otherwise each row needs one, so 2 statuses for 3 rows
    // raise. The loops below index rowStatus by row and depend on this.
    if (!p.rowStatus.isEmpty() && p.rowStatus.size() != p.rows.size())
        packetError(QStringLiteral("%1 row statuses for %2 rows").arg(p.rowStatus.size()).arg(p.rows.size()));
    const int n = p.fields.size();
    // The values typed on arrival count only if the field list has not grown since.
    if (rowsTyped && p.fields.size() == typedFields) {
        if (firstFault) throw Error(firstFault->message);
        if (unassignedSeen) {
            // Unassigned means "unchanged" in a Modified row and stays there; in other rows it
            // becomes Null. The flag saves this walk for packets that had none.
            for (int i = 0; i < p.rows.size(); ++i) {
                if (p.isDelta() && p.rowStatus[i] == RowStatus::Modified) continue;
                for (Variant& v : p.rows[i])
                    if (v.isUnassigned()) v = Variant::null();
            }
        }
        return p;
    }
    // Final pass for rows that were not typed on arrival, for example because "rows" came before
    // "fields". The length test comes first so that p.fields[c] and row[c] are both in range.
    for (int i = 0; i < p.rows.size(); ++i) {
        VariantArray& row = p.rows[i];
        if (row.size() != n)
            packetError(
                QStringLiteral("row %1 has %2 values for %3 fields").arg(i + 1).arg(row.size()).arg(n));
        for (int c = 0; c < n; ++c) {
            // Unassigned marks an unchanged value of a delta's modified row only
            if (row[c].isUnassigned() && !(p.isDelta() && p.rowStatus[i] == RowStatus::Modified))
                row[c] = Variant::null();
            else
                row[c] = coerceToFieldType(row[c], p.fields[c].type);
        }
    }
    return p;
}

QByteArray encodePacket(const Packet& p) {
    QByteArray out;
    CborWriter w(out);
    writePacket(w, p);
    return out;
}

// readPacket stops behind the packet so that it can be used within a larger message; here the
// bytes must hold one packet and nothing else.
Packet decodePacket(const QByteArray& bytes) {
    CborReader r(bytes);
    Packet p = readPacket(r);
    if (!r.atEnd()) packetError(QStringLiteral("bytes after the packet"));
    return p;
}

}  // namespace veltra::data

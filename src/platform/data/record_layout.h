// RecordLayout: how a client dataset stores one record in a single buffer. A record is a null
// bitmap, one 8-byte slot per column (integers, scaled currency, doubles for numbers and dates,
// booleans, or the offset and length of a text or byte value) and the texts (UTF-16) and bytes
// after the slots. Sorting, filtering and searching read the buffer in place.
// Immutable after construction; safe to share between threads.
#pragma once

#include "platform/data/packet.h"

#include <QByteArray>
#include <QList>
#include <QStringView>
#include <vector>

namespace veltra::data {

class RecordLayout {
  public:
    enum class Cell : std::uint8_t { Text, Bytes, Int, Currency, Real, Bool };

    explicit RecordLayout(const QList<PacketField>& fields);

    int count() const { return int(cells_.size()); }
    Cell cell(int c) const { return cells_[c]; }
    FieldType type(int c) const { return types_[c]; }

    // Converts each value to its column's type; raises veltra::Error when one cannot convert.
    QByteArray encode(const VariantArray& values) const;
    VariantArray decode(const QByteArray& row) const;
    Variant value(const QByteArray& row, int c) const;
    bool isNull(const QByteArray& row, int c) const {
        return (uchar(row.constData()[c >> 3]) >> (c & 7)) & 1;
    }
    QStringView text(const QByteArray& row, int c) const;
    QByteArray bytes(const QByteArray& row, int c) const;
    std::int64_t integer(const QByteArray& row, int c) const;  // Int, Currency (scaled), Bool
    double real(const QByteArray& row, int c) const;           // any numeric or date column
    // Null first; texts by code point, numbers and dates by value.
    int compare(const QByteArray& a, const QByteArray& b, int c) const;
    // A value converted to the column's type, as encode would store it (Null stays Null).
    Variant coerce(const Variant& v, int c) const;

  private:
    const char* slot(const QByteArray& row, int c) const { return row.constData() + fixed_ + 8 * c; }
    std::vector<Cell> cells_;
    std::vector<FieldType> types_;
    int fixed_ = 0;  // where the slots start
};

}  // namespace veltra::data

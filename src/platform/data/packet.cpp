/*
 * Translates wire type names to FieldType and back through one table, and finds a packet's field
 * by a linear search that ignores case.
 */
#include "platform/data/packet.h"

#include <array>

namespace veltra::data {

namespace {
// The entries follow the order of FieldType, since both lookups use the enum value as the index.
constexpr std::array<const char*, 14> kTypeNames = {
    "String",   "FixedChar", "WideString", "SmallInt", "Integer", "LargeInt", "Float",
    "Currency", "Date",      "Time",       "DateTime", "Boolean", "Memo",     "Blob",
};
}

QString fieldTypeName(FieldType t) {
    const auto i = std::size_t(t);
    return i < kTypeNames.size() ? QString::fromLatin1(kTypeNames[i]) : QString();
}

bool fieldTypeFromName(const QString& name, FieldType& out) {
    for (std::size_t i = 0; i < kTypeNames.size(); ++i) {
        if (name.compare(QLatin1String(kTypeNames[i]), Qt::CaseInsensitive) == 0) {
            out = FieldType(i);
            return true;
        }
    }
    return false;
}

// When two names differ only in case, the first one wins.
int Packet::fieldIndex(const QString& name) const {
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

}  // namespace veltra::data

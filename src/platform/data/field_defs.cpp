/*
 * Converts between the field definitions a dataset keeps and the field list of a packet, and finds
 * definitions by name. Only name, type, size and the two flags travel in a packet, so a definition
 * rebuilt from one has the defaults for its kind, label, formats and lookup settings.
 */
#include "platform/data/field_defs.h"

namespace veltra::data {

PacketField FieldDef::toPacketField() const {
    PacketField f;
    f.name = Name;
    f.type = DataType;
    f.size = Size;
    f.required = Required;
    f.readOnly = ReadOnly;
    return f;
}

FieldDef FieldDef::fromPacketField(const PacketField& f) {
    FieldDef d;
    d.Name = f.name;
    d.DataType = f.type;
    d.Size = f.size;
    d.Required = f.required;
    d.ReadOnly = f.readOnly;
    return d;
}

FieldDefs& FieldDefs::Add(const QString& name, FieldType type, int size, bool required) {
    FieldDef d;
    d.Name = name;
    d.DataType = type;
    d.Size = size;
    d.Required = required;
    return Add(d);
}

// Duplicate names are accepted here; IndexOf then returns the first of them.
FieldDefs& FieldDefs::Add(const FieldDef& def) {
    items_.push_back(def);
    return *this;
}

FieldDefs& FieldDefs::Clear() {
    items_.clear();
    return *this;
}

int FieldDefs::IndexOf(const QString& name) const {
    for (int i = 0; i < items_.size(); ++i)
        if (items_[i].Name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// The pointer leads into items_, so a later Add or Clear can leave it dangling.
FieldDef* FieldDefs::Find(const QString& name) {
    const int i = IndexOf(name);
    return i < 0 ? nullptr : &items_[i];
}

const FieldDef* FieldDefs::Find(const QString& name) const {
    const int i = IndexOf(name);
    return i < 0 ? nullptr : &items_[i];
}

// Calculated and lookup definitions are skipped, so positions can shift: with data A, calculated B
// and data C, C is definition 2 but packet field 1.
QList<PacketField> FieldDefs::toPacketFields() const {
    QList<PacketField> out;
    out.reserve(items_.size());
    for (const auto& d : items_)
        if (d.Kind == FieldKind::Data) out.push_back(d.toPacketField());
    return out;
}

FieldDefs FieldDefs::fromPacketFields(const QList<PacketField>& fields) {
    FieldDefs defs;
    for (const auto& f : fields) defs.Add(FieldDef::fromPacketField(f));
    return defs;
}

}  // namespace veltra::data

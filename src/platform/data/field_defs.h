// Field definitions: the structure of a client dataset (name, wire type, size, flags) and the
// declared properties of its persistent fields (label, visibility, kind, lookup settings).
// A dataset keeps its definitions across opens; CreateDataSet builds an empty table from them.
// Values only; no sharing between threads.
#pragma once

#include "platform/data/packet.h"

#include <QList>
#include <QString>

namespace veltra::data {

class ClientDataSet;

// What a field's value comes from.
enum class FieldKind : std::uint8_t {
    Data,        // a column of the records
    Calculated,  // set by the dataset's OnCalcFields for the current record
    Lookup,      // looked up in another dataset through key fields
};

// Members all have defaults, so that a definition may name only its first few.
struct FieldDef {
    QString Name{};
    FieldType DataType = FieldType::String;
    int Size = 0;  // characters for texts, 0 otherwise
    bool Required = false;
    bool ReadOnly = false;
    FieldKind Kind = FieldKind::Data;
    QString DisplayLabel{};  // empty: the name
    bool Visible = true;
    int Tag = 0;
    int DisplayWidth = 0;     // characters; 0: from the size
    QString DisplayFormat{};  // picture for numbers and dates; empty: the platform's default text
    QString EditFormat{};     // picture for the edit text; empty: DisplayFormat rules
    // Lookup fields: this dataset's key fields, the dataset searched, its key fields and the
    // field whose value is shown (";"-separated lists of equal length).
    QString KeyFields{};
    ClientDataSet* LookupDataSet = nullptr;  // not owned
    QString LookupKeyFields{};
    QString LookupResultField{};

    PacketField toPacketField() const;
    static FieldDef fromPacketField(const PacketField& f);
};

class FieldDefs {
  public:
    FieldDefs& Add(const QString& name, FieldType type, int size = 0, bool required = false);
    FieldDefs& Add(const FieldDef& def);
    FieldDefs& Clear();
    int Count() const { return items_.size(); }
    bool isEmpty() const { return items_.isEmpty(); }
    const FieldDef& operator[](int i) const { return items_.at(i); }
    FieldDef& operator[](int i) { return items_[i]; }
    int IndexOf(const QString& name) const;  // without regard to case; -1 when absent
    FieldDef* Find(const QString& name);
    const FieldDef* Find(const QString& name) const;
    const QList<FieldDef>& items() const { return items_; }

    QList<PacketField> toPacketFields() const;
    static FieldDefs fromPacketFields(const QList<PacketField>& fields);

  private:
    QList<FieldDef> items_;
};

}  // namespace veltra::data

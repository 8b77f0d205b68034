// Field: one column of a client dataset as its callers see it, read and written on the dataset's
// current record (the edit buffer while editing or inserting). Typed access follows the original
// platform: AsString of Null is empty text, text converts to numbers or fails with the platform's
// conversion message, the edit text of a numeric or date field may be empty (Null).
// A field belongs to its dataset and lives as long as the dataset keeps it: dynamic fields until
// the dataset closes, persistent fields until it is destroyed. Same thread as its dataset.
#pragma once

#include "platform/data/field_defs.h"
#include "platform/datetime.h"
#include "platform/variant.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace veltra::data {

class ClientDataSet;

class Field {
  public:
    Field(ClientDataSet& dataSet, const FieldDef& def, bool persistent);
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    // Definition.
    const QString& FieldName() const { return def_.Name; }
    FieldType DataType() const { return def_.DataType; }
    int Size() const { return def_.Size; }
    FieldKind Kind() const { return def_.Kind; }
    bool IsBlob() const { return def_.DataType == FieldType::Memo || def_.DataType == FieldType::Blob; }
    bool IsText() const;      // String, FixedChar, WideString, Memo
    bool IsNumeric() const;   // SmallInt, Integer, LargeInt, Float, Currency
    bool IsDateTime() const;  // Date, Time, DateTime
    bool Persistent() const { return persistent_; }
    int Index() const;  // position among the dataset's fields
    const FieldDef& Def() const { return def_; }
    ClientDataSet& DataSet() const { return *dataSet_; }

    // Properties (configuration: chain).
    bool Required() const { return def_.Required; }
    Field& setRequired(bool v);
    bool ReadOnly() const { return def_.ReadOnly; }
    Field& setReadOnly(bool v);
    QString DisplayLabel() const { return def_.DisplayLabel.isEmpty() ? def_.Name : def_.DisplayLabel; }
    Field& setDisplayLabel(const QString& v);
    bool Visible() const { return def_.Visible; }
    Field& setVisible(bool v);
    int Tag() const { return def_.Tag; }
    Field& setTag(int v);
    int DisplayWidth() const;
    Field& setDisplayWidth(int v);
    const QString& DisplayFormat() const { return def_.DisplayFormat; }
    Field& setDisplayFormat(const QString& v);
    const QString& EditFormat() const { return def_.EditFormat; }
    Field& setEditFormat(const QString& v);

    // Value of the current record. Writing needs the dataset in edit or insert state (or
    // computing calculated fields) and raises otherwise.
    Variant Value() const;
    void setValue(const Variant& v);
    bool IsNull() const;
    void Clear() { setValue(Variant::null()); }
    // The value before the current record's pending changes (Unassigned for an inserted record).
    Variant OldValue() const;

    QString AsString() const;
    void setAsString(const QString& v);
    std::int32_t AsInteger() const;
    void setAsInteger(std::int32_t v);
    std::int64_t AsLargeInt() const;
    void setAsLargeInt(std::int64_t v);
    double AsFloat() const;
    void setAsFloat(double v);
    double AsCurrency() const;
    void setAsCurrency(double v);
    dt::TDateTime AsDateTime() const;
    void setAsDateTime(dt::TDateTime v);
    bool AsBoolean() const;
    void setAsBoolean(bool v);
    QByteArray AsBytes() const;
    void setAsBytes(const QByteArray& v);

    // The text a grid shows (DisplayFormat applied) and the text an editor edits; assigning the
    // edit text converts it to the field's type, empty text clearing a non-text field.
    QString DisplayText() const;
    QString Text() const;
    void setText(const QString& v);

    // Raised after every assignment with the new value in place: a validation handler that
    // raises takes the assignment back (unless it assigned the field itself) and the error goes
    // on to the caller; the change handler runs after a validation that passed.
    std::function<void(Field&)> OnValidate;
    std::function<void(Field&)> OnChange;

  private:
    friend class ClientDataSet;
    ClientDataSet* dataSet_;
    FieldDef def_;
    bool persistent_;
    int column_ = -1;  // column of the records (data fields), else slot among calculated values
};

}  // namespace veltra::data

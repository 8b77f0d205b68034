#include "controls/db_cmb_codigo_model.h"

#include "platform/fmt.h"

namespace veltra::controls {

DBCmbCodigoModel::DBCmbCodigoModel() : FDataLink(std::make_unique<data::FieldDataLink>()) {
    FDataLink->OnDataChange = [this] { DataChange(); };
    FDataLink->OnUpdateData = [this] { UpdateData(); };
    FDataLink->OnEditingChange = [this] {
        if (OnEditingChange) OnEditingChange();
    };
    FDataLink->OnActiveChange = [this] {
        if (OnEditingChange) OnEditingChange();
    };
}

DBCmbCodigoModel::~DBCmbCodigoModel() {
    FDataLink->OnDataChange = nullptr;
    FDataLink->OnUpdateData = nullptr;
    FDataLink->OnEditingChange = nullptr;
    FDataLink->OnActiveChange = nullptr;
}

DBCmbCodigoModel& DBCmbCodigoModel::setDataSource(data::DataSource* ds) {
    FDataLink->setDataSource(ds);
    DataChange();
    return *this;
}

DBCmbCodigoModel& DBCmbCodigoModel::setDataField(const QString& name) {
    FDataLink->setFieldName(name);
    return *this;
}

DBCmbCodigoModel& DBCmbCodigoModel::setReadOnly(bool v) {
    FDataLink->setReadOnly(v);
    if (OnEditingChange) OnEditingChange();
    return *this;
}

DBCmbCodigoModel& DBCmbCodigoModel::SetItems(const QStringList& items) {
    FItems = items;
    if (OnItemsChanged) OnItemsChanged();
    DataChange();
    return *this;
}

DBCmbCodigoModel& DBCmbCodigoModel::SetCodigos(const QStringList& codigos) {
    FCodigos = codigos;
    DataChange();
    return *this;
}

QString DBCmbCodigoModel::GetComboText() const {
    const int i = itemIndex ? itemIndex() : -1;
    return i >= 0 && i < FCodigos.size() ? FCodigos[i] : QString();
}

void DBCmbCodigoModel::SetComboText(const QString& Value) {
    if (Value == GetComboText() && !(Value.isEmpty() && itemIndex && itemIndex() >= 0)) return;
    const int i = Value.isEmpty() ? -1 : int(FCodigos.indexOf(Value));
    if (setItemIndex) setItemIndex(i < FItems.size() ? i : -1);
}

void DBCmbCodigoModel::DataChange() {
    const data::Field* f = Field();
    // codes are compared as the field's text without the padding of a fixed-width column
    SetComboText(f ? f->Text().trimmed() : QString());
}

void DBCmbCodigoModel::UpdateData() {
    if (data::Field* f = Field()) f->setText(GetComboText());
}

bool DBCmbCodigoModel::CanModify() const {
    if (FDataLink->ReadOnly() || !FDataLink->Active()) return false;
    const data::ClientDataSet* ds = FDataLink->DataSet();
    const data::Field* f = Field();
    return ds && ds->CanModify() && f && !f->ReadOnly();
}

bool DBCmbCodigoModel::IsValidChar(QChar c) const {
    const data::Field* f = Field();
    if (!f) return true;
    using T = data::FieldType;
    const bool sign = c == QLatin1Char('+') || c == QLatin1Char('-');
    const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
    switch (f->DataType()) {
        case T::SmallInt:
        case T::Integer:
        case T::LargeInt:
            return sign || digit;
        case T::Float:
        case T::Currency:
            return sign || digit || c == fmt::settings().decimalSeparator || c == QLatin1Char('E') ||
                   c == QLatin1Char('e');
        default:
            return true;
    }
}

bool DBCmbCodigoModel::KeyPress(QChar c) {
    if (c.unicode() < 32 || IsValidChar(c)) return true;
    if (OnBeep) OnBeep();
    return false;
}

void DBCmbCodigoModel::Change() {
    FDataLink->Edit();
    FDataLink->setModified();
}

void DBCmbCodigoModel::DropDown() {
    FDataLink->Edit();
}

void DBCmbCodigoModel::CloseUp() {
    if (!Editing()) DataChange();
}

void DBCmbCodigoModel::UpdateRecord() {
    if (!FDataLink->Modified()) return;
    UpdateData();
    FDataLink->Reset();
}

}  // namespace veltra::controls

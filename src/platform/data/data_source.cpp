#include "platform/data/data_source.h"

#include <algorithm>

namespace veltra::data {

DataSource::~DataSource() {
    for (DataLink* link : std::vector<DataLink*>(links_)) link->dataSource_ = nullptr;
    if (dataSet_) dataSet_->detach(this);
}

DataSource& DataSource::setDataSet(ClientDataSet* dataSet) {
    if (dataSet == dataSet_) return *this;
    if (dataSet_) dataSet_->detach(this);
    dataSet_ = dataSet;
    if (dataSet_) dataSet_->attach(this);
    notify(ActiveChanged, nullptr);
    return *this;
}

DataSource& DataSource::setEnabled(bool v) {
    if (v == enabled_) return *this;
    enabled_ = v;
    for (DataLink* link : std::vector<DataLink*>(links_)) link->dispatch(ActiveChanged, nullptr);
    return *this;
}

DataSource& DataSource::setAutoEdit(bool v) {
    autoEdit_ = v;
    return *this;
}

TDataSetState DataSource::State() const {
    return dataSet_ && enabled_ ? dataSet_->State() : dsInactive;
}

void DataSource::Edit() {
    if (autoEdit_ && State() == dsBrowse) dataSet_->Edit();
}

void DataSource::datasetGone() {
    dataSet_ = nullptr;
    for (DataLink* link : std::vector<DataLink*>(links_)) link->dispatch(ActiveChanged, nullptr);
}

void DataSource::notify(int kind, Field* field) {
    if (!enabled_) return;
    for (DataLink* link : std::vector<DataLink*>(links_)) link->dispatch(kind, field);
    switch (kind) {
        case StateChanged:
        case ActiveChanged:
            if (OnStateChange) OnStateChange(*this);
            if (kind == ActiveChanged && OnDataChange && dataSet_ && dataSet_->Active())
                OnDataChange(*this, nullptr);
            break;
        case UpdateData:
            if (OnUpdateData) OnUpdateData(*this);
            break;
        case FieldChanged:
            if (OnDataChange) OnDataChange(*this, field);
            break;
        default:
            if (OnDataChange) OnDataChange(*this, nullptr);
            break;
    }
}

DataLink::~DataLink() {
    setDataSource(nullptr);
}

void DataLink::setDataSource(DataSource* ds) {
    if (ds == dataSource_) return;
    if (dataSource_) std::erase(dataSource_->links_, this);
    dataSource_ = ds;
    if (dataSource_) dataSource_->links_.push_back(this);
    editing_ = Editing();
    ActiveChanged();
}

bool DataLink::Active() const {
    return dataSource_ && dataSource_->Enabled() && dataSource_->DataSet() &&
           dataSource_->DataSet()->Active();
}

bool DataLink::Editing() const {
    if (!Active()) return false;
    const TDataSetState s = dataSource_->DataSet()->State();
    return s == dsEdit || s == dsInsert;
}

bool DataLink::Edit() {
    if (readOnly_ || !Active()) return false;
    if (!Editing()) dataSource_->Edit();
    return Editing();
}

void DataLink::dispatch(int kind, Field* field) {
    switch (kind) {
        case DataSource::ActiveChanged:
            editing_ = Editing();
            ActiveChanged();
            break;
        case DataSource::DataSetChanged:
            DataSetChanged();
            break;
        case DataSource::DataSetScrolled:
            DataSetScrolled();
            break;
        case DataSource::RecordChanged:
            RecordChanged(nullptr);
            break;
        case DataSource::FieldChanged:
            RecordChanged(field);
            break;
        case DataSource::StateChanged: {
            const bool now = Editing();
            if (now != editing_) {
                editing_ = now;
                EditingChanged();
            }
            break;
        }
        case DataSource::UpdateData:
            UpdateData();
            break;
    }
}

FieldDataLink& FieldDataLink::setFieldName(const QString& v) {
    fieldName_ = v;
    modified_ = false;
    if (OnDataChange) OnDataChange();
    return *this;
}

Field* FieldDataLink::GetField() const {
    ClientDataSet* ds = DataSet();
    return ds && Active() ? ds->FindField(fieldName_) : nullptr;
}

void FieldDataLink::Reset() {
    modified_ = false;
    if (OnDataChange) OnDataChange();
}

void FieldDataLink::ActiveChanged() {
    modified_ = false;
    if (OnActiveChange) OnActiveChange();
    if (OnDataChange) OnDataChange();
}

void FieldDataLink::RecordChanged(Field* field) {
    if (field && field != GetField()) return;
    modified_ = false;
    if (OnDataChange) OnDataChange();
}

void FieldDataLink::EditingChanged() {
    if (OnEditingChange) OnEditingChange();
}

void FieldDataLink::UpdateData() {
    if (modified_ && OnUpdateData) OnUpdateData();
    modified_ = false;
}

}  // namespace veltra::data

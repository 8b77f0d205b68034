// Editing states of ClientDataSet: the edit buffer, posting into the change log, deleting, and the
// values fields read and write.
#include "platform/data/client_dataset.h"

#include "platform/data/client_dataset_impl.h"
#include "platform/data/data_source.h"
#include "platform/error.h"

#include <algorithm>

namespace veltra::data {

Variant ClientDataSet::fieldValue(const Field& f) const {
    if (state_ == dsInactive || f.column_ < 0) return Variant::null();
    if (f.Kind() != FieldKind::Data)
        return f.column_ < d_->calc.size() ? d_->calc[f.column_] : Variant::null();
    if (state_ == dsEdit || state_ == dsInsert) return d_->editBuffer[f.column_];
    const QByteArray* row = d_->currentData();
    return row ? d_->layout->value(*row, f.column_) : Variant::null();
}

Variant ClientDataSet::oldFieldValue(const Field& f) const {
    if (state_ == dsInactive || f.column_ < 0 || f.Kind() != FieldKind::Data) return Variant::null();
    if (state_ == dsInsert) return Variant();
    const int row = state_ == dsEdit ? d_->editRow : (d_->cur >= 0 ? d_->view[d_->cur] : -1);
    if (row < 0) return Variant::null();
    const RowEntry& e = d_->rows[row];
    if (e.status == RowStatus::Inserted) return Variant();
    return d_->layout->value(e.original.isEmpty() ? e.data : e.original, f.column_);
}

void ClientDataSet::setFieldValue(Field& f, const Variant& v) {
    if (state_ == dsCalcFields) {
        if (f.Kind() == FieldKind::Data)
            throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(f.DisplayLabel()));
        d_->calc[f.column_] = v.isUnassigned() ? Variant::null() : v;
        return;
    }
    if (state_ != dsEdit && state_ != dsInsert) throw EDatabaseError(msg::notEditing());
    if (f.Kind() != FieldKind::Data || f.ReadOnly())
        throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(f.DisplayLabel()));
    Variant value = d_->layout->coerce(v, f.column_);
    if (value.isString() && f.Size() > 0 &&
        (f.DataType() == FieldType::String || f.DataType() == FieldType::FixedChar ||
         f.DataType() == FieldType::WideString)) {
        const QString s = value.toString();
        if (s.size() > f.Size()) value = s.left(f.Size());
    }
    d_->editBuffer[f.column_] = value;
    modified_ = true;
    calcFields();
    dataEvent(DataSource::FieldChanged, &f);
}

void ClientDataSet::calcFields() {
    if (state_ == dsInactive || d_->calc.isEmpty()) return;
    for (auto& v : d_->calc) v = Variant::null();
    if (d_->cur < 0 && state_ != dsInsert) return;
    const TDataSetState saved = state_;
    // lookup fields first, so that OnCalcFields may read them
    for (auto& f : fields_) {
        if (f->Kind() != FieldKind::Lookup || !f->Def().LookupDataSet) continue;
        Variant key;
        try {
            key = FieldValues(f->Def().KeyFields);
            ClientDataSet* other = f->Def().LookupDataSet;
            if (other->Active() && !key.isEmptyOrNull())
                d_->calc[f->column_] =
                    other->Lookup(f->Def().LookupKeyFields, key, f->Def().LookupResultField);
        } catch (const Error&) {
            d_->calc[f->column_] = Variant::null();
        }
    }
    if (!OnCalcFields) return;
    state_ = dsCalcFields;
    try {
        OnCalcFields(*this);
    } catch (...) {
        state_ = saved;
        throw;
    }
    state_ = saved;
}

void ClientDataSet::Edit() {
    checkActive();
    if (state_ == dsEdit || state_ == dsInsert) return;
    if (d_->view.empty()) {
        Append();
        return;
    }
    if (!CanModify()) throw EDatabaseError(msg::readOnlyDataSet());
    if (BeforeEdit) BeforeEdit(*this);
    d_->editRow = d_->view[d_->cur];
    d_->editBuffer = d_->layout->decode(d_->rows[d_->editRow].data);
    state_ = dsEdit;
    modified_ = false;
    dataEvent(DataSource::StateChanged);
    if (AfterEdit) AfterEdit(*this);
}

void ClientDataSet::Insert() {
    checkActive();
    CheckBrowseMode();
    if (!CanModify()) throw EDatabaseError(msg::readOnlyDataSet());
    if (BeforeInsert) BeforeInsert(*this);
    d_->cursorBeforeInsert = d_->cur;
    if (d_->cur >= 0) {
        const int row = d_->view[d_->cur];
        d_->insertNatural = int(std::find(d_->natural.begin(), d_->natural.end(), row) - d_->natural.begin());
        d_->insertView = d_->cur;
    } else {
        d_->insertNatural = int(d_->natural.size());
        d_->insertView = 0;
    }
    d_->editBuffer = VariantArray(d_->fields.size(), Variant::null());
    d_->editRow = -1;
    state_ = dsInsert;
    modified_ = false;
    bof_ = eof_ = false;
    calcFields();
    if (OnNewRecord) OnNewRecord(*this);
    dataEvent(DataSource::StateChanged);
    dataEvent(DataSource::DataSetChanged);
    if (AfterInsert) AfterInsert(*this);
}

void ClientDataSet::Append() {
    checkActive();
    CheckBrowseMode();
    if (!CanModify()) throw EDatabaseError(msg::readOnlyDataSet());
    if (BeforeInsert) BeforeInsert(*this);
    d_->cursorBeforeInsert = d_->cur;
    d_->insertNatural = int(d_->natural.size());
    d_->insertView = int(d_->view.size());
    d_->editBuffer = VariantArray(d_->fields.size(), Variant::null());
    d_->editRow = -1;
    state_ = dsInsert;
    modified_ = false;
    bof_ = false;
    eof_ = true;
    calcFields();
    if (OnNewRecord) OnNewRecord(*this);
    dataEvent(DataSource::StateChanged);
    dataEvent(DataSource::DataSetChanged);
    if (AfterInsert) AfterInsert(*this);
}

void ClientDataSet::checkRequired() const {
    for (const auto& f : fields_) {
        if (f->Kind() != FieldKind::Data || !f->Required() || f->ReadOnly()) continue;
        if (d_->editBuffer[f->column_].isEmptyOrNull())
            throw EDatabaseError(QStringLiteral("Field '%1' must have a value").arg(f->DisplayLabel()));
    }
}

// Writes the edit buffer into its record and the change log, and returns to browsing. The view
// is updated in place so that posting record after record stays linear.
void ClientDataSet::writeEditBuffer() {
    Impl& d = *d_;
    const QByteArray data = d.arena.keep(d.layout->encode(d.editBuffer));
    int row;
    int pos;  // where the record was or would show in the view
    if (state_ == dsInsert) {
        RowEntry e;
        e.data = data;
        e.status = logChanges_ ? RowStatus::Inserted : RowStatus::Unmodified;
        d.rows.push_back(std::move(e));
        row = int(d.rows.size()) - 1;
        d.changes += Impl::pending(d.rows[row]);
        d.natural.insert(d.natural.begin() + std::clamp(d.insertNatural, 0, int(d.natural.size())), row);
        pos = std::clamp(d.insertView, 0, int(d.view.size()));
    } else {
        row = d.editRow;
        RowEntry& e = d.rows[row];
        d.changes -= Impl::pending(e);
        if (e.data != data) {
            if (logChanges_ && e.status == RowStatus::Unmodified) {
                e.original = e.data;
                e.status = RowStatus::Modified;
            }
            e.data = data;
            if (e.status == RowStatus::Modified && e.data == e.original) {
                e.original.clear();  // edited back to what it was
                e.status = RowStatus::Unmodified;
            }
        }
        d.changes += Impl::pending(e);
        pos = d.cur;
        if (pos >= 0 && pos < int(d.view.size()) && d.view[pos] == row)
            d.view.erase(d.view.begin() + pos);
        else
            pos = std::clamp(pos, 0, int(d.view.size()));
    }
    state_ = dsBrowse;
    modified_ = false;
    d.editBuffer.clear();
    d.editRow = -1;
    if (matchesFilter(row)) {
        if (!d.indexColumns.empty()) {
            const RecordLayout& L = *d.layout;
            // after the records that sort equal, as a stable sort would place it
            auto less = [&](int a, int b) {
                for (int c : d.indexColumns) {
                    const int r = L.compare(d.rows[a].data, d.rows[b].data, c);
                    if (r) return r < 0;
                }
                return false;
            };
            pos = int(std::upper_bound(d.view.begin(), d.view.end(), row, less) - d.view.begin());
        }
        d.view.insert(d.view.begin() + pos, row);
        d.cur = pos;
    } else {
        d.cur = d.view.empty() ? -1 : std::clamp(pos, 0, int(d.view.size()) - 1);
    }
    bof_ = eof_ = false;
    if (d.view.empty()) bof_ = eof_ = true;
}

void ClientDataSet::Post() {
    checkActive();
    dataEvent(DataSource::UpdateData);
    if (state_ != dsEdit && state_ != dsInsert) throw EDatabaseError(msg::notEditing());
    if (BeforePost) BeforePost(*this);
    checkRequired();
    writeEditBuffer();
    calcFields();
    dataEvent(DataSource::StateChanged);
    dataEvent(DataSource::DataSetChanged);
    if (AfterPost) AfterPost(*this);
}

void ClientDataSet::cancelSilently() {
    if (state_ != dsEdit && state_ != dsInsert) return;
    if (state_ == dsInsert && d_->cursorBeforeInsert >= 0 && !d_->view.empty())
        d_->cur = std::clamp(d_->cursorBeforeInsert, 0, int(d_->view.size()) - 1);
    state_ = dsBrowse;
    modified_ = false;
    d_->editBuffer.clear();
    d_->editRow = -1;
    resetCursorFlags();
}

void ClientDataSet::Cancel() {
    if (state_ != dsEdit && state_ != dsInsert) return;
    if (BeforeCancel) BeforeCancel(*this);
    cancelSilently();
    calcFields();
    dataEvent(DataSource::StateChanged);
    dataEvent(DataSource::DataSetChanged);
    if (AfterCancel) AfterCancel(*this);
}

void ClientDataSet::CheckBrowseMode() {
    checkActive();
    if (state_ != dsEdit && state_ != dsInsert) return;
    dataEvent(DataSource::UpdateData);
    if (modified_)
        Post();
    else
        Cancel();
}

void ClientDataSet::Delete() {
    checkActive();
    if (state_ == dsInsert) {
        Cancel();
        return;
    }
    if (d_->view.empty()) throw EDatabaseError(msg::empty());
    if (!CanModify()) throw EDatabaseError(msg::readOnlyDataSet());
    if (BeforeDelete) BeforeDelete(*this);
    if (BeforeScroll) BeforeScroll(*this);
    Impl& d = *d_;
    const int row = state_ == dsEdit ? d.editRow : d.view[d.cur];
    cancelSilently();
    RowEntry& e = d.rows[row];
    d.changes -= Impl::pending(e);
    if (!logChanges_ || e.status == RowStatus::Inserted) {
        e.dead = true;
        std::erase(d.natural, row);
    } else {
        if (e.status == RowStatus::Modified) {
            e.data = e.original;  // the delta carries the values the provider knows
            e.original.clear();
        }
        e.status = RowStatus::Deleted;
    }
    d.changes += Impl::pending(e);
    const int pos = d.cur;
    if (pos >= 0 && pos < int(d.view.size()) && d.view[pos] == row)
        d.view.erase(d.view.begin() + pos);
    else
        rebuildView(-1);
    d.cur = d.view.empty() ? -1 : std::clamp(pos, 0, int(d.view.size()) - 1);
    resetCursorFlags();
    calcFields();
    dataEvent(DataSource::DataSetChanged);
    if (AfterDelete) AfterDelete(*this);
    if (AfterScroll) AfterScroll(*this);
}

void ClientDataSet::AppendRecord(const VariantArray& values) {
    Append();
    try {
        for (int i = 0; i < values.size() && i < int(fields_.size()); ++i)
            if (fields_[i]->Kind() == FieldKind::Data && !values[i].isUnassigned())
                fields_[i]->setValue(values[i]);
        Post();
    } catch (...) {
        Cancel();
        throw;
    }
}

}  // namespace veltra::data

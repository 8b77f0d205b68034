/*
 * Keeps a text copy of a dataset's visible fields for Qt views and follows its current record.
 * Link turns the dataset's notifications into refresh(), which rereads everything, or, when only
 * the position moved, into currentRowChanged(). Reading walks the dataset's cursor, so reading_
 * keeps the notifications that walk may cause from starting another read. Rows count from 0 here,
 * records from 1 in the dataset.
 */
#include "controls/dataset_table_model.h"

namespace veltra::controls {

class DataSetTableModel::Link : public data::DataLink {
  public:
    explicit Link(DataSetTableModel& m) : m_(m) {}

  protected:
    void ActiveChanged() override { m_.refresh(); }
    void DataSetChanged() override { m_.refresh(); }
    void DataSetScrolled() override {
        if (m_.reading_) return;
        const int row = m_.currentRow();
        // Only a real change is announced, and setCurrentRow() ignores the row already current;
        // together they stop a view and the dataset from answering each other endlessly.
        if (row != m_.current_) {
            m_.current_ = row;
            emit m_.currentRowChanged(row);
        }
    }
    void RecordChanged(data::Field*) override { m_.refresh(); }

  private:
    DataSetTableModel& m_;
};

DataSetTableModel::DataSetTableModel(QObject* parent)
    : QAbstractTableModel(parent), link_(std::make_unique<Link>(*this)) {}

DataSetTableModel::~DataSetTableModel() = default;

void DataSetTableModel::setDataSource(data::DataSource* ds) {
    link_->setDataSource(ds);
    refresh();
}

data::DataSource* DataSetTableModel::dataSource() const {
    return link_->GetDataSource();
}

data::ClientDataSet* DataSetTableModel::dataSet() const {
    return link_->DataSet();
}

void DataSetTableModel::refresh() {
    if (reading_) return;
    reading_ = true;
    // Qt requires this before the data changes, and a matching endResetModel() on every way out,
    // including the throwing one below.
    beginResetModel();
    fieldNames_.clear();
    headers_.clear();
    alignments_.clear();
    rows_.clear();
    data::ClientDataSet* ds = dataSet();
    if (ds && link_->Active()) {
        QList<data::Field*> fields;
        for (int i = 0; i < ds->FieldCount(); ++i) {
            data::Field& f = ds->Fields(i);
            // Hidden fields are skipped, so a column number here is not the dataset's field
            // number; fieldNames_ links the two.
            if (!f.Visible()) continue;
            fields << &f;
            fieldNames_ << f.FieldName();
            headers_ << f.DisplayLabel();
            alignments_ << ((f.IsNumeric() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        }
        const bool editing = ds->State() == data::dsEdit || ds->State() == data::dsInsert;
        if (editing) {
            // the record being edited is shown as it stands; moving would post it
            QStringList row;
            for (data::Field* f : fields) row << f->DisplayText();
            rows_ << row;
        } else {
            const data::TBookmark here = ds->GetBookmark();
            ds->DisableControls();
            try {
                for (ds->First(); !ds->Eof(); ds->Next()) {
                    QStringList row;
                    for (data::Field* f : fields) row << f->DisplayText();
                    rows_ << row;
                }
                // If the bookmarked record is gone, the first one becomes current.
                if (here >= 0 && ds->BookmarkValid(here))
                    ds->GotoBookmark(here);
                else
                    ds->First();
            } catch (...) {
                ds->EnableControls();
                reading_ = false;
                endResetModel();
                throw;
            }
            ds->EnableControls();
        }
    }
    endResetModel();
    reading_ = false;
    // Sent even when the number is the same, because a model reset makes views drop their current
    // index.
    current_ = currentRow();
    emit currentRowChanged(current_);
}

int DataSetTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a table have no children.
    return parent.isValid() ? 0 : int(rows_.size());
}

int DataSetTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(fieldNames_.size());
}

QVariant DataSetTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size() || index.column() >= fieldNames_.size()) return {};
    if (role == Qt::DisplayRole) return rows_[index.row()].value(index.column());
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(alignments_[index.column()]);
    return {};
}

QVariant DataSetTableModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (o != Qt::Horizontal || section < 0 || section >= fieldNames_.size()) return {};
    // labels may be set after the dataset opened (titles of a list): read them as they are now
    if (data::ClientDataSet* ds = dataSet())
        if (data::Field* f = ds->Active() ? ds->FindField(fieldNames_[section]) : nullptr)
            return f->DisplayLabel();
    // With the dataset closed or the field no longer found, the label read by the last refresh()
    // serves.
    return headers_.value(section);
    return {};
}

int DataSetTableModel::currentRow() const {
    data::ClientDataSet* ds = dataSet();
    if (!ds || !ds->Active() || ds->IsEmpty()) return -1;
    // While a record is edited, refresh() holds that record alone, so it is row 0 whatever its
    // number.
    if (ds->State() == data::dsEdit || ds->State() == data::dsInsert) return 0;
    return ds->RecNo() - 1;
}

void DataSetTableModel::setCurrentRow(int row) {
    data::ClientDataSet* ds = dataSet();
    // During an edit the only row is 0, which is already current, so choosing it never moves the
    // dataset. Otherwise row 2 goes to record 3.
    if (!ds || !ds->Active() || row < 0 || row >= rows_.size() || row == currentRow()) return;
    ds->setRecNo(row + 1);
}

QString DataSetTableModel::fieldNameOf(int column) const {
    // A column out of range gives an empty name.
    return fieldNames_.value(column);
}

}  // namespace veltra::controls

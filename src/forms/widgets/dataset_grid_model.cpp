/*
 * Serves grid cells straight from the dataset's cursor: no record is copied, so reading a cell
 * moves the dataset to that row and asks the field for its text. Painting therefore changes the
 * dataset's current record. The row count is a snapshot in rows_, taken by sort() and refrescar()
 * inside a model reset, so a view never sees it change on its own.
 */
#include "forms/widgets/dataset_grid_model.h"

#include "platform/data/client_dataset.h"
#include "platform/data/field.h"

namespace veltra::forms {

DatasetGridModel::DatasetGridModel(data::ClientDataSet& ds, QStringList columns, QObject* parent)
    : QAbstractTableModel(parent), ds_(ds), columns_(std::move(columns)) {}

int DatasetGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int DatasetGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant DatasetGridModel::data(const QModelIndex& index, int role) const {
    // The snapshot can outlive the dataset's open state, so Active() is checked before a field is
    // touched.
    if (!index.isValid() || index.row() >= rows_ || !ds_.Active()) return {};
    if (role != Qt::DisplayRole && role != Qt::TextAlignmentRole) return {};
    data::Field* f = ds_.FindField(columns_[index.column()]);
    if (!f) return {};
    if (role == Qt::TextAlignmentRole) {
        const auto t = f->DataType();
        const bool numero = t == data::FieldType::Float || t == data::FieldType::Integer ||
                            t == data::FieldType::SmallInt || t == data::FieldType::LargeInt ||
                            t == data::FieldType::Currency;
        return QVariant::fromValue(int((numero ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    // Records count from 1 and rows from 0: row 4 is record 5. Cells of the row the cursor is
    // already on need no move.
    if (ds_.RecNo() != index.row() + 1) ds_.setRecNo(index.row() + 1);
    return f->AsString().trimmed();
}

QVariant DatasetGridModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (o == Qt::Vertical) return section + 1;
    const data::Field* f = ds_.FindField(columns_.value(section));
    return f ? f->DisplayLabel() : columns_.value(section);
}

void DatasetGridModel::sort(int column, Qt::SortOrder order) {
    (void)order;
    if (column < 0 || column >= columns_.size()) return;
    beginResetModel();
    // The new index puts other records under the same row numbers, hence the full reset around it.
    ds_.setIndexFieldNames(columns_[column]);
    rows_ = ds_.Active() ? ds_.RecordCount() : 0;
    endResetModel();
}

void DatasetGridModel::refrescar() {
    beginResetModel();
    rows_ = ds_.Active() ? ds_.RecordCount() : 0;
    endResetModel();
}

}  // namespace veltra::forms

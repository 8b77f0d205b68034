// The records of a client dataset as a table for the forms' grids: the given columns with the
// fields' display labels as headings, read from the dataset's current view; a click on a heading
// orders the dataset by that field. refrescar() follows an open, a close or a reorder.
// SLOT(controls): replaced by the controls' data grid when it is wired in.
// GUI thread only; the dataset is not owned.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>

namespace veltra::data {
class ClientDataSet;
}

namespace veltra::forms {

class DatasetGridModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    DatasetGridModel(data::ClientDataSet& ds, QStringList columns, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    void sort(int column, Qt::SortOrder order) override;
    void refrescar();

  private:
    data::ClientDataSet& ds_;
    QStringList columns_;
    int rows_ = 0;
};

}  // namespace veltra::forms

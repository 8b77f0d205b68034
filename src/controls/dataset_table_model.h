// DataSetTableModel: a client dataset as an item model for grids: one row per record in the
// dataset's order (through its filter), one column per visible field, headed by its display
// label, cells showing each field's display text. It follows the dataset through a data link
// (opening, closing, scrolling, edits) and answers the dataset's current row; setCurrentRow
// moves the dataset. The records are read once per change into a snapshot, which suits the
// lists and small grids of the forms.
// Main thread only (it follows a dataset). The dataset is not owned.
#pragma once

#include "platform/data/data_source.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>
#include <memory>

namespace veltra::controls {

class DataSetTableModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit DataSetTableModel(QObject* parent = nullptr);
    ~DataSetTableModel() override;

    void setDataSource(data::DataSource* ds);
    data::DataSource* dataSource() const;
    data::ClientDataSet* dataSet() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

    // The dataset's current record as a row (-1 when closed or empty).
    int currentRow() const;
    void setCurrentRow(int row);
    QString fieldNameOf(int column) const;

    // Reads the records again (the link calls it on every change).
    void refresh();

  signals:
    void currentRowChanged(int row);

  private:
    class Link;
    std::unique_ptr<Link> link_;
    QStringList fieldNames_;
    QStringList headers_;
    QVector<Qt::Alignment> alignments_;
    QVector<QStringList> rows_;
    int current_ = -1;
    bool reading_ = false;
};

}  // namespace veltra::controls

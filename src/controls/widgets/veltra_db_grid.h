// TVeltraDBgrid: the program's striped data grid over a data source: rows alternately white and
// the info-background colour, the current record in the highlight colour, whole rows selected,
// read-only. The grid and the dataset share the current record both ways.
// GUI thread only; the data source is not owned.
#pragma once

#include "controls/dataset_table_model.h"

#include <QTableView>
#include <QWidget>

namespace veltra::controls {

class TVeltraDBgrid : public QTableView {
  public:
    explicit TVeltraDBgrid(QWidget* AOwner = nullptr);

    void setDataSource(data::DataSource* ds);
    DataSetTableModel* tableModel() const { return model_; }

  private:
    void fitColumns();
    DataSetTableModel* model_;
};

}  // namespace veltra::controls

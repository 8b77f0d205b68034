// TVeltraDBgrid: the program's striped data grid over a data source: rows alternately white and
// the info-background colour, the current record in the highlight colour, whole rows selected,
// read-only. The grid and the dataset share the current record both ways.
// TVNavegador: the navigator under such a grid, with the first, prior, next and last buttons.
// GUI thread only; the data source is not owned.
#pragma once

#include "controls/dataset_table_model.h"

#include <QTableView>
#include <QWidget>

class QToolButton;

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

class TVNavegador : public QWidget {
  public:
    explicit TVNavegador(QWidget* AOwner = nullptr);

    void setDataSource(data::DataSource* ds);
    QToolButton* nbFirst;
    QToolButton* nbPrior;
    QToolButton* nbNext;
    QToolButton* nbLast;

  private:
    void updateButtons();
    DataSetTableModel* follow_;  // follows the dataset to enable the buttons
};

}  // namespace veltra::controls

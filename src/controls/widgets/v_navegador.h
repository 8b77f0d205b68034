// TVNavegador: the navigator under a data grid, with the first, prior, next and last buttons,
// each enabled while the dataset can move that way.
// GUI thread only; the data source is not owned.
#pragma once

#include "controls/dataset_table_model.h"

#include <QWidget>

class QToolButton;

namespace veltra::controls {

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

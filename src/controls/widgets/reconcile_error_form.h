// TReconcileErrorForm: the standard reconcile-error dialog that client datasets show when the
// provider could not apply a record: the provider's message (a database's refusal in the user's words,
// its own text under "Detalle técnico"), a grid of the record's fields with
// their modified, conflicting and original values (the modified value may be corrected in
// place), "show only the changed fields", and the reconcile actions. "Aceptar" answers the chosen
// action; "Cancelar" or Escape abort the reconciliation.
// instalarDialogoConciliacion() makes every SClientDataSet show it for its failed records.
// GUI thread only; the model is not owned.
#pragma once

#include "controls/reconcile_error_model.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QToolButton;

namespace veltra::controls {

class TReconcileErrorForm : public QDialog {
    Q_OBJECT
  public:
    explicit TReconcileErrorForm(ReconcileErrorModel& model, QWidget* AOwner = nullptr);

    // Shows it modally; the chosen action (raAbort when cancelled), corrections applied.
    data::TReconcileAction HandleReconcileError();

    QLabel* LblMensaje;
    QToolButton* BtnDetalle;  // shows LblDetalle, the provider's own text
    QLabel* LblDetalle;
    QTableWidget* UpdateGrid;
    QCheckBox* ChkCambiados;
    QList<QRadioButton*> RdAcciones;  // in the order of ReconcileErrorModel::actions()
    QPushButton* BtnAceptar;
    QPushButton* BtnCancelar;

  private:
    void fillGrid();
    ReconcileErrorModel& model_;
    bool filling_ = false;
};

void instalarDialogoConciliacion();

}  // namespace veltra::controls

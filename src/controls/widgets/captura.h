// TCaptura: the list-of-values dialog (721 x 409, centred, no border icons) over CapturaModel: the
// column chooser "Campo" (CmbCampos), the incremental search box and the search by value, the
// striped result grid with its navigator, and the buttons "Query     " (the query-by-example
// dialog over the list), "Aceptar" (default), "Cancelar" (Escape) and "Ayuda". A double click on
// a row picks it. The model decides everything; the dialog draws it and forwards.
// GUI thread only; the model is not owned.
#pragma once

#include "controls/captura_model.h"
#include "controls/s_data_source.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace veltra::controls {

class TVsCmbCodigo;
class TVeltraDBgrid;
class TVNavegador;
class TVSDBQbe;

class TCaptura : public QDialog {
    Q_OBJECT
  public:
    explicit TCaptura(CapturaModel& model, QWidget* AOwner = nullptr);

    CapturaModel& model() { return model_; }

    TVsCmbCodigo* CmbCampos;
    QLineEdit* edtBusqueda;
    QLineEdit* edtValor;
    QToolButton* BtnValor;
    TVeltraDBgrid* DBGrid1;
    TVNavegador* Navegador;
    QPushButton* VSDBQbe1;
    QPushButton* BtnAceptar;
    QPushButton* BtnCancelar;
    QPushButton* BtnAyuda;
    QLabel* LblVersion;

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    void shown();
    void fillCampos();
    void busquedaEdited(const QString& text);
    void porValor();
    void aceptar();
    void dobleClick();
    void updateAccept();

    CapturaModel& model_;
    SDataSource source_;
    bool first_ = true;
};

}  // namespace veltra::controls

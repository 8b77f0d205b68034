// TVQBE: the query-by-example dialog ("VELTRA QBE - Query by Example Ver 22.0.1.1", 636 x 366)
// drawn over QbeDialogModel. Page "&General": the criteria grid (DESCRIPCION, EXPRESION QBE,
// TIPO, CAMPO), the search box and the operator combo, the buttons Aceptar, Cancelar, Ordenar,
// Limpiar and Ayuda, the sort list with its direction and priority buttons, and the saved
// queries with previous, next, delete, new and rename. Page "&Consultas": the activity
// indicator and the contract and employee filter grids. The operator menu (right button on a
// grid) inserts the fourteen operators and chooses the date format; double-clicking a TIPO cell
// of a date row picks a date with the date button's calendar. Enter accepts, Escape cancels;
// the closing questions go through ui::dialogs().
// The widget only draws the model and forwards the user's actions; every rule is the model's.
// GUI thread only; the model is not owned.
#pragma once

#include <functional>

#include "qbe/qbe_dialog_model.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class QToolButton;

namespace veltra::controls {
class TVsCmbCodigo;
class TVsFecha;
}  // namespace veltra::controls

namespace veltra::qbe {

class TVQBE : public QDialog {
    Q_OBJECT
  public:
    explicit TVQBE(QbeDialogModel& model, QWidget* AOwner = nullptr);
    ~TVQBE() override;

    QbeDialogModel& model() { return model_; }
    // The grid the user is in: the focused grid, or the grid of the focused cell editor, else
    // the criteria grid.
    QTableWidget* GetGrilla() const;

    QTabWidget* PageControl;
    QWidget* TabGeneral;
    QWidget* TabConsultas;
    QTableWidget* StringGrid1;
    QLineEdit* Edit1;
    controls::TVsCmbCodigo* VsCmbCodigo1;
    QPushButton* BtnAceptar;
    QPushButton* BtnCancelar;
    QPushButton* BtnOrdenar;
    QPushButton* BtnLimpiar;
    QPushButton* BtnAyuda;
    QGroupBox* GrpOrden;
    QListWidget* ListBoxO;
    QRadioButton* RdAsc;
    QRadioButton* RdDesc;
    QToolButton* BtnAumentar;
    QToolButton* BtnEliminar;
    QToolButton* BtnDisminuir;
    QGroupBox* GrpHistorial;
    QListWidget* LstVwConsulta;
    QToolButton* BtnAnterior;
    QToolButton* BtnSiguiente;
    QToolButton* BtnBorrar;
    QToolButton* BtnNueva;
    QMenu* PppMnExpresiones;
    QMenu* PppMnConsultas;
    controls::TVsFecha* VsFchQBE;
    // page "&Consultas"
    QGroupBox* GrpIndicador;
    QCheckBox* ChkIndicador[kIndicatorCount];
    QTabWidget* PCFiltros;
    QWidget* TabContratos;
    QWidget* TabBiodata;
    QCheckBox* CBAdicContr;
    QCheckBox* CBAdicEmple;
    QTableWidget* SGAdicContr;
    QTableWidget* SGAdicEmple;
    QPushButton* BtnAceptar2;
    QPushButton* BtnCancelar2;

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

  private:
    // The always open editor of a criterion row (column "EXPRESION QBE").
    QLineEdit* criterionEditor(int row) const;
    void buildGeneral();
    void buildConsultas();
    void buildMenus();
    void loadCriteria();
    void loadSort();
    void loadConsultas();
    void loadFilters();
    void applyLayout();
    void criterionEdited(int row, int column);
    void filterEdited(QTableWidget* grid, int row, int column);
    void cellDoubleClicked(int row, int column);
    void operatorChosen(int n);
    void setFiltroGrid(QTableWidget* grid, bool on);
    void tryAccept(bool enterKey);
    void renombrar();
    QbeDialogModel::Grid gridKind(QTableWidget* grid) const;

    QbeDialogModel& model_;
    bool loading_ = false;
    QString renaming_;  // the caption of the saved query being renamed
};

// The dialog running now (nullptr when none).
extern TVQBE* VQBE;

// Shows TVQBE over the model modally (the presenter the button and the list of values use);
// `preparar` sees the dialog before it shows (a form translates it there).
bool presentTVQBE(QbeDialogModel& model, QWidget* parent = nullptr,
                  const std::function<void(TVQBE&)>& preparar = {});

}  // namespace veltra::qbe

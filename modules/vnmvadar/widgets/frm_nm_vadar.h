// TFrmNmVadar: the window of the payments tabulation ("FrmNmVadar - Virevevo de Zevez"), the
// module's main form. Over the process form base it builds the four pages: "Parámetros" (date
// edits and buttons, the eight payroll types, the data source, the options, the prototype to
// exclude, the self-service simulation), "Empleados a Procesar" (the record count and the grid
// of the selected contracts, ordered by a click on a heading), the hidden "Parametrizacion SW"
// and "Estadísticas del Proceso" (the run's gauge and labels, "Actualizar" and "Cancelar"), and
// the "&Errores" button. Its behaviour is the engine's (forms::NmVadar), which it owns.
//
// Creation, for the host: construct it with the module's session and data module (neither is
// owned; both must outlive the form), embed the widget it is (it is a plain QWidget, borderless,
// meant to fill its container) and show it once: the first show logs in and sets the form up.
//   auto* form = new veltra::forms::TFrmNmVadar(session, dataModule, container);
//   layout->addWidget(form); form->show();
// Closing it during a run asks whether to cancel the run and closes once the workers ended.
// GUI thread only.
#pragma once

#include "forms/widgets/frm_forma_procesos.h"
#include "modules/vnmvadar/nm_vadar.h"
#include "process/widgets/progress_widgets.h"

#include <QLabel>
#include <QProgressBar>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QTabWidget;
class QTableView;
class QToolButton;

namespace veltra::controls {
class TVeltraDBgrid;
class TVPField;
class TVsFecha;
}  // namespace veltra::controls
namespace veltra::data {
class DataSource;
}

namespace veltra::forms {

class TFrmNmVadar : public TFrmFormaProcesos, public NmVadarVista {
    Q_OBJECT
  public:
    TFrmNmVadar(SessionContext& session, TDtmNmVadar& dtm, QWidget* parent = nullptr);
    ~TFrmNmVadar() override;

    NmVadar& nmVadar() { return nm_; }
    void FormCreate() override;

    // The controls, by the form's names.
    QTabWidget* PgeProceso;
    QWidget* TbsParametros;
    QWidget* TbsRegistros;
    QWidget* tbsWS;
    QWidget* TbsProgreso;
    QLineEdit* EdtFecInic;
    controls::TVsFecha* VsFecInic;
    QLineEdit* EdtFecFina;
    controls::TVsFecha* VsFecFina;
    QCheckBox* ChkNomNorm;
    QCheckBox* ChkNomVaca;
    QCheckBox* ChkNomDefi;
    QCheckBox* ChkNomAdic;
    QCheckBox* ChkNomCesa;
    QCheckBox* ChkNomPrix;
    QCheckBox* ChkNomExtr;
    QCheckBox* ChkNomPrim;
    QGroupBox* RdgFuente;
    QButtonGroup* RdgFuenteItems;
    QCheckBox* chkCorreo;
    QCheckBox* chkSalarioDia;
    QLabel* LblCodProt;
    QLineEdit* EdtCodProt;
    controls::TVPField* VPFieldCodProt;
    QLineEdit* EdtNomProt;
    QCheckBox* chkSelf;
    QLabel* LblNroReg;
    controls::TVeltraDBgrid* DBGFrm;
    QLineEdit* edtURL;
    QPushButton* btnGuardar;
    QPushButton* btnPing;
    QLabel* lblSubProceso_;
    QLabel* LblNomEmpl_;
    QLabel* LblEllapsed_;
    QLabel* LblItemActual_;
    QProgressBar* GgePorProc_;
    QPushButton* BitBtnActualizar;
    QPushButton* BitBtn1;
    QPushButton* BitBtnErrores;
    QPushButton* BitBtnReintentar;

    // NmVadarVista
    std::optional<TextosCorreo> pedirCorreo() override;
    bool listaPrototipos(const QString& sql, QString& codigo) override;
    bool dialogoSeleccion(qbe::QbeDialogModel& model) override;
    process::TmvGauge& GgePorProc() override { return gauge_; }
    process::TmvLabel& lblSubProceso() override { return lblSubProceso__; }
    process::TmvLabel& LblItemActual() override { return lblItemActual__; }
    process::TmvLabel& LblEllapsed() override { return lblEllapsed__; }
    process::TmvLabel& LblNomEmpl() override { return lblNomEmpl__; }
    void enfocar(ControlNmVadar control) override;

  protected:
    void refrescar() override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    QWidget* crearParametros();
    QWidget* crearRegistros();
    QWidget* crearWS();
    QWidget* crearProgreso();
    void conectar();
    void fechaMouseDown(ControlNmVadar edit);
    void fechaClick(ControlNmVadar edit);
    void ocultarColumnas();
    void salirFecha(ControlNmVadar edit, bool adelante);

    NmVadar& nm_;
    std::unique_ptr<data::DataSource> DtsFrm_;
    process::QtGauge gauge_;
    process::QtLabel lblSubProceso__, lblItemActual__, lblEllapsed__, lblNomEmpl__;
    bool saliendo_ = false;
    bool cerrar_ = false;
};

}  // namespace veltra::forms

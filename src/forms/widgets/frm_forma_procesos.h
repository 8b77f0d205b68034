// TFrmFormaProcesos: the window of the process form base. It builds the inherited form: the main
// menu (export, parameters with the flags dialog and the linked libraries, the connection
// information), the top band with the company list, the notes button and the VeltrA mark, the
// scroll box that holds the descendant's controls above the button panel ("&Selección",
// "&Aceptar", the hidden "&Cancelar" and "Ay&uda") and the status bar panels. Everything it
// shows comes from its engine (forms::FormaProcesos); its events go to the engine's handlers,
// whose errors reach the application's exception handling.
// The window owns its engine. GUI thread only.
#pragma once

#include "forms/forma_procesos.h"
#include "forms/widgets/frm_cli_ancestro.h"

#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QHBoxLayout;

namespace veltra::controls {
class TVsCmbCodigo;
}
namespace veltra::qbe {
class TVSDBQbe;
}

namespace veltra::notes {
class TVNotas;
}

namespace veltra::forms {

class TFrmFormaProcesos : public TFrmCliAncestro {
    Q_OBJECT
  public:
    explicit TFrmFormaProcesos(std::unique_ptr<FormaProcesos> engine, QWidget* parent = nullptr);
    ~TFrmFormaProcesos() override;

    FormaProcesos& engine() { return engine_; }

    // The show handler: the engine's session start; the host shows the form once.
    virtual void FormCreate();
    bool mostrado() const { return shown_; }

    // The controls, by the form's names.
    QMenuBar* MnMnuPrincipal;
    QMenu* MnuExportar;
    QMenu* MnuParametros;
    QAction* MnuInfoConexion;
    QAction* MnuIGnDigif;
    QAction* MnuParametrosDependInfo = nullptr;
    controls::TVsCmbCodigo* cmbEmpresa;
    notes::TVNotas* NotasVeltra;  // the form's notes, on the form's name
    QLabel* ImgVeltrA;
    QScrollArea* ScBFrm;
    QWidget* PnlOkCancel;
    qbe::TVSDBQbe* VSDBQbe1;
    QPushButton* BitBtnAcepta;
    QPushButton* BitBtnCancela;
    QPushButton* BitBtnAyuda;
    QProgressBar* ProgressBar1;
    QLabel* PD;
    QLabel* pnlEmpresa;
    QLabel* pnlUsuario;
    QLabel* pnlPrograma;
    QLabel* PnlMotor;

    // The host's size limits: the maximum height Alto - 18 (and width Ancho - 2).
    void CambiarAltura(int Alto);
    void CambiarTamano(int Alto, int Ancho);
    // Restores and focuses the host's task window (gHandleTareas), when it is one of this process.
    void MostrarAdmonTareas();

    // Runs a handler; its error goes to the application's exception handling.
    static bool ejecutar(const std::function<void()>& handler);

  protected:
    // Where the descendant puts its controls (above the button panel).
    QVBoxLayout* areaForma() { return area_; }
    // The button panel's row, for the descendant's own buttons.
    QHBoxLayout* botonera() { return botones_; }
    // Redraws the engine's state.
    virtual void refrescar();
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    // The status panel's hint for controls with one.
    void seguirHints(QWidget* w);
    bool refrescando_ = false;

  private:
    void GnProceFormCreate();
    void ImgVeltrAClick();
    void MnuIGnDigifClick();
    void BitBtnAyudaClick();
    void exportar(int opcion);

    std::unique_ptr<FormaProcesos> owned_;
    FormaProcesos& engine_;
    QVBoxLayout* area_ = nullptr;
    QHBoxLayout* botones_ = nullptr;
    bool shown_ = false;
    bool closed_ = false;
};

}  // namespace veltra::forms

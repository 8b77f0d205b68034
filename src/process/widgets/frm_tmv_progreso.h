// TfrmTmvProgreso: the progress form a process client shows when its form gives no gauge of its
// own: the gauge, the last item processed, the elapsed time, items done of the total, a hidden
// sub-process line and remaining time, and the buttons "Actualizar" (refresh the status now) and
// "Cancelar" (ask the server to cancel the run). It docks into a parent, filling it, or shows on
// its own as an application-modal window that does not block the run.
// instalarVistaProgresoWidgets() makes every process client created afterwards build this form.
// Threading: GUI thread only.
#pragma once

#include "process/progress_display.h"
#include "process/widgets/progress_widgets.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace veltra::process {

class TmvProcesoClient;

class TfrmTmvProgreso : public QWidget, public TmvVistaProgreso {
  public:
    // pmvProceso is not owned; the buttons do nothing without it.
    explicit TfrmTmvProgreso(QWidget* AOwner = nullptr, TmvProcesoClient* pmvProceso = nullptr);

    TmvGauge& Barra() override { return FBarra; }
    TmvLabel& LblInformacion() override { return FInformacion; }
    TmvLabel& LblTiempo() override { return FTiempo; }
    TmvLabel& LblItemActual() override { return FItemActual; }
    TmvLabel& LblSubProceso() override { return FSubProceso; }
    bool Visible() const override { return isVisible(); }
    void Mostrar(QObject* pParent) override;
    void Cerrar() override { close(); }

    // The controls, by the names the form gives them.
    QProgressBar* GgePorProc;
    QLabel* LblNomEmpl;
    QLabel* LblEllapsed;
    QLabel* LblItemActual_;
    QLabel* lblTiempoRestante;
    QLabel* lblSubProceso;
    QPushButton* BitBtnActualizar;
    QPushButton* BitBtn1;

    TmvProcesoClient* FgmvProceso() const { return FProceso; }

  private:
    void BitBtnActualizarClick();
    void BitBtn1Click();

    QPointer<TmvProcesoClient> FProceso;
    QtGauge FBarra;
    QtLabel FInformacion, FTiempo, FItemActual, FSubProceso;
};

// Process clients created after this call build a TfrmTmvProgreso as their own progress form.
void instalarVistaProgresoWidgets();

}  // namespace veltra::process

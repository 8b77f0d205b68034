// TmvProcesoClient, carried on: the watch over the server while a run waits on its workers.
#include "process/tmv_proceso_client.h"

#include "diagnostics/tmv_dev_log.h"
#include "platform/rpc/dcom_connection.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "process/est_timer.h"

namespace veltra::process {

void TmvProcesoClient::vigilarServidor() {
    if (FServidorSinRespuesta || FAbandonado) {
        FLlamadasHilos->abort();
        return;
    }
    // The dialog's own event loop runs this timer too.
    // the start calls out count as workers: no worker starts before they come back
    if (FPreguntando || (!HayHilosEnEjecucion() && !FHiloInicio)) return;
    TEstTimer* estado = UEstProc::gEstTimer();
    if (FDcomCnctionBASE) FVigia.answered(FDcomCnctionBASE->callControl()->lastAnswerMs());
    FVigia.answered(FLlamadasHilos->lastAnswerMs());
    if (estado) FVigia.answered(estado->UltimaRespuestaMs());
    if (!FVigia.due(rpc::CallControl::nowMs())) return;

    const qint64 segundos = FVigia.silentSeconds(rpc::CallControl::nowMs());
    mvLog().Add(StallWatch::message(segundos));
    const bool sondeando = estado && estado->Activo();
    // No poll while the user decides: each one would hold the dialog for its time-out.
    if (estado) estado->Timer().stop();
    FPreguntando = true;
    bool seguir = true;
    try {
        seguir = OnSinRespuesta ? OnSinRespuesta(*this, segundos)
                                : ui::dialogs().MessageDlg(StallWatch::question(segundos), ui::mtWarning,
                                                           ui::mbYes | ui::mbNo) == ui::mrYes;
    } catch (...) {
        // nothing may leave a timer's slot; a question that could not be asked keeps waiting
        ui::application().HandleCurrentException();
    }
    FPreguntando = false;
    // Workers that ended meanwhile had their answers: there is nothing left to give up.
    if (seguir || (!HayHilosEnEjecucion() && !FHiloInicio)) {
        FVigia.keepWaiting(rpc::CallControl::nowMs());
        if (sondeando) estado->Timer().start();
        return;
    }
    FServidorSinRespuesta = true;
    FMensajeSinRespuesta = StallWatch::message(segundos);
    mvLog().Add(QStringLiteral("Proceso abandonado: ") + FMensajeSinRespuesta);
    FLlamadasHilos->abort();
    if (FDcomCnctionBASE) FDcomCnctionBASE->callControl()->abort();
    if (estado) estado->CortarSondeo();
}

}  // namespace veltra::process

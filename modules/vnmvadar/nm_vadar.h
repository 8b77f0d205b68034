// The engine of the payments tabulation form (TFrmNmVadar): every handler from the show to the
// end of a run. It derives from the process form base's engine and adds the parameters page
// (date edits and buttons, payroll types, source, options, prototype), the employee selection,
// the acceptance (the settings file, the mail texts, the JSON parameter document, the process
// client's run of GenerarReporte or the self-service simulation), the statistics page, the
// outcome messages, the download of the server's files and the hidden web-service page.
// The window (widgets/frm_nm_vadar.h) draws `estadoNmVadar` and forwards its events; the
// command line (apps/vnmvadar) drives the same handlers with a view of its own.
// Main thread only; the process client's workers are the only other threads.
#pragma once

#include "forms/forma_procesos.h"
#include "modules/vnmvadar/dtm_nm_vadar.h"
#include "modules/vnmvadar/mail_text.h"
#include "platform/rpc/call_control.h"
#include "protocol/tabulation_document.h"

#include <QString>
#include <QThread>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace veltra::process {
class TmvIniClient;
class TmvGauge;
class TmvLabel;
}  // namespace veltra::process
namespace veltra::qbe {
class QbeDialogModel;
}

namespace veltra::forms {

using protocol::TabulationDocument;

// The messages of the payments tabulation form.
namespace textos {
inline const QString kSinTipoNomina = QStringLiteral("Debe seleccionar por lo menos un tipo de nómina...");
inline const QString kSinFechas = QStringLiteral("No ingresado el rango de fechas...");
inline const QString kFormatoFechas = QStringLiteral("Inconsistencia en el formato de las fechas...");
inline const QString kRangoFechas = QStringLiteral(
    "Se encontró una inconsistencia en el rango de fecha:\rLa Fecha Inicial no puede ser mayor a la Fecha "
    "Final");
inline const QString kFechaNoValida = QStringLiteral("Formato de fecha no válido...");
inline const QString kProcesoCancelado = QStringLiteral("Proceso Cancelado.");
inline const QString kNoSeGuardanPdfs = QStringLiteral("No se guardan PDFs en forma local");
inline const QString kListaPrototipos = QStringLiteral(" Lista de Prototipos ");
// asked before a download would replace files of the same names in the chosen folder
inline const QString kReemplazarArchivos = QStringLiteral(
    "La carpeta ya tiene %1 archivos con los mismos nombres que los del proceso.\r¿Desea reemplazarlos?");
inline const QString kSinEmpleados =
    QStringLiteral("No ha seleccionado empleados a procesar.\rUse \"Selección\" para elegirlos.");
// the retry of a run that ended with errors
inline const QString kReintentar = QStringLiteral("Reintentar lo pendiente");
inline const QString kPreguntaReintentar =
    QStringLiteral("El proceso %1 tiene pendientes %2 y %3.\r¿Desea reintentarlos ahora?");
inline const QString kPreguntaCambios = QStringLiteral(
    "Los movimientos del período cambiaron desde el primer intento en %1 de los rangos pendientes: el "
    "proceso mezclaría dos estados de la nómina.\r¿Desea continuar de todos modos?");
inline const QString kNadaPendiente = QStringLiteral("El proceso %1 no tiene rangos ni correos pendientes.");
inline const QString kReintentoCompleto =
    QStringLiteral("Reintento terminado: el proceso %1 quedó completo.");
inline const QString kReintentoConErrores = QStringLiteral("Reintento terminado con errores.\r%1");
}  // namespace textos

// The controls the engine may give the focus to.
enum class ControlNmVadar { EdtFecInic, EdtFecFina, EdtCodProt, EdtNomProt };
enum class PaginaNmVadar { Parametros = 0, Registros = 1, WS = 2, Progreso = 3 };

// What the payments tabulation form shows besides the base's state.
struct EstadoNmVadar {
    QString EdtFecInic, EdtFecFina;
    TiposNomina tipos;
    int RdgFuente = 1;  // 0 Prenómina, 1 Acumulados
    bool chkCorreo = false;
    bool chkSalarioDia = false;
    QString EdtCodProt, EdtNomProt;
    bool chkSelfVisible = false;
    bool chkSelf = false;
    PaginaNmVadar pagina = PaginaNmVadar::Parametros;
    bool tabWSVisible = false;
    bool tabProgresoVisible = false;
    bool BitBtnErroresEnabled = false;
    // "Reintentar lo pendiente", beside "&Errores" after a run that ended with errors and left
    // ranges or mails for a retry
    bool BitBtnReintentarVisible = false;
    // a retry is out: the window answers, but starts nothing else
    bool reintentando = false;
    bool BitBtn1Visible = false;
    // The selection button, the company list, the grid and the first two pages (off during a run).
    bool controlesEnabled = true;
    QString edtURL;
    QString LblNroReg =
        QStringLiteral("Nro. Registros ( 0 )");  // as the form defines it, until the first open
    // The permission label LblCodProt's link: program and field.
    QString LblCodProtPrograma, LblCodProtCampo;
};

// What the engine asks of its window.
class NmVadarVista {
  public:
    virtual ~NmVadarVista() = default;
    // The mail text dialog, modal: the texts when it closed with OK.
    virtual std::optional<TextosCorreo> pedirCorreo() = 0;
    // The prototype's list of values over `sql` (columns COD_PROT, NOM_PROT titled "Código" and
    // "Nombre", title textos::kListaPrototipos): the chosen COD_PROT.
    virtual bool listaPrototipos(const QString& sql, QString& codigo) = 0;
    // The query-by-example dialog over the model; true when accepted.
    virtual bool dialogoSeleccion(qbe::QbeDialogModel& model) = 0;
    // The statistics page's gauge and labels.
    virtual process::TmvGauge& GgePorProc() = 0;
    virtual process::TmvLabel& lblSubProceso() = 0;
    virtual process::TmvLabel& LblItemActual() = 0;
    virtual process::TmvLabel& LblEllapsed() = 0;
    virtual process::TmvLabel& LblNomEmpl() = 0;
    virtual void enfocar(ControlNmVadar control) { (void)control; }
    // The statistics tab is shown (a run starts) or hidden (it ended).
    virtual void tabProgreso(bool visible) { (void)visible; }
};

class NmVadar : public FormaProcesos {
    Q_OBJECT
  public:
    static inline const QString kPrograma = QStringLiteral("VNmVadar");
    static inline const QString kTitulo = QStringLiteral("Virevevo de Zevez");
    // How long a close during a run waits for the workers to end cancelled before cutting them.
    static constexpr int kEsperaCierreMs = 1500;

    // The data module (not owned) is the host's; its datasets move onto the form's connection.
    NmVadar(SessionContext& s, TDtmNmVadar& dtm, QObject* parent = nullptr);
    ~NmVadar() override;

    NmVadar& setVista(NmVadarVista* vista);
    // The clerk's checks (on by default): accepting with no employee selected tells so and runs
    // nothing, and a run whose workers logged errors (a statement not mailed) ends with errors.
    // The command line turns them off: its empty selection is a run of 0 records and it reports
    // the run's error rows itself.
    NmVadar& setRevisionesDeVentana(bool revisar) {
        revisiones_ = revisar;
        return *this;
    }
    // A caller that fills both dates itself (the command line given an initial date) spares the
    // show's look-up of the company's latest payroll month, a read of its whole history: the
    // current month stands in until the caller's dates replace it.
    NmVadar& setFechasDadas(bool dadas) {
        fechasDadas_ = dadas;
        return *this;
    }
    TDtmNmVadar& dtm() { return dtm_; }
    EstadoNmVadar estadoNmVadar;

    // --- handlers bound by the form definition
    void FormCreate() override;
    void cmbEmpresaChange() override;
    // The selection button's click: the host's part (payroll types checked, the employees page
    // shown), then the dialog through the view.
    void VSDBQbe1Click();
    // The host's part alone, for a selection button that shows its dialog itself.
    void VSDBQbe1Antes();
    void VSDBQbe1SetupParametros();
    // The date button's date when the mouse goes down on it: its edit's date, today when none.
    dt::TDateTime VsFecMouseDown(ControlNmVadar edit) const;
    // After the calendar closed: the button's date into its edit (today when unreadable).
    void VsFecClick(ControlNmVadar edit, std::optional<dt::TDateTime> fecha);
    static bool EdtFecInicKeyPress(QChar key);
    // Leaving a date edit. `adelante`: the focus goes on in reading order (Tab, Enter); leaving the
    // final date backwards or to a menu leaves the range to the acceptance and the selection.
    void EdtFecInicExit(ControlNmVadar edit, bool adelante = true);
    // The clerk chose a page (a click on a tab): it stays until the form itself changes it.
    void PgeProcesoChange(PaginaNmVadar pagina);
    void ChkNomNormClick();
    void RdgFuenteClick();
    void VPFieldCodProtClick();
    void EdtCodProtChange();
    void EdtCodProtExit();
    void BitBtnAceptaClick();
    void BitBtnErroresClick();
    // "Reintentar lo pendiente": says how many ranges and mails of the last run are pending and
    // asks whether to retry them now (and, when their data changed, whether to go on), then
    // retries, shows the outcome and offers the files as the end of a run does.
    void BitBtnReintentarClick();
    void BitBtnActualizarClick();
    void BitBtn1Click();
    void btnGuardarClick();
    void btnPingClick();
    void FormClose() override;
    // Closing the window while a run goes on: asks, and on Yes cancels the run and closes once
    // it has ended. True when the window may close now.
    bool FormCloseQuery();

    // --- process client events and helpers
    void OnBeforeProceso();
    void OnTerminateProceso(bool pBoError, bool pBoCancelado);
    void ValidarTipoNomina();
    void ConsultarFechas(int pEmpresa);
    void EnabledTabProgreso(bool pEnabled);
    static bool ActivarElementosDllo();
    void Validar() {}

    // The JSON document of the current parameters (mail texts as given).
    TabulationDocument documento(const TextosCorreo& correo) const;
    // The edit's text read as a date; nullopt when it is not one.
    static std::optional<dt::TDateTime> leerFecha(const QString& text);
    // The prototype code box as a number; -1 when empty or not a number.
    int prototipo() const;
    static QString primerDiaTexto(const QDate& d);
    static QString ultimoDiaTexto(const QDate& d);

    process::TmvProcesoClient* gMvProceso() const { return proceso_.get(); }
    process::TmvIniClient* gmvIniServer() const { return ini_.get(); }
    bool iniCargado() const { return iniCargado_; }
    bool procesando() const { return procesando_; }
    // The server folder of the last run and whether its files came down.
    const QString& carpetaServidor() const { return carpeta_; }
    bool descargado() const { return descargado_; }

    // The last run as the server numbers it (0: none known), for its retry.
    int ejecucion() const { return ejecucion_; }
    struct Pendientes {
        int rangos = 0, correos = 0, cambiados = 0;
        QString carpeta;
    };
    // What is pending of a run (and, with `cambios`, how many pending ranges' data changed: the
    // server runs the employee statement for it); raises veltra::Error with the server's refusal.
    Pendientes consultarPendientes(int run, bool cambios = false);
    struct Reintento {
        bool completo = false;
        QString error;                // the server's text when not complete
        int rangos = 0, correos = 0;  // retried ranges, mails sent
        int sinConfirmar = 0;         // mails cut during their exchange: never sent again
        Pendientes quedan;
    };
    // The retry itself, without questions (the command line asks none); the call waits for the
    // whole retry.
    Reintento reintentar(int run, bool permitirCambios);
    bool reintentando() const { return estadoNmVadar.reintentando; }
    // "Se han generado archivos en el servidor.¿Desea descargarlos?" and the download.
    void ofrecerDescarga(const QString& carpeta);

    // An error of the end of the last run (a download that failed), once: the caller shows it.
    std::exception_ptr errorDelFin() { return std::exchange(errorFin_, nullptr); }

  signals:
    void estadoNmVadarCambiado();
    // The run that the acceptance started has ended: its outcome was shown, its files offered.
    void procesoTerminado();
    // A close asked during a run may go ahead now.
    void cierrePermitido();
    // The retry the button started has ended and its outcome was shown.
    void reintentoTerminado();

  protected:
    void configurarQbe(qbe::QbeEngine& q) override;

  private:
    void notificarNmVadar() { emit estadoNmVadarCambiado(); }
    void simularSelfService(const TabulationDocument& doc);
    void finDelProceso();
    void descargar(const QString& carpeta);
    // The button's retry goes out on a thread of its own through a twin of the form's connection
    // (a retry lasts as long as a worker's range): the window keeps answering meanwhile.
    void reintentarAparte(int run, bool permitirCambios);
    void finDelReintento(const Reintento& r);
    void cortarReintento();

    TDtmNmVadar& dtm_;
    NmVadarVista* vista_ = nullptr;
    std::unique_ptr<process::TmvProcesoClient> proceso_;
    std::unique_ptr<process::TmvIniClient> ini_;
    bool iniCargado_ = false;
    QStringList avisosIni_;  // settings file failures, for the next run's log
    bool procesando_ = false;
    bool cierrePendiente_ = false;
    bool revisiones_ = true;
    bool fechasDadas_ = false;
    bool descargado_ = false;
    QString carpeta_;
    int ejecucion_ = 0;
    std::shared_ptr<rpc::CallControl> llamadaReintento_;
    std::unique_ptr<QThread> hiloReintento_;
    // An error of the end of a run, for the window or the command line to show.
    std::exception_ptr errorFin_;
};

}  // namespace veltra::forms

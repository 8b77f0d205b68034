// The engine of the process form base (TFrmFormaProcesos): the session start of a process form
// (the user and company read from the host's values, the connection, ProgramLogin, the blocking
// message, the permission check, the company list, the date format, the query-by-example
// selection), the company change, the hint and connection panels, the export of the selected
// records, the help lookup, the error routing to the suite's error library, the consecutive
// numbers and the close. The window (widgets/frm_forma_procesos.h) draws `estado` and forwards
// its events here; the command line drives the same engine without a window.
//
// The engine owns the form's non-visual components: the connection DCOMCnction, the scratch
// dataset CdsTemporal, the company dataset CdsGnEmpre and the selection component's engine
// VSDBQbe1. It talks to its user through ui::dialogs() and ui::application().
// Main thread only.
#pragma once

#include "controls/s_dcom_connection.h"
#include "forms/form_login.h"
#include "platform/datetime.h"
#include "process/tmv_proceso_client.h"
#include "protocol/program_login.h"
#include "qbe/qbe_engine.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

namespace veltra {
struct SessionContext;
class SuiteLibrary;
}  // namespace veltra
namespace veltra::data {
class ClientDataSet;
class Field;
}  // namespace veltra::data
namespace veltra::library {
struct VentanaPreview;
}

namespace veltra::forms {

// The messages of the process form base.
namespace textos {
inline const QString kSinUsuario = QStringLiteral("VeltrA\rNo Existe Usuario de Conexión a VeltrA!!");
inline const QString kBloqueado =
    QStringLiteral("VeltrA\rVerifique Permisos de Usuarios y Empresas. Bloqueado Acceso!");
inline const QString kSinPermisoPrograma =
    QStringLiteral("El Usuario No Tiene Permiso Para Acceder Al Programa");
inline const QString kSinPermisoEmpresa =
    QStringLiteral("Usuario No tiene permiso de acceso a ésta empresa!!!");
}  // namespace textos

// A status bar colour, 0xRRGGBB, or one of the system colours the window resolves.
struct ColorPanel {
    enum Sistema { Ninguno, BtnFace, InfoBk } sistema = BtnFace;
    quint32 rgb = 0;
    static ColorPanel de(quint32 v) { return {Ninguno, v}; }
    friend bool operator==(const ColorPanel&, const ColorPanel&) = default;
};

// What the window of a process form shows; written by the engine, drawn by the window.
struct EstadoFormaProcesos {
    QStringList empresas;  // cmbEmpresa's names; the codes are the engine's
    int empresaIndex = -1;
    bool aceptaEnabled = true;     // BitBtnAcepta
    bool seleccionEnabled = true;  // VSDBQbe1
    QString PD, pnlEmpresa, pnlUsuario, pnlPrograma;
    ColorPanel colorPaneles;  // PD, pnlUsuario, pnlPrograma, pnlEmpresa
    ColorPanel colorMotor;    // PnlMotor
    QString infoConexion;     // the third main-menu item's caption
    QString notasUsuario;     // the notes button's user
    QString notasHint;
    bool sesionLista = false;  // logged in with a company chosen
};

// A descendant's before-post hook of one dataset, which BeforePostMaestro dispatches.
class TBeforePost {
  public:
    using TDataSetNotifyEvent = std::function<void(data::ClientDataSet&)>;
    static TBeforePost Crear(data::ClientDataSet* pDataset, TDataSetNotifyEvent pEvent) {
        return TBeforePost{pDataset, std::move(pEvent)};
    }
    data::ClientDataSet* FDataset = nullptr;  // not owned
    TDataSetNotifyEvent FEvent;
};

// The data the about box shows.
struct DatosAcercaDe {
    QString aplicacion, programa, versionServidor, fechaServidor, versionCliente, fechaCliente;
};

class FormaProcesos : public QObject, public process::TmvFormaProcesosBase {
    Q_OBJECT
  public:
    // s is the module's session (not owned); it must outlive the engine.
    explicit FormaProcesos(SessionContext& s, QObject* parent = nullptr);
    ~FormaProcesos() override;

    SessionContext& sesion() { return s_; }
    EstadoFormaProcesos estado;

    // The notes button's form title, which becomes the application title.
    const QString& TituloNotas() const { return tituloNotas_; }
    FormaProcesos& setTituloNotas(const QString& t);
    // The form's name (the notes' form and the saved queries' folder).
    const QString& NombreForma() const { return nombreForma_; }
    FormaProcesos& setNombreForma(const QString& n);

    // --- components
    SDCOMConnection& DCOMCnction() { return conn_; }
    data::ClientDataSet& CdsTemporal() { return *cdsTemporal_; }
    data::ClientDataSet& CdsGnEmpre() { return *cdsGnEmpre_; }
    qbe::QbeEngine& VSDBQbe1() { return qbeExterno_ ? *qbeExterno_ : qbe_; }
    // The selection button of the window, which is an engine of its own (not owned); nullptr
    // returns to the engine's own, which the command line uses.
    FormaProcesos& setVSDBQbe1(qbe::QbeEngine* engine);
    // DtsFrm's dataset: the records to process (not owned).
    data::ClientDataSet* DtsFrm() const { return dtsFrm_; }
    FormaProcesos& setDtsFrm(data::ClientDataSet* ds);
    // The selection dataset (VSDBQbe1's), whose fields the hyperlink condition may name.
    FormaProcesos& setDatasetSeleccion(data::ClientDataSet* ds);
    // The window the language steps translate (not owned; nullptr without one).
    FormaProcesos& setVentana(QObject* ventana);
    // The handle of the window the form is in, which the error library shows its box over.
    FormaProcesos& setHandleVentana(std::function<std::uintptr_t()> handle);
    // The data modules translated with the form (not owned).
    FormaProcesos& agregarModuloDatos(QObject* modulo);

    // --- handlers, in the order the form runs them
    void GnProceFormCreate();
    // The base show: session start. Raises for a refused login; permission and company refusals
    // show their message and tell the application to terminate. The descendant's runs this one.
    virtual void FormCreate();
    void pLeerParametros();
    bool VerificarUsuario(const QString& pStResultado, bool pBoResultado, bool PBoCambioClave);
    void PgnVerificarPermisos();
    void PEjePerm();
    void InformacionBDE(const QString& pStDriver, const QString& pStBD, const QString& pStServidor);
    void CargarEmpresa(const QStringList& pSlCodEmpr, const QStringList& pSlNomEmpr);
    void SetupEmpresaDefault();
    void FormatoFechaQBE(const QString& pStDateFormat);
    void SetupQBE();
    // The company list's change: the descendant's runs the base one first.
    virtual void cmbEmpresaChange();
    void IniciarIdioma();
    void MostrarAyuda();
    virtual void FormClose();
    void FormDestroy();

    // The company list's codes and the chosen code.
    const QStringList& codigosEmpresa() const { return codigos_; }
    // The user picked entry `index` of the company list.
    void seleccionarEmpresa(int index);

    // --- services
    // Every report the units own previews through MvRptPreview.
    static void MvAsignarRptPreview(const QList<QObject*>& pArUnits);
    // The preview window: the system menu alone, the application's title as caption.
    static void MvRptPreview(library::VentanaPreview& pVentana);
    // The process client hands over its shared data module: its reports preview as the form's.
    void ConfigurarReporteador(library::TDtmGnLibre& pDtmLibre) override;
    // The before-post hooks of descendants, created when the form is shown.
    QList<TBeforePost> ListaBeforePost;
    // Runs the first hook of DataSet's; nothing when it has none.
    void BeforePostMaestro(data::ClientDataSet& DataSet);
    // gStMaquina := the computer name.
    void BuscarMaquina();
    const QString& gStMaquina() const { return maquina_; }
    int ExecRemoteFunction(const QString& FunctionName, const Variant& pDataIn, Variant& pDataOut,
                           QString& pStError);
    int Leer_Consecutivo(qint16 Empresa, qint16 Documento, dt::TDateTime Fecha);
    bool Actualizar_Consecutivo(qint16 Empresa, qint16 Documento, dt::TDateTime Fecha);
    // Export of DtsFrm's records: 1 tab-separated text, 2 the dataset's XML packet.
    void ExportarCDS(int pSmOpcion, const QString& pStArchivo);
    static bool pGFiltrarCopia(const data::Field& field, bool auditor);
    void Texto1Click();
    void XML1Click();
    // Help: the help file of the module in help.ini; answers it (empty when none).
    QString BitBtnAyudaClick();
    static QString codigoModuloAyuda(const QString& programa);
    // The error library when present, else the application's error box.
    void AppException(const std::exception& e);
    DatosAcercaDe acercaDe() const;
    const QString& gStSvrVersion() const { return svrVersion_; }
    const QString& gStSvrDate() const { return svrDate_; }
    bool gBoTraza() const { return traza_; }
    int gSmCantHilos() const { return cantHilos_; }
    int CantHilos() const override { return cantHilos_; }
    const ProgramLoginAnswer& respuestaLogin() const { return login_; }

  signals:
    // The state changed: the window redraws it.
    void estadoCambiado();
    // The window's error routing for AppException: the handle of the form's window.
    void errorMostrado(const QString& message);

  protected:
    void notificar() { emit estadoCambiado(); }
    // The descendant's settings of the selection engine (tag, excluded fields, parameters).
    virtual void configurarQbe(qbe::QbeEngine& q) { (void)q; }
    void exportarTexto(const QString& archivo);

  private:
    void SetupEventosForma();
    void cargarDigiFlags();

    SessionContext& s_;
    QString tituloNotas_;
    QString nombreForma_ = QStringLiteral("TFrmFormaProcesos");
    SDCOMConnection conn_;
    std::unique_ptr<data::ClientDataSet> cdsTemporal_;
    std::unique_ptr<data::ClientDataSet> cdsGnEmpre_;
    qbe::QbeEngine qbe_;
    qbe::QbeEngine* qbeExterno_ = nullptr;
    data::ClientDataSet* dtsFrm_ = nullptr;
    data::ClientDataSet* dsSeleccion_ = nullptr;
    QObject* ventana_ = nullptr;
    std::function<std::uintptr_t()> handleVentana_;
    std::unique_ptr<SuiteLibrary> gHVOpError_;  // the error library, loaded at the first error
    QList<QObject*> modulos_;
    QStringList codigos_;
    ProgramLoginAnswer login_;
    QString svrVersion_, svrDate_;
    QString maquina_;
    QString permisoEntrada_, permisoInsertar_;
    bool traza_ = false;
    int cantHilos_ = 1;
};

}  // namespace veltra::forms

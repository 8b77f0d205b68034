#include "forms/forma_procesos.h"

#include "forms/error_library.h"
#include "forms/form_language.h"
#include "forms/remote_function.h"
#include "forms/runtime_components.h"
#include "host/session_context.h"
#include "language/tvlng_defi.h"
#include "library/dtm_gn_libre.h"
#include "library/report_component.h"
#include "platform/data/client_dataset.h"
#include "platform/data/field.h"
#include "platform/data/params.h"
#include "platform/error.h"
#include "platform/fmt.h"
#include "platform/ini_file.h"
#include "platform/suite_library.h"
#include "platform/sys.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "process/stall_watch.h"
#include "protocol/remote_names.h"
#include "qbe/hyperlink_condition.h"

#include <QFileInfo>
#include <new>

namespace veltra::forms {

using ui::application;
using ui::dialogs;

namespace {

constexpr quint32 kRojo = 0xFF0000, kAzul = 0x0000FF, kVerde = 0x008000, kTraza = 0xFFFF06;

QStringList dividir(const QString& text) {
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char(','));
}

}  // namespace

FormaProcesos::FormaProcesos(SessionContext& s, QObject* parent)
    : QObject(parent),
      s_(s),
      cdsTemporal_(std::make_unique<data::ClientDataSet>()),
      cdsGnEmpre_(std::make_unique<data::ClientDataSet>()) {
    using T = data::FieldType;
    cdsTemporal_->setName(QStringLiteral("CdsTemporal")).setProviderName(QStringLiteral("DtsPTemporal"));
    cdsTemporal_->setRemoteServer(&conn_.Provider());
    data::ClientDataSet& e = *cdsGnEmpre_;
    e.setName(QStringLiteral("CdsGnEmpre")).setProviderName(QStringLiteral("DtsGnEmpre"));
    e.setRemoteServer(&conn_.Provider());
    e.GetParams().CreateParam(T::SmallInt, QStringLiteral("PSM_COD_EMPR"));
}

FormaProcesos::~FormaProcesos() = default;

FormaProcesos& FormaProcesos::setTituloNotas(const QString& t) {
    tituloNotas_ = t;
    return *this;
}

FormaProcesos& FormaProcesos::setNombreForma(const QString& n) {
    nombreForma_ = n;
    VSDBQbe1().setOwnerName(n);
    return *this;
}

FormaProcesos& FormaProcesos::setVSDBQbe1(qbe::QbeEngine* engine) {
    qbeExterno_ = engine;
    VSDBQbe1().setOwnerName(nombreForma_);
    if (dsSeleccion_) VSDBQbe1().SetDataset(dsSeleccion_);
    configurarQbe(VSDBQbe1());
    return *this;
}

FormaProcesos& FormaProcesos::setDtsFrm(data::ClientDataSet* ds) {
    dtsFrm_ = ds;
    return *this;
}

FormaProcesos& FormaProcesos::setDatasetSeleccion(data::ClientDataSet* ds) {
    dsSeleccion_ = ds;
    VSDBQbe1().SetDataset(ds);
    return *this;
}

FormaProcesos& FormaProcesos::setVentana(QObject* ventana) {
    ventana_ = ventana;
    return *this;
}

FormaProcesos& FormaProcesos::setHandleVentana(std::function<std::uintptr_t()> handle) {
    handleVentana_ = std::move(handle);
    return *this;
}

FormaProcesos& FormaProcesos::agregarModuloDatos(QObject* modulo) {
    if (modulo && !modulos_.contains(modulo)) modulos_ << modulo;
    return *this;
}

void FormaProcesos::GnProceFormCreate() {
    crearRntmComps();
    // The language component every translation of the module goes through; the runtime list
    // owns it. The "Librerías Vinculadas" menu item is the window's.
    auto* lenguaje = new language::TVLngDefi;
    lenguaje->setObjectName(QStringLiteral("VLngDefiVeltra"));
    gRntmComps()->Add(lenguaje);
}

void FormaProcesos::FormCreate() {
    application().resetTerminated();
    application().setTitle(tituloNotas_);
    s_.gSlDigiFlag = QStringList();
    s_.gStDirIP = sys::localIPv4Addresses().value(0, QStringLiteral("127.0.0.1"));
    pLeerParametros();
    SetupEventosForma();

    FormLogin::conectar(conn_, s_);
    const VariantArray answer = FormLogin::iniciarSesion(conn_, s_);
    login_ = ProgramLoginAnswer::fromArray(answer);
    ListaBeforePost.clear();
    BuscarMaquina();

    if (!VerificarUsuario(login_.message, login_.blocked, login_.mustChangePassword)) {
        application().Terminate();
        notificar();
        return;
    }
    application().setTitle(tituloNotas_);
    s_.gStDriver = login_.driver;
    s_.gStParEmp = login_.permissionText;
    PgnVerificarPermisos();
    if (application().Terminated()) {
        notificar();
        return;
    }
    // AsignarServidor: the notes button works on this connection for this user.
    estado.notasUsuario = s_.gStCodiUsua;
    estado.notasHint = QStringLiteral("Notas ") + application().Title();
    traza_ = login_.trace;
    InformacionBDE(login_.driver, login_.database, login_.server);
    svrVersion_ = login_.serverVersion;
    svrDate_ = login_.serverDate;

    if (login_.hasCompanies) {
        CargarEmpresa(dividir(login_.companyCodes), dividir(login_.companyNames));
        SetupEmpresaDefault();
        FormatoFechaQBE(login_.shortDateFormat);
        SetupQBE();
        // SetupControlesFoma
        estado.pnlPrograma = s_.gStNombProg;
        s_.gInSessionID = login_.sessionNumber;
        cantHilos_ = login_.workers;
        if (cantHilos_ <= 0) cantHilos_ = 1;
        estado.sesionLista = !application().Terminated();
    } else {
        dialogs().MessageBox(QStringLiteral("El Usuario \"") + s_.gStCodiUsua +
                                 QStringLiteral("\" no tiene permisos para la(s) empresa(s) del sistema."),
                             application().Title(), ui::mtError);
    }
    notificar();
}

void FormaProcesos::pLeerParametros() {
    s_.gStCodiUsuaSys = sys::userName();
    s_.gBoParametro = false;
    s_.gBoHipervinculo = false;
    const QString hpv = s_.gStParHpv.trimmed().toUpper();
    if (!hpv.isEmpty() && dsSeleccion_) {
        for (int i = 0; i < dsSeleccion_->FieldCount(); ++i)
            if (hpv.contains(dsSeleccion_->Fields(i).FieldName().toUpper())) {
                s_.gBoParametro = true;
                s_.gBoHipervinculo = true;
                break;
            }
    }
    s_.gStCodiUsua.clear();
    s_.gStPassUsua.clear();
    s_.gStCodiEmpr.clear();
    if (!s_.gStParUsu.isEmpty()) {
        s_.gStCodiUsua = s_.gStParUsu;
        estado.pnlUsuario = s_.gStCodiUsuaSys + QLatin1Char(':') + s_.gStCodiUsua;
        estado.notasUsuario = s_.gStCodiUsua;
    }
    if (!s_.gStParPas.isEmpty()) s_.gStPassUsua = s_.gStParPas;
    s_.readCompanyText();
}

bool FormaProcesos::VerificarUsuario(const QString& pStResultado, bool pBoResultado, bool PBoCambioClave) {
    (void)PBoCambioClave;
    if (s_.gStCodiUsua.isEmpty()) {
        dialogs().MessageBox(textos::kSinUsuario, QString(), ui::mtError);
        return false;
    }
    if (!pBoResultado) return true;
    try {
        dialogs().MessageBox(QStringLiteral("VeltrA\r") + pStResultado, tituloNotas_, ui::mtError);
    } catch (...) {
        dialogs().MessageBox(textos::kBloqueado, tituloNotas_, ui::mtError);
    }
    return false;
}

void FormaProcesos::PgnVerificarPermisos() {
    s_.gBoUsuaAudi = false;
    permisoEntrada_ = QStringLiteral("N");
    permisoInsertar_ = QStringLiteral("N");
    QString tipo;
    if (!s_.gStCodiUsua.isEmpty()) {
        s_.readPermissionLetters();
        tipo = s_.gStTipoUsuario;
    }
    if (!s_.gStParPerIns.isEmpty() || (!tipo.isEmpty() && tipo != CgStUsuNor))
        permisoEntrada_ = QStringLiteral("S");
    if (permisoEntrada_ == QLatin1String("S")) {
        if (tipo == CgStUsuAud) {
            s_.gStParPerIns = QStringLiteral("N");
            s_.gBoUsuaAudi = true;
        } else if (tipo == CgStUsuSup) {
            s_.gStParPerIns = QStringLiteral("S");
        }
        permisoInsertar_ = s_.gStParPerIns;
        PEjePerm();
    } else {
        dialogs().ShowMessage(textos::kSinPermisoPrograma);
        application().Terminate();
    }
}

void FormaProcesos::PEjePerm() {
    const QString& ins = s_.gStParPerIns;
    const QString& mod = s_.gStParPerMod;
    if (ins == QLatin1String("N")) {
        estado.aceptaEnabled = false;
        estado.seleccionEnabled = false;
    } else if (ins == QLatin1String("S") && (mod == QLatin1String("S") || mod == QLatin1String("N"))) {
        estado.aceptaEnabled = true;
        estado.seleccionEnabled = true;
    }
    notificar();
}

void FormaProcesos::InformacionBDE(const QString& pStDriver, const QString& pStBD,
                                   const QString& pStServidor) {
    QString texto = QStringLiteral("    Motor :") + pStDriver;
    if (pStDriver != QLatin1String("ORA"))
        texto += QStringLiteral("  Base: ") + pStBD + QStringLiteral("  Servidor: ") + pStServidor;
    else
        texto += QStringLiteral("  Base:              ") + QStringLiteral("  Servidor: ") + pStBD;
    texto += QStringLiteral("     Protocolo: ") + s_.gStProtocolo;
    s_.gStSrvDB = pStServidor;
    s_.gStNomDB = pStBD;
    if (pStDriver == QLatin1String("ORA"))
        estado.colorMotor = ColorPanel::de(kRojo);
    else if (pStDriver == QLatin1String("MSSQL"))
        estado.colorMotor = ColorPanel::de(kAzul);
    else if (pStDriver == QLatin1String("PG"))
        estado.colorMotor = ColorPanel::de(kVerde);
    if (traza_) estado.colorMotor = ColorPanel::de(kTraza);
    estado.infoConexion = texto;
    notificar();
}

void FormaProcesos::CargarEmpresa(const QStringList& pSlCodEmpr, const QStringList& pSlNomEmpr) {
    codigos_.clear();
    estado.empresas.clear();
    for (int i = 0; i < pSlCodEmpr.size(); ++i) {
        codigos_ << pSlCodEmpr[i].trimmed();
        estado.empresas << pSlNomEmpr.value(i);
    }
    estado.empresaIndex = -1;
}

void FormaProcesos::SetupEmpresaDefault() {
    const int i = codigos_.indexOf(s_.gStCodiEmpr);
    estado.empresaIndex = i >= 0 ? i : (codigos_.isEmpty() ? -1 : 0);
    notificar();
}

void FormaProcesos::seleccionarEmpresa(int index) {
    estado.empresaIndex = index;
    cmbEmpresaChange();
}

void FormaProcesos::FormatoFechaQBE(const QString& pStDateFormat) {
    dt::TDateTime fecha = 0;
    if (!fmt::tryStrToDate(s_.gStFechaCliente.trimmed(), fecha)) fecha = 0;
    application().setUpdateFormatSettings(false);
    // An empty format would leave every date unreadable: the session's stays.
    if (!pStDateFormat.trimmed().isEmpty()) {
        fmt::FormatSettings f = fmt::settings();
        f.shortDateFormat = pStDateFormat;
        fmt::setSettings(f);
    }
    if (fecha != 0) s_.gStFechaCliente = fmt::dateToStr(fecha);
    VSDBQbe1().setFormatoFecha(pStDateFormat);
    // and every other query-by-example component of the program's forms and data modules
    qbe::QbeEngine::setFormatoFechaTodos(pStDateFormat);
}

void FormaProcesos::SetupQBE() {
    VSDBQbe1().Inicializar(false);
    cmbEmpresaChange();
    if (!s_.gBoParametro || !dsSeleccion_ || application().Terminated()) return;
    QStringList campos;
    for (int i = 0; i < dsSeleccion_->FieldCount(); ++i) campos << dsSeleccion_->Fields(i).FieldName();
    const QString base =
        VSDBQbe1().baseStatement().isEmpty() ? dsSeleccion_->CommandText() : VSDBQbe1().baseStatement();
    const qbe::HyperlinkSelection sel =
        qbe::hyperlinkSelection(base, VSDBQbe1().Tag(), s_.companyCode(), s_.gStParHpv, campos);
    dsSeleccion_->Close();
    dsSeleccion_->setCommandText(sel.statement);
    for (const data::ParamValue& p : sel.params) {
        data::Param* existing = dsSeleccion_->GetParams().FindParam(p.name);
        (existing ? *existing : dsSeleccion_->GetParams().CreateParam(p.dataType, p.name)).setValue(p.value);
    }
    dsSeleccion_->Open();
    s_.gBoParametro = false;
}

void FormaProcesos::cmbEmpresaChange() {
    if (estado.empresaIndex < 0 || estado.empresaIndex >= codigos_.size()) {
        dialogs().MessageDlg(textos::kSinPermisoEmpresa, ui::mtError, ui::mbOK);
        application().Terminate();
        notificar();
        return;
    }
    s_.gStCodiEmpr = codigos_[estado.empresaIndex];
    const int empresa = s_.companyCode();
    application().setTag(empresa);
    VariantArray args{Variant(empresa)};
    conn_.AppServer().invoke(protocol::method::AsignaEmpresa, args);
    if (!s_.gBoParametro) {
        VSDBQbe1().FCodEmpr = s_.gStCodiEmpr;
        VSDBQbe1().Vquery(QStringLiteral(" And  1=0"));
    }
    cdsGnEmpre_->Close();
    cdsGnEmpre_->ParamByName(QStringLiteral("PSM_COD_EMPR")).setValue(Variant(empresa));
    cdsGnEmpre_->Open();
    estado.pnlEmpresa = cdsGnEmpre_->Eof() ? estado.empresas.value(estado.empresaIndex)
                                           : cdsGnEmpre_->FieldByName(QStringLiteral("NOM_EMPR")).AsString();
    estado.colorPaneles.sistema =
        s_.gStCodiEmpr != s_.gStCodiEmprOrg ? ColorPanel::InfoBk : ColorPanel::BtnFace;
    cargarDigiFlags();
    IniciarIdioma();
    notificar();
}

void FormaProcesos::cargarDigiFlags() {
    QStringList flags;
    data::ClientDataSet& q = *cdsTemporal_;
    try {
        q.Close();
        q.GetParams().Clear();
        // The two parts of the statement are joined with a blank, so that it parses.
        q.setCommandText(QStringLiteral("SELECT COD_VARI FROM GN_DDIGI") + QLatin1Char(' ') +
                         QStringLiteral("WHERE UPPER(LTRIM(RTRIM(COD_PROG))) = :P_COD_PROG"));
        q.GetParams()
            .CreateParam(data::FieldType::String, QStringLiteral("P_COD_PROG"))
            .setValue(Variant(s_.gStNombProg.trimmed().toUpper()));
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            flags << q.FieldByName(QStringLiteral("COD_VARI")).AsString().trimmed().toUpper();
    } catch (...) {
        q.Close();
        throw;
    }
    q.Close();
    s_.gSlDigiFlag = flags;
}

void FormaProcesos::IniciarIdioma() {
    try {
        InicLanguage(cdsTemporal_.get(), qint16(s_.companyCode()), s_.gStNombProg, ventana_, &conn_);
        Traducir(ventana_);
        for (QObject* m : modulos_) Traducir(m);
    } catch (...) {
        // a form without its translation is still usable
    }
}

void FormaProcesos::MostrarAyuda() {
    estado.PD = application().Hint();
    notificar();
}

void FormaProcesos::SetupEventosForma() {
    application().setOnException([this](const std::exception& e) { AppException(e); });
    connect(&application(), &ui::Application::hintChanged, this, &FormaProcesos::MostrarAyuda,
            Qt::UniqueConnection);
}

void FormaProcesos::AppException(const std::exception& e) {
    if (dynamic_cast<const std::bad_alloc*>(&e)) throw std::bad_alloc();
    emit errorMostrado(ui::Application::messageOf(e));
    const std::uintptr_t ventana = handleVentana_ ? handleVentana_() : 0;
    switch (ErrorLibrary::mostrar(gHVOpError_, ventana, tituloNotas_, &e)) {
        case ErrorLibrary::Resultado::Mostrado:
            return;
        case ErrorLibrary::Resultado::SinLibreria:
            // the form's message panel says why the suite's box is missing; the error itself still
            // comes in the plain box, one box per error
            estado.PD = ErrorLibrary::kSinLibreria;
            notificar();
            break;
        case ErrorLibrary::Resultado::SinFuncion:
            break;
    }
    application().ShowException(e);
}

void FormaProcesos::FormClose() {
    try {
        // a short call: a server that stopped answering must not hold the closing window
        rpc::CallTimeoutScope corto(
            conn_, process::StallWatch(conn_.transportSettings().stallTimeoutMs).shortCallTimeoutMs());
        if (conn_.Connected()) {
            VariantArray args{Variant(s_.gStNombProg)};
            conn_.AppServer().invoke(protocol::method::ActualizarSalidas, args);
        }
    } catch (...) {
        // the server ends idle sessions on its own
    }
    s_.gSlDigiFlag.reset();
}

void FormaProcesos::FormDestroy() {
    s_.gSlDigiFlag.reset();
    liberarRntmComps();
}

int FormaProcesos::ExecRemoteFunction(const QString& FunctionName, const Variant& pDataIn, Variant& pDataOut,
                                      QString& pStError) {
    return forms::ExecRemoteFunction(conn_, FunctionName, pDataIn, pDataOut, pStError);
}

void FormaProcesos::MvAsignarRptPreview(const QList<QObject*>& pArUnits) {
    for (QObject* unit : pArUnits) {
        if (!unit) continue;
        for (library::TReportComponent* r : unit->findChildren<library::TReportComponent*>())
            r->OnPreview = [](library::VentanaPreview& v) { MvRptPreview(v); };
    }
}

void FormaProcesos::MvRptPreview(library::VentanaPreview& pVentana) {
    pVentana.soloMenuSistema = true;
    pVentana.caption = application().Title();
}

void FormaProcesos::ConfigurarReporteador(library::TDtmGnLibre& pDtmLibre) {
    MvAsignarRptPreview({&pDtmLibre});
}

void FormaProcesos::BeforePostMaestro(data::ClientDataSet& DataSet) {
    for (const TBeforePost& b : ListaBeforePost)
        if (b.FDataset == &DataSet) {
            if (b.FEvent) b.FEvent(DataSet);
            return;
        }
}

void FormaProcesos::BuscarMaquina() {
    maquina_ = sys::computerName();
}

DatosAcercaDe FormaProcesos::acercaDe() const {
    return {tituloNotas_, s_.gStNombProg, svrVersion_, svrDate_, s_.gStVersionCliente, s_.gStFechaCliente};
}

QString FormaProcesos::codigoModuloAyuda(const QString& programa) {
    return programa.mid(1, 2).toUpper();
}

QString FormaProcesos::BitBtnAyudaClick() {
    const QString modulo = codigoModuloAyuda(s_.gStNombProg);
    const QString archivo = sys::nativePath(QStringLiteral("c:\\Veltra\\Version\\help.ini"));
    if (!QFileInfo::exists(archivo)) {
        dialogs().MessageDlg(
            QStringLiteral("Archivo c:\\Veltra\\Version\\help.ini\rNo Existe en el Disco Duro!!"),
            ui::mtInformation, ui::mbOK);
        return QString();
    }
    const QString ayuda = IniFile(archivo).ReadString(QStringLiteral("AYUDAS"), modulo);
    if (ayuda.isEmpty()) {
        dialogs().MessageDlg(
            QStringLiteral("No Existe Seccion en Archivo c:\\Veltra\\Version\\help.ini\rPara Modulo ") +
                modulo,
            ui::mtInformation, ui::mbOK);
        return QString();
    }
    application().setHelpFile(ayuda);
    return ayuda;
}

}  // namespace veltra::forms

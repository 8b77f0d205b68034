/*
 * Drives the payments tabulation form, from choosing contracts to downloading the files. Handlers
 * change estadoNmVadar and call notificarNmVadar so that the view follows; the contracts
 * themselves sit in the data module's employee query. Choosing a company, source, payroll type or
 * prototype leads to RdgFuenteClick, which rebuilds the statement and empties the selection.
 * BitBtnAceptaClick then packs dates, types and query parameters and starts proceso_, whose end
 * comes back through OnTerminateProceso and finDelProceso. A retry of what a run left pending has
 * a thread and a connection of its own, and its result returns to the form's thread by a queued
 * call.
 */
#include "modules/vnmvadar/nm_vadar.h"

#include "controls/s_client_dataset.h"
#include "diagnostics/tmv_dev_log.h"
#include "forms/form_language.h"
#include "forms/remote_function.h"
#include "host/session_context.h"
#include "platform/data/field.h"
#include "platform/data/params.h"
#include "platform/error.h"
#include "platform/fmt.h"
#include "platform/ini_file.h"
#include "platform/rpc/dcom_connection.h"
#include "platform/sys.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "process/tmv_dcom_client.h"
#include "process/tmv_dcom_file_transfer.h"
#include "process/tmv_ini_client.h"
#include "process/tmv_parametros.h"
#include "process/tmv_utils.h"
#include "protocol/packed_params.h"
#include "protocol/remote_names.h"
#include "protocol/run_retry.h"
#include "protocol/selection_params.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

namespace veltra::forms {

using ui::application;

namespace {

// Every message of the form in the company's language, Spanish where the dictionary has none.
ui::Dialogs& dialogs() {
    // Built at the first message and shared by every later one.
    static DialogosTraducidos traducidos;
    return traducidos;
}

// "Nro. Registros ( n)": the label translated, the count kept.
QString conteoTraducido(const QString& text) {
    // "Nro. Registros ( 12)" splits at position 14: "Nro. Registros" is looked up and " ( 12)" is
    // put back, so one dictionary entry serves every count. A text without " (", or starting with
    // it, is looked up whole.
    const qsizetype parentesis = text.indexOf(QLatin1String(" ("));
    return parentesis <= 0 ? TraducirMensaje(text)
                           : TraducirMensaje(text.left(parentesis)) + text.mid(parentesis);
}

// Section and key of the setting: cmbEmpresaChange reads it and BitBtnAceptaClick writes it, so
// both have to use the same pair.
const QString kGeneral = QStringLiteral("GENERAL");
const QString kSalarioDia = QStringLiteral("SalarioDia");

// A date column read back from a provider: a date, or its stored text on SQLite.
std::optional<QDate> fechaDe(const data::Field& f) {
    if (f.IsNull()) return std::nullopt;
    const Variant v = f.Value();
    if (v.type() == VarType::String) {
        // The first ten characters are the ISO day: "2024-03-31 00:00:00" gives 2024-03-31. Text
        // in another form gives no date rather than an error.
        const QDate d = QDate::fromString(v.toString().trimmed().left(10), Qt::ISODate);
        if (d.isValid()) return d;
        return std::nullopt;
    }
    const dt::TDateTime t = f.AsDateTime();
    // Zero is the platform's empty date, so it counts as no date, and so does anything before it.
    if (t <= 0) return std::nullopt;
    return dt::toQDate(t);
}

// The statement ends in an ORDER BY of its own (outside any parenthesis or quoted text).
bool tieneOrden(const QString& sql) {
    // After the words ORDER BY, no parenthesis or quote may follow up to the end. "... ORDER BY
    // NRO_CONT" matches; "(SELECT ... ORDER BY FECHA) CC" does not, because a parenthesis closes
    // after it. The pattern is static, so it is compiled once.
    static const QRegularExpression orden(QStringLiteral("\\border\\s+by\\b[^()']*$"),
                                          QRegularExpression::CaseInsensitiveOption);
    return orden.match(sql).hasMatch();
}

// A zero date, which documento uses for a date it cannot read, becomes empty text instead of a day
// in 1899.
QString textoIso(dt::TDateTime d) {
    return d == 0 ? QString() : dt::toQDate(d).toString(Qt::ISODate);
}

}  // namespace

// The data module is held by reference and is not owned. The form lends it the connection and a
// BeforeOpen handler here, and the destructor takes both back.
NmVadar::NmVadar(SessionContext& s, TDtmNmVadar& dtm, QObject* parent) : FormaProcesos(s, parent), dtm_(dtm) {
    setTituloNotas(kTitulo);
    setNombreForma(QStringLiteral("TFrmNmVadar"));
    dtm_.setConnection(&DCOMCnction().Provider());
    agregarModuloDatos(&dtm_);
    // With the form as the connection's context, Qt drops this link when the form is destroyed,
    // even if the data module lives on.
    connect(&dtm_, &TDtmNmVadar::nroRegistrosChanged, this, [this](const QString& text) {
        estadoNmVadar.LblNroReg = conteoTraducido(text);
        notificarNmVadar();
    });
    configurarQbe(VSDBQbe1());
    // A selection that asks for an order of its own (the selection dialog's sort list) is listed,
    // and so run, in that order; any other in the data module's key order.
    dtm_.QryNmVadar().BeforeOpen = [indice = dtm_.QryNmVadar().IndexFieldNames()](data::ClientDataSet& ds) {
        // The key order was captured once, before any opening could change it. Without that copy,
        // a selection with an order of its own would leave the index names empty for the
        // selections after it.
        ds.setIndexFieldNames(tieneOrden(ds.CommandText()) ? QString() : indice);
    };
}

void NmVadar::configurarQbe(qbe::QbeEngine& q) {
    q.setTag(1);
    q.SetCampos({QStringLiteral("COD_EMPR"), QStringLiteral("FEC_FINA"), QStringLiteral("SEC_CONC"),
                 QStringLiteral("TIP_CONC")});
    // The engine asks for the parameters through this hook, which is where the typed dates and
    // prototype are checked and put into the query.
    q.setOnSetupParametros([this] { VSDBQbe1SetupParametros(); });
}

// The retry thread goes first, because its function uses this form. The hook and the connection
// are then withdrawn from the data module, which may outlive the form.
NmVadar::~NmVadar() {
    cortarReintento();
    dtm_.QryNmVadar().BeforeOpen = nullptr;
    dtm_.setConnection(nullptr);
}

// Null is accepted, and each use in the form tests for it. Without a view the selection dialog
// answers false, the prototype list changes nothing and no mail texts are asked for.
NmVadar& NmVadar::setVista(NmVadarVista* vista) {
    vista_ = vista;
    return *this;
}

// Any day of a month gives its first: 15/02/2024 becomes 01/02/2024. The text is read back later
// by leerFecha, so the two formats have to agree.
QString NmVadar::primerDiaTexto(const QDate& d) {
    return QDate(d.year(), d.month(), 1).toString(QStringLiteral("dd/MM/yyyy"));
}

// The month's length takes care of leap years: 15/02/2024 becomes 29/02/2024.
QString NmVadar::ultimoDiaTexto(const QDate& d) {
    return QDate(d.year(), d.month(), d.daysInMonth()).toString(QStringLiteral("dd/MM/yyyy"));
}

// Returns nothing for text that is no date and leaves the consequence to the caller: the selection
// raises a message, the calendar falls back to today and documento falls back to zero.
std::optional<dt::TDateTime> NmVadar::leerFecha(const QString& text) {
    dt::TDateTime d = 0;
    if (!fmt::tryStrToDate(text.trimmed(), d)) return std::nullopt;
    return d;
}

// A code that is blank or not a number gives -1, the same value the query's pCOD_PROT parameter
// starts with.
int NmVadar::prototipo() const {
    int p = -1;
    if (!fmt::tryStrToInt(estadoNmVadar.EdtCodProt.trimmed(), p)) return -1;
    return p;
}

bool NmVadar::ActivarElementosDllo() {
    if (!veltra::IsIDEVisible()) return true;
    return QFileInfo::exists(sys::nativePath(QStringLiteral("C:\\Veltra\\Reri\\Nm\\Wrk\\pergola.txt")));
}

// ---- Show -------------------------------------------------------------------------------------

void NmVadar::FormCreate() {
    // The selection and the form work on the same dataset, so the contracts the clerk picks are
    // the ones the run goes over.
    setDatasetSeleccion(&dtm_.QryNmVadar());
    setDtsFrm(&dtm_.QryNmVadar());
    // The settings file and the saved log are both addressed by this program name, so it is set
    // before either is used.
    sesion().gStNombProg = kPrograma;
    estadoNmVadar.tabWSVisible = false;
    // With -1 no query is made and the dates are those of the current month. The company's own
    // month comes with cmbEmpresaChange.
    ConsultarFechas(-1);
    FormaProcesos::FormCreate();

    proceso_ = std::make_unique<process::TmvProcesoClient>(this, &DCOMCnction());
    // An exception from the end handler is kept in errorFin_ instead of passing up through the
    // process client that made the call.
    proceso_->OnTerminate = [this](process::TmvProcesoClient&, bool pBoError, bool pBoCancelado) {
        try {
            OnTerminateProceso(pBoError, pBoCancelado);
        } catch (...) {
            errorFin_ = std::current_exception();
        }
    };
    proceso_->OnBeforeProceso = [this](process::TmvProcesoClient&) { OnBeforeProceso(); };
    proceso_->OnFinProceso = [this](process::TmvProcesoClient&) { finDelProceso(); };
    estadoNmVadar.chkSelfVisible = ActivarElementosDllo();
    MvAsignarRptPreview({&dtm_});
    EnabledTabProgreso(false);
    // EnabledTabProgreso(false) has just left the records page as the current one, so the
    // parameters page has to be set after it.
    estadoNmVadar.pagina = PaginaNmVadar::Parametros;
    notificarNmVadar();
}

// Proposes a whole month as the range. For a company it is the month of the latest movement in
// either payroll table: a latest date of 17/05/2024 gives 01/05/2024 to 31/05/2024. With -1, or
// when fechasDadas_ is set, it is the current month.
void NmVadar::ConsultarFechas(int pEmpresa) {
    if (pEmpresa == -1 || fechasDadas_) {
        estadoNmVadar.EdtFecInic = primerDiaTexto(QDate::currentDate());
        estadoNmVadar.EdtFecFina = ultimoDiaTexto(QDate::currentDate());
        notificarNmVadar();
        return;
    }
    // The scratch dataset is shared with cmbEmpresaChange, so each use closes it and clears the
    // former parameters before giving it a new statement.
    data::ClientDataSet& q = dtm_.QryTemporal();
    q.Close();
    q.GetParams().Clear();
    q.setCommandText(QStringLiteral(
        "SELECT MAX(FECHA) FECHA FROM (\rSELECT MAX(FEC_ACUM) FECHA FROM NM_ACUMU\rWHERE COD_EMPR= "
        ":pCod_empr\r"
        "UNION ALL\rSELECT MAX(FEC_ACUM) FECHA FROM NM_PRENO\rWHERE COD_EMPR= :pCod_empr\r) CC"));
    q.GetParams().CreateParam(data::FieldType::Integer, QStringLiteral("pCod_empr")).setAsInteger(pEmpresa);
    q.Open();
    // MAX without GROUP BY returns one row even over no movements, so a company that has none
    // arrives here with a null date, not at Eof.
    if (!q.Eof()) {
        // A company without movements has no latest date: the month of the empty date, as the
        // platform reads a null date (30/12/1899).
        const QDate d = fechaDe(q.FieldByName(QStringLiteral("FECHA"))).value_or(dt::toQDate(0));
        estadoNmVadar.EdtFecInic = primerDiaTexto(d);
        estadoNmVadar.EdtFecFina = ultimoDiaTexto(d);
    }
    q.Close();
    notificarNmVadar();
}

// Reloads what depends on the company: dates, default prototype and settings. It ends in
// RdgFuenteClick, so the statement and the selection engine start afresh for the new company.
void NmVadar::cmbEmpresaChange() {
    FormaProcesos::cmbEmpresaChange();
    // The base handler may have ended the application, and then nothing more may be asked of the
    // server.
    if (application().Terminated()) return;
    const int empresa = sesion().companyCode();
    ConsultarFechas(empresa);

    data::ClientDataSet& q = dtm_.QryTemporal();
    q.Close();
    q.GetParams().Clear();
    q.setCommandText(QStringLiteral(
        "SELECT AA.COD_EMPR, AA.COD_PROE, BB.NOM_PROT\r   FROM PE_CONFI AA\rLEFT JOIN NM_TPROT BB\r"
        "   ON (AA.COD_EMPR= BB.COD_EMPR\r   AND AA.COD_PROE = BB.COD_PROT)\r"
        "WHERE AA.COD_EMPR = :pCOD_EMPR"));
    q.GetParams().CreateParam(data::FieldType::Integer, QStringLiteral("pCOD_EMPR")).setAsInteger(empresa);
    q.Open();
    // The LEFT JOIN keeps the row when the company's default prototype is not in NM_TPROT: the
    // code is then shown with an empty name.
    if (!q.Eof()) {
        estadoNmVadar.EdtCodProt = q.FieldByName(QStringLiteral("COD_PROE")).AsString().trimmed();
        estadoNmVadar.EdtNomProt = q.FieldByName(QStringLiteral("NOM_PROT")).AsString().trimmed();
    }
    q.Close();

    // The permission label of the prototype code: linked to the prototypes' program and field.
    estadoNmVadar.LblCodProtPrograma = QStringLiteral("VNmTprot");
    estadoNmVadar.LblCodProtCampo = QStringLiteral("cod_prot");

    // A settings file that cannot be read does not stop the form: "SalarioDia" keeps its default
    // and the failure goes to the developer log of the next run.
    iniCargado_ = false;
    // Warnings of the former company are dropped, so the next run's log tells about this one
    // alone.
    avisosIni_.clear();
    try {
        // One settings client serves the whole life of the form, and Init points it at each new
        // company's file.
        if (!ini_) ini_ = std::make_unique<process::TmvIniClient>(&DCOMCnction());
        ini_->Init(sesion().gStNombProg, QString::number(empresa));
        // Set last, so a failure while creating or loading leaves it false. BitBtnAceptaClick and
        // btnGuardarClick write nothing without it; otherwise a file that was never read would be
        // replaced.
        iniCargado_ = true;
    } catch (const std::exception& e) {
        avisosIni_ << QStringLiteral("Archivo de configuración no leído: ") + ui::Application::messageOf(e);
    }
    if (iniCargado_)
        estadoNmVadar.chkSalarioDia =
            ini_->ArchivoIni().ReadString(kGeneral, kSalarioDia, QStringLiteral("N")) == QLatin1String("S");
    RdgFuenteClick();
}

// ---- Selection --------------------------------------------------------------------------------

void NmVadar::RdgFuenteClick() {
    // The types go to the data module first, because asignarSentencia builds the statement from
    // the ones it holds.
    dtm_.setTiposNomina(estadoNmVadar.tipos);
    // Index 1 is accumulated payroll; any other index counts as pre-payroll.
    const FuenteDatos fuente =
        estadoNmVadar.RdgFuente == 1 ? FuenteDatos::Acumulados : FuenteDatos::Prenomina;
    dtm_.asignarSentencia(fuente);
    qbe::QbeEngine& q = VSDBQbe1();
    // The engine gets the dataset again after the statement was replaced, and is initialized
    // before it is given the company and a condition.
    q.SetDataset(&dtm_.QryNmVadar());
    q.Inicializar(sesion().gBoUsuaAudi);
    q.FCodEmpr = QString::number(application().Tag());
    // No row meets this condition, so the query stays without contracts until the clerk makes a
    // new selection. Contracts picked under the former source, types or prototype cannot stay
    // behind.
    q.Vquery(QStringLiteral("AND 1=0"));
    notificarNmVadar();
}

// The query is closed before the check, so when the last type is unchecked and the error is
// raised, no contracts chosen under the former types remain open.
void NmVadar::ValidarTipoNomina() {
    dtm_.setTiposNomina(estadoNmVadar.tipos);
    dtm_.QryNmVadar().Close();
    if (dtm_.TipNomi().isEmpty()) throw Error(textos::kSinTipoNomina);
}

void NmVadar::ChkNomNormClick() {
    // The check raises when no type is left, so this click does not go on to build a statement
    // over an empty type list.
    ValidarTipoNomina();
    RdgFuenteClick();
}

void NmVadar::VSDBQbe1Antes() {
    // Checked before the page turns: with no payroll type the clerk stays on the current page and
    // sees the message.
    ValidarTipoNomina();
    estadoNmVadar.pagina = PaginaNmVadar::Registros;
    notificarNmVadar();
}

void NmVadar::VSDBQbe1Click() {
    // This has to come before the engine's own click, because its exception is what stops a
    // selection without payroll types.
    VSDBQbe1Antes();
    VSDBQbe1().Click([this](qbe::QbeDialogModel& m) { return vista_ && vista_->dialogoSeleccion(m); });
}

// Checks the dates and hands the criteria to the query. Blank dates, unreadable dates and a
// reversed range have a message each and are tested in that order. Equal dates pass and select one
// day. No parameter is touched until all the checks are through.
void NmVadar::VSDBQbe1SetupParametros() {
    const EstadoNmVadar& e = estadoNmVadar;
    if (e.EdtFecInic.trimmed().isEmpty() || e.EdtFecFina.trimmed().isEmpty()) throw Error(textos::kSinFechas);
    const auto inic = leerFecha(e.EdtFecInic), fina = leerFecha(e.EdtFecFina);
    if (!inic || !fina) throw Error(textos::kFormatoFechas);
    if (*inic > *fina) {
        if (vista_) vista_->enfocar(ControlNmVadar::EdtFecInic);
        throw Error(textos::kRangoFechas);
    }
    controls::SClientDataSet& qry = dtm_.QryNmVadar();
    // For 01/05/2024 to 31/05/2024, the first parameter is the start of 1 May and the second the
    // end of 31 May.
    qry.ParamByName(QStringLiteral("pFEC_INIC")).setAsDateTime(*inic);
    // the final day counts whole: movements stamped during it are in the range
    qry.ParamByName(QStringLiteral("pFEC_FINA")).setAsDateTime(dt::endOfDay(dt::toQDate(*fina)));
    qry.ParamByName(QStringLiteral("pCOD_PROT")).setAsInteger(qint16(prototipo()));
}

// ---- Dates ------------------------------------------------------------------------------------

bool NmVadar::EdtFecInicKeyPress(QChar key) {
    // Judges one character at a time: a digit, the platform's date separator or one of four
    // control codes. Whether the whole text is a date is decided in EdtFecInicExit.
    return key.isDigit() || key == fmt::settings().dateSeparator || key == QChar(8) || key == QChar(9) ||
           key == QChar(13) || key == QChar(7);
}

void NmVadar::PgeProcesoChange(PaginaNmVadar pagina) {
    estadoNmVadar.pagina = pagina;
}

// Leaving the start date moves the end date to the last day of the same month, replacing what was
// there: 10/02/2024 gives 29/02/2024. Leaving the end date checks the range instead.
void NmVadar::EdtFecInicExit(ControlNmVadar edit, bool adelante) {
    EstadoNmVadar& e = estadoNmVadar;
    const bool inicial = edit == ControlNmVadar::EdtFecInic;
    const QString& texto = inicial ? e.EdtFecInic : e.EdtFecFina;
    // An emptied date may be left to be typed later; accepting and selecting ask for it.
    if (texto.trimmed().isEmpty()) return;
    const auto fecha = leerFecha(texto);
    if (!fecha) {
        // The focus goes back before the error is raised, since nothing after the throw runs.
        if (vista_) vista_->enfocar(edit);
        throw Error(textos::kFechaNoValida);
    }
    if (inicial) {
        const QDate d = dt::toQDate(*fecha);
        e.EdtFecFina = fmt::dateToStr(dt::fromQDate(QDate(d.year(), d.month(), d.daysInMonth())));
        notificarNmVadar();
        return;
    }
    // Going backwards from the end date skips the range check, so the clerk can return to the
    // start date and correct it.
    if (!adelante) return;
    const auto inic = leerFecha(e.EdtFecInic);
    // An unreadable start date is not compared here; the selection refuses it with a message of
    // its own.
    if (inic && *inic > *fecha) {
        if (vista_) vista_->enfocar(ControlNmVadar::EdtFecFina);
        throw Error(textos::kRangoFechas);
    }
}

// The day the calendar opens on: the one typed in that edit, or today when the text is not a date.
dt::TDateTime NmVadar::VsFecMouseDown(ControlNmVadar edit) const {
    const QString& text =
        edit == ControlNmVadar::EdtFecInic ? estadoNmVadar.EdtFecInic : estadoNmVadar.EdtFecFina;
    return leerFecha(text).value_or(dt::fromQDate(QDate::currentDate()));
}

// Without a picked day, today is written. Only the given edit changes: the end date does not
// follow the start date here as it does in EdtFecInicExit.
void NmVadar::VsFecClick(ControlNmVadar edit, std::optional<dt::TDateTime> fecha) {
    const QString text = fmt::dateToStr(fecha.value_or(dt::fromQDate(QDate::currentDate())));
    (edit == ControlNmVadar::EdtFecInic ? estadoNmVadar.EdtFecInic : estadoNmVadar.EdtFecFina) = text;
    notificarNmVadar();
}

// ---- Prototype --------------------------------------------------------------------------------

void NmVadar::VPFieldCodProtClick() {
    // The company code enters the text as a number taken from the session; nothing typed by the
    // clerk goes into this statement.
    const QString sql = QStringLiteral(" SELECT COD_PROT, NOM_PROT  FROM NM_TPROT  WHERE (COD_EMPR = ") +
                        QString::number(sesion().companyCode()) + QStringLiteral(") ");
    QString codigo;
    if (!vista_ || !vista_->listaPrototipos(sql, codigo)) return;
    estadoNmVadar.EdtCodProt = codigo.trimmed();
    // A code picked from the list goes through the same two steps as a typed one: the change
    // clears the old name and closes the query, then the exit looks up the new name and rebuilds
    // the statement.
    EdtCodProtChange();
    if (vista_) vista_->enfocar(ControlNmVadar::EdtCodProt);
    EdtCodProtExit();
    if (vista_) vista_->enfocar(ControlNmVadar::EdtNomProt);
}

void NmVadar::EdtCodProtChange() {
    // The open rows were selected for the former prototype, so they are closed at the first change
    // of the code.
    dtm_.QryNmVadar().Close();
    estadoNmVadar.EdtNomProt.clear();
    notificarNmVadar();
}

void NmVadar::EdtCodProtExit() {
    if (estadoNmVadar.EdtCodProt.trimmed().isEmpty()) return;
    int codigo = 0;
    estadoNmVadar.EdtNomProt.clear();
    // The lookup's parameters are 16-bit. Without this range check 40000 would wrap to -25536 and
    // could find the name of another prototype. A code outside the range leaves the name empty.
    if (fmt::tryStrToInt(estadoNmVadar.EdtCodProt.trimmed(), codigo) && codigo >= -32768 && codigo <= 32767) {
        controls::SClientDataSet& t = dtm_.QryNmTprot();
        t.Close();
        t.ParamByName(QStringLiteral("PSM_COD_EMPR"))
            .setValue(Variant::smallInt(qint16(sesion().companyCode())));
        t.ParamByName(QStringLiteral("PSM_COD_PROT")).setValue(Variant::smallInt(qint16(codigo)));
        t.Open();
        // A code that is not found raises nothing; the empty name is what tells the clerk.
        if (!t.Eof())
            estadoNmVadar.EdtNomProt = t.FieldByName(QStringLiteral("NOM_PROT")).AsString().trimmed();
    }
    RdgFuenteClick();
}

// ---- Accept -----------------------------------------------------------------------------------

TabulationDocument NmVadar::documento(const TextosCorreo& correo) const {
    const EstadoNmVadar& e = estadoNmVadar;
    TabulationDocument doc;
    // The document carries the plain days. The end of the final day is added in the query's
    // parameter, not here.
    doc.fecInic = leerFecha(e.EdtFecInic).value_or(0);
    doc.fecFina = leerFecha(e.EdtFecFina).value_or(0);
    doc.codProt = prototipo();
    doc.tipNomi = TDtmNmVadar::TipNomi(e.tipos);
    doc.envMail = e.chkCorreo;
    doc.maiAsun = correo.Asunto;
    doc.maiMens = correo.Mensaje;
    doc.origen = e.RdgFuente;
    return doc;
}

// Starts a run over the selected contracts and returns while it goes on. The order is: refuse a
// second run, an empty selection or a reversed range; prepare the settings and mail texts; fill
// the log and parameters; then start. With chkSelf set, one direct call replaces the run.
void NmVadar::BitBtnAceptaClick() {
    // a run whose start calls are still out is under way already
    if (procesando_) return;
    EstadoNmVadar& e = estadoNmVadar;
    controls::SClientDataSet& seleccion = dtm_.QryNmVadar();
    // Nothing selected: a run would do nothing and still look like a success.
    if (revisiones_ && (!seleccion.Active() || seleccion.IsEmpty())) {
        // This check depends on revisiones_: with it off, an empty selection goes on to the run.
        dialogs().ShowMessage(textos::kSinEmpleados);
        return;
    }
    // The range as the selection checks it: a date fixed after the selection cannot slip through.
    {
        const auto inic = leerFecha(e.EdtFecInic), fina = leerFecha(e.EdtFecFina);
        if (inic && fina && *inic > *fina) {
            if (vista_) vista_->enfocar(ControlNmVadar::EdtFecInic);
            throw Error(textos::kRangoFechas);
        }
    }
    // Saved by the run before its start calls (the workers read it on the server), on their thread:
    // a silent server does not hold the window.
    std::function<void(rpc::DCOMConnection&)> guardarIni;
    if (ini_ && iniCargado_) {
        ini_->ArchivoIni().WriteString(kGeneral, kSalarioDia,
                                       e.chkSalarioDia ? QStringLiteral("S") : QStringLiteral("N"));
        // The values are copied on this thread, and the function below captures the copy. The
        // worker therefore never touches ini_, which a company change reloads and FormClose
        // destroys.
        const VariantArray archivo{Variant(ini_->CodigoPrograma()), Variant(ini_->Diferenciador()),
                                   Variant(ini_->ArchivoIni().text())};
        // It works on the connection it is given, not on the form's own, so it can run on another
        // thread.
        guardarIni = [archivo](rpc::DCOMConnection& conexion) {
            process::TmvDCOMClient sobre(&conexion);
            sobre.setDataIn(Variant(archivo));
            if (sobre.ExecRemoteFunction(QStringLiteral("setIniFile")) != 0)
                throw Error(QStringLiteral("Archivo de configuración no guardado: ") + sobre.StError());
        };
    }
    TextosCorreo correo;
    if (e.chkCorreo && vista_)
        if (const auto t = vista_->pedirCorreo()) correo = *t;

    process::TmvProcesoClient& c = *proceso_;
    if (ActivarElementosDllo()) c.SetDebugMode(true);
    e.BitBtn1Visible = c.DebugMode();
    e.BitBtnErroresEnabled = false;
    e.BitBtnReintentarVisible = false;
    // Forgets the former run. A retry needs a number above zero, and the new one arrives in
    // OnTerminateProceso.
    ejecucion_ = 0;
    notificarNmVadar();

    controls::SClientDataSet& qry = dtm_.QryNmVadar();
    TabulationDocument doc = documento(correo);
    if (e.chkSelf && qry.Active() && !qry.IsEmpty()) {
        // The self-service call is for one contract, so the first of the selection is taken.
        // Without a selection the employee goes as 0 and the contract as empty text.
        qry.First();
        doc.codEmpl = qry.FieldByName(QStringLiteral("COD_EMPL")).AsFloat();
        doc.nroCont = qry.FieldByName(QStringLiteral("NRO_CONT")).AsString().trimmed();
    }
    c.mvLog().Clear(true);
    // Added after the log was cleared, or they would be lost. The exchange empties the list at the
    // same time, so each warning is logged once.
    for (const QString& aviso : std::exchange(avisosIni_, {})) c.mvLog().Add(aviso);
    c.Init();
    if (e.chkSelf) {
        // No run follows on this path to save the settings, so they are saved here, on this
        // thread. A failure is logged and the call is still made.
        if (guardarIni) {
            try {
                guardarIni(DCOMCnction());
            } catch (const std::exception& x) {
                c.mvLog().Add(QString::fromUtf8(x.what()));
            }
        }
        simularSelfService(doc);
        return;
    }
    c.setConsulta(&qry, QString());
    if (vista_)
        c.setBarraProgreso(&vista_->GgePorProc(), qry.RecordCount(), &vista_->lblSubProceso(),
                           &vista_->LblItemActual(), &vista_->LblEllapsed(), &vista_->LblNomEmpl());
    // OnTerminateProceso reads this same parameter when the run ends and attaches it to the log.
    c.mvParams().SetParam(QStringLiteral("json"), Variant(doc.toJson()));
    // The statement carries the criteria as parameters: their values travel beside it.
    c.mvParams().SetParam(protocol::kSelectionParamsName,
                          Variant(protocol::encodeSelectionParams(qry.GetParams())));
    c.mvParamsToLog();
    // The function is empty when the settings were never read, because then there is nothing to
    // save.
    c.AntesDeIniciar = std::move(guardarIni);
    errorFin_ = nullptr;
    // Set before the start: should the run end within the call, finDelProceso clears the flag, and
    // setting it afterwards would leave the form busy for good.
    procesando_ = true;
    try {
        // the run starts and the click returns; its end comes back through OnTerminate
        c.Procesar(protocol::function::GenerarReporte);
    } catch (...) {
        // A start that fails has to undo the flag and the progress page here. With the flag left
        // set, every later click on accept would return at once.
        procesando_ = false;
        EnabledTabProgreso(false);
        throw;
    }
}

// The flag is cleared before any signal goes out, so that a window closing on cierrePermitido asks
// FormCloseQuery again and gets a yes.
void NmVadar::finDelProceso() {
    procesando_ = false;
    notificarNmVadar();
    if (cierrePendiente_) {
        cierrePendiente_ = false;
        emit cierrePermitido();
    }
    emit procesoTerminado();
}

// Makes the self-service call directly and waits for its answer. The arguments carry no names, so
// their order is what the server function relies on.
void NmVadar::simularSelfService(const TabulationDocument& doc) {
    process::TmvProcesoClient& c = *proceso_;
    VariantArray in{Variant(doc.codEmpl.value_or(0)),
                    Variant(doc.nroCont),
                    Variant(textoIso(doc.fecInic)),
                    Variant(textoIso(doc.fecFina)),
                    Variant(doc.codProt),
                    Variant(doc.tipNomi),
                    Variant(QStringLiteral("C:\\Veltra\\Reri\\Nm\\Wrk\\VNmVadar\\SelfService\\"))};
    Variant out;
    QString error;
    // Zero means success. Any other code puts the error text in the log, and the clerk is told
    // that there were errors.
    if (ExecRemoteFunction(protocol::function::GenerarReporteWeb, Variant(in), out, error) != 0) {
        c.mvLog().Add(error);
        dialogs().ShowMessage(QStringLiteral("Proceso terminado con errores"));
    } else {
        // The first element of the answer is logged. An answer that is not an array, or is empty
        // or null, adds an empty line.
        const Variant first = out.isArray() && !out.toArray().isEmpty() ? out.toArray()[0] : Variant();
        c.mvLog().Add(first.isEmptyOrNull() ? QString() : first.toString());
        dialogs().ShowMessage(QStringLiteral("Proceso terminado con exito"));
    }
    c.mvLog().GuardarLog(sesion().gStNombProg);
    c.mvLog().ShowLog();
}

// ---- The run ----------------------------------------------------------------------------------

void NmVadar::OnBeforeProceso() {
    EnabledTabProgreso(true);
}

// Switches the form between running and idle: while the progress page shows, the other controls
// are off. False also turns to the records page and disables the errors button, so callers that
// want otherwise set those after this call.
void NmVadar::EnabledTabProgreso(bool pEnabled) {
    EstadoNmVadar& e = estadoNmVadar;
    e.tabProgresoVisible = pEnabled;
    e.pagina = pEnabled ? PaginaNmVadar::Progreso : PaginaNmVadar::Registros;
    e.BitBtnErroresEnabled = pEnabled;
    e.controlesEnabled = !pEnabled;
    notificarNmVadar();
    if (vista_) vista_->tabProgreso(pEnabled);
}

void NmVadar::BitBtnActualizarClick() {
    // The process client exists from FormCreate to FormClose; outside that span the click does
    // nothing.
    if (proceso_) proceso_->ActualizarEstado();
}

void NmVadar::BitBtn1Click() {
    // This asks for the cancellation; its outcome is told later by OnTerminateProceso.
    if (proceso_) proceso_->SolicitarCancelacion();
}

// Tells how the run ended and deals with what it left. In order: read the returned parameters,
// show the outcome and perhaps offer a retry, save the log, offer the download, save the log again
// and reset the selection.
void NmVadar::OnTerminateProceso(bool pBoError, bool pBoCancelado) {
    EnabledTabProgreso(false);
    process::TmvProcesoClient& c = *proceso_;
    // errors the server logged while answering success are errors of the run all the same
    if (revisiones_ && c.ErroresEnLog()) pBoError = true;
    diagnostics::TmvDevLog& log = c.mvLog();
    QString json;
    // Read after the run, so this is the parameter as the run left it.
    if (auto* p = c.mvParams().FgetParametro(QStringLiteral("json"))) json = p->AsString();
    carpeta_.clear();
    descargado_ = false;
    // Without a run number in the answer, ejecucion_ stays at 0 and no retry is offered.
    if (auto* p = c.mvParams().FgetParametro(protocol::retry::kRunId)) ejecucion_ = p->AsString().toInt();
    // With mail chosen, carpeta_ stays empty, so no download is offered further down.
    if (!estadoNmVadar.chkCorreo) {
        if (auto* p = c.mvParams().FgetParametro(QStringLiteral("ruta"))) carpeta_ = p->AsString();
        log.Add(QStringLiteral("ruta"), Variant(carpeta_));
    }
    // A window closing at the clerk's request tells the outcome but asks nothing more.
    const bool cerrando = cierrePendiente_;
    // A cancelled run never offers a retry: BitBtnAceptaClick hid the button, and this branch
    // leaves it hidden.
    if (pBoCancelado) {
        dialogs().ShowMessage(pBoError
                                  ? textos::kProcesoCancelado + QStringLiteral("\rTiempo de Ejecución: ") +
                                        c.TimeEllapsed() + QStringLiteral("\r") + c.StError()
                                  : textos::kProcesoCancelado);
    } else {
        // EnabledTabProgreso(false) disabled this button above, so it is switched on again here
        // when the run had errors.
        estadoNmVadar.BitBtnErroresEnabled = pBoError;
        estadoNmVadar.BitBtnReintentarVisible = false;
        // the retry is offered when the server kept something to retry (error rows of contracts
        // that are no one's to retry leave a complete run)
        if ((pBoError || c.ErroresEnLog()) && ejecucion_ > 0 && !c.ServidorSinRespuesta()) {
            try {
                // Two pending ranges and no mails show the button; zero of both keep it hidden.
                const Pendientes p = consultarPendientes(ejecucion_);
                estadoNmVadar.BitBtnReintentarVisible = p.rangos > 0 || p.correos > 0;
            } catch (const Error&) {
                // nothing the server would retry
            }
        }
        notificarNmVadar();
        // the command line keeps going after error rows (it reports them itself), but its message
        // says what its exit status will
        if (!pBoError && !c.ErroresEnLog())
            dialogs().MessageBox(
                QStringLiteral("Proceso terminado Exitosamente\rTiempo de Ejecución: ") + c.TimeEllapsed(),
                TituloNotas(), ui::mtInformation);
        else
            dialogs().MessageBox(
                QStringLiteral("Proceso terminado con errores.\rTiempo de Ejecución: ") + c.TimeEllapsed(),
                TituloNotas(), ui::mtError);
    }
    try {
        // Saved before the download question, so the run's log is written even if the download
        // fails. The save further down adds what happened after this one.
        log.GuardarLog(sesion().gStNombProg);
    } catch (const Error&) {
        // a log that cannot be written does not undo the run
    }
    std::exception_ptr descarga;
    if (!carpeta_.isEmpty() && !pBoError && !cerrando) {
        if (dialogs().MessageDlg(
                QStringLiteral("Se han generado archivos en el servidor.¿Desea descargarlos?"),
                ui::mtConfirmation, ui::mbYes | ui::mbNo) == ui::mrYes) {
            try {
                descargar(carpeta_);
            } catch (...) {
                // The failure is held back so that the second log save and the selection's reset
                // still take place. It is rethrown at the end of the method.
                descarga = std::current_exception();
            }
        } else {
            log.Add(textos::kNoSeGuardanPdfs);
        }
    }
    if (!json.isEmpty() && !pBoError) log.Add(QStringLiteral("json recibido")).AttachLog(json);
    try {
        log.GuardarLog(sesion().gStNombProg);
    } catch (const Error&) {
    }
    if (veltra::IsIDEVisible()) log.ShowLog();
    // A server given up on cannot reset the selection; it stays for a new run once it answers.
    if (!c.ServidorSinRespuesta() && !cerrando) RdgFuenteClick();
    // From here the exception reaches the OnTerminate handler set in FormCreate, which keeps it in
    // errorFin_.
    if (descarga) std::rethrow_exception(descarga);
}

// Asks for a folder and brings the run's files into it. Cancelling the folder or the replacement
// question ends with a message, not an error; failures of the transfer are left to the caller.
void NmVadar::descargar(const QString& carpeta) {
    QString destino;
    if (!dialogs().SelectDirectory(QStringLiteral("Seleccione el directorio"), QString(), destino) ||
        destino.isEmpty()) {
        dialogs().ShowMessage(QStringLiteral("Descarga Cancelada"));
        return;
    }
    // A run of the same company, source and period names its files alike: nothing is replaced
    // without asking.
    QString error;
    const QStringList remotos =
        process::TmvDCOMFileTransfer::GetFileListFromServer(carpeta, DCOMCnction(), error)
            .split(QRegularExpression(QStringLiteral("\r\n|\r|\n")), Qt::SkipEmptyParts);
    // Server files are compared by bare name with those in the chosen folder: of three names with
    // one already there, the question speaks of 1.
    int repetidos = 0;
    for (const QString& r : remotos) {
        const QString nombre = sys::extractFileName(r.trimmed());
        if (!nombre.isEmpty() && QFileInfo::exists(QDir(destino).filePath(nombre))) ++repetidos;
    }
    // The text is translated before arg fills it, because the dictionary is looked up with the
    // placeholder still in place.
    if (repetidos > 0 && dialogs().MessageDlg(TraducirMensaje(textos::kReemplazarArchivos).arg(repetidos),
                                              ui::mtConfirmation, ui::mbYes | ui::mbNo) != ui::mrYes) {
        dialogs().ShowMessage(QStringLiteral("Descarga Cancelada"));
        return;
    }
    // If the listing reported an error, its length is no count of the files, so -1 is passed in
    // its place.
    const QString sub = process::TmvDCOMFileTransfer::DownloadFilesFromServerDir(
        DCOMCnction(), carpeta, destino, false, error.isEmpty() ? int(remotos.size()) : -1);
    // Reached when the transfer returned without raising; after an exception it stays false.
    descargado_ = true;
    QString texto = QStringLiteral("Descarga Terminada.");
    // The folder the files are in: the chosen one, or its subfolder the transfer named.
    const QString local = QDir::toNativeSeparators(sub.isEmpty() ? destino : QDir(destino).filePath(sub));
    texto += QStringLiteral("\rLos archivos se ubicaron en la carpeta:\r") + local;
    // the run's summary page came down with the statements: where it is, on a line of its own
    const QFileInfoList resumen =
        QDir(QDir(destino).filePath(sub))
            .entryInfoList({QStringLiteral("Resumen_*.pdf")}, QDir::Files, QDir::Time);
    if (!resumen.isEmpty())
        texto += QStringLiteral("\rResumen del proceso: ") +
                 QDir::toNativeSeparators(resumen.first().absoluteFilePath());
    dialogs().ShowMessage(texto);
}

namespace {

// "1 rango", "3 rangos", in the company's language.
QString cuenta(int n, const QString& uno, const QString& varios) {
    // Only 1 takes the singular: 0 gives "0 rangos".
    return QString::number(n) + QLatin1Char(' ') + TraducirMensaje(n == 1 ? uno : varios);
}

}  // namespace

// Asks the server what a run left to retry. With cambios set it also asks for the count of changed
// ranges. A failed call raises: OnTerminateProceso takes that as nothing to retry, while
// BitBtnReintentarClick lets it through.
NmVadar::Pendientes NmVadar::consultarPendientes(int run, bool cambios) {
    namespace retry = protocol::retry;
    Variant out;
    QString error;
    VariantArray in{Variant(run)};
    if (cambios) in << Variant(retry::kCheckChanged);
    if (ExecRemoteFunction(protocol::function::PendientesProceso, Variant(in), out, error) != 0)
        throw Error(error);
    const VariantArray a = out.isArray() ? out.toArray() : VariantArray();
    // A value that is missing, empty or null counts as zero.
    const auto number = [&](const QString& name) {
        const std::optional<Variant> v = protocol::SpecialParams::named(a, name);
        return v && !v->isEmptyOrNull() ? v->toInt() : 0;
    };
    Pendientes p;
    p.rangos = number(retry::kRanges);
    p.correos = number(retry::kMails);
    p.cambiados = number(retry::kChanged);
    if (const std::optional<Variant> f = protocol::SpecialParams::named(a, retry::kFolder);
        f && !f->isEmptyOrNull())
        p.carpeta = f->toString();
    return p;
}

namespace {

// Takes the connection as an argument and touches no member of the form, so the same call serves
// the form's thread and the retry's. A failure code is not raised but returned in completo and
// error.
NmVadar::Reintento llamarReintento(rpc::DCOMConnection& conexion, int run, bool permitirCambios) {
    namespace retry = protocol::retry;
    VariantArray in{Variant(run)};
    if (permitirCambios) in << Variant(retry::kAllowChanged);
    Variant out;
    QString error;
    const int code =
        forms::ExecRemoteFunction(conexion, protocol::function::ReintentarProceso, Variant(in), out, error);
    const VariantArray a = out.isArray() ? out.toArray() : VariantArray();
    const auto number = [&](const QString& name) {
        const std::optional<Variant> v = protocol::SpecialParams::named(a, name);
        return v && !v->isEmptyOrNull() ? v->toInt() : 0;
    };
    NmVadar::Reintento r;
    // Success is judged by the code alone. The counts and the folder are filled in after a failure
    // too, from whatever the server answered.
    r.completo = code == 0;
    r.error = error;
    r.rangos = number(retry::kRetried);
    r.correos = number(retry::kMailed);
    r.sinConfirmar = number(retry::kUnsure);
    r.quedan.rangos = number(retry::kRanges);
    r.quedan.correos = number(retry::kMails);
    r.quedan.cambiados = number(retry::kChanged);
    if (const std::optional<Variant> f = protocol::SpecialParams::named(a, retry::kFolder);
        f && !f->isEmptyOrNull())
        r.quedan.carpeta = f->toString();
    return r;
}

}  // namespace

NmVadar::Reintento NmVadar::reintentar(int run, bool permitirCambios) {
    // one answer for the whole retry: the call may last as long as a run's worker does
    rpc::CallTimeoutScope largo(DCOMCnction(), 0);
    // The time limit is lifted until this returns; the scope object must outlive the call.
    return llamarReintento(DCOMCnction(), run, permitirCambios);
}

void NmVadar::BitBtnReintentarClick() {
    if (ejecucion_ <= 0 || procesando_ || estadoNmVadar.reintentando) return;
    // Asked again at the click, this time with the changed ranges, because the answer that showed
    // the button may be out of date.
    const Pendientes p = consultarPendientes(ejecucion_, true);
    if (p.rangos == 0 && p.correos == 0) {
        estadoNmVadar.BitBtnReintentarVisible = false;
        notificarNmVadar();
        dialogs().ShowMessage(TraducirMensaje(textos::kNadaPendiente).arg(ejecucion_));
        return;
    }
    // The run number fills the first place and the two counts the next ones, as in "3 rangos" and
    // "1 correo".
    if (dialogs().MessageDlg(TraducirMensaje(textos::kPreguntaReintentar)
                                 .arg(ejecucion_)
                                 .arg(cuenta(p.rangos, QStringLiteral("rango"), QStringLiteral("rangos")),
                                      cuenta(p.correos, QStringLiteral("correo"), QStringLiteral("correos"))),
                             ui::mtConfirmation, ui::mbYes | ui::mbNo) != ui::mrYes)
        return;
    // Asked only when something changed, and a no gives up the whole retry, not just the changed
    // ranges.
    if (p.cambiados > 0 && dialogs().MessageDlg(TraducirMensaje(textos::kPreguntaCambios).arg(p.cambiados),
                                                ui::mtConfirmation, ui::mbYes | ui::mbNo) != ui::mrYes)
        return;
    // The permission is true only after the clerk said yes to the changes. With none reported it
    // goes as false.
    reintentarAparte(ejecucion_, p.cambiados > 0);
}

// Runs the retry without holding the window. The thread works on a twin of the form's connection,
// and the result is handled on the form's thread.
void NmVadar::reintentarAparte(int run, bool permitirCambios) {
    // Created before the twin and shared with it, so that cortarReintento can abort the call from
    // the form's thread.
    llamadaReintento_ = std::make_shared<rpc::CallControl>();
    std::shared_ptr<rpc::DCOMConnection> gemela = DCOMCnction().twin(llamadaReintento_);
    if (!gemela) {
        // no server connection to copy (local mode): the call waits here
        finDelReintento(reintentar(run, permitirCambios));
        return;
    }
    gemela->setCallTimeout(0);
    // The flag and the disabled controls are in place before the thread starts, so a second click
    // finds the retry under way.
    estadoNmVadar.reintentando = true;
    estadoNmVadar.controlesEnabled = false;
    notificarNmVadar();
    // The lambda shares ownership of the twin connection, which keeps it alive while the call
    // lasts.
    hiloReintento_.reset(QThread::create([this, gemela, run, permitirCambios] {
        Reintento r;
        try {
            r = llamarReintento(*gemela, run, permitirCambios);
        } catch (const std::exception& e) {
            // An exception must not leave a thread's function, so it travels as the retry's error
            // text.
            r.error = QString::fromUtf8(e.what());
        }
        QMetaObject::invokeMethod(
            this,
            [this, r] {
                // a retry cut by the window's close tells nothing more
                if (!hiloReintento_) return;
                // A QThread may not be destroyed while it runs. This call is posted from inside
                // the thread, which may still be finishing, hence the wait before the reset.
                hiloReintento_->wait();
                hiloReintento_.reset();
                llamadaReintento_.reset();
                finDelReintento(r);
            },
            Qt::QueuedConnection);
    }));
    hiloReintento_->start();
}

// Common end of both kinds of retry, threaded and waiting. The controls come back before any
// message is shown.
void NmVadar::finDelReintento(const Reintento& r) {
    estadoNmVadar.reintentando = false;
    estadoNmVadar.controlesEnabled = true;
    notificarNmVadar();
    // The guard emits the signal on every way out, including the early return and an exception
    // from the download.
    const auto fin = qScopeGuard([this] { emit reintentoTerminado(); });
    if (!r.completo) {
        // After a failure the retry button stays as it was, so the clerk can try again.
        dialogs().MessageBox(TraducirMensaje(textos::kReintentoConErrores).arg(r.error), TituloNotas(),
                             ui::mtError);
        return;
    }
    estadoNmVadar.BitBtnReintentarVisible = false;
    estadoNmVadar.BitBtnErroresEnabled = false;
    notificarNmVadar();
    dialogs().MessageBox(TraducirMensaje(textos::kReintentoCompleto).arg(ejecucion_), TituloNotas(),
                         ui::mtInformation);
    // the run is whole now: its files are offered as after a clean run
    if (!estadoNmVadar.chkCorreo && !r.quedan.carpeta.isEmpty()) {
        // The folder comes from the retry's own answer and replaces the one the run left.
        carpeta_ = r.quedan.carpeta;
        ofrecerDescarga(carpeta_);
    }
}

// Used by the destructor and by a confirmed close; without a retry thread it does nothing.
void NmVadar::cortarReintento() {
    if (!hiloReintento_) return;
    // the server finishes or leaves the retry on its own; a run left retrying is taken by the next
    if (llamadaReintento_) llamadaReintento_->abort();
    // The abort comes first because this wait would otherwise last as long as the server takes to
    // answer.
    hiloReintento_->wait();
    // The empty pointer is also the sign for a result already queued: its handler sees it and
    // returns without a message.
    hiloReintento_.reset();
    llamadaReintento_.reset();
    estadoNmVadar.reintentando = false;
    estadoNmVadar.controlesEnabled = true;
}

void NmVadar::ofrecerDescarga(const QString& carpeta) {
    if (dialogs().MessageDlg(QStringLiteral("Se han generado archivos en el servidor.¿Desea descargarlos?"),
                             ui::mtConfirmation, ui::mbYes | ui::mbNo) == ui::mrYes)
        descargar(carpeta);
    else if (proceso_)
        proceso_->mvLog().Add(textos::kNoSeGuardanPdfs);
}

void NmVadar::BitBtnErroresClick() {
    proceso_->setStTituloRpt(QStringLiteral("Inconsistencias Virevevo de Zevez"));
    proceso_->GenerarReporteErrores(&CdsGnEmpre());
}

// ---- Web-service page, close ------------------------------------------------------------------

void NmVadar::btnGuardarClick() {
    // Settings that were never read are not written back. Unlike the accept button, this one saves
    // at once on the form's own connection.
    if (!ini_ || !iniCargado_) return;
    ini_->ArchivoIni().WriteString(kGeneral, QStringLiteral("VWsDnecpURL"), estadoNmVadar.edtURL);
    ini_->GuardarIni();
    dialogs().ShowMessage(QStringLiteral("URL guardada"));
}

void NmVadar::btnPingClick() {
    Variant out;
    QString error;
    if (ExecRemoteFunction(protocol::function::PingServicio,
                           Variant(VariantArray{Variant(estadoNmVadar.edtURL)}), out, error) != 0)
        throw Error(error);
    dialogs().ShowMessage(QStringLiteral("Conexión OK"));
}

// Decides whether the window may close now. When idle it may. During a retry a yes cuts the retry
// and closes at once. During a run a yes requests the cancellation and still answers no; the close
// comes later through cierrePermitido.
bool NmVadar::FormCloseQuery() {
    if (estadoNmVadar.reintentando) {
        if (dialogs().MessageDlg(QStringLiteral("Hay un proceso en ejecución. ¿Desea cancelarlo y cerrar?"),
                                 ui::mtConfirmation, ui::mbYes | ui::mbNo) != ui::mrYes)
            return false;
        cortarReintento();
        return true;
    }
    if (!procesando_) return true;
    // The clerk already agreed to close, so another attempt waits for the run's end without asking
    // again.
    if (cierrePendiente_) return false;
    if (dialogs().MessageDlg(QStringLiteral("Hay un proceso en ejecución. ¿Desea cancelarlo y cerrar?"),
                             ui::mtConfirmation, ui::mbYes | ui::mbNo) != ui::mrYes)
        return false;
    // Set before the cancellation: if the run ends within that call, finDelProceso must already
    // see it to emit cierrePermitido.
    cierrePendiente_ = true;
    // the workers' calls are cut if the server has not ended them shortly: a frozen server must
    // not keep the window open
    if (proceso_) proceso_->CancelarYAbandonar(kEsperaCierreMs);
    return false;
}

void NmVadar::FormClose() {
    // Both objects were given the form's connection, so they are released before the base class
    // closes.
    ini_.reset();
    proceso_.reset();
    FormaProcesos::FormClose();
}

}  // namespace veltra::forms

/*
 * Keeps the notes and alerts that users attach to a form, or to one field of it, together with
 * each note's list of files. An entry method binds the datasets to the connection, stores the
 * user, form and field context, opens one of the note queries and shows the installed view through
 * mostrar(), which closes the query afterwards. From there the dataset hooks do the work: they
 * fill in new rows, validate and number a note before it is posted, reload the dependent queries
 * when the current note changes, and send pending mail once a post is applied. The hooks depend on
 * FUsuario, FNombreForma and FRMT_NOTA, so the context has to be set before a query is opened.
 */
#include "notes/notas.h"

#include "notes/notas_queries.h"
#include "platform/datetime.h"
#include "platform/error.h"
#include "platform/fmt.h"
#include "platform/rpc/dcom_connection.h"
#include "platform/sys.h"
#include "platform/ui/dialogs.h"
#include "protocol/remote_names.h"

#include <QFileInfo>

namespace veltra::notes {

using data::FieldType;

namespace {

// One view serves every Notas object. Being a local static, it is created on first use, so
// setView() works even when called during static initialisation of another module.
Notas::View& view() {
    static Notas::View v;
    return v;
}

const QString kNotasCaption = QStringLiteral("Notas Veltra HCM");

// Sets a parameter whether or not the dataset already has it: a name that matches without regard
// to case is retyped and overwritten, otherwise the parameter is created. This avoids duplicates
// such as "for_nota" beside "FOR_NOTA".
void setParam(data::ClientDataSet& ds, const QString& name, FieldType type, const Variant& value) {
    data::Params& p = ds.GetParams();
    for (int i = 0; i < p.Count(); ++i)
        if (p[i].Name().compare(name, Qt::CaseInsensitive) == 0) {
            p[i].setDataType(type).setValue(value);
            return;
        }
    p.CreateParam(type, name).setValue(value);
}

void setField(data::ClientDataSet& ds, const char* name, const Variant& value) {
    ds.FieldByName(QString::fromLatin1(name)).setValue(value);
}

// Returns the trimmed text, so a padded "S " still equals "S" in the flag tests. A column the
// query does not return gives an empty string, the same as a blank one.
QString fieldText(const data::ClientDataSet& ds, const char* name) {
    const data::Field* f = ds.FindField(QString::fromLatin1(name));
    return f ? f->AsString().trimmed() : QString();
}

}  // namespace

// AfterApplied runs after the base class has finished the post, later than AfterPost. If the base
// call throws, the hook is skipped, so nothing is reloaded or mailed for a failed post.
void NotasDataSet::Post() {
    SClientDataSet::Post();
    if (AfterApplied) AfterApplied();
}

// Same order as Post(): the hook fires once per deleted row, which EliminarNota has to suspend
// while it empties the file list.
void NotasDataSet::Delete() {
    SClientDataSet::Delete();
    if (AfterApplied) AfterApplied();
}

void Notas::setView(View v) {
    view() = std::move(v);
}

// Configures the datasets and connects their hooks without opening anything; no server is needed
// until an entry method runs. The hooks capture this, so the object must stay at the same address
// while they are in place.
Notas::Notas() {
    const std::pair<controls::SClientDataSet*, const char*> names[] = {
        {&QryGnNotas, "QryGnNotas"},   {&QryExiste, "QryExiste"},   {&QryTemporal, "QryTemporal"},
        {&QryUsuarios, "QryUsuarios"}, {&QryGnConot, "QryGnConot"}, {&QryGnNfile, "QryGnNfile"},
        {&QryBiEmple, "QryBiEmple"}};
    for (const auto& [ds, name] : names) ds->setName(QString::fromLatin1(name));
    // This is only the starting text. GenerarSqlForma, GenerarSqlUnico and GenerarSqlUnico2
    // replace it before they open the query.
    QryGnNotas.setProviderName(QStringLiteral("DtsPGnNotas")).setCommandText(NotasQueries::forma(false));
    QryGnNotas.SetSMainTable(QStringLiteral("GN_NOTAS"));
    QryExiste.setProviderName(QStringLiteral("DtsPExiste"));
    QryTemporal.setProviderName(QStringLiteral("DtsPTemporal"));
    QryUsuarios.setProviderName(QStringLiteral("DtsPGnUsuar"))
        .setCommandText(QStringLiteral("select cod_usua,nom_usua from gn_usuar"));
    QryGnConot.setProviderName(QStringLiteral("DtsPGnConot")).setCommandText(NotasQueries::conot());
    QryGnNfile.setProviderName(QStringLiteral("DtsPGnNfile")).setCommandText(NotasQueries::nfile());
    QryGnNfile.SetSMainTable(QStringLiteral("GN_NFILE"));
    // File rows are not sent by the post itself; archivosAplicados() sends them with ApplyUpdates
    // and looks at the number of failures.
    QryGnNfile.setAutoApply(false);
    QryBiEmple.setProviderName(QStringLiteral("DtsPTemporal"));

    QryGnNotas.OnNewRecord = [this](data::ClientDataSet&) { nuevaNota(); };
    QryGnNotas.BeforePost = [this](data::ClientDataSet&) { antesDeGrabar(); };
    // Marks an edited note "M" with the server's time, where nuevaNota() marks a new one "A".
    QryGnNotas.AfterEdit = [this](data::ClientDataSet& ds) {
        setField(ds, "ACT_ESTA", Variant(QStringLiteral("M")));
        setField(ds, "ACT_HORA", Variant::date(BuscarFechaServidor()));
    };
    // The mail request is only remembered at this point, because AfterPost comes before
    // AfterApplied. gBoModificado is what PVerNota later turns into its "S" or "N" answer.
    QryGnNotas.AfterPost = [this](data::ClientDataSet& ds) {
        FCorreoPendiente = fieldText(ds, "COR_ALER") == QLatin1String("S");
        gBoModificado = true;
    };
    QryGnNotas.AfterDelete = [this](data::ClientDataSet&) { gBoModificado = true; };
    // the mail is sent once the note is on the server, which reads it from there
    QryGnNotas.AfterApplied = [this] {
        // Comes first because antesDeGrabar may have just given the note its number: FRMT_NOTA and
        // the dependent queries have to follow it before anything else happens.
        notaActual();
        if (!FCorreoPendiente) return;
        // Cleared before sending, so a mail that fails is not tried again by the next post or
        // delete, which also end in this hook.
        FCorreoPendiente = false;
        // Controls stay disabled while the mail is prepared. Both the normal and the exception
        // path enable them again, otherwise the form would stop following the dataset.
        QryGnNotas.DisableControls();
        try {
            EnviarMail();
        } catch (...) {
            QryGnNotas.EnableControls();
            throw;
        }
        QryGnNotas.EnableControls();
    };
    QryGnNotas.AfterScroll = [this](data::ClientDataSet&) { notaActual(); };
    QryGnNotas.AfterOpen = [this](data::ClientDataSet&) { notaActual(); };
    // The file list and QryGnConot belong to the current note, so they do not stay open once the
    // notes are closed.
    QryGnNotas.AfterClose = [this](data::ClientDataSet&) {
        QryGnNfile.Close();
        QryGnConot.Close();
    };

    QryGnNfile.OnNewRecord = [this](data::ClientDataSet&) { nuevoArchivo(); };
    QryGnNfile.AfterEdit = [this](data::ClientDataSet&) { archivoEditado(); };
    QryGnNfile.AfterApplied = [this] { archivosAplicados(); };
}

// Drops the hooks that reach into sibling datasets or this object, so that a dataset closing while
// the members are destroyed cannot call them.
Notas::~Notas() {
    QryGnNotas.AfterApplied = nullptr;
    QryGnNfile.AfterApplied = nullptr;
    QryGnNotas.AfterClose = nullptr;
}

// Entry operations ---------------------------------------------------------------------------

void Notas::connectDatasets(rpc::DCOMConnection& c) {
    AsignarRSvr(c);
}

// Runs the view, which must not return until the user is done, since the query closes right after
// it. With no view installed the query is simply closed again. An exception from the view passes
// on to the caller after the close.
void Notas::mostrar() {
    // the notes query is open only while the form shows, whatever the form does
    try {
        if (view()) view()(*this);
    } catch (...) {
        QryGnNotas.Close();
        throw;
    }
    QryGnNotas.Close();
}

// Common start of PGenerarNotas and PGenerarNotaUnica. It must run before the query is opened,
// because opening triggers notaActual(), which falls back on FNombreForma when there are no notes.
void Notas::entrada(rpc::DCOMConnection& pDCServidor, const QString& pCodigoUsuario,
                    const QString& pNombreForma, const QString& pTituloForma, const QString& pNombreCampo,
                    const QString& pTituloCampo, const QString& pTemaCampo, bool unica) {
    connectDatasets(pDCServidor);
    StatusUsuario = pCodigoUsuario;
    StatusApertura = fmt::dateTimeToStr(dt::now());
    FUsuario = pCodigoUsuario;
    FNombreForma = pNombreForma;
    FTituloForma = pTituloForma;
    FNombreCampo = pNombreCampo;
    FTituloCampo = pTituloCampo;
    FTemaCampo = pTemaCampo;
    NotaUnica = unica;
}

void Notas::PGenerarNotas(rpc::DCOMConnection& pDCServidor, const QString& pCodigoUsuario,
                          const QString& pNombreForma, const QString& pTituloForma,
                          const QString& pNombreCampo, const QString& pTituloCampo,
                          const QString& pTemaCampo) {
    entrada(pDCServidor, pCodigoUsuario, pNombreForma, pTituloForma, pNombreCampo, pTituloCampo, pTemaCampo,
            false);
    GenerarSqlForma(pCodigoUsuario, pNombreForma, pNombreCampo, pTemaCampo);
    // With title "Empleados", field title "Cargo" and subject "15" the caption is
    // "Empleados-Cargo-15"; without a field name it is just "Empleados".
    Caption = pNombreCampo.isEmpty()
                  ? pTituloForma
                  : pTituloForma + QStringLiteral("-") + pTituloCampo + QStringLiteral("-") + pTemaCampo;
    mostrar();
}

// Like PGenerarNotas, but for the note numbered pRmtNota, and with the form's name instead of its
// title in the caption.
void Notas::PGenerarNotaUnica(rpc::DCOMConnection& pDCServidor, const QString& pCodigoUsuario,
                              const QString& pNombreForma, const QString& pTituloForma,
                              const QString& pNombreCampo, const QString& pTituloCampo,
                              const QString& pTemaCampo, int pRmtNota) {
    entrada(pDCServidor, pCodigoUsuario, pNombreForma, pTituloForma, pNombreCampo, pTituloCampo, pTemaCampo,
            true);
    GenerarSqlUnico(pCodigoUsuario, pNombreForma, pRmtNota);
    Caption = pNombreCampo.isEmpty()
                  ? pNombreForma
                  : pNombreForma + QStringLiteral("-") + pTituloCampo + QStringLiteral("-") + pTemaCampo;
    mostrar();
}

// Answers whether notes exist without showing the view. It leaves the user, form and field context
// as it was, and closes both queries before returning.
bool Notas::PExistenNotas(rpc::DCOMConnection& pDCServidor, const QString& pCodigoUsuario,
                          const QString& pNombreForma, const QString& pNombreCampo, const QString& pTemaCampo,
                          const QString& pAliasName) {
    connectDatasets(pDCServidor);
    FAliasName = pAliasName;
    GenerarSqlBusqueda(pCodigoUsuario, pNombreForma, pNombreCampo, pTemaCampo);
    const bool any = ExistenNotas();
    QryExiste.Close();
    QryGnNotas.Close();
    return any;
}

// Shows one note and answers "S" if a note was posted or deleted meanwhile, "N" otherwise.
QString Notas::PVerNota(rpc::DCOMConnection& pDCServidor, const QString& pCodUsua, const QString& pStForNota,
                        int pInRmtNota) {
    connectDatasets(pDCServidor);
    FUsuario = pCodUsua;
    FNombreForma = pStForNota;
    // Without a field name, nuevaNota() leaves the field columns alone, so a note added here does
    // not inherit the field of an earlier call.
    FNombreCampo.clear();
    FTemaCampo.clear();
    FTituloCampo.clear();
    // Has to be reset before the view runs: the hooks only ever set it to true, and a change from
    // an earlier call would otherwise be reported again.
    gBoModificado = false;
    NotaUnica = true;
    GenerarSqlUnico2(pStForNota, pInRmtNota);
    Caption = QStringLiteral("Nota");
    mostrar();
    return gBoModificado ? QStringLiteral("S") : QStringLiteral("N");
}

// Queries ------------------------------------------------------------------------------------

void Notas::GenerarSqlForma(const QString& pCodigoUsuario, const QString& pNombreForma,
                            const QString& pNombreCampo, const QString& pTemaCampo) {
    // The same flag picks the query text and decides whether the two field parameters are set, so
    // the text and its parameters stay in step.
    const bool field = !pNombreCampo.isEmpty();
    QryGnNotas.Close();
    // Parameters of the previous query are removed first; those names differ between the query
    // variants and would otherwise be left behind.
    QryGnNotas.GetParams().Clear();
    QryGnNotas.SetCommandText(NotasQueries::forma(field));
    setParam(QryGnNotas, "PST_FOR_NOTA", FieldType::String, pNombreForma.toUpper());
    setParam(QryGnNotas, "PST_USU_NOTA", FieldType::String, pCodigoUsuario.toUpper());
    if (field) {
        setParam(QryGnNotas, "PST_CAM_NOTA", FieldType::String, pNombreCampo.toUpper());
        setParam(QryGnNotas, "PST_CON_CAMP", FieldType::String, pTemaCampo.toUpper());
    }
    setParam(QryGnNotas, "PST_TIP_ALER", FieldType::String, QStringLiteral("G"));
    QryGnNotas.Open();
}

void Notas::GenerarSqlBusqueda(const QString& pCodigoUsuario, const QString& pNombreForma,
                               const QString& pNombreCampo, const QString& pTemaCampo) {
    // The name is trimmed for this test, so a field name of blanks searches the whole form, as an
    // empty one does.
    const bool field = !pNombreCampo.trimmed().isEmpty();
    QryExiste.Close();
    QryExiste.GetParams().Clear();
    QryExiste.SetCommandText(NotasQueries::busqueda(field));
    setParam(QryExiste, "P_FOR_NOTA", FieldType::String, pNombreForma.toUpper());
    setParam(QryExiste, "P_USU_NOTA", FieldType::String, pCodigoUsuario.toUpper());
    if (field) {
        setParam(QryExiste, "P_CAM_NOTA", FieldType::String, pNombreCampo.toUpper());
        setParam(QryExiste, "P_CON_CAMP", FieldType::String, pTemaCampo.toUpper());
    }
    QryExiste.Open();
}

// Selects by form, user and number; form and user are upper-cased, as in GenerarSqlForma.
void Notas::GenerarSqlUnico(const QString& pCodigoUsuario, const QString& pNombreForma, int pRmtNota) {
    QryGnNotas.Close();
    QryGnNotas.GetParams().Clear();
    QryGnNotas.SetCommandText(NotasQueries::unico());
    setParam(QryGnNotas, "P_FOR_NOTA", FieldType::String, pNombreForma.toUpper());
    setParam(QryGnNotas, "P_USU_NOTA", FieldType::String, pCodigoUsuario.toUpper());
    setParam(QryGnNotas, "P_RMT_NOTA", FieldType::Integer, pRmtNota);
    QryGnNotas.Open();
}

// Selects by form and number without a user, so it can reach a note whoever wrote it. The form
// name is passed exactly as received, with no upper-casing.
void Notas::GenerarSqlUnico2(const QString& pStForNota, int pInRmtNota) {
    QryGnNotas.Close();
    QryGnNotas.GetParams().Clear();
    QryGnNotas.SetCommandText(NotasQueries::unico2());
    setParam(QryGnNotas, "FOR_NOTA", FieldType::String, pStForNota);
    setParam(QryGnNotas, "RMT_NOTA", FieldType::Integer, pInRmtNota);
    QryGnNotas.Open();
}

// Opens the query if needed and expects a count in EXISTE: no row or a count of 0 means false, 3
// means true.
bool Notas::ExistenNotas() {
    if (!QryExiste.Active()) QryExiste.Open();
    return !QryExiste.IsEmpty() && QryExiste.FieldByName(QStringLiteral("EXISTE")).AsInteger() > 0;
}

// Gets the next note number from the server through the generic remote method. Throws when there
// is no connection or the server refuses, which also stops the post that asked for the number.
int Notas::CalcularSecuencial() {
    if (!FServidor) throw Error(QStringLiteral("No hay conexión con el servidor de aplicaciones"));
    // numbers count per form across users; the server issues them one at a time
    const QString form = QryGnNotas.Active() && QryGnNotas.FindField(QStringLiteral("FOR_NOTA"))
                             ? QryGnNotas.FieldByName(QStringLiteral("FOR_NOTA")).AsString()
                             : FNombreForma;
    // The first argument carries the operation name and the form, the second is an empty array the
    // server fills. A call that returns code 0 and leaves ["", 17] there yields number 17.
    VariantArray args{Variant(VariantArray{Variant(QStringLiteral("NumeroNota")), Variant(form)}),
                      Variant(VariantArray())};
    const int code = FServidor->AppServer().invoke(protocol::method::Generic, args).toInt();
    const VariantArray answer = args[1].isArray() ? args[1].toArray() : VariantArray();
    // A non-zero code or an answer of fewer than two items is a failure. The first item is then
    // used as the message, or the operation name if that item is missing or blank.
    if (code != 0 || answer.size() < 2)
        throw Error(answer.isEmpty() || answer[0].isEmptyOrNull() ? QStringLiteral("NumeroNota")
                                                                  : answer[0].toString());
    return answer[1].toInt();
}

// Reloads the file list for one note. A number of 0, which notaActual() uses when there is no
// numbered note, is passed on like any other.
void Notas::ReAbrirNFile(const QString& pStForNota, int pInRmtNota) {
    QryGnNfile.Close();
    QryGnNfile.GetParams().Clear();
    setParam(QryGnNfile, "PST_FOR_NOTA", FieldType::String, pStForNota);
    setParam(QryGnNfile, "PIN_RMT_NOTA", FieldType::Integer, pInRmtNota);
    QryGnNfile.Open();
}

// Stores the connection's address, not a copy, so the connection must outlive any use of this
// object that calls the server. Calling it again moves all seven datasets to the new provider.
void Notas::AsignarRSvr(rpc::DCOMConnection& pDCServidor) {
    FServidor = &pDCServidor;
    data::IProvider* p = &pDCServidor.Provider();
    for (controls::SClientDataSet* ds :
         {static_cast<controls::SClientDataSet*>(&QryGnNotas), &QryExiste, &QryTemporal, &QryUsuarios,
          &QryGnConot, static_cast<controls::SClientDataSet*>(&QryGnNfile), &QryBiEmple})
        ds->setRemoteServer(p);
}

// Closes the datasets but keeps FServidor and the provider, so they can be opened again without
// reconnecting. QryGnNotas goes first, and its AfterClose hook already closes its two dependents.
void Notas::CerrarSesion() {
    for (controls::SClientDataSet* ds :
         {static_cast<controls::SClientDataSet*>(&QryGnNotas), &QryExiste, &QryTemporal, &QryUsuarios,
          &QryGnConot, static_cast<controls::SClientDataSet*>(&QryGnNfile), &QryBiEmple})
        ds->Close();
}

// Without a connection the local clock is used, so stamps can still be filled in.
double Notas::BuscarFechaServidor() {
    if (!FServidor) return dt::now();
    VariantArray none;
    return FServidor->AppServer().invoke(protocol::method::BuscarFechaServidor, none).toDateTime();
}

// Editing rules ------------------------------------------------------------------------------

void Notas::nuevaNota() {
    const double now = dt::now();
    data::ClientDataSet& ds = QryGnNotas;
    setField(ds, "ALE_NOTA", Variant(QStringLiteral("N")));
    setField(ds, "MOS_NOTA", Variant(QStringLiteral("S")));
    setField(ds, "USU_NOTA", Variant(FUsuario));
    setField(ds, "USU_ALTE", Variant(FUsuario));
    setField(ds, "FOR_NOTA", Variant(FNombreForma));
    setField(ds, "FEC_NOTA", Variant::date(now));
    setField(ds, "TIP_ALER", Variant(QStringLiteral("U")));
    setField(ds, "ACT_USUA", Variant(FUsuario));
    setField(ds, "ACT_ESTA", Variant(QStringLiteral("A")));
    setField(ds, "ACT_HORA", Variant::date(now));
    // For a field note the subject goes to both TEM_NOTA and CON_CAMP. A note on the whole form
    // starts without TEM_NOTA, so the user has to supply one before posting.
    if (!FNombreCampo.isEmpty()) {
        setField(ds, "CAM_NOTA", Variant(FNombreCampo));
        setField(ds, "TEM_NOTA", Variant(FTemaCampo));
        setField(ds, "CON_CAMP", Variant(FTemaCampo));
    }
}

// Validates the note and rejects it by throwing. An alert needs a control date and a priority; any
// note needs a subject.
void Notas::antesDeGrabar() {
    data::ClientDataSet& ds = QryGnNotas;
    if (fieldText(ds, "ALE_NOTA") == QLatin1String("S")) {
        if (ds.FieldByName(QStringLiteral("FEC_ALER")).IsNull())
            throw Error(QStringLiteral("No Existe Fecha de Control Para Cumplimiento de Alerta!!"));
        if (ds.FieldByName(QStringLiteral("PRI_ALER")).IsNull())
            throw Error(QStringLiteral("No Existe Prioridad de Alerta!!"));
    }
    if (ds.FieldByName(QStringLiteral("TEM_NOTA")).IsNull())
        throw Error(QStringLiteral("No Existe Tema/Objeto de NOTA/ALERTA!!!"));
    // Numbering comes last so that a rejected note uses up no number. An edited note already has
    // one and keeps it.
    if (ds.FieldByName(QStringLiteral("RMT_NOTA")).IsNull())
        setField(ds, "RMT_NOTA", Variant(CalcularSecuencial()));
}

// Brings the dependent columns in line after ALE_NOTA changes. Both directions reset CUM_ALER and
// COR_ALER, so an earlier mail request does not survive the switch.
void Notas::alertaCambiada(const QString& ale) {
    data::ClientDataSet& ds = QryGnNotas;
    setField(ds, "CUM_ALER", Variant(QStringLiteral("N")));
    setField(ds, "COR_ALER", Variant(QStringLiteral("N")));
    if (ale == QLatin1String("N")) {
        setField(ds, "FEC_ALER", Variant::null());
        setField(ds, "PRI_ALER", Variant::null());
        setField(ds, "MOS_NOTA", Variant(QStringLiteral("N")));
    } else {
        // Switching on gives priority "1" but no date, which the user still has to enter before
        // antesDeGrabar() accepts the note.
        setField(ds, "MOS_NOTA", Variant(QStringLiteral("S")));
        setField(ds, "PRI_ALER", Variant(QStringLiteral("1")));
    }
}

void Notas::AlertasClick(bool checked) {
    if (!QryGnNotas.Active()) return;
    const QString ale = checked ? QStringLiteral("S") : QStringLiteral("N");
    // Stops when the note already has this value, so a checkbox that merely follows the current
    // record does not put it into edit mode or reset its alert columns.
    if (fieldText(QryGnNotas, "ALE_NOTA") == ale) return;
    if (QryGnNotas.State() == data::dsBrowse) {
        if (QryGnNotas.IsEmpty())
            QryGnNotas.Append();
        else
            QryGnNotas.Edit();
    }
    // Must come after Append(), whose new-record hook writes ALE_NOTA "N" and would undo a value
    // set earlier.
    setField(QryGnNotas, "ALE_NOTA", Variant(ale));
    alertaCambiada(ale);
}

bool Notas::alertControlsEnabled() const {
    return QryGnNotas.Active() && !QryGnNotas.IsEmpty() &&
           fieldText(QryGnNotas, "ALE_NOTA") == QLatin1String("S");
}

// Keeps FRMT_NOTA and the two dependent queries on the current note; it runs on open, on scroll
// and after a post or delete. On note 12 both are reopened with 12; with no notes, or one not yet
// numbered, they are reopened with 0.
void Notas::notaActual() {
    if (!QryGnNotas.Active()) return;
    const data::Field* n = QryGnNotas.FindField(QStringLiteral("RMT_NOTA"));
    FRMT_NOTA = n && !n->IsNull() ? n->AsInteger() : 0;
    const QString form = QryGnNotas.IsEmpty() ? FNombreForma : fieldText(QryGnNotas, "FOR_NOTA");
    QryGnConot.Close();
    QryGnConot.GetParams().Clear();
    setParam(QryGnConot, "FOR_NOTA", FieldType::String, form);
    setParam(QryGnConot, "RMT_NOTA", FieldType::Integer, FRMT_NOTA);
    QryGnConot.Open();
    ReAbrirNFile(form.toUpper(), FRMT_NOTA);
}

// Deletes the current note after confirmation, with a second question if it has files. The files
// go first and must be accepted by the server before the note is touched; answering anything but
// yes leaves everything in place.
void Notas::EliminarNota() {
    if (!QryGnNotas.Active() || QryGnNotas.IsEmpty()) return;
    if (ui::dialogs().MessageBox(QStringLiteral("Desea Eliminar el Registro?"), FTituloForma,
                                 ui::mtConfirmation, ui::mbYes | ui::mbNo) != ui::mrYes)
        return;
    if (QryGnNfile.Active() && !QryGnNfile.IsEmpty()) {
        if (ui::dialogs().MessageBox(QStringLiteral("La nota seleccionada contiene archivos asociados que "
                                                    "serán eliminados.\r\nDesea continuar?"),
                                     FTituloForma, ui::mtConfirmation, ui::mbYes | ui::mbNo) != ui::mrYes)
            return;
        // NotasDataSet::Delete() would call this hook for each row, sending and reopening the list
        // in the middle of the loop. It is suspended so the rows go in one ApplyUpdates, and put
        // back on both ways out.
        QryGnNfile.AfterApplied = nullptr;
        try {
            while (!QryGnNfile.IsEmpty()) QryGnNfile.Delete();
            // Any refused row raises an error here, so the note is kept while some of its files
            // could not be deleted.
            if (QryGnNfile.ApplyUpdates(-1) > 0)
                throw Error(QStringLiteral("No fue posible eliminar los archivos de la nota"));
        } catch (...) {
            QryGnNfile.AfterApplied = [this] { archivosAplicados(); };
            throw;
        }
        QryGnNfile.AfterApplied = [this] { archivosAplicados(); };
    }
    QryGnNotas.Delete();
}

// Attached files -----------------------------------------------------------------------------

void Notas::nuevoArchivo() {
    data::ClientDataSet& ds = QryGnNfile;
    setField(ds, "ACT_USUA", Variant(FUsuario));
    setField(ds, "ACT_HORA", Variant::date(BuscarFechaServidor()));
    setField(ds, "ACT_ESTA", Variant(QStringLiteral("A")));
    setField(ds, "FOR_NOTA",
             Variant(QryGnNotas.Active() && !QryGnNotas.IsEmpty() ? fieldText(QryGnNotas, "FOR_NOTA")
                                                                  : FNombreForma));
    setField(ds, "RMT_NOTA", Variant(FRMT_NOTA));
}

void Notas::archivoEditado() {
    data::ClientDataSet& ds = QryGnNfile;
    setField(ds, "ACT_USUA", Variant(FUsuario));
    setField(ds, "ACT_HORA", Variant::date(BuscarFechaServidor()));
    setField(ds, "ACT_ESTA", Variant(QStringLiteral("A")));
}

void Notas::archivosAplicados() {
    // the list's changes go to the server as soon as a row is posted or deleted
    const int failed = QryGnNfile.ApplyUpdates(-1);
    if (failed > 0) return;  // the failed rows stay in the list for the user to correct
    const QString form =
        QryGnNotas.Active() && !QryGnNotas.IsEmpty() ? fieldText(QryGnNotas, "FOR_NOTA") : FNombreForma;
    // The list is read again only after everything was accepted, because reopening it with refused
    // rows would take them away from the user.
    ReAbrirNFile(form.toUpper(), FRMT_NOTA);
}

// Lets the user pick a path and writes it into the current file row. The row is left unposted, so
// nothing reaches the server until Post() is called. An Error is shown in a message box and not
// passed on.
void Notas::ElegirArchivo() {
    try {
        if (!QryGnNfile.Active()) return;
        ui::FileDialogOptions o;
        o.title = QStringLiteral("Archivo a Adicionar");
        const QString current = QryGnNfile.IsEmpty() ? QString() : fieldText(QryGnNfile, "RUT_FILE");
        o.fileName = current;
        if (!current.isEmpty()) o.initialDir = QFileInfo(current).absolutePath();
        QString chosen = current;
        // Cancelling leaves before the row enters edit mode, so it stays unchanged.
        if (!ui::dialogs().OpenFile(o, chosen)) return;
        // A row already being added or edited is used as it is; from browse state an empty list
        // gets a new row and any other list has its current row edited.
        if (QryGnNfile.State() == data::dsBrowse) {
            if (QryGnNfile.IsEmpty())
                QryGnNfile.Append();
            else
                QryGnNfile.Edit();
        }
        setField(QryGnNfile, "RUT_FILE", Variant(chosen.trimmed()));
    } catch (const Error& e) {
        ui::dialogs().MessageBox(
            QStringLiteral("Error al Eliminar la Especificación del Archivo: ") + e.message(), kNotasCaption,
            ui::mtError, ui::mbOK);
    }
}

// Opens the current row's file with the program the system associates with it. The errors thrown
// inside are caught below, so the caller sees a message box and no exception.
void Notas::AbrirArchivo() {
    try {
        if (!QryGnNfile.Active() || QryGnNfile.IsEmpty()) return;
        const QString path = fieldText(QryGnNfile, "RUT_FILE");
        // Only the path is looked up, on the machine running this code, so a file chosen on
        // another one may not be found. An empty path also ends here, since it never exists.
        if (!QFileInfo(path).exists()) throw Error(QStringLiteral("El archivo \"%1\" no existe").arg(path));
        if (!sys::openWithDefaultProgram(path))
            throw Error(QStringLiteral("No hay un programa para abrir \"%1\"").arg(path));
    } catch (const Error& e) {
        ui::dialogs().MessageBox(QStringLiteral("Error al Abrir el Archivo: ") + e.message(), kNotasCaption,
                                 ui::mtError, ui::mbOK);
    }
}

}  // namespace veltra::notes

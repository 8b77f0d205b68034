/*
 * Keeps the error log of a run, either in table GN_DLOGE or in a list in memory. InicLog sets the
 * user, program, company, session and thread that identify the run and prepares the statements for
 * its driver; it must precede GrabarLog and GrabarLogQ2. Those two pass through grabarLog, which
 * either writes at once, one growing row per run, or queues rows that AplicarLogCache inserts in a
 * single transaction. The methods ending in Cli and CopiarErrores fill the local list and need no
 * database. gBoIndErro tells whether an entry was recorded since the last start.
 */
#include "library/dtm_gn_libre.h"
#include "library/dtm_gn_libre_log_state.h"
#include "platform/data/packet_xml.h"
#include "platform/error.h"
#include "platform/fmt.h"
#include "platform/text.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace veltra::library {

using data::FieldType;

namespace {

// These are compared exactly, case included, with the name the connection reports as its driver.
const QString kMSSQL = QStringLiteral("MSSQL");
const QString kORA = QStringLiteral("ORA");

// The five values that pick out the run's row. The parameter names must match the placeholders in
// both the count query and SqlAgregarLog.
db::Params runKey(qint16 empresa, qint32 sesion, const QString& usuario, const QString& programa,
                  qint32 hilo) {
    return {{QStringLiteral("PSM_COD_EMPR"), FieldType::SmallInt, Variant::smallInt(empresa)},
            {QStringLiteral("PIN_RMT_LOGP"), FieldType::Integer, Variant(sesion)},
            {QStringLiteral("PST_COD_USUA"), FieldType::String, Variant(usuario)},
            {QStringLiteral("PST_COD_PROG"), FieldType::String, Variant(programa)},
            {QStringLiteral("PIN_RMT_THRD"), FieldType::Integer, Variant(hilo)}};
}

QString trimUpper(const QString& s) {
    return text::upper(text::trim(s));
}

}  // namespace

void TDtmGnLibre::LogStateDeleter::operator()(LogState* p) const {
    // Defined where LogState's own header is included, because deleting needs the complete type.
    delete p;
}

TDtmGnLibre::LogState& TDtmGnLibre::logState() {
    // Created on first use. The const readers below test FLog instead, so asking for a count or
    // the list does not create the state.
    if (!FLog) FLog.reset(new LogState);
    return *FLog;
}

// ---- Statements -----------------------------------------------------------------------------------

QString TDtmGnLibre::SqlAgregarLog(const QString& pStDriver) {
    QString sql = QStringLiteral(" UPDATE GN_DLOGE SET \n");
    // SQL Server joins strings with +, and the cast lets the joined text pass the length limits of
    // ordinary strings. The other drivers use || and CHR. In both forms a line break separates the
    // old text from the new.
    if (pStDriver == kMSSQL)
        sql += QStringLiteral(
            " TXT_ERRO = CAST(TXT_ERRO AS NVARCHAR(MAX)) + CHAR(13) + CHAR(10) + :PST_TXT_ERRO \n");
    else
        sql += QStringLiteral(" TXT_ERRO = TXT_ERRO || CHR(13)||CHR(10) || :PST_TXT_ERRO \n");
    // The columns are right-trimmed but the parameters are not, so the caller has to pass user and
    // program already trimmed.
    sql += QStringLiteral(
        " WHERE COD_EMPR = :PSM_COD_EMPR \n"
        "   AND RMT_LOGP = :PIN_RMT_LOGP \n"
        "   AND UPPER(RTRIM(COD_USUA)) = UPPER(:PST_COD_USUA) \n"
        "   AND UPPER(RTRIM(COD_PROG)) = UPPER(:PST_COD_PROG) \n"
        "   AND RMT_THRD = :PIN_RMT_THRD \n");
    return sql;
}

QString TDtmGnLibre::SqlInsertarLog(const QString& pStDriver) {
    const bool ora = pStDriver == kORA;
    QString sql = QStringLiteral(
        " INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, \n"
        " COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, RMT_THRD, TXT_ERRO \n");
    // Oracle's table takes one more column. This column, its placeholder below and the extra
    // parameter in insertValues go together; changing one alone breaks the insert.
    if (ora) sql += QStringLiteral(" , RMT_ERRO \n");
    sql += QStringLiteral(
        " ) \n"
        " VALUES (:PST_ACT_USUA, :PDT_ACT_HORA, :PST_ACT_ESTA, \n"
        " :PSM_COD_EMPR, :PIN_RMT_LOGP, :PST_COD_USUA, :PST_COD_PROG, :PDT_FEC_PROC, :PIN_RMT_THRD, "
        ":PST_TXT_ERRO \n");
    if (ora) sql += QStringLiteral(" , :PIN_RMT_ERRO \n");
    sql += QStringLiteral(" ) \n");
    return sql;
}

// ---- Entries --------------------------------------------------------------------------------------

QString TDtmGnLibre::CleanFiredacErrorMsg(const QString& AErrorMsg) {
    static const QStringList prefixes = {
        QStringLiteral("[Phys]"),
        QStringLiteral("[ODBC]"),
        QStringLiteral("[Microsoft]"),
        QStringLiteral("[SQL Server Native Client 10.0]"),
        QStringLiteral("[SQL Server Native Client 11.0]"),
        QStringLiteral("[SQL Server Native Client 12.0]"),
        QStringLiteral("[SQL Server]"),
        QStringLiteral("dbo."),
        QStringLiteral("[Firedac]"),
    };
    QString message = AErrorMsg;
    // Each text is removed wherever it occurs, not only at the start, so "[Phys][ODBC]Error en
    // dbo.GN_DLOGE" becomes "Error en GN_DLOGE". Spaces between the removed parts remain.
    for (const QString& prefix : prefixes) message.remove(prefix, Qt::CaseInsensitive);
    return message;
}

QString TDtmGnLibre::TextoEntrada(const Variant& pVaCodigo, const QString& pStMensaje) {
    // A numeric code goes through the format "0" so that it shows no decimals; code 547 with text
    // "abc" gives "<b>547:</b>  abc".
    const QString codigo = EsNumero(pVaCodigo) ? fmt::formatFloat(QStringLiteral("0"), pVaCodigo.toDouble())
                                               : pVaCodigo.toString();
    return QStringLiteral("<b>") + codigo + QStringLiteral(":</b>  ") + pStMensaje;
}

// ---- Starting -------------------------------------------------------------------------------------

void TDtmGnLibre::InicLog(const QString& pStNomProg, qint16 pSmCodigoEmpresa, qint32 pInSessionID,
                          db::Connection* pDataBase, const QString& pStCodUsua, TDateTime pDtFecProc,
                          const QString& pStSqlQbe, qint32 pInThreadID) {
    Q_UNUSED(pStSqlQbe);
    LogState& st = logState();
    // The state is reset before the connection is checked, so a start that fails has already
    // dropped the previous list. Cached rows not yet applied are dropped too; call AplicarLogCache
    // first if they must be kept.
    gBoCacheLogErrores = false;
    // A user already set wins over the parameter, whereas the program code is always replaced by
    // the one passed in.
    if (text::trim(gStCodUsua).isEmpty()) gStCodUsua = pStCodUsua;
    gStCodProg = pStNomProg;
    gSmCodigoEmpresa = pSmCodigoEmpresa;
    gBoIndErro = false;
    st.local.clear();
    st.pending.clear();

    if (!pDataBase)
        throw Error(QStringLiteral("Error al iniciar Log de Errores: No hay conexión a la base de datos."));
    st.logDb = pDataBase;
    st.driver = pDataBase->driverName();

    // A blank program name falls back to the executable's file name without its extension.
    if (text::trim(gStCodProg).isEmpty()) {
        gStCodProg = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        gStCodProg.remove(QStringLiteral(".exe"), Qt::CaseInsensitive);
    }
    if (text::trim(gStCodProg).isEmpty())
        throw Error(
            QStringLiteral("Error al iniciar Log de Errores: El código de programa no ha sido encontrado en "
                           "el maestro de programas."));

    const Variant found =
        pDataBase->scalar(QStringLiteral("SELECT COD_PROG \nFROM GN_PROGR \n"
                                         "WHERE UPPER (COD_PROG) = UPPER (:PSTCODPROG) \n"),
                          {{QStringLiteral("PSTCODPROG"), FieldType::String, Variant(gStCodProg)}});
    // The spelling stored in GN_PROGR replaces the caller's, so rows carry the code as the master
    // table has it. An empty or null answer leaves the code empty.
    gStCodProg = found.isEmptyOrNull() ? QString() : text::trim(found.toString());

    gDtFecProc = pDtFecProc;
    gInRmtLogP = pInSessionID;
    gInRmtThrd = pInThreadID;
    // Both statements depend on the driver, so they are built once here and reused for each entry.
    st.sqlAppend = SqlAgregarLog(st.driver);
    st.sqlInsert = SqlInsertarLog(st.driver);
}

void TDtmGnLibre::InicLogCache(const QString& pStNomProg, qint16 pSmCodigoEmpresa, qint32 pInSessionID,
                               db::Connection* pDataBase, const QString& pStCodUsua, TDateTime pDtFecProc,
                               const QString& pStSqlQbe, qint32 pInThreadID) {
    InicLog(pStNomProg, pSmCodigoEmpresa, pInSessionID, pDataBase, pStCodUsua, pDtFecProc, pStSqlQbe,
            pInThreadID);
    // Set last because InicLog turns the cache off; if InicLog throws, the cache stays off.
    gBoCacheLogErrores = true;
}

// Starts a run that uses only the local list. Connection, run key and pending rows from an earlier
// start are left alone.
void TDtmGnLibre::InicLog() {
    LogState& st = logState();
    gBoCacheLogErrores = false;
    gBoIndErro = false;
    st.local.clear();
}

// ---- Database log ---------------------------------------------------------------------------------

namespace {

// The insert's values for one row of the run.
db::Params insertValues(const TDtmGnLibre& m, const QString& driver, const QString& texto) {
    // The names must match the placeholders of SqlInsertarLog. The time is taken when the values
    // are built, so a cached row carries the moment of its entry, not of its insertion.
    db::Params p = {
        {QStringLiteral("PST_ACT_USUA"), FieldType::String, Variant(m.gStCodUsua)},
        {QStringLiteral("PDT_ACT_HORA"), FieldType::DateTime, Variant::date(dt::now())},
        {QStringLiteral("PST_ACT_ESTA"), FieldType::String, Variant(QStringLiteral("A"))},
        {QStringLiteral("PSM_COD_EMPR"), FieldType::SmallInt, Variant::smallInt(m.gSmCodigoEmpresa)},
        {QStringLiteral("PIN_RMT_LOGP"), FieldType::Integer, Variant(m.gInRmtLogP)},
        {QStringLiteral("PST_COD_USUA"), FieldType::String, Variant(m.gStCodUsua)},
        {QStringLiteral("PST_COD_PROG"), FieldType::String, Variant(m.gStCodProg)},
        {QStringLiteral("PDT_FEC_PROC"), FieldType::DateTime, Variant::date(m.gDtFecProc)},
        {QStringLiteral("PIN_RMT_THRD"), FieldType::Integer, Variant(m.gInRmtThrd)},
        {QStringLiteral("PST_TXT_ERRO"), FieldType::Memo, Variant(texto)},
    };
    if (driver == kORA) p.append({QStringLiteral("PIN_RMT_ERRO"), FieldType::Integer, Variant(0)});
    return p;
}

}  // namespace

// With cortar a cached row or a new row holds the first kLongitudEntrada characters; text
// appended to an existing row is kept whole.
void TDtmGnLibre::grabarLog(const QString& entrada, bool cortar) {
    TDtmGnLibre& m = *this;
    LogState& st = logState();
    if (!st.logDb) throw Error(QStringLiteral("Error GrabarLog: El log de errores no ha sido iniciado."));
    const QString primera = entrada.left(TDtmGnLibre::kLongitudEntrada);
    if (m.gBoCacheLogErrores) {
        // A cached entry is not looked up in the table: each one becomes a row of its own, where
        // the direct path below adds to the run's existing row.
        st.pending.append(insertValues(m, st.driver, cortar ? primera : entrada));
        // The test is >= because a failed batch stays pending: the list can then exceed
        // kLoteCache, and each further entry tries again.
        if (st.pending.size() >= TDtmGnLibre::kLoteCache) m.AplicarLogCache();
        return;
    }
    try {
        // The count query compares these with UPPER(RTRIM(column)) and leaves the parameters as
        // they are, so trimming and upper case must happen here or the run's row would not be
        // found.
        const QString usuario = trimUpper(m.gStCodUsua);
        const QString programa = trimUpper(m.gStCodProg);
        const db::Params key = runKey(m.gSmCodigoEmpresa, m.gInRmtLogP, usuario, programa, m.gInRmtThrd);
        const Variant conteo =
            st.logDb->scalar(QStringLiteral("SELECT COUNT(*) AS CONTEO FROM GN_DLOGE \n"
                                            " WHERE COD_EMPR = :PSM_COD_EMPR \n"
                                            "   AND RMT_LOGP = :PIN_RMT_LOGP \n"
                                            "   AND UPPER(RTRIM(COD_USUA)) = :PST_COD_USUA \n"
                                            "   AND UPPER(RTRIM(COD_PROG)) = :PST_COD_PROG \n"
                                            "   AND RMT_THRD = :PIN_RMT_THRD \n"),
                             key);
        // The first entry of the run inserts its row and later ones append to it. A null count is
        // taken as no row.
        if (conteo.isEmptyOrNull() || conteo.toInt64() == 0) {
            st.logDb->execute(st.sqlInsert, insertValues(m, st.driver, cortar ? primera : entrada));
        } else {
            db::Params p = key;
            // The text goes in front because its placeholder is the first one in the update
            // statement; the key values follow in the order of the WHERE clause.
            p.prepend({QStringLiteral("PST_TXT_ERRO"), FieldType::Memo, Variant(entrada)});
            st.logDb->execute(st.sqlAppend, p);
        }
    } catch (const Error& e) {
        throw Error(QStringLiteral("Error GrabarLog: ") + e.message());
    }
}

void TDtmGnLibre::GrabarLog(const Variant& pVaCodigo, const QString& pStMenErro) {
    const QString mensaje = CleanFiredacErrorMsg(pStMenErro);
    // Raised before writing, so the run counts as having errors even when grabarLog throws.
    gBoIndErro = true;
    grabarLog(TextoEntrada(pVaCodigo, mensaje), true);
}

// Records the message without a code or bold markup, and without shortening it, as cortar is
// false.
void TDtmGnLibre::GrabarLogQ2(const QString& pStMenErro) {
    const QString mensaje = CleanFiredacErrorMsg(pStMenErro);
    gBoIndErro = true;
    grabarLog(mensaje, false);
}

void TDtmGnLibre::AplicarLogCache() {
    LogState& st = logState();
    if (st.pending.isEmpty() || !st.logDb) return;
    db::Connection& c = *st.logDb;
    try {
        // A transaction still open on the log connection is rolled back before the batch begins,
        // so uncommitted work done through that same connection is lost. Callers sharing it have
        // to commit before logging with the cache.
        if (c.inTransaction()) c.rollback();
        db::Transaction trx(c);
        for (const db::Params& row : std::as_const(st.pending)) c.execute(st.sqlInsert, row);
        trx.commit();
        // Cleared only after the commit, so a failure at any insert keeps the whole batch.
        st.pending.clear();
    } catch (const std::exception&) {
        // The batch was rolled back; its rows stay pending for the next attempt.
    }
}

int TDtmGnLibre::pendingLogRows() const {
    return FLog ? int(FLog->pending.size()) : 0;
}

// ---- Local list -----------------------------------------------------------------------------------

void TDtmGnLibre::GrabarLogCli(const Variant& pVaCodigo, const QString& pStMenErro) {
    const QString mensaje = CleanFiredacErrorMsg(pStMenErro);
    gBoIndErro = true;
    // The limit covers the whole entry, code and tags included, so a long code leaves less room
    // for the message.
    logState().local.append(TextoEntrada(pVaCodigo, text::trim(mensaje)).left(kLongitudEntrada));
}

void TDtmGnLibre::GrabarLogQ2Cli(const QString& pStMenErro) {
    const QString mensaje = CleanFiredacErrorMsg(pStMenErro);
    gBoIndErro = true;
    logState().local.append(text::trim(mensaje).left(kLongitudEntrada));
}

void TDtmGnLibre::CopiarErrores(const QString& pStErrores) {
    LogState& st = logState();
    const QString texto = pStErrores.trimmed();
    // Empty text and the exact word NULL both stand for no errors and are turned away before the
    // XML is parsed.
    if (texto.isEmpty() || texto == QLatin1String("NULL")) return;
    data::Packet packet;
    try {
        packet = data::packetFromXml(texto);
    } catch (const Error&) {
        // A list that does not read as a packet adds nothing; the local list stays as it was.
        return;
    }
    const int campo = packet.fieldIndex(QStringLiteral("TEX_EROR"));
    if (campo < 0) return;
    for (const VariantArray& row : std::as_const(packet.rows)) {
        const Variant& v = row.value(campo);
        // A null value still adds an empty entry, so the list grows by exactly one per row of the
        // packet. gBoIndErro is not touched here.
        st.local.append((v.isEmptyOrNull() ? QString() : v.toString()).left(kLongitudEntrada));
    }
}

QStringList TDtmGnLibre::ErroresLocales() const {
    return FLog ? FLog->local : QStringList();
}

// Only hands back the current time as the end of the run. Pending rows are not written, so a
// cached run needs its own call to AplicarLogCache.
void TDtmGnLibre::CerrarLog(TDateTime pDtHorInic, TDateTime& pDtHorFina) {
    Q_UNUSED(pDtHorInic);
    pDtHorFina = dt::now();
}

}  // namespace veltra::library

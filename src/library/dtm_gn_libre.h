// TDtmGnLibre: the shared data module that every process module carries. Its toolkit of payroll
// arithmetic (calendar and commercial 360-day dates, times and elapsed-time texts, rounding rules,
// number and text formatting, the installation's Textos.ini) comes first; the process log, flags,
// sequence numbers and query helpers join it as further groups of members, each group in its own
// dtm_gn_libre_<group>.cpp file.
// Threading: the toolkit keeps no state except the process-wide stopwatch table, so its static
// members may be called from any thread. The stopwatches are written only from the main thread
// (workers may read them); an instance belongs to the thread that created it.
#pragma once

#include "platform/datetime.h"
#include "platform/variant.h"

#include <QChar>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class QFile;
class QTextStream;

namespace veltra::db {
class Connection;
}
namespace veltra::data {
class ClientDataSet;
}
namespace veltra::rpc {
class DCOMConnection;
class ServerObject;
}  // namespace veltra::rpc
namespace veltra {
class SQuery;
}

namespace veltra::library {

struct RptErroresDocument;  // dtm_gn_libre_log_report.h

using dt::TDateTime;

// Rounding mode of RedondearValor.
enum TTipoRedondeo { trNormal, trPorArriba, trPorAbajo };

// (left bound, right bound), the result of IntersecRangNum.
using TArrayVar = std::array<Variant, 2>;
// The words of SepararPalabras.
using TArrayPalabras = QStringList;

class TReportComponent;

class TDtmGnLibre : public QObject {
    Q_OBJECT

  public:
    // Number of stopwatch slots; slots are numbered from 1.
    static constexpr int kCronometros = 5;
    // The installation's texts file, a path of the suite's install folder.
    static const QString kArchivoTextos;

    explicit TDtmGnLibre(QObject* parent = nullptr);
    ~TDtmGnLibre() override;
    TDtmGnLibre(const TDtmGnLibre&) = delete;
    TDtmGnLibre& operator=(const TDtmGnLibre&) = delete;

    // ---- Calendar (dtm_gn_libre_calendar.cpp) ---------------------------------------------------
    // Decoding and encoding raise veltra::Error with the platform's conversion messages.
    static quint16 Year(TDateTime pTDFecha);
    static quint16 Month(TDateTime pTDFecha);
    static quint16 Day(TDateTime pTDFecha);
    static TDateTime EneroPrimero(TDateTime pDTFecha);
    static TDateTime DiciembreUltimo(TDateTime pDTFecha);
    static TDateTime PrimerDiaDelMes(TDateTime pDTFecha);
    static TDateTime UltimoDiaDelMes(TDateTime pDTFecha);
    // Every fourth year, with no century rule (1900 and 2100 answer true).
    static bool EsBisiesto(quint16 pWoAno);
    // Months outside 1..12 roll into neighbouring years; days past a short month's end are pulled
    // back to it. A day of 0 or above 31 raises the date conversion error.
    static TDateTime EncodeDateC(qint16 pSmAno, qint16 pSmMes, qint16 pSmDia);
    // Units A/Y years, M months, D days, S weeks (either case); anything else raises
    // "Unidad de Tiempo inválida para la función SumaAFecha".
    static TDateTime SumaAFecha(qint16 pSmCantidad, QChar pChUnidad, TDateTime pTDFecha, bool pBoAjusteUnDia);
    // As SumaAFecha; on calendar 'C' days also step over the 31sts they cross.
    static TDateTime SumaAFechaComerc(qint16 pSmCantidad, QChar pChUnidad, TDateTime pTDFecha,
                                      bool pBoAjusteUnDia, QChar pChTipoCalen);
    // Days from start to end, both included, on calendar "A" (actual) or "C" (30-day months); 0 for
    // any other calendar. The count is 16-bit, as stored.
    static qint16 DiasEntre(TDateTime pDTFechaIni, TDateTime pDTFechaFin, const QString& pStTipoDeCalentario);
    // The consolidation variant: signed actual spans and a start on February's last day kept.
    static qint16 DiasEntreConsol(TDateTime pDTFechaIni, TDateTime pDTFechaFin,
                                  const QString& pStTipoDeCalentario);
    // A month's last day becomes the 30th (February's too).
    static void ValidarLimFecCalCom(quint16& pWoYear, quint16& pWoMonth, quint16& pWoDay);
    // Only a 31st becomes the 30th.
    static void ValidarLimFecCalComInic(quint16& pWoYear, quint16& pWoMonth, quint16& pWoDay);
    // "ENERO".."DICIEMBRE" for pChTipo 'C', "ENE".."DIC" otherwise; empty outside 1..12.
    static QString NombreMes(qint16 pSmMes, QChar pChTipo);
    // The picture is lower-cased first, so "DD/MM/YYYY" reads as "dd/mm/yyyy".
    static QString FormatearFecha(TDateTime pTDFecha, const QString& pStFormato);
    // True when the variant converts to a date; only conversion errors answer false.
    static bool EsFecha(const Variant& pVrFecha);

    // ---- Times and stopwatches (dtm_gn_libre_time.cpp, dtm_gn_libre_stopwatch.cpp) --------------
    // Units H, M, S, L (either case); another unit leaves the time as it is. A result of 24 hours
    // or more raises the time conversion error.
    static TDateTime SumaATiempo(qint16 pSmCantidad, QChar pChUnidad, TDateTime pTDTiempo);
    // "1D:2H:3M:4S." style text of the span, truncated to the second.
    static QString TimeEllapsed(TDateTime pDtHorInic, TDateTime pDtHorFina);
    // Slots 1..kCronometros; another slot raises. Main thread only.
    static TDateTime IniciarCronometro(int pByCronometro);
    // Days since the slot was started (since the zero date when it never was).
    static TDateTime GetTiempoCronometro(int pByCronometro);
    // Action 'I' starts, 'R' reads (upper case only); another raises
    // "Accion inválida para la función Cronometro".
    static TDateTime Cronometro(int pByCronometro, QChar pChAccion);

    // ---- Rounding (dtm_gn_libre_utilities.cpp) ---------------------------------------------------
    // To a power of ten, half up; negative numbers are cut toward zero.
    static double RedondearFloat(double pExNumero, qint16 pSmPotenciaDiez);
    // To a multiple of pNumeroDeRedondeo; negative values come back as they are.
    static double RedondearValor(double pNumeroARedondear, qint32 pNumeroDeRedondeo,
                                 TTipoRedondeo pTipoRedondeo);
    // Two decimals, raised when the third and fourth decimals round to 5 or more.
    static double RedondearVenez(double pExNumero);

    // ---- Number and text formatting (dtm_gn_libre_utilities.cpp) ---------------------------------
    // Pictures and separators are the format settings in force (fmt::settings()).
    // Formats with the picture and reads the text back; raises when it is not a number.
    static double FormatearFloat(const QString& pStFormato, double pExNumero);
    static QString FormatFloatDef(const QString& Format, const Variant& Value, double Default);
    // The general float text with a point as decimal separator whatever the settings.
    static QString FStFormatearFlotante(double PExValFlot);
    // Whole part, separator, pSmDecimales decimal digits ("1234,50"); a zero fraction is "0".
    static QString FormatearNumero(double pExNumero, const QString& pStSeparador, qint16 pSmDecimales);
    static bool EsNumero(const Variant& pVrNumero);
    // The common part of two ranges, or (Null, Null) when they do not meet.
    static TArrayVar IntersecRangNum(const Variant& pVrRango1Izq, const Variant& pVrRango1Der,
                                     const Variant& pVrRango2Izq, const Variant& pVrRango2Der);
    // Cuts ('D' keeps the left, 'I' the right) or pads ('D' on the left, 'I' on the right) the text
    // to pSmLongitud characters; another mode character gives an empty text.
    static QString CorregirLongitud(qint16 pSmLongitud, const QString& pStCadena, QChar pChTruncamiento,
                                    QChar pChRelleno, QChar pChJustificacion);
    // The pieces between blanks, blank pieces skipped.
    static TArrayPalabras SepararPalabras(const QString& pStFrase);

    // ---- Installation settings (dtm_gn_libre_settings.cpp) ---------------------------------------
    // The date in the picture of [FormatoFechaServidor] Formato; raises
    // "No se ha configurado un formato para fecha de servidor" when none is set.
    static QString FechaServidor(TDateTime pDTFecha);
    // [VERSION] MSSQL, 65 when missing or not a number.
    static qint16 VersionMSSQL();

    // ---- Process log (dtm_gn_libre_log*.cpp) -----------------------------------------------------
    // The run context. The start operations fill it; an owner may also set it directly.
    qint16 gSmCodigoEmpresa = 0;
    QString gStCodUsua;
    QString gStCodProg;
    TDateTime gDtFecProc = 0;
    qint32 gInRmtLogP = 0;
    qint32 gInRmtThrd = 0;
    bool gBoCacheLogErrores = false;
    // At least one error was recorded since the log was started.
    bool gBoIndErro = false;
    QString gStTituloRpt;
    QString gStRptDefinicion;

    // Longest text of a local entry, a cached row and a first direct-mode row.
    static constexpr int kLongitudEntrada = 1024;
    // Pending cached rows that make GrabarLog write the batch.
    static constexpr int kLoteCache = 50;

    // The database log on pDataBase (not owned; it must outlive the log), one growing text per
    // company, session, user, program and thread. Raises "Error al iniciar Log de Errores: ..."
    // when no program code can be found. pStSqlQbe is accepted and not used.
    void InicLog(const QString& pStNomProg, qint16 pSmCodigoEmpresa, qint32 pInSessionID,
                 db::Connection* pDataBase, const QString& pStCodUsua, TDateTime pDtFecProc,
                 const QString& pStSqlQbe, qint32 pInThreadID);
    // The same with rows gathered locally and written kLoteCache at a time (and by AplicarLogCache).
    void InicLogCache(const QString& pStNomProg, qint16 pSmCodigoEmpresa, qint32 pInSessionID,
                      db::Connection* pDataBase, const QString& pStCodUsua, TDateTime pDtFecProc,
                      const QString& pStSqlQbe, qint32 pInThreadID);
    // The local error list only.
    void InicLog();
    // A coded entry ("<b>code:</b>  message") / an entry without code to the database log. Database
    // errors of direct mode are raised as "Error GrabarLog: " + the database's message.
    void GrabarLog(const Variant& pVaCodigo, const QString& pStMenErro);
    void GrabarLogQ2(const QString& pStMenErro);
    // Writes the pending cached rows in one transaction; a failure rolls back and keeps them
    // pending, silently.
    void AplicarLogCache();
    int pendingLogRows() const;
    // The same entries to the local list.
    void GrabarLogCli(const Variant& pVaCodigo, const QString& pStMenErro);
    void GrabarLogQ2Cli(const QString& pStMenErro);
    // Appends the entries (TEX_EROR) of a dataset packet in the platform's XML to the local list.
    void CopiarErrores(const QString& pStErrores);
    // The local list's entries in order.
    QStringList ErroresLocales() const;
    // The message without the database drivers' prefixes and the owner prefix "dbo.".
    static QString CleanFiredacErrorMsg(const QString& AErrorMsg);
    // "<b>" + code + ":</b>  " + message, the code with the picture "0" when it is a number.
    static QString TextoEntrada(const Variant& pVaCodigo, const QString& pStMensaje);
    void CerrarLog(TDateTime pDtHorInic, TDateTime& pDtHorFina);

    // The statements of direct mode for a driver name (MSSQL, ORA, any other).
    static QString SqlAgregarLog(const QString& pStDriver);
    static QString SqlInsertarLog(const QString& pStDriver);

    // ---- Error report (dtm_gn_libre_log_report.cpp) ---------------------------------------------
    // Shows the local list and the run's server rows (read through "DtsPGnDloge" on the server of
    // pQryGnEmpre) under the company's header. pBoCliente does not change the report.
    void GenerarRptError(qint32 pInSessionID, data::ClientDataSet* pQryGnEmpre, bool pBoCliente);
    // The report as HTML with its page setup, from the values GenerarRptError reads.
    RptErroresDocument RptErroresDocumento(const data::ClientDataSet* pQryGnEmpre,
                                           const QStringList& pServerRows) const;
    // Where a report goes: the widget library installs a print preview; without one the report is
    // written as PDF next to the developer log and opened with the default program.
    using ReportPresenter = std::function<void(const RptErroresDocument&)>;
    static void setReportPresenter(ReportPresenter pPresenter);
    // The error report as a component of the module (owned as a child): its preview handler
    // prepares the window the report is previewed in.
    TReportComponent* const RptErrores;

    // ---- Remote deletes (dtm_gn_libre_log_remote.cpp) -------------------------------------------
    // Through the server's EjecutarSQL; raise "Error al Borrar ..." + the server's text.
    void LimpiarLogErrores(rpc::DCOMConnection* pDcomCnction, qint16 pSmCodEmpr, qint32 pInSessionID,
                           const QString& pStCodUsua, const QString& pStCodProg);
    void LimpiarRegistroProc(rpc::DCOMConnection* pDcomCnction, qint16 pSmCodEmpr, qint32 pInSessionID,
                             const QString& pStCodUsua, const QString& pStCodProg);

    // ---- Flags (dtm_gn_libre_flags.cpp) -----------------------------------------------------------
    // (company, "GN_DLOGF", "RMT_FLAG"): the sequence request of the flag numbers.
    Variant gDataIB;
    bool gBoBanderasAbierto = false;
    // Opens (replacing) the flags file and prepares the flag insert on DBGnLibre.
    void InicBanderas(const QString& pStArchivoBanderas, db::Connection* pDataBase, const QString& pStCodUsua,
                      TDateTime pDtFecProc);
    // One line to the flags file, then one GN_DLOGF row. A line that cannot be written raises
    // before the row is inserted.
    void GenerarBandera(const QString& pStMenBand);
    void CerrarBanderas(TDateTime pDtHorInic, TDateTime pDtHorFina);
    // The error text file, the module's second text file: opened (replacing) by
    // InicArchivoErrores, one line per GrabarTitulo (the text and a blank), closed by
    // CerrarArchivoErrores. A title without the file open raises, as a line that cannot be written.
    void InicArchivoErrores(const QString& pStArchivoErrores);
    void GrabarTitulo(const QString& pStTitulo);
    void CerrarArchivoErrores();

    // The module's own connection for flags and sequences, opened on first use from the
    // installation settings file (kArchivoConexion, section [DBGnLibre]: Driver SQLITE or PG, Server
    // host:port, Database, User, Password; the environment's VELTRA_DBGNLIBRE_PASSWORD, when set,
    // takes the password's place). Raises when the settings are missing or the database cannot be
    // opened; no message carries the password.
    static const QString kArchivoConexion;
    db::Connection& DBGnLibre();
    // Uses an already open connection instead (not owned), e.g. the server's.
    void setDBGnLibre(db::Connection* pConnection);

    // ---- Sequences and file names (dtm_gn_libre_sequences.cpp) ----------------------------------
    // pDataIn = (company, table, key column). The next number of the table, reserved atomically
    // and never behind the table's own maximum. Table and column must be plain identifiers.
    qint32 GenerarRMT(const Variant& pDataIn);
    // folder + base + "_" + three or more digits + extension: the first free one (or, with
    // pBoUseExist, an existing one nobody holds open).
    static QString GenerarSecuenciaArchivo(const QString& pStFileName, bool pBoUseExist);
    // pStFileName + a random number 000..099 + "." + pStFileExt that is free or writable.
    static QString GenerarSecuenciaArchivo(const QString& pStFileName, const QString& pStFileExt,
                                           QString& pStArchivoError);
    // True when another descriptor holds the file open (see dtm_gn_libre_sequences.cpp).
    static bool ArchivoenUso(const QString& pStFileName);

    // ---- Query helpers and political-division lookups (dtm_gn_libre_query*.cpp) -----------------
    // Opens the dataset with the values as its parameters, by position. An open dataset whose
    // parameters already hold every value (none empty or Null) is not re-queried, only moved to
    // its first record; an empty or Null value leaves its parameter as it was. Raises "No se ha
    // asignado el parámetro %d de la consulta %s" when an input parameter is left without a value
    // (the dataset stays closed), and the list index error for more values than parameters.
    static void ReConsultar(data::ClientDataSet& Consulta, const VariantArray& pArParams);
    static void ReConsultar(data::ClientDataSet& Consulta, const VariantArray& pArParams, bool ForceOpen);
    // The same for a direct query, whose parameters are the statement's ":NAME"s in order of
    // first use; the message names the query's Name (built with the wrappers:
    // controls/dtm_gn_libre_squery.cpp).
    static void ReConsultar(SQuery& Consulta, const VariantArray& pArParams);
    static void ReConsultar(SQuery& Consulta, const VariantArray& pArParams, bool ForceOpen);
    // Every value is given and equals, as a variant, the current value of its parameter.
    static bool ValidaParams(const data::ClientDataSet& Consulta, const VariantArray& pArParams);
    // From the first WHERE to the next ORDER BY (else GROUP BY), in the text's own letter case;
    // empty without WHERE.
    static QString SentenciaWhere(const data::ClientDataSet& pQry);
    // Re-opens the query ordered by the list (an empty list removes the ORDER BY clause). A list
    // that is not a comma-separated list of the query's columns, each optionally followed by ASC
    // or DESC, raises and leaves the query's statement and state as they were.
    static void VerOrden(SQuery& pQuery, const QString& pStFiltro);
    static void VerOrden(data::ClientDataSet& pQuery, const QString& pStFiltro);
    // When the owner's name holds an underscore, the dataset of the same name inside the
    // application's component of that name (a TDatasetOwner child of ui::application()); else, or
    // when there is none, the dataset given.
    static data::ClientDataSet* BuscarDataset(data::ClientDataSet* pDataset, const QObject* pOwner);
    // Position of the first column (field names of a grid's columns, in order) that shows the
    // field, compared case-sensitively; raises the list index error when none does.
    static int NumeroColumna(const QStringList& Grilla, const QString& NomCampo);
    // The names of a political division, read from the module's four lists (opened once through
    // "DtsPTemporal" of DComConnection's server); "NO EXISTE" for a code without an entry.
    void LocalQuerys(rpc::DCOMConnection* DComConnection, const Variant& Pais, const Variant& Dpto,
                     const Variant& Mpio, const Variant& Loca, QString& NomPais, QString& NomDpto,
                     QString& NomMpio, QString& NomLoca);
    data::ClientDataSet& QryPais();
    data::ClientDataSet& QryDpto();
    data::ClientDataSet& QryMpio();
    data::ClientDataSet& QryLoca();
    // The names of the codes, through the server method DiviPol, into the fields of pQry named by
    // pArNombre (pQry in edit or insert state). Raises the server's error text, leaving pQry as it
    // was; a missing field or returned name raises before any field is written.
    static void DiviPol(rpc::DCOMConnection* pDComConnection, data::ClientDataSet& pQry,
                        const VariantArray& pArValores, const QStringList& pArNombre);
    static void DiviPol(rpc::ServerObject& pServer, data::ClientDataSet& pQry, const VariantArray& pArValores,
                        const QStringList& pArNombre);

  private:
    // The log's connections, statements, pending rows, local list and flags file; made on first
    // use by the log, flag and sequence operations, freed with the module.
    struct LogState;
    struct LogStateDeleter {
        void operator()(LogState* p) const;
    };
    LogState& logState();
    // Writes one entry to the database log; cortar cuts it as a coded entry is cut.
    void grabarLog(const QString& entrada, bool cortar);
    std::unique_ptr<LogState, LogStateDeleter> FLog;

    // The stopwatch table: start times of slots 1..kCronometros at index slot - 1, one table for
    // the whole process, all zero at start. Atomic so that a worker reading a slot never races
    // the main thread's write; no lock is needed.
    static std::array<std::atomic<TDateTime>, kCronometros> lArCronometros;
};

}  // namespace veltra::library

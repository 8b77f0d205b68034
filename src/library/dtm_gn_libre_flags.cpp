/*
 * Writes a run's flags to a text file and to GN_DLOGF rows, and its error titles to a second text
 * file. InicBanderas has to run before GenerarBandera, and CerrarBanderas ends the sequence; the
 * titles file has its own open, write and close calls and touches no database. Both files, the
 * connection and the insert's readiness mark sit in the LogState returned by logState(), while the
 * company, user, program and process date of each row come from the module's public members. The
 * connection is opened from the settings file at first need, unless setDBGnLibre supplied one.
 */
#include "library/dtm_gn_libre.h"
#include "library/dtm_gn_libre_log_state.h"
#include "platform/error.h"
#include "platform/ini_file.h"
#include "platform/sys.h"
#include "platform/text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace veltra::library {

using data::FieldType;

const QString TDtmGnLibre::kArchivoConexion = QStringLiteral("C:\\Veltra\\Version\\DBGnLibre.ini");

namespace {

const QString kSeccion = QStringLiteral("DBGnLibre");

// What the connection's session needs before the module's statements run on it.
QStringList sessionStatements(const QString& driver) {
    const QString d = text::upper(driver);
    if (d == QLatin1String("MSSQL"))
        return {QStringLiteral("SET NOCOUNT OFF"), QStringLiteral("SET DATEFORMAT dmy")};
    if (d == QLatin1String("ORA"))
        return {QStringLiteral("ALTER SESSION SET NLS_DATE_FORMAT = 'DD/MM/YYYY'")};
    // SQLITE, PG and POSTGRESQL end here; the empty list leaves the loop in DBGnLibre with nothing
    // to run.
    return {};
}

// The driver name is trimmed and upper-cased before it is compared, so " pg " selects PostgreSQL.
// SQLite needs only Database, taken as a file path; a missing or other driver raises.
db::DatabaseUrl urlFromSettings(const IniFile& ini) {
    const QString driver = text::upper(text::trim(ini.ReadString(kSeccion, QStringLiteral("Driver"))));
    db::DatabaseUrl url;
    url.database = ini.ReadString(kSeccion, QStringLiteral("Database"));
    if (driver == QLatin1String("SQLITE")) {
        url.engine = db::Engine::SQLite;
        url.path = sys::nativePath(url.database);
        return url;
    }
    if (driver == QLatin1String("PG") || driver == QLatin1String("POSTGRESQL")) {
        url.engine = db::Engine::PostgreSQL;
        const QString server = ini.ReadString(kSeccion, QStringLiteral("Server"));
        // Splits at the last colon: "dbhost:5433" gives host "dbhost" and port 5433. Without a
        // colon the whole text is the host and the port keeps the default of DatabaseUrl.
        const int colon = server.lastIndexOf(QLatin1Char(':'));
        url.host = colon < 0 ? server : server.left(colon);
        if (colon >= 0) url.port = server.mid(colon + 1).toInt();
        url.user = ini.ReadString(kSeccion, QStringLiteral("User"));
        // The password may stay out of the settings file: the environment's takes precedence.
        const QByteArray fromEnv = qgetenv("VELTRA_DBGNLIBRE_PASSWORD");
        url.password = fromEnv.isEmpty() ? ini.ReadString(kSeccion, QStringLiteral("Password"))
                                         : QString::fromUtf8(fromEnv);
        return url;
    }
    throw Error(QStringLiteral(
                    "DBGnLibre: controlador de base de datos no configurado o no soportado en \"%1\": '%2'")
                    .arg(TDtmGnLibre::kArchivoConexion, driver));
}

// The program code used when none was set: the executable's file name without ".exe" in any letter
// case, so "Nomina.EXE" gives "Nomina".
QString programaDelEjecutable() {
    QString nombre = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    nombre.remove(QStringLiteral(".exe"), Qt::CaseInsensitive);
    return nombre;
}

}  // namespace

db::Connection& TDtmGnLibre::DBGnLibre() {
    LogState& st = logState();
    if (st.gnLibre) return *st.gnLibre;
    const IniFile ini(kArchivoConexion);
    st.ownGnLibre = std::make_unique<db::Connection>(urlFromSettings(ini));
    for (const QString& sql : sessionStatements(ini.ReadString(kSeccion, QStringLiteral("Driver"))))
        st.ownGnLibre->execute(sql);
    // Set only after the session statements have succeeded. If opening or a statement raises,
    // gnLibre stays null and the next call starts again from the settings file.
    st.gnLibre = st.ownGnLibre.get();
    return *st.gnLibre;
}

// Closes the connection the module opened itself, if there is one, so references obtained earlier
// from DBGnLibre() must no longer be used. A null pConnection makes the next DBGnLibre() call open
// one from the settings file again.
void TDtmGnLibre::setDBGnLibre(db::Connection* pConnection) {
    LogState& st = logState();
    st.ownGnLibre.reset();
    st.gnLibre = pConnection;
}

void TDtmGnLibre::InicBanderas(const QString& pStArchivoBanderas, db::Connection* pDataBase,
                               const QString& pStCodUsua, TDateTime pDtFecProc) {
    LogState& st = logState();
    const QString archivo = sys::nativePath(pStArchivoBanderas);
    sys::forceDirectories(QFileInfo(archivo).absolutePath());
    // pDataBase becomes the log's connection and does not receive the flag rows, which go through
    // DBGnLibre(). Null leaves the log's connection and driver as they were.
    if (pDataBase) {
        st.logDb = pDataBase;
        st.driver = pDataBase->driverName();
    }
    // Connecting comes before the file is opened with Truncate, so missing settings or an
    // unreachable database raise while an existing flags file still has its contents.
    DBGnLibre();
    st.flagInsertReady = true;
    // Program and user codes already set by a log start or by the owner are kept; only blank ones
    // are filled. The process date is replaced on every call.
    if (text::trim(gStCodProg).isEmpty()) gStCodProg = programaDelEjecutable();
    if (text::trim(gStCodUsua).isEmpty()) gStCodUsua = pStCodUsua;
    gDtFecProc = pDtFecProc;
    // The company is copied into the sequence request here, so gSmCodigoEmpresa must be set before
    // this call. GenerarBandera reads the member again for the row's COD_EMPR, and a later change
    // would not reach this request.
    gDataIB = Variant(VariantArray{Variant::smallInt(gSmCodigoEmpresa), Variant(QStringLiteral("GN_DLOGF")),
                                   Variant(QStringLiteral("RMT_FLAG"))});
    // Opened in a local pointer first: when opening fails, the flags file held from an earlier
    // call is not replaced.
    auto file = std::make_unique<QFile>(archivo);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        throw Error(QStringLiteral("Cannot create file \"%1\". %2").arg(archivo, file->errorString()));
    st.flagsFile = std::move(file);
    gBoBanderasAbierto = true;
}

void TDtmGnLibre::GenerarBandera(const QString& pStMenBand) {
    LogState& st = logState();
    // The public gBoBanderasAbierto can be set from outside, so the file and the insert mark,
    // which only these operations manage, are checked as well.
    if (!gBoBanderasAbierto || !st.flagsFile || !st.flagInsertReady)
        throw Error(QStringLiteral("El archivo de banderas no ha sido abierto"));
    const QByteArray line = pStMenBand.toUtf8() + '\n';
    // The flush pushes out buffered text at once, so a write error shows up here, before a number
    // is reserved, and not at some later flag.
    if (st.flagsFile->write(line) != line.size() || !st.flagsFile->flush())
        throw Error(QStringLiteral("No se pudo escribir en el archivo \"%1\". %2")
                        .arg(st.flagsFile->fileName(), st.flagsFile->errorString()));
    // Reserved only once the line is in the file, so a failed write uses up no number. If this
    // call or the insert raises, the line stays in the file without a row.
    const qint32 numero = GenerarRMT(gDataIB);
    DBGnLibre().execute(
        QStringLiteral(
            " INSERT INTO GN_DLOGF (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, "
            "FEC_PROC, RMT_FLAG, TXT_FLAG) "
            " VALUES (:PSTACT_USUA, :PDTACT_HORA, :PSTACT_ESTA, :PSMCOD_EMPR, :PINRMT_LOGP, :PSTCOD_USUA, "
            ":PSTCOD_PROG, :PDTFEC_PROC, :PINRMT_FLAG, :PSTTXT_FLAG) "),
        {{QStringLiteral("PSTACT_USUA"), FieldType::String, Variant(gStCodUsua)},
         {QStringLiteral("PDTACT_HORA"), FieldType::DateTime, Variant::date(dt::now())},
         {QStringLiteral("PSTACT_ESTA"), FieldType::String, Variant(QStringLiteral("A"))},
         {QStringLiteral("PSMCOD_EMPR"), FieldType::SmallInt, Variant::smallInt(gSmCodigoEmpresa)},
         {QStringLiteral("PINRMT_LOGP"), FieldType::Integer, Variant(gInRmtLogP)},
         {QStringLiteral("PSTCOD_USUA"), FieldType::String, Variant(gStCodUsua)},
         {QStringLiteral("PSTCOD_PROG"), FieldType::String, Variant(gStCodProg)},
         {QStringLiteral("PDTFEC_PROC"), FieldType::DateTime, Variant::date(gDtFecProc)},
         {QStringLiteral("PINRMT_FLAG"), FieldType::Integer, Variant(numero)},
         {QStringLiteral("PSTTXT_FLAG"), FieldType::Memo, Variant(pStMenBand)}});
}

// Neither time is used. Calling it with nothing open, or twice, only resets the state; the
// database connection stays open for later use. Another GenerarBandera raises until InicBanderas
// has run again.
void TDtmGnLibre::CerrarBanderas(TDateTime pDtHorInic, TDateTime pDtHorFina) {
    Q_UNUSED(pDtHorInic);
    Q_UNUSED(pDtHorFina);
    LogState& st = logState();
    if (gBoBanderasAbierto && st.flagsFile) st.flagsFile->close();
    st.flagsFile.reset();
    gBoBanderasAbierto = false;
    st.flagInsertReady = false;
}

void TDtmGnLibre::InicArchivoErrores(const QString& pStArchivoErrores) {
    LogState& st = logState();
    const QString archivo = sys::nativePath(pStArchivoErrores);
    sys::forceDirectories(QFileInfo(archivo).absolutePath());
    auto file = std::make_unique<QFile>(archivo);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        throw Error(QStringLiteral("Cannot create file \"%1\". %2").arg(archivo, file->errorString()));
    // Replaces the titles file of an earlier call only once the new one is open; the old one is
    // closed as its QFile is destroyed.
    st.errorsFile = std::move(file);
}

void TDtmGnLibre::GrabarTitulo(const QString& pStTitulo) {
    LogState& st = logState();
    if (!st.errorsFile || !st.errorsFile->isOpen())
        throw Error(QStringLiteral("El archivo de errores no ha sido abierto"));
    // The blank goes between the text and the line end: "Total" is written as "Total " plus a
    // newline, 7 bytes compared with what write returns.
    const QByteArray line = (pStTitulo + QLatin1Char(' ')).toUtf8() + '\n';
    if (st.errorsFile->write(line) != line.size() || !st.errorsFile->flush())
        throw Error(QStringLiteral("No se pudo escribir en el archivo \"%1\". %2")
                        .arg(st.errorsFile->fileName(), st.errorsFile->errorString()));
}

// Does nothing when no file is open. Afterwards GrabarTitulo raises until InicArchivoErrores opens
// a file again.
void TDtmGnLibre::CerrarArchivoErrores() {
    LogState& st = logState();
    if (st.errorsFile) st.errorsFile->close();
    st.errorsFile.reset();
}

}  // namespace veltra::library

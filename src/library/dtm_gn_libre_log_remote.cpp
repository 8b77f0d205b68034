#include "library/dtm_gn_libre.h"
#include "platform/error.h"
#include "platform/rpc/dcom_connection.h"
#include "platform/text.h"
#include "protocol/remote_names.h"

namespace veltra::library {

namespace {

// One statement through the server's EjecutarSQL: the statement and its values in order, an
// empty output and the error text, all by reference. Answers the server's error text, empty on
// success (result 1).
QString ejecutarSQL(rpc::DCOMConnection* dcom, const QString& sql, const VariantArray& valores) {
    if (!dcom) return QStringLiteral("No hay conexión con el servidor de aplicaciones");
    VariantArray datos{Variant(sql)};
    datos.append(valores);
    VariantArray args{Variant(std::move(datos)), Variant(), Variant(QString())};
    try {
        const Variant result = dcom->AppServer().invoke(protocol::method::EjecutarSQL, args);
        if (!result.isEmptyOrNull() && result.toInt() == 1) return QString();
        const QString error = args.size() > 2 && !args[2].isEmptyOrNull() ? args[2].toString() : QString();
        return error.isEmpty() ? QStringLiteral("EjecutarSQL no se completó") : error;
    } catch (const Error& e) {
        return e.message();
    }
}

// The %1 takes the table name, since both log tables share the same key columns.
const QString kBorrarLog = QStringLiteral(
    " DELETE FROM %1  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = :PIN_RMT_LOGP)    AND "
    "(UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA)))    AND (UPPER(RTRIM(COD_PROG)) = "
    "UPPER(RTRIM(:PST_COD_PROG))) ");

}  // namespace

void TDtmGnLibre::LimpiarLogErrores(rpc::DCOMConnection* pDcomCnction, qint16 pSmCodEmpr, qint32 pInSessionID,
                                    const QString& pStCodUsua, const QString& pStCodProg) {
    const VariantArray valores{Variant::smallInt(pSmCodEmpr), Variant(pInSessionID),
                               Variant(text::upper(text::trim(pStCodUsua))),
                               Variant(text::upper(text::trim(pStCodProg)))};
    // The detail rows go first, and an error there stops the method before GN_LOGPR is touched.
    // The two deletes are separate calls: if the second fails, nothing here restores the first.
    QString error = ejecutarSQL(pDcomCnction, kBorrarLog.arg(QStringLiteral("GN_DLOGE")), valores);
    if (!error.isEmpty())
        throw Error(QStringLiteral("Error al Borrar el Detalle del Log de Errores: ") + error);
    error = ejecutarSQL(pDcomCnction, kBorrarLog.arg(QStringLiteral("GN_LOGPR")), valores);
    if (!error.isEmpty()) throw Error(QStringLiteral("Error al Borrar el Log de Errores: ") + error);
}

void TDtmGnLibre::LimpiarRegistroProc(rpc::DCOMConnection* pDcomCnction, qint16 pSmCodEmpr,
                                      qint32 pInSessionID, const QString& pStCodUsua,
                                      const QString& pStCodProg) {
    const QString sql = QStringLiteral(
        " DELETE FROM GN_RGPRO  WHERE (COD_EMPR = :PSM_COD_EMPR) AND        (RMT_IPRO = :PIN_RMT_IPRO) AND   "
        "     "
        "(UPPER (COD_USUA) = UPPER (:PST_COD_USUA)) AND        (UPPER (COD_PROG) = UPPER (:PST_COD_PROG)) ");
    // User and program are sent as received; the statement ignores case but does not trim them,
    // unlike kBorrarLog.
    const QString error = ejecutarSQL(
        pDcomCnction, sql,
        {Variant::smallInt(pSmCodEmpr), Variant(pInSessionID), Variant(pStCodUsua), Variant(pStCodProg)});
    if (!error.isEmpty()) throw Error(QStringLiteral("Error al Borrar el Registro del Proceso: ") + error);
}

}  // namespace veltra::library

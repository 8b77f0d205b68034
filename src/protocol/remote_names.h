// The names both ends of the wire call each other by: the server's remote methods and the
// functions its Generic and Procesar dispatch runs. The client and the server spell them only
// through these constants.
// Constants only; thread-safe.
#pragma once

#include <QString>

namespace veltra::protocol {

// Remote methods of the application server.
namespace method {
inline const QString AS_ApplyUpdates = QStringLiteral("AS_ApplyUpdates");
inline const QString AS_GetRecords = QStringLiteral("AS_GetRecords");
inline const QString ActualizarSalidas = QStringLiteral("ActualizarSalidas");
inline const QString AsignaEmpresa = QStringLiteral("AsignaEmpresa");
inline const QString BuscarFechaServidor = QStringLiteral("BuscarFechaServidor");
inline const QString BuscarPathProgramaArreglo = QStringLiteral("BuscarPathProgramaArreglo");
inline const QString DiviPol = QStringLiteral("DiviPol");
inline const QString EjecutarSQL = QStringLiteral("EjecutarSQL");
inline const QString Generic = QStringLiteral("Generic");
inline const QString Procesar = QStringLiteral("Procesar");
}  // namespace method

// Functions of the Generic dispatch.
namespace function {
// the control functions of a run ('&' marks the ones that need no open run of their own)
inline const QString CerrarProceso = QStringLiteral("&CerrarProceso");
inline const QString Ping = QStringLiteral("&Ping");
inline const QString ActualizarConsecutivo = QStringLiteral("ActualizarConsecutivo");
inline const QString DeleteServerDir = QStringLiteral("DeleteServerDir");
inline const QString GetFile = QStringLiteral("GetFile");
inline const QString GetFileList = QStringLiteral("GetFileList");
inline const QString GetFiles = QStringLiteral("GetFiles");
inline const QString GetIniFile = QStringLiteral("getIniFile");
inline const QString SetIniFile = QStringLiteral("setIniFile");
// the notes
inline const QString EnviarMailNota = QStringLiteral("EnviarMailNota");
inline const QString NumeroNota = QStringLiteral("NumeroNota");
// the payments tabulation: a worker's range of a run, one employee's self-service statement,
// is an address answering
inline const QString GenerarReporte = QStringLiteral("GenerarReporte");
inline const QString GenerarReporteWeb = QStringLiteral("GenerarReporteWeb");
inline const QString PingServicio = QStringLiteral("PingServicio");
// a run that ended with errors: what is pending, and its retry (the failed and not started ranges,
// the mails not sent), by the run's number
inline const QString PendientesProceso = QStringLiteral("PendientesProceso");
inline const QString ReintentarProceso = QStringLiteral("ReintentarProceso");
}  // namespace function

}  // namespace veltra::protocol

// What a retry of a tabulation run says on the wire: the run's number that every worker answers
// (so the form and the command line can name the run), the input of the retry functions, and the
// names of the values they answer in their packed parameter list.
// Constants only; thread-safe.
#pragma once

#include <QString>

namespace veltra::protocol::retry {

// A worker's answer: the run it worked for (the server's run number, not the form's session).
inline const QString kRunId = QStringLiteral("ejecucion");

// PendientesProceso [run, kCheckChanged to also compare the pending ranges' data] and
// ReintentarProceso [run, kAllowChanged to go on over changed data] answer:
inline const QString kRanges = QStringLiteral("rangos_pendientes");  // ranges failed or not started
inline const QString kMails = QStringLiteral("correos_pendientes");  // mails refused or not tried
inline const QString kChanged = QStringLiteral("rangos_cambiados");  // pending ranges whose data changed
inline const QString kFolder = QStringLiteral("ruta");               // the run's folder
inline const QString kRetried = QStringLiteral("rangos_reintentados");
inline const QString kMailed = QStringLiteral("correos_enviados");
// mails whose worker stopped during their SMTP exchange: never sent again, to be checked by hand
inline const QString kUnsure = QStringLiteral("correos_sin_confirmar");
inline const QString kAllowChanged = QStringLiteral("S");
inline const QString kCheckChanged = QStringLiteral("C");

}  // namespace veltra::protocol::retry

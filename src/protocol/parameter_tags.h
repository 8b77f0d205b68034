// The tags that mark values travelling inside a process's variant arrays, shared by the process
// client, its workers and the server: the packed parameter list's first element, and the tagged
// parameters, each one text element made of its tag and its value ("<%__SESSIONID%>123"): the
// ones a worker sends and the ones its answer carries back.
// Constants only; thread-safe.
#pragma once

#include <QString>

namespace veltra {

// The text that marks a packed parameter array.
inline const QString CgStTagParametros = QStringLiteral("<%PARAMETROS%>");

struct ParamTag {
    static inline const QString SessionId = QStringLiteral("<%__SESSIONID%>");  // the run's session
    static inline const QString ThreadId = QStringLiteral("<%__THREADID%>");    // the worker, from 1
    // the worker's range of records, first and last index
    static inline const QString IdxMinimo = QStringLiteral("<%__IDXMINIMO%>");
    static inline const QString IdxMaximo = QStringLiteral("<%__IDXMAXIMO%>");
    static inline const QString DebugMode = QStringLiteral("<%__DEBUGMODE%>");  // "1" or "0"
    static inline const QString Sql = QStringLiteral("<%__SQL%>");              // the selection statement
    static inline const QString Trx = QStringLiteral("<%__TRX%>");              // "1" or "0": ManejaTrx
    // records between two progress reports
    static inline const QString ProgressBuffer = QStringLiteral("<%__PROGRESSBUFFER%>");
    static inline const QString LogCache = QStringLiteral("<%__LOGCACHE%>");  // "1" or "0": ManejaLogCache
    static inline const QString XmlDada = QStringLiteral("<%__XMLDADA%>");    // the records as a data packet

    // in a worker's answer
    static inline const QString RegProc = QStringLiteral("<%REGPROC%>");      // records processed
    static inline const QString TextoLog = QStringLiteral("<%TEXTOLOG%>");    // the server's log text
    static inline const QString XmlErrors = QStringLiteral("<%XMLERRORS%>");  // the server's error rows
    static inline const QString Cancelado = QStringLiteral("<%CANCELADO%>");  // the run was cancelled
};

}  // namespace veltra

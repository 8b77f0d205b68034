// TmvLogErrores: the errors and warnings of a process run, as rows of an in-memory client
// dataset (Fecha, Tipo, Clave, Mensaje, Parametros, Entorno, Modulo) that travel between server and
// client in the platform's XML data packet, are counted by type, echoed as one line each to the
// owning developer log and listed for the user in a text file.
// Threading: not thread-safe; it belongs to the thread of its developer log. Workers keep their
// own and the main thread appends their XML after they end.
#pragma once

#include <QString>
#include <memory>

namespace veltra::data {
class ClientDataSet;
}

namespace veltra::diagnostics {

class TmvDevLog;

class TmvLogErrores {
  public:
    // pMvDevLog (not owned) may be nullptr: rows then carry a Null Entorno and echo nowhere.
    explicit TmvLogErrores(TmvDevLog* pMvDevLog = nullptr);
    ~TmvLogErrores();
    TmvLogErrores(const TmvLogErrores&) = delete;
    TmvLogErrores& operator=(const TmvLogErrores&) = delete;

    // Replaces the table by a new empty one.
    TmvLogErrores& CrearCDSErrores();

    TmvLogErrores& AddError(const QString& pMensaje, const QString& pClave = QString(),
                            const QString& pParametros = QString(), const QString& pModulo = QString());
    TmvLogErrores& AddWarning(const QString& pMensaje, const QString& pClave = QString(),
                              const QString& pParametros = QString(), const QString& pModulo = QString());
    TmvLogErrores& AddErrorOWarning(const QString& pTipo, const QString& pMensaje,
                                    const QString& pClave = QString(), const QString& pParametros = QString(),
                                    const QString& pModulo = QString());
    // Adds the rows of an XML error list; an empty text does nothing, and "NULL", a truncated
    // text or another table's packet leave a usable (possibly empty) log.
    TmvLogErrores& AppendErrors(const QString& pXML);
    // The XML data packet of the rows, or empty text when there is none.
    QString GetXMLErrors() const;

    bool HayErrorOAviso() const;
    bool HayErrores();
    bool HayWarnings();
    int count() const;

    // The current row as one line; the full form adds the date and the side.
    QString GetCurrentErrorLine(bool pBoFull) const;
    // Writes the rows (of type pTipo when given) as full lines to a text file and opens it;
    // nothing happens when no row is left. Raises veltra::Error naming the file when it cannot
    // be written.
    TmvLogErrores& ShowErrors(const QString& pNombreArchivo = QString(), const QString& pTipo = QString());
    // The file ShowErrors would write for an empty name (no folder is created).
    QString defaultErrorFile() const;

    data::ClientDataSet& cdsErrores() { return *FcdsErrores; }
    const data::ClientDataSet& cdsErrores() const { return *FcdsErrores; }

  private:
    bool hayTipo(const QString& tipo);
    void ensureOpen();

    // FcdsErrores is owned and always exists; it may be closed after a failed load.
    TmvDevLog* FmvDevLog;
    std::unique_ptr<data::ClientDataSet> FcdsErrores;
};

}  // namespace veltra::diagnostics

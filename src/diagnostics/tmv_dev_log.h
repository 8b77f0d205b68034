// TmvDevLog: the developer's trace of a process run. Lines are kept in memory only while debug
// mode is on, each stamped with the time and the side that wrote it ("[CLI hh:nn:ss] ",
// "[SRV hh:nn:ss] ") and indented by a nesting depth; the trace is saved to a UTF-8 file under
// the user's local application data folder. The same class serves the client and the
// application server, whose trace travels back inside a remote call's answer and is attached to
// the client's. Every log owns an error log (TmvLogErrores) and forwards the error operations to it.
// Threading: no locking. A log belongs to one thread (its owner's: the main thread, a process
// worker or a server request); threads never share an instance, they hand over its text.
#pragma once

#include "platform/datetime.h"
#include "platform/variant.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace veltra::data {
class ClientDataSet;
class Params;
}  // namespace veltra::data

namespace veltra::diagnostics {

class TmvLogErrores;

// The side that writes a log.
enum TTipoEntorno { teNoDefinido, teCliente, teServidor };

class TmvDevLog {
  public:
    // Where the time stamps come from (tests fix it).
    using Clock = std::function<dt::TDateTime()>;

    explicit TmvDevLog(TTipoEntorno entorno = teNoDefinido);
    ~TmvDevLog();
    TmvDevLog(const TmvDevLog&) = delete;
    TmvDevLog& operator=(const TmvDevLog&) = delete;

    // Properties.
    const QString& CodPrograma() const { return FCodPrograma; }
    TmvDevLog& setCodPrograma(const QString& v);
    TTipoEntorno Entorno() const { return FEntorno; }
    TmvDevLog& setEntorno(TTipoEntorno v);
    bool DebugMode() const { return FDebugMode; }
    TmvDevLog& setDebugMode(bool v);
    const QString& Archivo() const { return FArchivo; }
    TmvDevLog& setArchivo(const QString& v);
    int Nivel() const { return FNivel; }
    TmvDevLog& SetNivel(int v);
    int Profundidad() const { return FProfundidad; }
    QChar CaracterProfundidad() const { return FCaracterProfundidad; }
    TmvLogErrores& mvLogErrores() { return *FmvLogErrores; }
    const TmvLogErrores& mvLogErrores() const { return *FmvLogErrores; }
    TmvDevLog& setClock(Clock clock);
    dt::TDateTime now() const;
    // Expires when the log is destroyed, so that menus and callbacks can tell it is gone.
    std::weak_ptr<const void> lifetime() const { return FAlive; }

    // Writing. All of it is a no-op while debug mode is off, except AddNear continuing a line.
    TmvDevLog& Add(const QString& pTexto);
    TmvDevLog& Add(const QString& pTexto, const Variant& pValor);  // "text = value"
    TmvDevLog& AddNear(const QString& pTexto);                     // continues the last line
    TmvDevLog& AddNear(const QString& pTexto, const Variant& pValor);
    // As Add and AddNear, only when Nivel >= pNivel.
    TmvDevLog& AddLvl(const QString& pTexto, int pNivel);
    TmvDevLog& AddLvl(const QString& pTexto, int pNivel, const Variant& pValor);
    TmvDevLog& AddNearLvl(const QString& pTexto, int pNivel);
    TmvDevLog& AddNearLvl(const QString& pTexto, int pNivel, const Variant& pValor);
    TmvDevLog& SetLog(const QString& pTexto) { return Add(pTexto); }
    TmvDevLog& AddBreak(int pCuantos = 1);  // empty lines
    // A separator line; with pVeces 0 it is sized to the last line's text and, with pTop, also
    // written above that line.
    TmvDevLog& AddBreak(const QString& pSeparador, int pVeces, bool pTop);
    // Attaches a whole block of text (another log), set apart by one empty line before and after.
    TmvDevLog& AttachLog(const QString& pTexto);
    TmvDevLog& AttachOleArrayToLog(const QString& pNombre, const Variant& pVariant);
    TmvDevLog& PrintOleVariant(const Variant& pParams, const QString& pTitulo);
    // Name and value of each parameter, after a "TParams:" heading; nothing for nullptr.
    TmvDevLog& PrintParams(const data::Params* pParams);
    // The same for a plain list of names and values (the server's query parameters).
    TmvDevLog& PrintParams(const QList<std::pair<QString, Variant>>* pParams);
    TmvDevLog& PrintCurrentRecord(const data::ClientDataSet* pDataset);
    TmvDevLog& Entra(const QString& pModulo);
    TmvDevLog& Sale(const QString& pModulo);

    // Depth.
    TmvDevLog& SetProfundidad(int pValor);  // negative values become 0
    TmvDevLog& SubirProfundidad(int pValor = 1);
    TmvDevLog& BajarProfundidad(int pValor = 1);
    TmvDevLog& SetCaracterProfundidad(QChar pValor);
    // The depth characters: the indentation character repeated twice per level.
    QString getCarcaterProfundidad() const;

    // Reading and housekeeping.
    const QStringList& Lines() const { return FlstLOG; }
    QString GetLog() const { return Text(); }
    QString Text() const;  // every line ended by "\r\n"
    bool HayLog() const { return !FlstLOG.isEmpty(); }
    TmvDevLog& Clear(bool pBoclearErrors = false);
    TmvDevLog& ClearLog() { return Clear(true); }
    TmvDevLog& ClearErrors();

    // File and debug mode.
    // <local application data>/Tessalworks/Veltra/Wrk/<code>.log; creates the folder.
    TmvDevLog& setRutaArchivo(const QString& pStCodProg);
    QString rutaArchivo(const QString& pStCodProg) const;  // the same path, nothing created
    // A "<log file>.bgr" marker switches debug mode on for this run and is deleted; answers
    // whether it was there.
    bool CheckDebugRequest();
    // Writes the log to the program's file (or to Archivo when pStCodProg is empty); raises
    // veltra::Error naming the file when it cannot be written.
    TmvDevLog& GuardarLog(const QString& pStCodProg = QString(), bool pAppend = true);
    // Opens the log file with its default program, when debug mode is on and the file exists.
    TmvDevLog& ShowLog();
    // What the debug menu's "Log File" does: opens Archivo, else the program's log file, else
    // raises "No se ha definido nombre de archivo o no existe archivo en la ruta especificada".
    TmvDevLog& openLogFile();

    // Forwarded to the error log.
    TmvDevLog& AddError(const QString& pMensaje, const QString& pClave = QString(),
                        const QString& pParametros = QString(), const QString& pModulo = QString());
    TmvDevLog& AddWarning(const QString& pMensaje, const QString& pClave = QString(),
                          const QString& pParametros = QString(), const QString& pModulo = QString());
    TmvDevLog& AppendErrors(const QString& pXML);
    bool HayErrores();
    bool HayWarnings();
    bool HayErrorOAviso() const;
    QString GetXMLErrors() const;
    TmvDevLog& ShowErrors(const QString& pNombreArchivo = QString(), const QString& pTipo = QString());

    // The value with the pattern "#,##0.##" under the separators in force.
    static QString FmtValor(double pValor);

  private:
    QString valueText(const Variant& v) const;
    void setText(const QString& text);
    QString entryLine(const QString& text) const;

    // FlstLOG holds the lines without line ends; FmvLogErrores is created with the log and
    // owned by it.
    std::unique_ptr<TmvLogErrores> FmvLogErrores;
    QStringList FlstLOG;
    TTipoEntorno FEntorno = teNoDefinido;
    bool FDebugMode = false;
    QString FArchivo;
    int FNivel = 0;
    QString FCodPrograma;
    int FProfundidad = 0;
    QChar FCaracterProfundidad = QLatin1Char(' ');
    Clock FClock;
    std::shared_ptr<const void> FAlive = std::make_shared<int>(0);
};

// Splits a text into lines the way the platform's string lists do: "\r\n", a lone "\r" and a
// lone "\n" each end a line; a final line end adds no empty line.
QStringList splitLines(const QString& text);

}  // namespace veltra::diagnostics

// Notas: the notes form's engine. Notes (GN_NOTAS) belong to a form or to one field value of
// a form; a screen shows the user's own notes and everybody's generic ones. The engine holds the
// form's datasets on the server's providers, opens them for the entry operations, keeps the
// rules of a new note, of the alert settings, of saving (checks, the number the server issues,
// the alert mail) and of deleting, and keeps the list of attached files (paths on the user's
// machine). The window (widgets/frm_notas_form.h) only draws and forwards: it is installed with
// setView and shown modally by the entry operations; without one nothing is shown.
// Ownership: the engine owns its datasets; the connection is lent by the caller for the call.
// Threading: the user-interface thread only.
#pragma once

#include "controls/s_client_dataset.h"

#include <QString>
#include <functional>

namespace veltra::rpc {
class DCOMConnection;
}

namespace veltra::notes {

// A client dataset that tells when a post or a delete has been applied to the server.
class NotasDataSet : public controls::SClientDataSet {
  public:
    std::function<void()> AfterApplied;
    void Post() override;
    void Delete() override;
};

class Notas {
  public:
    // Shows the form over the engine, modally.
    using View = std::function<void(Notas&)>;
    static void setView(View view);

    Notas();
    ~Notas();
    Notas(const Notas&) = delete;
    Notas& operator=(const Notas&) = delete;

    // Entry operations.
    void PGenerarNotas(rpc::DCOMConnection& pDCServidor, const QString& pCodigoUsuario,
                       const QString& pNombreForma, const QString& pTituloForma, const QString& pNombreCampo,
                       const QString& pTituloCampo, const QString& pTemaCampo);
    void PGenerarNotaUnica(rpc::DCOMConnection& pDCServidor, const QString& pCodigoUsuario,
                           const QString& pNombreForma, const QString& pTituloForma,
                           const QString& pNombreCampo, const QString& pTituloCampo,
                           const QString& pTemaCampo, int pRmtNota);
    bool PExistenNotas(rpc::DCOMConnection& pDCServidor, const QString& pCodigoUsuario,
                       const QString& pNombreForma, const QString& pNombreCampo, const QString& pTemaCampo,
                       const QString& pAliasName);
    // "S" when a note was posted or deleted while the form was open, else "N".
    QString PVerNota(rpc::DCOMConnection& pDCServidor, const QString& pCodUsua, const QString& pStForNota,
                     int pInRmtNota);

    // Query operations.
    void GenerarSqlForma(const QString& pCodigoUsuario, const QString& pNombreForma,
                         const QString& pNombreCampo, const QString& pTemaCampo);
    void GenerarSqlBusqueda(const QString& pCodigoUsuario, const QString& pNombreForma,
                            const QString& pNombreCampo, const QString& pTemaCampo);
    void GenerarSqlUnico(const QString& pCodigoUsuario, const QString& pNombreForma, int pRmtNota);
    void GenerarSqlUnico2(const QString& pStForNota, int pInRmtNota);
    bool ExistenNotas();
    // The next number of the note's form, issued by the server.
    int CalcularSecuencial();
    void ReAbrirNFile(const QString& pStForNota, int pInRmtNota);
    void AsignarRSvr(rpc::DCOMConnection& pDCServidor);
    void CerrarSesion();
    // The server's date and time (BuscarFechaServidor).
    double BuscarFechaServidor();

    // What the form's controls do.
    void AlertasClick(bool checked);  // the "Alertas" box
    bool alertControlsEnabled() const;
    void EliminarNota();   // the navigator's delete: asks, removes the files first
    void ElegirArchivo();  // the path's ellipsis button
    void AbrirArchivo();   // "Abrir" or a double click
    void Imprimir();       // through the notes print library, when installed
    void EnviarMail();     // the current note's alert mail, sent by the server
    QString printedFile() const { return FArchivoImpreso; }

    // The form's datasets, named after their providers.
    NotasDataSet QryGnNotas;
    controls::SClientDataSet QryExiste, QryTemporal, QryUsuarios, QryGnConot;
    NotasDataSet QryGnNfile;
    controls::SClientDataSet QryBiEmple;

    // Form state.
    QString FUsuario, FNombreForma, FNombreCampo, FTemaCampo, FAliasName, FTituloForma, FTituloCampo;
    int FRMT_NOTA = 0;
    bool gBoModificado = false;

    // What the window shows.
    QString Caption;
    QString StatusUsuario, StatusApertura;  // status panels 1 and 3
    bool NotaUnica = false;                 // the navigator offers delete, edit, post and cancel only
    bool ListaVisible = false;              // the list grid instead of the pages

  private:
    void connectDatasets(rpc::DCOMConnection& c);
    // The entry operations' common start: the connection, the status texts and the note's owner.
    void entrada(rpc::DCOMConnection& pDCServidor, const QString& pCodigoUsuario, const QString& pNombreForma,
                 const QString& pTituloForma, const QString& pNombreCampo, const QString& pTituloCampo,
                 const QString& pTemaCampo, bool unica);
    void mostrar();
    void nuevaNota();
    void antesDeGrabar();
    void notaActual();
    void nuevoArchivo();
    void archivoEditado();
    void archivosAplicados();
    void alertaCambiada(const QString& ale);

    rpc::DCOMConnection* FServidor = nullptr;
    bool FCorreoPendiente = false;
    QString FArchivoImpreso;
};

}  // namespace veltra::notes

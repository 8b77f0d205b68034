// TmvIniClient: a program's settings file kept on the application server, keyed by a program code
// and a differentiator (usually the company). The whole file is loaded into an in-memory settings
// file with "getIniFile", read and written there by the form, and sent back whole with
// "setIniFile"; both go through the client's own envelope.
// Threading: belongs to the thread that created it (the main thread of a form).
#pragma once

#include "platform/ini_file.h"

#include <QString>
#include <memory>

namespace veltra::rpc {
class DCOMConnection;
}

namespace veltra::process {

class TmvDCOMClient;

class TmvIniClient {
  public:
    // pDCOM is not owned; it must outlive the client.
    explicit TmvIniClient(rpc::DCOMConnection* pDCOM);
    ~TmvIniClient();
    TmvIniClient(const TmvIniClient&) = delete;
    TmvIniClient& operator=(const TmvIniClient&) = delete;

    // Stores the code and the differentiator, empties the settings and loads them when the code
    // is not empty.
    TmvIniClient& Init(const QString& pCodigoPrograma, const QString& pDiferenciador);
    // Raises "Código de archivo INI no asignado" without a code, or the server's error text.
    void CargarIni();
    // Raises "No se puede guardar el archivo INI. Codigo de archivo no asignado" without a code,
    // or the server's error text.
    void GuardarIni();

    const QString& CodigoPrograma() const { return FCodigoPrograma; }
    TmvIniClient& setCodigoPrograma(const QString& v);
    const QString& Diferenciador() const { return FDiferenciador; }
    TmvIniClient& setDiferenciador(const QString& v);
    IniFile& ArchivoIni() { return *FArchivoIni; }
    const IniFile& ArchivoIni() const { return *FArchivoIni; }
    TmvDCOMClient& mvDCOM() { return *FmvDCOM; }

  private:
    // The envelope and the settings are created with the client and owned by it.
    std::unique_ptr<TmvDCOMClient> FmvDCOM;
    std::unique_ptr<IniFile> FArchivoIni;
    QString FCodigoPrograma;
    QString FDiferenciador;
};

}  // namespace veltra::process

/*
 * Moves a whole settings text between the server and an in-memory file, using the code and the
 * differentiator as the first two inputs of both calls. Init stores the key and loads; the form
 * then edits the memory copy, which reaches the server only through GuardarIni. A nonzero code
 * from the envelope is raised as an error with its text.
 */
#include "process/tmv_ini_client.h"

#include "platform/error.h"
#include "process/tmv_dcom_client.h"

namespace veltra::process {

TmvIniClient::TmvIniClient(rpc::DCOMConnection* pDCOM)
    : FmvDCOM(std::make_unique<TmvDCOMClient>(pDCOM)), FArchivoIni(std::make_unique<IniFile>()) {}

TmvIniClient::~TmvIniClient() = default;

TmvIniClient& TmvIniClient::Init(const QString& pCodigoPrograma, const QString& pDiferenciador) {
    FCodigoPrograma = pCodigoPrograma;
    FDiferenciador = pDiferenciador;
    FArchivoIni->clear();
    if (!FCodigoPrograma.isEmpty()) CargarIni();
    return *this;
}

void TmvIniClient::CargarIni() {
    // Emptied before the checks and the call, so a failed load leaves no settings of an earlier
    // key behind.
    FArchivoIni->clear();
    if (FCodigoPrograma.isEmpty()) throw Error(QStringLiteral("Código de archivo INI no asignado"));
    VariantArray input{Variant(FCodigoPrograma), Variant(FDiferenciador)};
    FmvDCOM->setDataIn(Variant(std::move(input)));
    if (FmvDCOM->ExecRemoteFunction(QStringLiteral("getIniFile")) != 0) throw Error(FmvDCOM->StError());
    const Variant texto = FmvDCOM->getDataOut(0, QString());
    FArchivoIni->setText(texto.isEmptyOrNull() ? QString() : texto.toString());
}

void TmvIniClient::GuardarIni() {
    if (FCodigoPrograma.isEmpty())
        throw Error(QStringLiteral("No se puede guardar el archivo INI. Codigo de archivo no asignado"));
    VariantArray input{Variant(FCodigoPrograma), Variant(FDiferenciador), Variant(FArchivoIni->text())};
    FmvDCOM->setDataIn(Variant(std::move(input)));
    if (FmvDCOM->ExecRemoteFunction(QStringLiteral("setIniFile")) != 0) throw Error(FmvDCOM->StError());
}

TmvIniClient& TmvIniClient::setCodigoPrograma(const QString& v) {
    // Changes the key without reloading: a GuardarIni that follows stores the settings in memory
    // under the new code.
    FCodigoPrograma = v;
    return *this;
}

TmvIniClient& TmvIniClient::setDiferenciador(const QString& v) {
    FDiferenciador = v;
    return *this;
}

}  // namespace veltra::process

// IVWsZorvi: the suite's translation web service (SOAP 1.1, document/literal, UTF-8). Its records
// as the service exchanges them, the interface's description (operations Translate, Diccionario,
// GetEspecificactionByLenguage and TranslateByAPI, in that order; SOAP action = target namespace +
// "IVWsZorvi/" + operation), registerIVWsZorvi() that puts it in the SOAP registry, and
// GetIVWsZorvi() that binds a client to an address. Every element is optional and sent only when
// assigned. Records are plain values; the description is built once and shared read-only.
#pragma once

#include "platform/soap/soap_client.h"
#include "platform/soap/soap_service.h"

#include <memory>
#include <optional>

namespace veltra::language {

// The service's target namespace (the web-service platform's default one).
inline const QString kZorviNs = soap::kDefaultTargetNs;
// TServiceResponse lives in the data-contract namespace of the service's common library.
inline const QString kZorviCommonNs = soap::dataContractNamespace(QStringLiteral("Miravel.Zorvi.Common"));

struct TServiceResponse {
    std::optional<QString> Especification;
    std::optional<qint32> ExitCode;
    static const soap::RecordType& soapType();
};

struct Translate {
    std::optional<VariantArray> pDataIN;
    static const soap::RecordType& soapType();
};
struct TranslateResponse {
    std::optional<qint32> TranslateResult;
    std::optional<VariantArray> pDataOUT;
    std::optional<QString> pStError;
    static const soap::RecordType& soapType();
};
struct Diccionario {
    std::optional<VariantArray> pDataIN;
    static const soap::RecordType& soapType();
};
struct DiccionarioResponse {
    std::optional<qint32> DiccionarioResult;
    std::optional<VariantArray> pDataOUT;
    std::optional<QString> pStError;
    static const soap::RecordType& soapType();
};
struct GetEspecificactionByLenguage {
    std::optional<QString> LangId;
    std::optional<QString> ProgramId;
    static const soap::RecordType& soapType();
};
struct GetEspecificactionByLenguageResponse {
    std::optional<TServiceResponse> GetEspecificactionByLenguageResult;
    static const soap::RecordType& soapType();
};
struct TranslateByAPI {
    std::optional<QString> Text, Source, Target;
    static const soap::RecordType& soapType();
};
struct TranslateByAPIResponse {
    std::optional<TServiceResponse> TranslateByAPIResult;
    static const soap::RecordType& soapType();
};

// The interface's description (registered under "IVWsZorvi").
std::shared_ptr<const soap::ServiceDescription> ivwsZorviDescription();
// Registers the interface and its records with the SOAP registry (idempotent).
void registerIVWsZorvi();

// The service bound to one address.
class IVWsZorvi {
  public:
    explicit IVWsZorvi(soap::Client client) : client_(std::move(client)) {}
    TranslateResponse Translate(const language::Translate& r) const;
    DiccionarioResponse Diccionario(const language::Diccionario& r) const;
    GetEspecificactionByLenguageResponse GetEspecificactionByLenguage(
        const language::GetEspecificactionByLenguage& r) const;
    TranslateByAPIResponse TranslateByAPI(const language::TranslateByAPI& r) const;
    const soap::Client& client() const { return client_; }

  private:
    soap::Client client_;
};

// The development endpoint used when no address is given.
inline const QString kZorviDevelopmentUrl = QStringLiteral("http://localhost:54310/SVWsZorvi.svc/soap");
inline const QString kZorviDevelopmentWsdl = QStringLiteral("http://localhost:54310/SVWsZorvi.svc?wsdl");

// The interface bound to Addr (blank: the development endpoint). With UseWSDL, Addr is the
// service description's address: it is read and the client binds to the location of service
// "SVWsZorvi", port "BasicHttpBinding_IVWsZorvi". Raises veltra::Error when the description cannot
// be read or names no such port.
std::unique_ptr<IVWsZorvi> GetIVWsZorvi(bool UseWSDL, const QString& Addr,
                                        const soap::HttpClient& http = soap::HttpClient());

}  // namespace veltra::language

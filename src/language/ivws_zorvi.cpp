/*
 * Binds the translation service's records to their XML form and its operations to typed calls.
 * Each record's soapType() lists its elements, the description pairs request and response records
 * under an operation name, and the client looks after the exchange when a method of IVWsZorvi
 * passes it that name and a request. GetIVWsZorvi() settles the address first, reading it from the
 * service description on request, and then hands the shared description, the address and the HTTP
 * client to a new client. Operation names therefore have to agree between the description and the
 * methods.
 */
#include "language/ivws_zorvi.h"

#include "platform/error.h"
#include "platform/soap/soap_wsdl.h"

namespace veltra::language {

using soap::RecordBuilder;

// The type is built on the first call and kept in a function static, so the returned reference
// stays valid and later calls cost nothing. The other soapType() methods work the same way. This
// record takes the common library's namespace, unlike the request and response records, which use
// kZorviNs.
const soap::RecordType& TServiceResponse::soapType() {
    static const soap::RecordType t =
        RecordBuilder<TServiceResponse>(QStringLiteral("TServiceResponse"), kZorviCommonNs)
            .element(QStringLiteral("Especification"), &TServiceResponse::Especification)
            .element(QStringLiteral("ExitCode"), &TServiceResponse::ExitCode)
            .build();
    return t;
}

const soap::RecordType& Translate::soapType() {
    static const soap::RecordType t = RecordBuilder<Translate>(QStringLiteral("Translate"), kZorviNs)
                                          .element(QStringLiteral("pDataIN"), &Translate::pDataIN)
                                          .build();
    return t;
}

// The response carries the operation's integer result beside its two output values. Each member is
// optional, so a caller has to test it before reading: an element that did not arrive is different
// from a zero or an empty string.
const soap::RecordType& TranslateResponse::soapType() {
    static const soap::RecordType t =
        RecordBuilder<TranslateResponse>(QStringLiteral("TranslateResponse"), kZorviNs)
            .element(QStringLiteral("TranslateResult"), &TranslateResponse::TranslateResult)
            .element(QStringLiteral("pDataOUT"), &TranslateResponse::pDataOUT)
            .element(QStringLiteral("pStError"), &TranslateResponse::pStError)
            .build();
    return t;
}

const soap::RecordType& Diccionario::soapType() {
    static const soap::RecordType t = RecordBuilder<Diccionario>(QStringLiteral("Diccionario"), kZorviNs)
                                          .element(QStringLiteral("pDataIN"), &Diccionario::pDataIN)
                                          .build();
    return t;
}

const soap::RecordType& DiccionarioResponse::soapType() {
    static const soap::RecordType t =
        RecordBuilder<DiccionarioResponse>(QStringLiteral("DiccionarioResponse"), kZorviNs)
            .element(QStringLiteral("DiccionarioResult"), &DiccionarioResponse::DiccionarioResult)
            .element(QStringLiteral("pDataOUT"), &DiccionarioResponse::pDataOUT)
            .element(QStringLiteral("pStError"), &DiccionarioResponse::pStError)
            .build();
    return t;
}

// The spelling of the record and operation names belongs to the service's contract. Correcting it
// here would change the names that go out on the wire.
const soap::RecordType& GetEspecificactionByLenguage::soapType() {
    static const soap::RecordType t =
        RecordBuilder<GetEspecificactionByLenguage>(QStringLiteral("GetEspecificactionByLenguage"), kZorviNs)
            .element(QStringLiteral("LangId"), &GetEspecificactionByLenguage::LangId)
            .element(QStringLiteral("ProgramId"), &GetEspecificactionByLenguage::ProgramId)
            .build();
    return t;
}

// The result is itself a record, so its text and exit code sit one level down, inside an optional
// TServiceResponse whose own members are optional too.
const soap::RecordType& GetEspecificactionByLenguageResponse::soapType() {
    static const soap::RecordType t =
        RecordBuilder<GetEspecificactionByLenguageResponse>(
            QStringLiteral("GetEspecificactionByLenguageResponse"), kZorviNs)
            .element(QStringLiteral("GetEspecificactionByLenguageResult"),
                     &GetEspecificactionByLenguageResponse::GetEspecificactionByLenguageResult)
            .build();
    return t;
}

const soap::RecordType& TranslateByAPI::soapType() {
    static const soap::RecordType t =
        RecordBuilder<TranslateByAPI>(QStringLiteral("TranslateByAPI"), kZorviNs)
            .element(QStringLiteral("Text"), &TranslateByAPI::Text)
            .element(QStringLiteral("Source"), &TranslateByAPI::Source)
            .element(QStringLiteral("Target"), &TranslateByAPI::Target)
            .build();
    return t;
}

const soap::RecordType& TranslateByAPIResponse::soapType() {
    static const soap::RecordType t =
        RecordBuilder<TranslateByAPIResponse>(QStringLiteral("TranslateByAPIResponse"), kZorviNs)
            .element(QStringLiteral("TranslateByAPIResult"), &TranslateByAPIResponse::TranslateByAPIResult)
            .build();
    return t;
}

// Built once by the lambda, as a mutable object that becomes const when returned. Every client and
// the registry then share the same description, so nobody can alter it after the first call.
std::shared_ptr<const soap::ServiceDescription> ivwsZorviDescription() {
    static const std::shared_ptr<const soap::ServiceDescription> d = [] {
        auto s = std::make_shared<soap::ServiceDescription>();
        s->interfaceName = QStringLiteral("IVWsZorvi");
        s->targetNs = kZorviNs;
        s->serviceName = QStringLiteral("SVWsZorvi");
        // GetIVWsZorvi() looks for this same service and port name in a published description; a
        // change here has to be made there as well.
        s->portName = QStringLiteral("BasicHttpBinding_IVWsZorvi");
        s->bindingName = QStringLiteral("BasicHttpBinding_IVWsZorvi");
        const QString action = kZorviNs + QStringLiteral("IVWsZorvi/");
        // Each entry ties a request type to its response type. The response type given to
        // client_.call() in the matching method has to be the second type of the pair.
        s->operations = {
            soap::operation<language::Translate, TranslateResponse>(QStringLiteral("Translate"), action),
            soap::operation<language::Diccionario, DiccionarioResponse>(QStringLiteral("Diccionario"),
                                                                        action),
            soap::operation<language::GetEspecificactionByLenguage, GetEspecificactionByLenguageResponse>(
                QStringLiteral("GetEspecificactionByLenguage"), action),
            soap::operation<language::TranslateByAPI, TranslateByAPIResponse>(
                QStringLiteral("TranslateByAPI"), action),
        };
        return std::shared_ptr<const soap::ServiceDescription>(std::move(s));
    }();
    return d;
}

void registerIVWsZorvi() {
    soap::Registry::instance().add(ivwsZorviDescription());
}

// The parameter type needs its namespace: inside the class, plain Translate names this method and
// hides the record. The same holds for the other three operations.
TranslateResponse IVWsZorvi::Translate(const language::Translate& r) const {
    return client_.call<TranslateResponse>(QStringLiteral("Translate"), r);
}

DiccionarioResponse IVWsZorvi::Diccionario(const language::Diccionario& r) const {
    return client_.call<DiccionarioResponse>(QStringLiteral("Diccionario"), r);
}

GetEspecificactionByLenguageResponse IVWsZorvi::GetEspecificactionByLenguage(
    const language::GetEspecificactionByLenguage& r) const {
    return client_.call<GetEspecificactionByLenguageResponse>(QStringLiteral("GetEspecificactionByLenguage"),
                                                              r);
}

TranslateByAPIResponse IVWsZorvi::TranslateByAPI(const language::TranslateByAPI& r) const {
    return client_.call<TranslateByAPIResponse>(QStringLiteral("TranslateByAPI"), r);
}

std::unique_ptr<IVWsZorvi> GetIVWsZorvi(bool UseWSDL, const QString& Addr, const soap::HttpClient& http) {
    QString address = Addr.trimmed();
    // The fallback depends on the mode, since one address leads to a description and the other to
    // the endpoint itself. With Addr "  " and UseWSDL true, trimming leaves an empty text,
    // kZorviDevelopmentWsdl is read, and the location found in it becomes the client's address.
    if (address.isEmpty()) address = UseWSDL ? kZorviDevelopmentWsdl : kZorviDevelopmentUrl;
    if (UseWSDL) {
        const QString location = soap::wsdlAddress(http.get(QUrl(address)), QStringLiteral("SVWsZorvi"),
                                                   QStringLiteral("BasicHttpBinding_IVWsZorvi"));
        // An empty location means that the service and port pair was not found. Stopping here
        // keeps the client from being bound to an empty address, and the message quotes the
        // description's address, not yet overwritten.
        if (location.isEmpty())
            throw Error(QStringLiteral("La descripción %1 no trae el servicio SVWsZorvi con el puerto "
                                       "BasicHttpBinding_IVWsZorvi")
                            .arg(address));
        address = location;
    }
    // Without UseWSDL the given address is used as it stands and no description is read. The HTTP
    // client that fetched the description also serves the calls.
    return std::make_unique<IVWsZorvi>(soap::Client(ivwsZorviDescription(), QUrl(address), http));
}

}  // namespace veltra::language

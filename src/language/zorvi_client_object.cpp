#include "language/zorvi_client_object.h"

#include "platform/error.h"
#include "platform/rpc/dcom_connection.h"
#include "platform/rpc/server_object.h"

namespace veltra::language {

namespace {

VariantArray asArray(const Variant& v) {
    if (v.isArray()) return v.toArray();
    if (v.isEmptyOrNull()) return {};
    return {v};
}

}  // namespace

TZORVIClientObject::TZORVIClientObject(const QString& url) : url_(url) {
    registerIVWsZorvi();
}

TZORVIClientObject& TZORVIClientObject::setURL(const QString& url) {
    url_ = url;
    return *this;
}

TZORVIClientObject& TZORVIClientObject::setAppServer(const std::optional<rpc::Endpoint>& endpoint) {
    appServer_ = endpoint;
    return *this;
}

TZORVIClientObject& TZORVIClientObject::setHttpClient(const soap::HttpClient& http) {
    http_ = http;
    return *this;
}

std::optional<rpc::Endpoint> TZORVIClientObject::appServerOf(rpc::DCOMConnection& connection) {
    if (connection.Connected()) {
        rpc::ServerObject* server = &connection.AppServer();
        if (auto* remote = dynamic_cast<rpc::RemoteServer*>(server)) return remote->endpoint();
        if (auto* bridge = dynamic_cast<rpc::BridgeServer*>(server))
            if (bridge->target()) return bridge->target()->endpoint();
    }
    const QString computer = connection.ComputerName().trimmed();
    if (computer.isEmpty()) return std::nullopt;
    return rpc::Endpoint::parse(computer, false);
}

QUrl TZORVIClientObject::serviceUrl() const {
    const QString text = url_.trimmed();
    QUrl url(text);
    if (!text.isEmpty() && url.isRelative() && appServer_) {
        QUrl base;
        base.setScheme(appServer_->https ? QStringLiteral("https") : QStringLiteral("http"));
        base.setHost(appServer_->host);
        base.setPort(appServer_->port);
        url = base.resolved(url);
    }
    return url;
}

IVWsZorvi TZORVIClientObject::bind() const {
    if (url_.trimmed().isEmpty()) return *GetIVWsZorvi(false, QString(), http_);
    const QUrl url = serviceUrl();
    if (url.isRelative())
        throw Error(
            QStringLiteral("La dirección del servicio de traducción \"%1\" no indica el servidor").arg(url_));
    return IVWsZorvi(soap::Client(ivwsZorviDescription(), url, http_));
}

int TZORVIClientObject::Especificacion(const Variant& pDataIN, Variant& pDataOUT, QString& pStError) const {
    pDataOUT = mvCreateArray(0);
    pStError.clear();
    try {
        const IVWsZorvi service = bind();
        const VariantArray in = asArray(pDataIN);
        GetEspecificactionByLenguage request;
        request.LangId = in.value(0).isEmptyOrNull() ? QString() : in.value(0).toString();
        request.ProgramId = in.value(1).isEmptyOrNull() ? QString() : in.value(1).toString();
        const GetEspecificactionByLenguageResponse answer = service.GetEspecificactionByLenguage(request);
        const TServiceResponse result =
            answer.GetEspecificactionByLenguageResult.value_or(TServiceResponse());
        if (!result.ExitCode) {
            pStError = QStringLiteral("El servicio de traducción no indicó el resultado");
            return 1;
        }
        if (*result.ExitCode != 0) {
            pStError =
                QStringLiteral("El servicio de traducción respondió con el código %1").arg(*result.ExitCode);
            return *result.ExitCode;
        }
        pDataOUT[0] = Variant(result.Especification.value_or(QString()));
        return 0;
    } catch (const std::exception& e) {
        pStError = QString::fromUtf8(e.what());
        return 1;
    }
}

int TZORVIClientObject::Traducir(const Variant& pDataIN, Variant& pDataOUT, QString& pStError) const {
    pDataOUT = Variant();
    pStError.clear();
    try {
        language::Translate request;
        request.pDataIN = asArray(pDataIN);
        const TranslateResponse answer = bind().Translate(request);
        pDataOUT = Variant(answer.pDataOUT.value_or(VariantArray()));
        pStError = answer.pStError.value_or(QString());
        return answer.TranslateResult.value_or(1);
    } catch (const std::exception& e) {
        pStError = QString::fromUtf8(e.what());
        return 1;
    }
}

int TZORVIClientObject::Diccionario(const Variant& pDataIN, Variant& pDataOUT, QString& pStError) const {
    pDataOUT = Variant();
    pStError.clear();
    try {
        language::Diccionario request;
        request.pDataIN = asArray(pDataIN);
        const DiccionarioResponse answer = bind().Diccionario(request);
        pDataOUT = Variant(answer.pDataOUT.value_or(VariantArray()));
        pStError = answer.pStError.value_or(QString());
        return answer.DiccionarioResult.value_or(1);
    } catch (const std::exception& e) {
        pStError = QString::fromUtf8(e.what());
        return 1;
    }
}

}  // namespace veltra::language

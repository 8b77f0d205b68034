// TZORVIClientObject: the client of the translation service IVWsZorvi for one fetch. URL is the
// service address; an address without scheme and host ("/soap/IVWsZorvi") is completed with the
// scheme, host and port of the application server the module talks to (setAppServer, or
// appServerOf(connection)), so that a service the application server itself answers follows
// HTTP or HTTPS as the connection does. Especificacion, Traducir and Diccionario answer 0 for
// success and never raise: a failure answers 1 (or the service's own non-zero code) with its text
// in pStError. Creating the object registers the service interface with the SOAP registry.
// The calls block the calling thread (the user-interface thread) until the answer or time-out.
#pragma once

#include "language/ivws_zorvi.h"
#include "platform/rpc/transport_settings.h"
#include "platform/soap/soap_http_client.h"
#include "platform/variant.h"

#include <QString>
#include <QUrl>
#include <optional>

namespace veltra::rpc {
class DCOMConnection;
}

namespace veltra::language {

class TZORVIClientObject {
  public:
    explicit TZORVIClientObject(const QString& url = QString());

    QString URL() const { return url_; }
    TZORVIClientObject& setURL(const QString& url);
    TZORVIClientObject& setAppServer(const std::optional<rpc::Endpoint>& endpoint);
    TZORVIClientObject& setHttpClient(const soap::HttpClient& http);
    // The endpoint the connection reaches (the bridge's chosen server, or the computer name);
    // nothing when it names none.
    static std::optional<rpc::Endpoint> appServerOf(rpc::DCOMConnection& connection);
    // URL completed as described above.
    QUrl serviceUrl() const;

    // pDataIN: [language code, program code]. pDataOUT: a one-element array holding the dictionary
    // document on success.
    int Especificacion(const Variant& pDataIN, Variant& pDataOUT, QString& pStError) const;
    int Traducir(const Variant& pDataIN, Variant& pDataOUT, QString& pStError) const;
    int Diccionario(const Variant& pDataIN, Variant& pDataOUT, QString& pStError) const;

  private:
    IVWsZorvi bind() const;

    QString url_;
    std::optional<rpc::Endpoint> appServer_;
    soap::HttpClient http_;
};

}  // namespace veltra::language

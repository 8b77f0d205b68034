#include "server/soap/soap_routes.h"

#include "server/soap/zorvi_service.h"

#include <cctype>

namespace veltra::server {

namespace {

// A forwarded host as a balancer writes it: a name or address and a port, nothing else.
bool plainHost(const QByteArray& host) {
    if (host.isEmpty() || host.size() > 255) return false;
    for (char ch : host)
        if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '.' || ch == '-' || ch == ':' ||
              ch == '[' || ch == ']'))
            return false;
    return true;
}

}  // namespace

void installSoapRoutes(HttpServer& http, const QString& databaseUrl, SoapAddress address) {
    auto service = std::make_shared<ZorviService>(databaseUrl);
    http.addRoute({"POST", kZorviPath, kMaxSoapRequestBytes, [service](const HttpRequest& req) {
                       const soap::Dispatcher::Answer a =
                           service->handle(req.body, QString::fromUtf8(req.header("SOAPAction")));
                       return HttpAnswer{a.status, a.body, "text/xml; charset=utf-8"};
                   }});
    http.addRoute({"GET", kZorviPath, 0, [service, address](const HttpRequest& req) {
                       if (!req.hasQuery("wsdl") && !req.hasQuery("WSDL"))
                           return HttpAnswer{404, QByteArray()};
                       QString base = address.own();
                       const QByteArray forwarded =
                           req.header("X-Forwarded-Host").split(',').first().trimmed();
                       if (address.trustForwardedHost && plainHost(forwarded)) {
                           const QByteArray proto = req.header("X-Forwarded-Proto").trimmed().toLower();
                           const QString scheme = proto == "https" || proto == "http"
                                                      ? QString::fromLatin1(proto)
                                                  : req.https ? QStringLiteral("https")
                                                              : QStringLiteral("http");
                           base = scheme + QStringLiteral("://") + QString::fromLatin1(forwarded);
                       }
                       return HttpAnswer{200, service->wsdl(base + QLatin1String(kZorviPath)),
                                         "text/xml; charset=utf-8"};
                   }});
}

}  // namespace veltra::server

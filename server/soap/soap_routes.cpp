#include "server/soap/soap_routes.h"

#include "server/soap/zorvi_service.h"

namespace veltra::server {

void installSoapRoutes(HttpServer& http, const QString& databaseUrl) {
    auto service = std::make_shared<ZorviService>(databaseUrl);
    http.addRoute({"POST", kZorviPath, kMaxSoapRequestBytes, [service](const HttpRequest& req) {
                       const soap::Dispatcher::Answer a =
                           service->handle(req.body, QString::fromUtf8(req.header("SOAPAction")));
                       return HttpAnswer{a.status, a.body, "text/xml; charset=utf-8"};
                   }});
    http.addRoute({"GET", kZorviPath, 0, [service](const HttpRequest& req) {
                       if (!req.hasQuery("wsdl") && !req.hasQuery("WSDL"))
                           return HttpAnswer{404, QByteArray()};
                       const QString location =
                           QStringLiteral("%1://%2%3")
                               .arg(req.https ? QStringLiteral("https") : QStringLiteral("http"),
                                    QString::fromUtf8(req.header("Host")), QLatin1String(kZorviPath));
                       return HttpAnswer{200, service->wsdl(location), "text/xml; charset=utf-8"};
                   }});
}

}  // namespace veltra::server

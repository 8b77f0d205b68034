#include "server/soap/soap_routes.h"

#include "platform/rpc/httplib_config.h"
#include "server/soap/zorvi_service.h"

namespace veltra::server {

void installSoapRoutes(HttpServer& http, const QString& databaseUrl) {
    auto service = std::make_shared<ZorviService>(databaseUrl);
    http.addRoutes([service](httplib::Server& s, bool https) {
        s.Post(kZorviPath, [service](const httplib::Request& req, httplib::Response& res,
                                     const httplib::ContentReader& read) {
            std::string body;
            bool tooLarge = false;
            const bool complete = read([&](const char* data, size_t length) {
                if (body.size() + length > kMaxSoapRequestBytes) {
                    tooLarge = true;
                    return false;
                }
                body.append(data, length);
                return true;
            });
            if (tooLarge || !complete) {
                res.status = tooLarge ? 413 : 400;
                res.set_header("Connection", "close");
                res.set_content(tooLarge ? "la solicitud excede el tamaño permitido" : "solicitud incompleta",
                                "text/plain; charset=utf-8");
                return;
            }
            const soap::Dispatcher::Answer a =
                service->handle(QByteArray::fromRawData(body.data(), qsizetype(body.size())),
                                QString::fromStdString(req.get_header_value("SOAPAction")));
            res.status = a.status;
            res.set_content(a.body.constData(), size_t(a.body.size()), "text/xml; charset=utf-8");
        });
        s.Get(kZorviPath, [service, https](const httplib::Request& req, httplib::Response& res) {
            if (!req.has_param("wsdl") && !req.has_param("WSDL")) {
                res.status = 404;
                return;
            }
            const QString host = QString::fromStdString(req.get_header_value("Host"));
            const QString location = QStringLiteral("%1://%2%3")
                                         .arg(https ? QStringLiteral("https") : QStringLiteral("http"), host,
                                              QLatin1String(kZorviPath));
            const QByteArray wsdl = service->wsdl(location);
            res.set_content(wsdl.constData(), size_t(wsdl.size()), "text/xml; charset=utf-8");
        });
    });
}

}  // namespace veltra::server

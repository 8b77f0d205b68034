// The application server's SOAP services on its HTTP(S) listener: POST /soap/IVWsZorvi answers
// the translation service, GET /soap/IVWsZorvi?wsdl its description, whose address is the
// server's own (its public URL when one is set, else where it listens), never what a caller's
// Host header says; a balancer's X-Forwarded-Host (and -Proto) is taken only when the server is
// told to trust it. Request bodies over kMaxSoapRequestBytes answer 413.
// Installed once before the server listens; the routes run on the request threads.
#pragma once

#include "server/http/http_server.h"

#include <QString>
#include <cstddef>
#include <functional>

namespace veltra::server {

constexpr std::size_t kMaxSoapRequestBytes = 1024 * 1024;
inline const char* const kZorviPath = "/soap/IVWsZorvi";

struct SoapAddress {
    std::function<QString()> own;  // scheme://host:port of the server as configured
    bool trustForwardedHost = false;
};

void installSoapRoutes(HttpServer& http, const QString& databaseUrl, SoapAddress address);

}  // namespace veltra::server

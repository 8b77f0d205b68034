// The application server's SOAP services on its HTTP(S) listener: POST /soap/IVWsZorvi answers
// the translation service, GET /soap/IVWsZorvi?wsdl its description, whose address follows the
// scheme and host the caller used. Request bodies over kMaxSoapRequestBytes answer 413.
// Installed once before the server listens; the routes run on the request threads.
#pragma once

#include "server/http/http_server.h"

#include <cstddef>

namespace veltra::server {

constexpr std::size_t kMaxSoapRequestBytes = 1024 * 1024;
inline const char* const kZorviPath = "/soap/IVWsZorvi";

void installSoapRoutes(HttpServer& http, const QString& databaseUrl);

}  // namespace veltra::server

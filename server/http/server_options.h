// Settings of the HTTP listener: request threads (sized for 20 workers per run and several runs
// at once, each holding a kept-alive connection), the body limit, the certificate and key that
// turn on HTTPS, the socket time-outs, and the database a request runs against by default.
// A plain value.
#pragma once

#include <QString>
#include <cstddef>

namespace veltra::server {

struct ServerOptions {
    int threads = 256;  // a kept-alive connection holds its thread while it idles
    std::size_t maxBodyBytes = 64u * 1024 * 1024;
    QString tlsCertFile;  // both set: HTTPS
    QString tlsKeyFile;
    int keepAliveSeconds = 30;
    int readTimeoutSeconds = 300;   // waiting for a request's bytes
    int writeTimeoutSeconds = 300;  // sending an answer
    QString databaseUrl;            // db:: URL given to every call (a session may choose another)
};

}  // namespace veltra::server

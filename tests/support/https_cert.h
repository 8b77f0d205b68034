// Certificates for HTTPS tests, made once per test program with the openssl command: a private
// test CA, a server certificate it signs for 127.0.0.1 and localhost, and a second one it signs for
// another host name (to see host name verification refuse it). Files live in a temporary folder
// removed at exit. Call from one thread; the file names may then be read from any thread.
#pragma once

#include <QString>

namespace veltra::test {

struct HttpsCert {
    bool ok = false;
    QString error;          // why ok is false
    QString caFile;         // the test CA's certificate (PEM)
    QString certFile;       // server certificate for 127.0.0.1 / localhost (PEM)
    QString keyFile;        // its private key (PEM)
    QString otherCertFile;  // server certificate for "elsewhere.invalid" only
    QString otherKeyFile;

    static const HttpsCert& instance();
};

}  // namespace veltra::test

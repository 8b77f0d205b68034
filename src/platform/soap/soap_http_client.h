// The HTTP(S) exchange under a SOAP call: POST of an envelope with its SOAPAction header, GET of a
// service description. Certificates and host names are checked on HTTPS (the CA file of the
// connection settings); the connect time-out is the connection's, and a whole answer must arrive
// within the call time-out and under the size limit, or the call fails with a clear message.
// An answer with status 500 is handed back too: that is how SOAP 1.1 sends faults.
// One client belongs to one thread.
#pragma once

#include "platform/rpc/transport_settings.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace veltra::soap {

struct SoapLimits {
    int callTimeoutMs = 60000;
    qint64 maxAnswerBytes = 16LL * 1024 * 1024;
};

class HttpClient {
  public:
    HttpClient(const rpc::TransportSettings& transport = rpc::TransportSettings::defaults(),
               const SoapLimits& limits = SoapLimits());

    // The answer's body; raises veltra::Error naming the address on any failure.
    QByteArray post(const QUrl& url, const QString& soapAction, const QByteArray& envelope) const;
    QByteArray get(const QUrl& url) const;

  private:
    QByteArray exchange(const QUrl& url, bool post, const QString& soapAction, const QByteArray& body) const;

    rpc::TransportSettings transport_;
    SoapLimits limits_;
};

}  // namespace veltra::soap

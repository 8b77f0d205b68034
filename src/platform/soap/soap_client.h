// A client bound to one address of a registered interface: call() sends an operation's request
// record and reads its answer record. A transport failure, a fault (soap::Fault, with the fault
// string) or an answer that does not read as the operation's answer raise veltra::Error.
// One client belongs to one thread.
#pragma once

#include "platform/soap/soap_envelope.h"
#include "platform/soap/soap_http_client.h"
#include "platform/soap/soap_service.h"

#include <QUrl>
#include <memory>

namespace veltra::soap {

class Client {
  public:
    Client(std::shared_ptr<const ServiceDescription> service, QUrl address, HttpClient http = HttpClient());

    const QUrl& address() const { return address_; }
    const ServiceDescription& service() const { return *service_; }

    template <class Resp, class Req>
    Resp call(const QString& operationName, const Req& request) const {
        Resp r{};
        exchange(operationName, &Req::soapType(), &request, &Resp::soapType(), &r);
        return r;
    }

  private:
    void exchange(const QString& name, const RecordType* in, const void* request, const RecordType* out,
                  void* answer) const;

    std::shared_ptr<const ServiceDescription> service_;
    QUrl address_;
    HttpClient http_;
};

}  // namespace veltra::soap

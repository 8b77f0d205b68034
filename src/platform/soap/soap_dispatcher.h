// The service side of a registered interface: handlers per operation, and handle() that reads a
// request envelope, picks the operation by its body element (checking the SOAPAction header when
// one is sent), runs the handler and writes the answer. Every failure becomes a SOAP fault with
// status 500 ("Client" for a bad request, "Server" for a handler's error); handle() never throws.
// Set up handlers before serving; handle() may then run on several threads at once.
#pragma once

#include "platform/soap/soap_envelope.h"
#include "platform/soap/soap_service.h"
#include "platform/soap/soap_xml.h"

#include <QHash>
#include <functional>
#include <memory>

namespace veltra::soap {

// What the caller sent wrong (answered as a "Client" fault).
struct RequestError : Error {
    using Error::Error;
};

class Dispatcher {
  public:
    explicit Dispatcher(std::shared_ptr<const ServiceDescription> service);

    template <class Req, class Resp>
    Dispatcher& on(const QString& operationName, std::function<Resp(const Req&)> handler) {
        handlers_.insert(operationName, [handler](XmlIn& in) {
            Req request{};
            try {
                readRecordContent(in, Req::soapType(), &request);
                while (in.nextChild()) in.skip();
                while (in.nextChild()) in.skip();
            } catch (const Error& e) {
                throw RequestError(e.message());
            }
            return writeEnvelope(handler(request));
        });
        return *this;
    }

    struct Answer {
        int status = 200;
        QByteArray body;
    };
    Answer handle(const QByteArray& request, const QString& soapAction) const;
    const ServiceDescription& service() const { return *service_; }

  private:
    std::shared_ptr<const ServiceDescription> service_;
    QHash<QString, std::function<QByteArray(XmlIn&)>> handlers_;
};

}  // namespace veltra::soap

/*
 * Turns a request envelope into an answer envelope by way of the handler registered for its body
 * element. One XmlIn serves the whole request: openBody() leaves it inside the body element, and
 * the handler wrapper made by on() goes on reading from that point. The type of the exception
 * decides the fault code, so the nesting of the try blocks separates the caller's errors from the
 * service's.
 */
#include "platform/soap/soap_dispatcher.h"

#include "platform/error.h"

namespace veltra::soap {

Dispatcher::Dispatcher(std::shared_ptr<const ServiceDescription> service) : service_(std::move(service)) {}

Dispatcher::Answer Dispatcher::handle(const QByteArray& request, const QString& soapAction) const {
    QString action = soapAction.trimmed();
    // The header value may arrive quoted: "urn:x/Get" in quotes becomes urn:x/Get, and a bare pair
    // of quotes becomes empty, which skips the action check. The size test keeps a lone quote from
    // counting as both ends.
    if (action.size() >= 2 && action.startsWith(QLatin1Char('"')) && action.endsWith(QLatin1Char('"')))
        action = action.mid(1, action.size() - 2);
    try {
        std::function<QByteArray(XmlIn&)> run;
        XmlIn in(request);
        try {
            const auto [ns, name] = openBody(in);
            const Operation* op = service_->findByInput(ns, name);
            if (!op)
                throw RequestError(
                    QStringLiteral("%1 no atiende <%2> de \"%3\"").arg(service_->interfaceName, name, ns));
            if (!action.isEmpty() && action != op->soapAction)
                throw RequestError(
                    QStringLiteral("la acción SOAP \"%1\" no corresponde a %2").arg(action, op->name));
            run = handlers_.value(op->name);
            if (!run) throw RequestError(QStringLiteral("la operación %1 no está disponible").arg(op->name));
        } catch (const RequestError&) {
            throw;
        } catch (const Error& e) {
            // Until a handler is chosen, a plain Error can only come from reading the request or
            // its envelope, so it is turned into the caller's fault.
            throw RequestError(e.message());
        }
        // Runs outside the inner try so that an Error from the handler itself stays a "Server"
        // fault; the wrapper already raises RequestError for a record it cannot read.
        return Answer{200, run(in)};
    } catch (const RequestError& e) {
        return Answer{500, writeFaultEnvelope(QStringLiteral("Client"), e.message())};
    } catch (const Error& e) {
        return Answer{500, writeFaultEnvelope(QStringLiteral("Server"), e.message())};
    } catch (const std::exception& e) {
        return Answer{500, writeFaultEnvelope(QStringLiteral("Server"), QString::fromUtf8(e.what()))};
    }
}

}  // namespace veltra::soap

/*
 * Checks a call's record types against the service description, posts the request envelope and
 * reads the reply into the caller's answer record.
 */
#include "platform/soap/soap_client.h"

#include "platform/error.h"

namespace veltra::soap {

Client::Client(std::shared_ptr<const ServiceDescription> service, QUrl address, HttpClient http)
    : service_(std::move(service)), address_(std::move(address)), http_(std::move(http)) {}

void Client::exchange(const QString& name, const RecordType* in, const void* request, const RecordType* out,
                      void* answer) const {
    const Operation* op = service_->find(name);
    // Record types are compared by address, so both must be the very objects the operation was
    // described with. A one-way operation has a null output and therefore matches no call().
    if (!op || op->input != in || op->output != out)
        throw Error(QStringLiteral("%1 no tiene la operación %2 con esos mensajes")
                        .arg(service_->interfaceName, name));
    const QByteArray reply = http_.post(address_, op->soapAction, writeEnvelope(*in, request));
    try {
        readEnvelope(reply, *out, answer);
    } catch (const Fault&) {
        // Fault derives from Error, so it must be caught first: the wrapping below would lose its
        // type and its code().
        throw;
    } catch (const Error& e) {
        throw Error(QStringLiteral("%1 (%2): %3")
                        .arg(address_.toDisplayString(QUrl::RemoveUserInfo), name, e.message()));
    }
}

}  // namespace veltra::soap

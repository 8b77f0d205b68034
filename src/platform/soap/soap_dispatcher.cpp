#include "platform/soap/soap_dispatcher.h"

#include "platform/error.h"

#include <QXmlStreamReader>

namespace veltra::soap {

namespace {

// The whole request is read before any of it is acted on: anything after the envelope (a second
// one, text) is refused, whatever a reader that stops at the first envelope's end would make of
// it. What else is wrong with the document the envelope's reader says.
void nothingAfterTheEnvelope(const QByteArray& request) {
    QXmlStreamReader r(request);
    r.setNamespaceProcessing(false);
    int depth = 0;
    bool rootClosed = false;
    while (!r.atEnd()) {
        const QXmlStreamReader::TokenType t = r.readNext();
        if (t == QXmlStreamReader::DTD || t == QXmlStreamReader::EntityReference) return;
        if (t == QXmlStreamReader::StartElement) ++depth;
        if (t == QXmlStreamReader::EndElement && --depth == 0) rootClosed = true;
        if (rootClosed &&
            (t == QXmlStreamReader::StartElement || (t == QXmlStreamReader::Characters && !r.isWhitespace())))
            throw RequestError(QStringLiteral("la solicitud trae contenido después del sobre SOAP"));
        if (r.hasError()) {
            if (rootClosed && r.error() == QXmlStreamReader::NotWellFormedError)
                throw RequestError(QStringLiteral("la solicitud trae contenido después del sobre SOAP"));
            return;
        }
    }
}

}  // namespace

Dispatcher::Dispatcher(std::shared_ptr<const ServiceDescription> service) : service_(std::move(service)) {}

Dispatcher::Answer Dispatcher::handle(const QByteArray& request, const QString& soapAction) const {
    QString action = soapAction.trimmed();
    if (action.size() >= 2 && action.startsWith(QLatin1Char('"')) && action.endsWith(QLatin1Char('"')))
        action = action.mid(1, action.size() - 2);
    try {
        std::function<QByteArray(XmlIn&)> run;
        nothingAfterTheEnvelope(request);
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
            throw RequestError(e.message());
        }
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

/*
 * Builds and reads SOAP envelopes around a single body element, leaving the fields to the record
 * functions. Reading is a forward walk: openBody() stops inside the body element, the record or
 * fault content is consumed next, and the enclosing elements are drained last. Each step relies on
 * the position the previous one left, so their order cannot change.
 */
#include "platform/soap/soap_envelope.h"

#include "platform/soap/soap_xml.h"

namespace veltra::soap {

QByteArray writeEnvelope(const RecordType& type, const void* record) {
    QByteArray xml;
    XmlOut out(&xml);
    out.startRoot(kEnvelopeNs, QStringLiteral("Envelope"));
    out.start(kEnvelopeNs, QStringLiteral("Body"));
    out.start(type.ns, type.name);
    writeRecordContent(out, type, record);
    // The three ends close the record element, Body and Envelope, in that order.
    out.end();
    out.end();
    out.end();
    out.finish();
    return xml;
}

QByteArray writeFaultEnvelope(const QString& code, const QString& text) {
    QByteArray xml;
    XmlOut out(&xml);
    out.startRoot(kEnvelopeNs, QStringLiteral("Envelope"));
    out.start(kEnvelopeNs, QStringLiteral("Body"));
    out.start(kEnvelopeNs, QStringLiteral("Fault"));
    // faultcode and faultstring are unqualified in SOAP 1.1
    out.start(QString(), QStringLiteral("faultcode"));
    // The code is a qualified name, so callers pass only the local part: "Client" is sent as
    // soap:Client.
    out.text(QStringLiteral("soap:") + code);
    out.end();
    out.start(QString(), QStringLiteral("faultstring"));
    out.text(text);
    out.end();
    out.end();
    out.end();
    out.end();
    out.finish();
    return xml;
}

// Accepts any number of Header blocks before Body and skips them unread; any other element there
// is an error. On return the reader is inside the first child of Body, ready for
// readRecordContent().
std::pair<QString, QString> openBody(XmlIn& in) {
    if (!in.nextChild() || in.name() != QLatin1String("Envelope") || in.ns() != kEnvelopeNs)
        in.fail(
            QStringLiteral("no es un sobre SOAP 1.1 (se esperaba <Envelope> de \"%1\")").arg(kEnvelopeNs));
    for (;;) {
        if (!in.nextChild()) in.fail(QStringLiteral("el sobre no trae <Body>"));
        if (in.ns() == kEnvelopeNs && in.name() == QLatin1String("Body")) break;
        if (in.ns() == kEnvelopeNs && in.name() == QLatin1String("Header")) {
            in.skip();
            continue;
        }
        in.fail(QStringLiteral("elemento inesperado <%1> en el sobre").arg(in.name()));
    }
    // An empty Body has no element to choose an operation or an answer by, so it is refused here
    // for both callers.
    if (!in.nextChild()) in.fail(QStringLiteral("el cuerpo del sobre está vacío"));
    return {in.ns(), in.name()};
}

void readEnvelope(const QByteArray& xml, const RecordType& type, void* record) {
    XmlIn in(xml);
    const auto [ns, name] = openBody(in);
    // Tested before the expected type, since a fault may come in place of any answer and would
    // otherwise be reported as a wrong element.
    if (ns == kEnvelopeNs && name == QLatin1String("Fault")) {
        QString code, text;
        // Children are matched by local name alone, in any order, and others such as detail are
        // skipped. A missing or blank faultstring gets a general message, so the error always has
        // a text.
        while (in.nextChild()) {
            if (in.name() == QLatin1String("faultcode"))
                code = in.text().trimmed();
            else if (in.name() == QLatin1String("faultstring"))
                text = in.text().trimmed();
            else
                in.skip();
        }
        throw Fault(code, text.isEmpty() ? QStringLiteral("El servicio respondió con un error SOAP") : text);
    }
    if (name != type.name || ns != type.ns)
        in.fail(QStringLiteral("se esperaba <%1> de \"%2\" y llegó <%3> de \"%4\"")
                    .arg(type.name, type.ns, name, ns));
    readRecordContent(in, type, record);
    // The rest of the body and of the envelope must arrive whole: a cut answer is no answer.
    while (in.nextChild()) in.skip();
    while (in.nextChild()) in.skip();
}

}  // namespace veltra::soap

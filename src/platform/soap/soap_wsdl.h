// A WSDL 1.1 document generated from an interface's description, so that any SOAP toolkit can
// bind to it: one schema per namespace (every record a complex type, message records also an
// element of that type, enumerations as string restrictions, the platform's ArrayOfanyType), messages, the
// port type, a SOAP 1.1 document/literal binding with each operation's action, and the service with its port
// at `location`. An element that sits in another namespace than its record is declared there globally and
// referenced; when one name is declared with several types it becomes xs:anyType and its value carries
// xsi:type. Plain function; safe from any thread.
#pragma once

#include "platform/soap/soap_service.h"

#include <QByteArray>

namespace veltra::soap {

QByteArray generateWsdl(const ServiceDescription& service, const QString& location);

// The soap:address location of a WSDL's service and port; empty when the document has none.
// Read with the same safe reader as envelopes (raises veltra::Error on bad XML).
QString wsdlAddress(const QByteArray& wsdl, const QString& serviceName, const QString& portName);

}  // namespace veltra::soap

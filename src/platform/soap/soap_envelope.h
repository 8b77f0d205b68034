// SOAP 1.1 envelopes of one message record: writing a request or answer, reading one back (a
// fault raises soap::Fault with its fault string), and the fault envelope a service answers with.
// Reading checks the body element's name and namespace; it never expands entities (see XmlIn).
// Plain functions; safe from any thread.
#pragma once

#include "platform/error.h"
#include "platform/soap/soap_types.h"

#include <QByteArray>

namespace veltra::soap {

class Fault : public Error {
  public:
    Fault(QString code, QString text) : Error(std::move(text)), code_(std::move(code)) {}
    const QString& code() const { return code_; }

  private:
    QString code_;
};

QByteArray writeEnvelope(const RecordType& type, const void* record);
QByteArray writeFaultEnvelope(const QString& code, const QString& text);

// Reads the body element into record; raises veltra::Error (or soap::Fault for a fault).
void readEnvelope(const QByteArray& xml, const RecordType& type, void* record);

// The body element's namespace and name, after checking the envelope; the reader is left inside
// it for readBody. Used by services to choose the operation.
class XmlIn;
std::pair<QString, QString> openBody(XmlIn& in);

template <class R>
QByteArray writeEnvelope(const R& record) {
    return writeEnvelope(R::soapType(), &record);
}
template <class R>
R readEnvelope(const QByteArray& xml) {
    R r{};
    readEnvelope(xml, R::soapType(), &r);
    return r;
}

}  // namespace veltra::soap

// SOAP answers from a translation or document service the module does not control: read into
// their records or refused with veltra::Error (a fault, a wrong namespace, a missing element,
// entities, bad XML), never anything else.
#include "notes/document_services_records.h"
#include "platform/error.h"
#include "platform/soap/soap_envelope.h"

#include <cstdint>

using namespace veltra;

template <class R>
void readAs(const QByteArray& bytes) {
    try {
        const R r = soap::readEnvelope<R>(bytes);
        (void)soap::writeEnvelope(r);
    } catch (const Error&) {
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    readAs<notes::T_SALIDA2>(bytes);
    readAs<notes::T_FILE_DATABASE2>(bytes);
    readAs<notes::T_INFO_FILE2>(bytes);
    return 0;
}

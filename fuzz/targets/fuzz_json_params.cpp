// The tabulation's JSON parameter document as the server receives it from any client: parsed
// into a request or refused with veltra::Error, never anything else.
#include "platform/error.h"
#include "server/tabulation/tabulation_request.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const veltra::server::tabulation::TabulationRequest r =
            veltra::server::tabulation::TabulationRequest::parse(text);
        (void)r.sourceTable();
        (void)r.tipNomiNames();
    } catch (const veltra::Error&) {
    }
    return 0;
}

// The XML data packet reader (error lists, records sent with a worker, saved datasets): any bytes
// give a packet or veltra::Error, and a packet read writes back.
#include "platform/data/packet_xml.h"
#include "platform/error.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const veltra::data::Packet p = veltra::data::packetFromXmlBytes(bytes);
        (void)veltra::data::packetToXmlBytes(p);
    } catch (const veltra::Error&) {
    }
    return 0;
}

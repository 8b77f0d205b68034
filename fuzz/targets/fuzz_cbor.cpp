// The wire's CBOR: any bytes through the value, packet, request and response decoders either
// decode or raise veltra::Error, and whatever decodes encodes again.
#include "platform/cbor/variant_cbor.h"
#include "platform/data/packet_cbor.h"
#include "platform/error.h"
#include "platform/rpc/wire_message.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    using namespace veltra;
    try {
        const Variant v = cbor::decodeVariant(bytes);
        (void)cbor::encodeVariant(v);
    } catch (const Error&) {
    }
    try {
        const data::Packet p = data::decodePacket(bytes);
        (void)data::encodePacket(p);
    } catch (const Error&) {
    }
    try {
        (void)rpc::decodeRequest(bytes);
    } catch (const Error&) {
    }
    try {
        (void)rpc::decodeResponse(bytes);
    } catch (const Error&) {
    }
    return 0;
}

// The messages of the wire: a request {"m": method, "a": [args]} and a response {"r": result,
// "a": [args after the call], "t": token} or {"x": message}. Arguments and results are variants;
// a data packet (the records of AS_GetRecords, the delta of AS_ApplyUpdates) travels in their
// place as the packet map, kept beside the variants by position.
// Decoding never trusts the bytes: anything truncated, too deeply nested or of the wrong kind
// raises WireError. Pure functions; thread-safe.
#pragma once

#include "platform/data/packet.h"
#include "platform/error.h"
#include "platform/variant.h"

#include <QByteArray>
#include <QMap>
#include <optional>

namespace veltra::rpc {

// The wire protocol's version, answered by GET /rpc.
constexpr int kWireVersion = 1;

class WireError : public Error {
  public:
    using Error::Error;
};

struct Request {
    QString method;
    VariantArray args;
    QMap<int, data::Packet> packetArgs;  // arguments that are packets (args holds Unassigned there)
};

struct Response {
    bool failed = false;
    QString error;  // "x" when failed
    Variant result;
    std::optional<data::Packet> packetResult;  // "r" is a packet
    VariantArray args;
    QMap<int, data::Packet> packetArgs;
    QString token;  // "t", only after a successful login
};

QByteArray encodeRequest(const Request& request);
Request decodeRequest(const QByteArray& bytes);
QByteArray encodeResponse(const Response& response);
Response decodeResponse(const QByteArray& bytes);

QByteArray encodeVersion();                  // {"v": kWireVersion}
int decodeVersion(const QByteArray& bytes);  // raises WireError when it is not that document

}  // namespace veltra::rpc

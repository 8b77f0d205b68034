/*
 * Translates requests, responses and the version document to and from CBOR maps with one-letter
 * keys. Encoding writes straight into a byte array; decoding walks the map key by key, hands
 * values and packets to the shared codecs, and checks afterwards that the required keys were
 * there. Packets are kept apart from the variants and joined to them by position in both
 * directions. The public decoders wrap the unchecked ones so that a codec's error reaches the
 * caller as a WireError.
 */
#include "platform/rpc/wire_message.h"

#include "platform/cbor/variant_cbor.h"
#include "platform/data/packet_cbor.h"

namespace veltra::rpc {

namespace {

[[noreturn]] void bad(const QString& what) {
    throw WireError(QStringLiteral("Mensaje CBOR no válido: %1").arg(what));
}

QString readText(cbor::CborReader& r) {
    if (!r.isText()) bad(QStringLiteral("se esperaba un texto"));
    return cbor::readCborText(r);
}

// A declared length cannot exceed what is left of the message: each element takes a byte.
cbor::CborReader::Container open(cbor::CborReader& r, bool map) {
    if (map ? !r.isMap() : !r.isArray())
        bad(map ? QStringLiteral("se esperaba un mapa") : QStringLiteral("se esperaba un arreglo"));
    const cbor::CborReader::Head h = r.readHead();
    // A head announcing 1000 elements with 20 bytes left is refused before any element is read. An
    // indefinite length announces no count, so there is nothing to compare.
    if (!h.indefinite && h.value > quint64(r.bytesLeft())) bad(QStringLiteral("longitud imposible"));
    return cbor::CborReader::open(h);
}

// Callers pass 1, so the codec starts counting at 2: the nesting around the value is charged to
// its depth as well.
Variant readValue(cbor::CborReader& r, int depth) {
    return cbor::readVariant(r, depth + 1);
}

data::Packet readPacketValue(cbor::CborReader& r, int depth) {
    return data::readPacket(r, depth + 1);
}

using cbor::CborWriter;
using cbor::writeVariant;
using data::writePacket;

// The callback must consume exactly one element per call; otherwise the next step would start in
// the middle of a value.
template <typename F>
void readArray(cbor::CborReader& r, F&& each) {
    cbor::CborReader::Container c = open(r, false);
    while (r.next(c)) each();
    // The loop also ends when the input runs out, and only the closed flag tells that from a
    // proper end.
    if (!c.closed) bad(QStringLiteral("arreglo incompleto"));
}

// The key is already read when the callback runs, which must then consume that key's value, even
// for a key it does not know.
template <typename F>
void readMap(cbor::CborReader& r, F&& each) {
    cbor::CborReader::Container c = open(r, true);
    while (r.next(c)) {
        const QString key = readText(r);
        each(key);
    }
    if (!c.closed) bad(QStringLiteral("mapa incompleto"));
}

// A value where a packet may stand instead (an argument or a result).
void readValueOrPacket(cbor::CborReader& r, Variant& value, std::optional<data::Packet>& packet) {
    // A map is what marks a packet here, so both ends depend on plain values in these places not
    // being written as maps.
    if (r.isMap()) {
        packet = readPacketValue(r, 1);
        value = Variant();
    } else {
        value = readValue(r, 1);
    }
}

void readArgs(cbor::CborReader& r, VariantArray& args, QMap<int, data::Packet>& packets) {
    readArray(r, [&] {
        Variant v;
        std::optional<data::Packet> p;
        readValueOrPacket(r, v, p);
        // The index is taken before the append, so it is the packet's own position. For [text,
        // packet, 5] the packet is stored under 1, and args still has three elements with an empty
        // variant in the middle.
        if (p) packets.insert(int(args.size()), std::move(*p));
        args << v;
    });
}

void writeArgs(CborWriter& w, const VariantArray& args, const QMap<int, data::Packet>& packets) {
    w.startArray(quint64(args.size()));
    // The loop follows args, not packets: a packet is written only if args has an element at its
    // position, and it then takes precedence over that element.
    for (int i = 0; i < args.size(); ++i) {
        auto it = packets.constFind(i);
        if (it != packets.constEnd())
            writePacket(w, it.value());
        else
            writeVariant(w, args[i]);
    }
}

void checkMessage(const cbor::CborReader& r) {
    if (!r.isMap()) bad(QStringLiteral("se esperaba un mapa"));
}

}  // namespace

QByteArray encodeRequest(const Request& request) {
    QByteArray out;
    CborWriter w(out);
    // The declared count must equal the number of keys written below, or the reader would take the
    // message as cut short or stop too early.
    w.startMap(2);
    w.appendKey(QLatin1String("m"));
    w.appendText(request.method);
    w.appendKey(QLatin1String("a"));
    writeArgs(w, request.args, request.packetArgs);
    return out;
}

static Request decodeRequestUnchecked(const QByteArray& bytes) {
    cbor::CborReader r(bytes);  // straight over the bytes, declared lengths checked against what is left
    checkMessage(r);
    Request req;
    // Keys may come in any order, so presence is noted here and judged after the whole map is
    // read. An empty argument array still counts as present.
    bool haveMethod = false, haveArgs = false;
    readMap(r, [&](const QString& key) {
        if (key == QLatin1String("m")) {
            req.method = readText(r);
            haveMethod = true;
        } else if (key == QLatin1String("a")) {
            readArgs(r, req.args, req.packetArgs);
            haveArgs = true;
        } else {
            (void)readValue(r, 1);
        }
    });
    if (!haveMethod || req.method.isEmpty()) bad(QStringLiteral("falta el método (\"m\")"));
    if (!haveArgs) bad(QStringLiteral("faltan los argumentos (\"a\")"));
    // Bytes after the request would be a second message smuggled past whatever read the first.
    if (!r.atEnd()) bad(QStringLiteral("hay datos después de la solicitud"));
    return req;
}

QByteArray encodeResponse(const Response& response) {
    QByteArray out;
    CborWriter w(out);
    // A failure travels alone: any result, arguments or token in the response are left out.
    if (response.failed) {
        w.startMap(1);
        w.appendKey(QLatin1String("x"));
        w.appendText(response.error);
        return out;
    }
    // The token key is written only when there is a token, and the count has to agree with the
    // same test further down.
    w.startMap(response.token.isEmpty() ? 2 : 3);
    w.appendKey(QLatin1String("r"));
    if (response.packetResult)
        writePacket(w, *response.packetResult);
    else
        writeVariant(w, response.result);
    w.appendKey(QLatin1String("a"));
    writeArgs(w, response.args, response.packetArgs);
    if (!response.token.isEmpty()) {
        w.appendKey(QLatin1String("t"));
        w.appendText(response.token);
    }
    return out;
}

static Response decodeResponseUnchecked(const QByteArray& bytes) {
    cbor::CborReader r(bytes);  // straight over the bytes, declared lengths checked against what is left
    checkMessage(r);
    Response resp;
    bool haveResult = false;
    readMap(r, [&](const QString& key) {
        if (key == QLatin1String("x")) {
            resp.failed = true;
            resp.error = readText(r);
        } else if (key == QLatin1String("r")) {
            readValueOrPacket(r, resp.result, resp.packetResult);
            haveResult = true;
        } else if (key == QLatin1String("a")) {
            readArgs(r, resp.args, resp.packetArgs);
        } else if (key == QLatin1String("t")) {
            resp.token = readText(r);
        } else {
            (void)readValue(r, 1);
        }
    });
    // An error stands without a result, but a response with neither would otherwise pass for a
    // success with an empty value.
    if (!resp.failed && !haveResult)
        bad(QStringLiteral("la respuesta no trae resultado (\"r\") ni error (\"x\")"));
    return resp;
}

QByteArray encodeVersion() {
    QByteArray out;
    CborWriter w(out);
    w.startMap(1);
    w.appendKey(QLatin1String("v"));
    w.appendInteger(kWireVersion);
    return out;
}

static int decodeVersionUnchecked(const QByteArray& bytes) {
    cbor::CborReader r(bytes);  // straight over the bytes, declared lengths checked against what is left
    checkMessage(r);
    int version = 0;
    readMap(r, [&](const QString& key) {
        // The value is read before the key is looked at, so that unknown keys are consumed too. If
        // "v" is absent or not ordinal, version stays 0 and is refused below.
        const Variant v = readValue(r, 1);
        if (key == QLatin1String("v") && v.isOrdinal()) version = v.toInt();
    });
    if (version <= 0) bad(QStringLiteral("no es un servidor de aplicaciones Veltra"));
    return version;
}

// The shared codec raises veltra::Error; callers of the wire tell its failures apart.
template <typename F>
auto wireGuard(F&& f) -> decltype(f()) {
    // WireError derives from Error, so its handler must come first; in the other order its text
    // would be wrapped again and carry the prefix twice.
    try {
        return f();
    } catch (const WireError&) {
        throw;
    } catch (const Error& e) {
        throw WireError(QStringLiteral("Mensaje CBOR no válido: %1").arg(e.message()));
    }
}

Request decodeRequest(const QByteArray& bytes) {
    return wireGuard([&] { return decodeRequestUnchecked(bytes); });
}
Response decodeResponse(const QByteArray& bytes) {
    return wireGuard([&] { return decodeResponseUnchecked(bytes); });
}
int decodeVersion(const QByteArray& bytes) {
    return wireGuard([&] { return decodeVersionUnchecked(bytes); });
}

}  // namespace veltra::rpc
